#include "engine/render/sprite_atlas.h"

#include "engine/core/log.h"
#include "engine/render/procedural_art.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <stdexcept>

namespace km {
namespace {

// Width of the atlas texture; sprites are packed on shelves across it.
constexpr int kAtlasWidth = 1024;
// Empty pixels around each sprite, so filtering never mixes two sprites.
constexpr int kPadding = 2;
// Smaller copies are made down to this size (pixels, the shorter side).
constexpr int kSmallestCopy = 16;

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
    if (a == 0) {
        return 0;
    }
    if (a == 255) {
        return p;
    }
    auto channel = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    const std::uint32_t r = channel((p >> 16) & 0xff);
    const std::uint32_t g = channel((p >> 8) & 0xff);
    const std::uint32_t b = channel(p & 0xff);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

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

SpriteAtlas& SpriteAtlas::Instance() {
    static SpriteAtlas atlas;
    return atlas;
}

SpriteAtlas::SpriteAtlas() {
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
    if (tileColour < 1 || tileColour > static_cast<int>(kTileSpriteNames.size())) {
        return kNoSprite;
    }
    return Find(kTileSpriteNames[static_cast<std::size_t>(tileColour - 1)]);
}

SpriteId SpriteAtlas::Add(std::string name, int width, int height, DrawFunction draw, int slice) {
    assert(width > 0 && height > 0 && "sprite sizes are positive");
    assert(width + 2 * kPadding <= kAtlasWidth && "sprite wider than the atlas");
    SpriteInfo info;
    info.name = name;
    info.width = width;
    info.height = height;
    info.sliceLeft = info.sliceRight = info.sliceTop = info.sliceBottom = slice;
    dirty = true;
    if (auto it = byName.find(name); it != byName.end()) {
        entries[static_cast<std::size_t>(it->second)] = Entry{std::move(info), std::move(draw)};
        return it->second;
    }
    const SpriteId id = static_cast<SpriteId>(entries.size());
    entries.push_back(Entry{std::move(info), std::move(draw)});
    byName.emplace(std::move(name), id);
    return id;
}

bool SpriteAtlas::Contains(std::string_view name) const {
    return byName.count(std::string(name)) > 0;
}

const SpriteInfo& SpriteAtlas::Info(SpriteId id) {
    assert(id >= 0 && id < SpriteCount() && "sprite id out of range");
    if (dirty) {
        Build();
    }
    return entries[static_cast<std::size_t>(id)].info;
}

const std::vector<std::uint32_t>& SpriteAtlas::Pixels() {
    if (dirty) {
        Build();
    }
    return pixels;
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
        info.smaller.clear();
        slots.push_back(Slot{index, 0, info.width, info.height});
        if (info.IsSliced()) {
            continue;
        }
        for (int level = 1;; ++level) {
            const int w = info.width >> level;
            const int h = info.height >> level;
            if (std::min(w, h) < kSmallestCopy) {
                break;
            }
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
    atlasHeight = std::max(1, y + shelfHeight);

    SurfacePtr surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, atlasWidth, atlasHeight)};
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("sprite atlas: ") +
                                 cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    ContextPtr cr{cairo_create(surface.get())};
    std::vector<AtlasRegion> regions; // every packed region, for the edge copy below
    for (const Entry& entry : entries) {
        const SpriteInfo& info = entry.info;
        const AtlasRegion full{info.x, info.y, info.width, info.height};
        regions.push_back(full);
        regions.insert(regions.end(), info.smaller.begin(), info.smaller.end());
        for (std::size_t level = 0; level <= info.smaller.size(); ++level) {
            const AtlasRegion r = level == 0 ? full : info.smaller[level - 1];
            cairo_save(cr.get());
            cairo_translate(cr.get(), r.x, r.y);
            cairo_rectangle(cr.get(), 0, 0, r.width, r.height);
            cairo_clip(cr.get());
            cairo_new_path(cr.get());
            // Copies are the same vector art at a smaller scale.
            cairo_scale(cr.get(), static_cast<double>(r.width) / info.width,
                        static_cast<double>(r.height) / info.height);
            entry.draw(cr.get(), info.width, info.height);
            cairo_restore(cr.get());
        }
    }
    cairo_surface_flush(surface.get());

    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    pixels.assign(static_cast<std::size_t>(atlasWidth) * static_cast<std::size_t>(atlasHeight), 0);
    for (int row = 0; row < atlasHeight; ++row) {
        const auto* src =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        std::uint32_t* dst = pixels.data() + static_cast<std::ptrdiff_t>(row) * atlasWidth;
        for (int col = 0; col < atlasWidth; ++col) {
            dst[col] = Unpremultiply(src[col]);
        }
    }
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
        for (int row = -1; row <= s.height; ++row) {
            at(s.x - 1, s.y + row) = at(s.x, s.y + row);
            at(s.x + s.width, s.y + row) = at(s.x + s.width - 1, s.y + row);
        }
    }
    dirty = false;
    ++version;
}

} // namespace km
