/*
 * Draws the sprites as vector art with cairo and packs them into one atlas texture, together with
 * smaller copies for small display sizes. Add only records a sprite and marks the atlas dirty; the
 * first call that needs positions or pixels runs Build. Build lays out the regions, then either
 * loads finished pixels from the cache folder or has DrawEntries paint them on several threads and
 * saves the result. The layout is computed before the cache is tried, because the cache file holds
 * pixels but no sprite positions.
 */
#include "engine/render/sprite_atlas.h"

#include "engine/core/log.h"
#include "engine/render/procedural_art.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

namespace km {
namespace {

// Width of the atlas texture; sprites are packed on shelves across it.
constexpr int kAtlasWidth = 1024;
// Empty pixels around each sprite, so filtering never mixes two sprites.
constexpr int kPadding = 2;
// Smaller copies are made down to this size (pixels, the shorter side).
constexpr int kSmallestCopy = 16;
// Most threads that draw the sprites.
constexpr unsigned kMaxDrawThreads = 8;
// The drawn atlases kept between runs (see UseCacheFolder), one file per packing: a run that
// re-packs (sprites added later) finds each of its packings again. The newest few are kept.
constexpr std::string_view kCachePrefix = "art-atlas-";
constexpr std::string_view kCacheSuffix = ".cache";
constexpr std::size_t kCacheFilesKept = 4;
// Written at the head of the file and also mixed into the key, so changing it stops existing cache
// files from being used.
constexpr std::string_view kCacheMagic = "keymaze-atlas-1";
constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// With unique_ptr, the early returns in DrawEntries release their surfaces too.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// Cairo works in premultiplied alpha; the backends blend straight alpha.
std::uint32_t Unpremultiply(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    // Fully transparent pixels become exactly 0, while any other pixel keeps a nonzero alpha byte.
    // SaveCache relies on this to tell empty pixels from drawn ones.
    if (a == 0) {
        return 0;
    }
    if (a == 255) {
        return p;
    }
    // Adding a / 2 rounds to the nearest value: with a = 128 and c = 64 this gives (16320 + 64) /
    // 128 = 128. The cap keeps a channel larger than its alpha from spilling into the next byte.
    auto channel = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    const std::uint32_t r = channel((p >> 16) & 0xff);
    const std::uint32_t g = channel((p >> 8) & 0xff);
    const std::uint32_t b = channel(p & 0xff);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

// Picks the smallest copy that is still at least as wide as asked, or the full picture if no copy
// is. With a width of 128 and copies of 64, 32 and 16, asking for 40 passes 64, stops at 32 and
// returns the 64 copy. This needs the copies ordered from large to small, as Build adds them.
AtlasRegion SpriteInfo::RegionFor(float widthPixels) const {
    AtlasRegion best{x, y, width, height};
    for (const AtlasRegion& copy : smaller) {
        if (static_cast<float>(copy.width) < widthPixels) {
            break;
        }
        best = copy;
    }
    return best;
}

// Each thread that calls this gets an atlas of its own, with its own ids and pixels.
SpriteAtlas& SpriteAtlas::Instance() {
    thread_local SpriteAtlas atlas;
    return atlas;
}

SpriteAtlas::SpriteAtlas() {
    // Passes *this because Instance() is still being initialised here, and calling it again from
    // inside would re-enter that initialisation.
    ProceduralArt::AddBuiltInSprites(*this);
}

SpriteId SpriteAtlas::Find(std::string_view name) {
    SpriteAtlas& atlas = Instance();
    auto it = atlas.byName.find(std::string(name));
    if (it == atlas.byName.end()) {
        TQDebug::LogWarning("SpriteAtlas: no sprite named \"" + std::string(name) + "\"");
        return kNoSprite;
    }
    return it->second;
}

SpriteId SpriteAtlas::FindTile(int tileColour) {
    // Tile colours count from 1, so colour 1 is the name at index 0; anything outside the table
    // gives kNoSprite without a warning.
    if (tileColour < 1 || tileColour > static_cast<int>(kTileSpriteNames.size())) {
        return kNoSprite;
    }
    return Find(kTileSpriteNames[static_cast<std::size_t>(tileColour - 1)]);
}

// Records a sprite without drawing it. A name that is already known keeps its id, so ids handed
// out earlier show the new picture after the next Build.
SpriteId SpriteAtlas::Add(std::string name, int width, int height, DrawFunction draw, int slice) {
    assert(width > 0 && height > 0 && "sprite sizes are positive");
    // A region has to fit on one shelf with its padding, which leaves 1024 - 4 = 1020 pixels for
    // the widest sprite.
    assert(width + 2 * kPadding <= kAtlasWidth && "sprite wider than the atlas");
    SpriteInfo info;
    info.name = name;
    info.width = width;
    info.height = height;
    info.sliceLeft = info.sliceRight = info.sliceTop = info.sliceBottom = slice;
    dirty = true;
    if (auto it = byName.find(name); it != byName.end()) {
        // The name alone no longer says what is drawn: the cache tells the drawings apart.
        Entry& entry = entries[static_cast<std::size_t>(it->second)];
        entry = Entry{std::move(info), std::move(draw), entry.replacements + 1};
        return it->second;
    }
    const SpriteId id = static_cast<SpriteId>(entries.size());
    entries.push_back(Entry{std::move(info), std::move(draw)});
    // The name is moved only now, after info has taken its copy.
    byName.emplace(std::move(name), id);
    return id;
}

bool SpriteAtlas::Contains(std::string_view name) const {
    return byName.count(std::string(name)) > 0;
}

// May trigger a full Build. A later Add makes the atlas dirty again, and the next Build can move
// regions, so positions should be read afresh after it.
const SpriteInfo& SpriteAtlas::Info(SpriteId id) {
    assert(id >= 0 && id < SpriteCount() && "sprite id out of range");
    if (dirty) {
        Build();
    }
    return entries[static_cast<std::size_t>(id)].info;
}

const std::vector<std::uint32_t>& SpriteAtlas::Pixels() {
    // Released pixels are made again by a whole Build, from the cache file if there is one and by
    // drawing otherwise.
    if (dirty || released) {
        released = false;
        Build();
    }
    return pixels;
}

void SpriteAtlas::ReleasePixels() {
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity. Sizes and sprite positions stay valid, since only the pixels go.
    std::vector<std::uint32_t>().swap(pixels);
    released = true;
}

int SpriteAtlas::Width() {
    if (dirty) {
        Build();
    }
    return atlasWidth;
}

int SpriteAtlas::Height() {
    if (dirty) {
        Build();
    }
    return atlasHeight;
}

void SpriteAtlas::DrawEntries() {
    // A surface that cannot be made (out of memory) stops the start, with cairo's reason.
    std::atomic<cairo_status_t> failure{CAIRO_STATUS_SUCCESS};
    // Copies a drawn picture into its region of the atlas, in straight alpha.
    auto blit = [&](cairo_surface_t* picture, const AtlasRegion& r) {
        // Cairo may still hold back drawing operations; the flush completes them before the memory
        // is read directly.
        cairo_surface_flush(picture);
        const unsigned char* src = cairo_image_surface_get_data(picture);
        // The stride is in bytes and may exceed width * 4, so rows are located through it and not
        // through the width.
        const int stride = cairo_image_surface_get_stride(picture);
        for (int row = 0; row < r.height; ++row) {
            const auto* from =
                reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(row) * stride);
            std::uint32_t* to = pixels.data() + static_cast<std::ptrdiff_t>(r.y + row) * atlasWidth + r.x;
            for (int col = 0; col < r.width; ++col) {
                to[col] = Unpremultiply(from[col]);
            }
        }
    };
    // One sprite: its vector art at full size, then each smaller copy halved from the one before
    // (drawing the art again at every size would cost as much as the full one each time).
    auto drawEntry = [&](const Entry& entry) {
        const SpriteInfo& info = entry.info;
        SurfacePtr full{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, info.width, info.height)};
        if (const cairo_status_t status = cairo_surface_status(full.get()); status != CAIRO_STATUS_SUCCESS) {
            // Only this sprite is given up: the workers carry on, and the status is turned into an
            // exception after they have all been joined.
            failure = status;
            return;
        }
        {
            ContextPtr cr{cairo_create(full.get())};
            // Runs on whichever thread took the entry, at the same time as other draw functions,
            // so it must not touch shared state without synchronisation. An exception that escapes
            // on a helper thread ends the program.
            entry.draw(cr.get(), info.width, info.height);
        }
        blit(full.get(), AtlasRegion{info.x, info.y, info.width, info.height});
        SurfacePtr previous = std::move(full);
        int previousWidth = info.width;
        int previousHeight = info.height;
        for (const AtlasRegion& copy : info.smaller) {
            SurfacePtr half{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, copy.width, copy.height)};
            if (const cairo_status_t status = cairo_surface_status(half.get());
                status != CAIRO_STATUS_SUCCESS) {
                failure = status;
                return;
            }
            {
                ContextPtr cr{cairo_create(half.get())};
                // Halving rounds down, so the scale comes from the real sizes: 65 pixels become
                // 32, a factor of 32/65 and not 1/2. Using exactly 1/2 would cut off part of the
                // picture's edge.
                cairo_scale(cr.get(), static_cast<double>(copy.width) / previousWidth,
                            static_cast<double>(copy.height) / previousHeight);
                cairo_set_source_surface(cr.get(), previous.get(), 0, 0);
                // The filter belongs to the pattern that the line above has just created, so it
                // cannot be set earlier.
                cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
                cairo_paint(cr.get());
            }
            blit(half.get(), copy);
            previous = std::move(half);
            previousWidth = copy.width;
            previousHeight = copy.height;
        }
    };
    // Sprites are independent pictures on surfaces of their own: drawn side by side on the
    // machine's cores, each written to its own region.
    const unsigned cores = std::max(1u, std::min(std::thread::hardware_concurrency(), kMaxDrawThreads));
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // The atomic counter gives each index to exactly one worker, so a thread that finishes a
        // small sprite moves straight on to the next one left.
        for (std::size_t i = next++; i < entries.size(); i = next++) {
            drawEntry(entries[i]);
        }
    };
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread works as well: with 8 cores and 3 entries, two
    // helpers are started.
    for (unsigned i = 1; i < cores && i < entries.size(); ++i) {
        helpers.emplace_back(worker);
    }
    worker();
    for (std::thread& helper : helpers) {
        // The helpers use this function's locals by reference and write into pixels, so all of
        // them must be finished before going on.
        helper.join();
    }
    if (failure != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("sprite atlas: ") + cairo_status_to_string(failure));
    }
}

