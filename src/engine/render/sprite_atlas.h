// The one texture atlas every sprite lives in, drawn by code with cairo at start-up: no art
// files. Each tile colour has its own shape as well as its own colour. Sprites are found by
// name; more can be added (before or after the first build) and the atlas is re-packed.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace km {

using SpriteId = int;
inline constexpr SpriteId kNoSprite = -1;

// Sprite names of the tile colours 1..6 (white, red, yellow, blue, green, purple), in order.
inline constexpr std::array<std::string_view, 6> kTileSpriteNames{"tile_white", "tile_red",   "tile_yellow",
                                                                  "tile_blue",  "tile_green", "tile_purple"};

// A rectangle of atlas pixels.
struct AtlasRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct SpriteInfo {
    std::string name;
    // Pixel rectangle inside the atlas.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Nine-slice borders in pixels (0: the sprite stretches as a whole).
    int sliceLeft = 0;
    int sliceRight = 0;
    int sliceTop = 0;
    int sliceBottom = 0;
    // The same art drawn at half, quarter... size, largest first, so that a sprite drawn small
    // is not sampled down from the big one (sliced sprites have none).
    std::vector<AtlasRegion> smaller;

    // The smallest copy at least `widthPixels` wide (the full sprite when none is).
    AtlasRegion RegionFor(float widthPixels) const;
    bool IsSliced() const { return sliceLeft + sliceRight + sliceTop + sliceBottom > 0; }
};

class SpriteAtlas {
public:
    // Draws one sprite into a cleared, transparent `width` x `height` surface. It may run on a
    // helper thread beside other sprites' draws: it must only draw.
    using DrawFunction = std::function<void(cairo_t* cr, double width, double height)>;

    // The atlas, with the built-in sprites, built on first use.
    static SpriteAtlas& Instance();
    // Sprite id by name; kNoSprite and one log line when there is no such sprite.
    static SpriteId Find(std::string_view name);
    // Sprite of a tile colour 1..6; kNoSprite for anything else.
    static SpriteId FindTile(int tileColour);

    // Adds (or replaces) a sprite; the atlas is re-packed before the next Pixels().
    SpriteId Add(std::string name, int width, int height, DrawFunction draw, int slice = 0);

    bool Contains(std::string_view name) const;
    // Packs and draws (or loads) the atlas again on the next read, as the next start would.
    void Invalidate() { dirty = true; }
    // Where the sprite sits in the current packing (re-packs first when sprites were added).
    // The reference is valid until the next Add.
    const SpriteInfo& Info(SpriteId id);
    int SpriteCount() const { return static_cast<int>(entries.size()); }

    // Straight-alpha pixels, 0xAARRGGBB per uint32, row-major, Width() x Height().
    const std::vector<std::uint32_t>& Pixels();
    int Width();
    int Height();
    // Grows each time the atlas is re-packed, so a backend knows to upload it again.
    std::uint64_t Version() const { return version; }
    // Whether sprites were added or replaced since the last packing.
    bool NeedsBuild() const { return dirty; }
    // Frees the pixels once a backend holds its own copy; the next Pixels() loads or draws
    // them again (a new Version).
    void ReleasePixels();
    // Keeps the drawn atlas in `folder` and, while this program and its sprites stay the same,
    // loads it from there instead of drawing it (empty: no cache, the default).
    void UseCacheFolder(std::filesystem::path folder);

private:
    SpriteAtlas();
    struct Entry {
        SpriteInfo info;
        DrawFunction draw;
        // Times the sprite was replaced under its name (part of the cache's key).
        int replacements = 0;
    };
    void Build();
    // Draws every sprite and its smaller copies into their regions of `pixels`.
    void DrawEntries();
    // 0: no cache for this packing.
    std::uint64_t CacheKey() const;
    bool LoadCache(std::uint64_t key);
    void SaveCache(std::uint64_t key) const;
    std::filesystem::path CacheFile(std::uint64_t key) const;
    std::filesystem::path cacheFolder;
    std::vector<Entry> entries;
    std::unordered_map<std::string, SpriteId> byName;
    std::vector<std::uint32_t> pixels;
    int atlasWidth = 0;
    int atlasHeight = 0;
    bool dirty = true;
    bool released = false;
    std::uint64_t version = 0;
};

} // namespace km
