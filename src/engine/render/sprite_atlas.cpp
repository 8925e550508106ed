#include "engine/render/sprite_atlas.h"

#include "engine/core/log.h"
#include "engine/render/procedural_art.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace km {
namespace {

// Width of the atlas texture; sprites are packed on shelves across it.
constexpr int kAtlasWidth = 1024;
// Empty pixels around each sprite, so filtering never mixes two sprites.
constexpr int kPadding = 2;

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
    // Shelf packing, tallest first: good enough for a few dozen sprites.
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return entries[a].info.height > entries[b].info.height;
    });
    int x = 0;
    int y = 0;
    int shelfHeight = 0;
    for (std::size_t index : order) {
        SpriteInfo& info = entries[index].info;
        const int w = info.width + 2 * kPadding;
        const int h = info.height + 2 * kPadding;
        if (x + w > kAtlasWidth) {
            x = 0;
            y += shelfHeight;
            shelfHeight = 0;
        }
        info.x = x + kPadding;
        info.y = y + kPadding;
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
    for (const Entry& entry : entries) {
        cairo_save(cr.get());
        cairo_translate(cr.get(), entry.info.x, entry.info.y);
        cairo_rectangle(cr.get(), 0, 0, entry.info.width, entry.info.height);
        cairo_clip(cr.get());
        cairo_new_path(cr.get());
        entry.draw(cr.get(), entry.info.width, entry.info.height);
        cairo_restore(cr.get());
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
    // Copy each sprite's edge one pixel outwards so that filtered sampling at the edge of a
    // stretched sprite sees its own colour, not the transparent padding.
    auto at = [this](int px, int py) -> std::uint32_t& {
        return pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(atlasWidth) +
                      static_cast<std::size_t>(px)];
    };
    for (const Entry& entry : entries) {
        const SpriteInfo& s = entry.info;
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