// Lays out all regions, fills the pixels and raises the version. The layout has to depend only on
// the entries and the code, because a cache file is matched to it by key and its pixels are
// trusted to lie where this layout puts them.
void SpriteAtlas::Build() {
    // Every region to pack: each sprite at full size and its smaller copies.
    struct Slot {
        std::size_t entry;
        int level; // 0: full size, n: the n-th smaller copy
        int width;
        int height;
    };
    std::vector<Slot> slots;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        SpriteInfo& info = entries[index].info;
        // Build runs again after each change, and copies from the previous run would otherwise
        // pile up.
        info.smaller.clear();
        slots.push_back(Slot{index, 0, info.width, info.height});
        // Sliced sprites get only their full-size region.
        if (info.IsSliced()) {
            continue;
        }
        // Each level halves the full size again: a 128 x 128 sprite gets copies of 64, 32 and 16,
        // and stops at 8, which is below kSmallestCopy.
        for (int level = 1;; ++level) {
            const int w = info.width >> level;
            const int h = info.height >> level;
            if (std::min(w, h) < kSmallestCopy) {
                break;
            }
            // The position is a placeholder until the packing below fills it in.
            info.smaller.push_back(AtlasRegion{0, 0, w, h});
            slots.push_back(Slot{index, level, w, h});
        }
    }

    // Shelf packing, tallest first: good enough for a few dozen sprites.
    std::stable_sort(slots.begin(), slots.end(),
                     [](const Slot& a, const Slot& b) { return a.height > b.height; });
    int x = 0;
    int y = 0;
    int shelfHeight = 0;
    for (const Slot& slot : slots) {
        const int w = slot.width + 2 * kPadding;
        const int h = slot.height + 2 * kPadding;
        // A region that would pass the right edge opens a new shelf. Sprites 100 wide take 104
        // each: nine reach 936, and a tenth would reach 1040, so it starts the next shelf.
        if (x + w > kAtlasWidth) {
            x = 0;
            y += shelfHeight;
            shelfHeight = 0;
        }
        SpriteInfo& info = entries[slot.entry].info;
        if (slot.level == 0) {
            info.x = x + kPadding;
            info.y = y + kPadding;
        } else {
            AtlasRegion& copy = info.smaller[static_cast<std::size_t>(slot.level - 1)];
            copy.x = x + kPadding;
            copy.y = y + kPadding;
        }
        x += w;
        shelfHeight = std::max(shelfHeight, h);
    }
    atlasWidth = kAtlasWidth;
    // With no sprites the atlas is still one row high, never empty.
    atlasHeight = std::max(1, y + shelfHeight);

    // The key includes the atlas size, so it can only be computed after packing.
    const std::uint64_t key = CacheKey();
    if (LoadCache(key)) {
        dirty = false;
        // The version goes up for cached pixels as well, since the regions may have moved since
        // the last Build.
        ++version;
        return;
    }

    std::vector<AtlasRegion> regions; // every packed region, for the edge copy below
    for (const Entry& entry : entries) {
        const SpriteInfo& info = entry.info;
        regions.push_back(AtlasRegion{info.x, info.y, info.width, info.height});
        regions.insert(regions.end(), info.smaller.begin(), info.smaller.end());
    }
    // The workers write through pixels.data(), so the full size must be set before they start. The
    // zeros also leave the padding transparent.
    pixels.assign(static_cast<std::size_t>(atlasWidth) * static_cast<std::size_t>(atlasHeight), 0);
    DrawEntries();
    // Copy each region's edge one pixel outwards so that filtered sampling at the edge of a
    // stretched sprite sees its own colour, not the transparent padding.
    auto at = [this](int px, int py) -> std::uint32_t& {
        return pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(atlasWidth) +
                      static_cast<std::size_t>(px)];
    };
    for (const AtlasRegion& s : regions) {
        for (int col = 0; col < s.width; ++col) {
            at(s.x + col, s.y - 1) = at(s.x + col, s.y);
            at(s.x + col, s.y + s.height) = at(s.x + col, s.y + s.height - 1);
        }
        // Runs from -1 to height so that it covers the rows just added above and below, which
        // fills the four corners too. The copy uses one of the two padding pixels on each side, so
        // neighbouring regions do not overwrite each other.
        for (int row = -1; row <= s.height; ++row) {
            at(s.x - 1, s.y + row) = at(s.x, s.y + row);
            at(s.x + s.width, s.y + row) = at(s.x + s.width - 1, s.y + row);
        }
    }
    // Saved after the edge copy, because the cached path returns before reaching it and needs
    // pixels that already contain the edges.
    SaveCache(key);
    dirty = false;
    ++version;
}

// Only sets the folder; a Build that has already run is not repeated, so this has to come before
// the first request for positions or pixels to help it. An empty path turns the cache off.
void SpriteAtlas::UseCacheFolder(std::filesystem::path folder) {
    cacheFolder = std::move(folder);
}

// Identifies the program, the sprite list and the atlas size; 0 means that there is no usable key,
// and both LoadCache and SaveCache then do nothing.
std::uint64_t SpriteAtlas::CacheKey() const {
    if (cacheFolder.empty()) {
        return 0;
    }
    // The pictures are drawn by this very program: a rebuilt one may draw them differently.
    std::error_code error;
    // This path exists on Linux; where it cannot be read, the art is simply drawn without a cache.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return 0;
    }
    const auto size = std::filesystem::file_size(self, error);
    if (error) {
        return 0;
    }
    const auto written = std::filesystem::last_write_time(self, error);
    if (error) {
        return 0;
    }
    std::uint64_t hash = kFnvOffset;
    auto mix = [&hash](std::string_view bytes) {
        for (const char c : bytes) {
            // Without the cast, a byte of 0x80 or more could be sign-extended and flip the upper
            // bits of the hash.
            hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
        }
    };
    mix(kCacheMagic);
    mix(self.string());
    mix(std::to_string(size) + "/" + std::to_string(written.time_since_epoch().count()));
    for (const Entry& entry : entries) {
        const SpriteInfo& info = entry.info;
        // The separators keep different sizes apart: 1x23 and 12x3 would otherwise add the same
        // digits. sliceLeft stands for all four borders, which Add sets to one value.
        mix(info.name + ":" + std::to_string(info.width) + "x" + std::to_string(info.height) + "/" +
            std::to_string(info.sliceLeft) + "#" + std::to_string(entry.replacements) + ";");
    }
    mix(std::to_string(atlasWidth) + "x" + std::to_string(atlasHeight));
    // A real hash of 0 is moved to 1, so that 0 keeps its meaning of no key.
    return hash == 0 ? 1 : hash;
}

// The cache file: magic, key, width, height, then the pixels as runs: a count of transparent
// pixels, a count of pixels that follow as they are, those pixels; until the atlas is full.
bool SpriteAtlas::LoadCache(std::uint64_t key) {
    if (key == 0) {
        return false;
    }
    std::ifstream in(CacheFile(key), std::ios::binary);
    if (!in) {
        return false;
    }
    std::string magic(kCacheMagic.size(), '\0');
    std::uint64_t storedKey = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    in.read(magic.data(), static_cast<std::streamsize>(magic.size()));
    in.read(reinterpret_cast<char*>(&storedKey), sizeof storedKey);
    in.read(reinterpret_cast<char*>(&width), sizeof width);
    in.read(reinterpret_cast<char*>(&height), sizeof height);
    // A file that does not match is passed over without a warning, and Build draws the art and
    // writes the file anew.
    if (!in || magic != kCacheMagic || storedKey != key || width != atlasWidth || height != atlasHeight) {
        return false;
    }
    const std::size_t total = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Starts out all transparent, so a run of clear pixels only has to move the position forward.
    std::vector<std::uint32_t> loaded(total, 0);
    std::size_t at = 0;
    while (at < total) {
        std::uint32_t clear = 0;
        std::uint32_t solid = 0;
        in.read(reinterpret_cast<char*>(&clear), sizeof clear);
        in.read(reinterpret_cast<char*>(&solid), sizeof solid);
        // Each count is compared with what is left, in an order that cannot wrap below zero: with
        // 40 pixels left and clear = 30, solid may be at most 10.
        if (!in || clear > total - at || solid > total - at - clear) {
            TQDebug::LogWarning("SpriteAtlas: the art cache is damaged, drawing the art again");
            return false;
        }
        at += clear;
        in.read(reinterpret_cast<char*>(loaded.data() + at), static_cast<std::streamsize>(solid * 4));
        if (!in) {
            TQDebug::LogWarning("SpriteAtlas: the art cache is cut short, drawing the art again");
            return false;
        }
        at += solid;
    }
    // The pixels are replaced only once the whole file has been read, so a damaged file leaves
    // them as they were.
    pixels = std::move(loaded);
    return true;
}

// Saving is best effort: a failure ends quietly, and the atlas in memory is not affected.
void SpriteAtlas::SaveCache(std::uint64_t key) const {
    if (key == 0) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(cacheFolder, error);
    // Written beside and renamed over: a game killed meanwhile leaves no half file behind.
    const std::filesystem::path file = CacheFile(key);
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        // The enclosing block closes the stream, which writes out its buffer, before the file is
        // renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return;
        }
        const std::int32_t width = atlasWidth;
        const std::int32_t height = atlasHeight;
        out.write(kCacheMagic.data(), static_cast<std::streamsize>(kCacheMagic.size()));
        out.write(reinterpret_cast<const char*>(&key), sizeof key);
        out.write(reinterpret_cast<const char*>(&width), sizeof width);
        out.write(reinterpret_cast<const char*>(&height), sizeof height);
        const std::size_t total = pixels.size();
        std::size_t at = 0;
        // Each pass writes one pair of counts and the solid pixels. For 0 0 0 A B 0 the first pass
        // writes 3, 2, A, B and the second writes 1, 0, which covers the trailing transparent
        // pixel.
        while (at < total) {
            std::size_t clear = at;
            while (clear < total && pixels[clear] == 0) {
                ++clear;
            }
            std::size_t solid = clear;
            while (solid < total && pixels[solid] != 0) {
                ++solid;
            }
            const auto clearCount = static_cast<std::uint32_t>(clear - at);
            const auto solidCount = static_cast<std::uint32_t>(solid - clear);
            out.write(reinterpret_cast<const char*>(&clearCount), sizeof clearCount);
            out.write(reinterpret_cast<const char*>(&solidCount), sizeof solidCount);
            out.write(reinterpret_cast<const char*>(pixels.data() + clear),
                      static_cast<std::streamsize>(solidCount) * 4);
            at = solid;
        }
        if (!out) {
            std::filesystem::remove(temp, error);
            return;
        }
    }
    std::filesystem::rename(temp, file, error);
    if (error) {
        std::filesystem::remove(temp, error);
        return;
    }
    // Older packings beyond the newest few go.
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> kept;
    for (const auto& item : std::filesystem::directory_iterator(cacheFolder, error)) {
        const std::string name = item.path().filename().string();
        // A leftover ".tmp" file does not end in the suffix, so it is neither counted nor removed
        // here.
        if (name.starts_with(kCachePrefix) && name.ends_with(kCacheSuffix)) {
            kept.emplace_back(std::filesystem::last_write_time(item.path(), error), item.path());
        }
    }
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = kCacheFilesKept; i < kept.size(); ++i) {
        // The file just written is spared even if the timestamps do not place it among the newest.
        if (kept[i].second != file) {
            std::filesystem::remove(kept[i].second, error);
        }
    }
}

std::filesystem::path SpriteAtlas::CacheFile(std::uint64_t key) const {
    // Sixteen hex digits for 64 bits, plus the terminating zero; padding with zeros gives every
    // key a name of the same length.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(key));
    return cacheFolder / (std::string(kCachePrefix) + hex + std::string(kCacheSuffix));
}

} // namespace km
