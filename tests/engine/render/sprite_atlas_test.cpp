/*
 * Checks the art, packing, scaled copies, repacking and disk cache of the one shared SpriteAtlas.
 * Tests find or add a sprite, call Pixels to get the finished atlas, and examine the rectangle
 * that Info gives for the id. Changes to the set of sprites lead to a new packing, seen through
 * the version, the pixels or the number of draw calls. The instance outlives each test, so added
 * sprites remain in it and no test may count on a fresh atlas.
 */
#include "engine/render/sprite_atlas.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace km {
namespace {

struct Region {
    std::vector<bool> opaque; // alpha above half
    int opaqueCount = 0;
    double r = 0, g = 0, b = 0; // mean colour of the opaque pixels
};

// Walks the sprite's rectangle in the atlas, which is stored row by row, and gathers its
// silhouette and mean colour. A pixel holds alpha in the top byte, then red, green and blue. Alpha
// of 129 counts as opaque, 128 does not.
Region Read(SpriteAtlas& atlas, SpriteId id) {
    const SpriteInfo& info = atlas.Info(id);
    const std::vector<std::uint32_t>& pixels = atlas.Pixels();
    Region region;
    for (int y = 0; y < info.height; ++y) {
        for (int x = 0; x < info.width; ++x) {
            const std::uint32_t p =
                pixels[static_cast<std::size_t>((info.y + y) * atlas.Width() + info.x + x)];
            const bool solid = (p >> 24) > 128;
            region.opaque.push_back(solid);
            if (solid) {
                ++region.opaqueCount;
                region.r += (p >> 16) & 0xff;
                region.g += (p >> 8) & 0xff;
                region.b += p & 0xff;
            }
        }
    }
    // A fully transparent sprite has no opaque pixels. Its means stay 0 here, where dividing would
    // give NaN.
    if (region.opaqueCount > 0) {
        region.r /= region.opaqueCount;
        region.g /= region.opaqueCount;
        region.b /= region.opaqueCount;
    }
    return region;
}

TEST(SpriteAtlas, EveryTileColourHasItsOwnShapeAndColour) {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    std::vector<Region> tiles;
    for (int colour = 1; colour <= 6; ++colour) {
        const SpriteId id = SpriteAtlas::FindTile(colour);
        ASSERT_NE(id, kNoSprite) << colour;
        // Tile colours count from 1 but the name table from 0.
        EXPECT_EQ(atlas.Info(id).name, kTileSpriteNames[static_cast<std::size_t>(colour - 1)]);
        tiles.push_back(Read(atlas, id));
        const int area = atlas.Info(id).width * atlas.Info(id).height;
        EXPECT_GT(tiles.back().opaqueCount, area / 4) << "tile " << colour << " is nearly empty";
        EXPECT_LT(tiles.back().opaqueCount, area) << "tile " << colour << " fills its whole box";
    }
    EXPECT_EQ(SpriteAtlas::FindTile(0), kNoSprite);
    EXPECT_EQ(SpriteAtlas::FindTile(7), kNoSprite);

    for (std::size_t a = 0; a < tiles.size(); ++a) {
        // Starting at a + 1 compares each pair once and no tile with itself.
        for (std::size_t b = a + 1; b < tiles.size(); ++b) {
            // Shapes: the silhouettes differ in a good share of their pixels.
            int differing = 0;
            // Index i must mean the same spot in both tiles, so their boxes need equal sizes.
            for (std::size_t i = 0; i < tiles[a].opaque.size(); ++i) {
                differing += tiles[a].opaque[i] != tiles[b].opaque[i] ? 1 : 0;
            }
            // At least 4 percent must differ: for a box of 128 by 128, that is more than 655 of
            // 16384 pixels.
            EXPECT_GT(differing, static_cast<int>(tiles[a].opaque.size()) / 25)
                << "tiles " << a + 1 << " and " << b + 1;
            // Colours: the mean colours are far apart.
            const double dr = tiles[a].r - tiles[b].r;
            const double dg = tiles[a].g - tiles[b].g;
            const double db = tiles[a].b - tiles[b].b;
            // Comparing squares avoids the root. Differences of 30, 30 and 0 give 1800, which is
            // above 1600 and passes.
            EXPECT_GT(dr * dr + dg * dg + db * db, 40.0 * 40.0) << "tiles " << a + 1 << " and " << b + 1;
        }
    }
}

TEST(SpriteAtlas, GenericSpritesArePackedWithoutOverlap) {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    for (const char* name : {"white", "circle", "particle_dot", "glow", "spark", "ring", "panel", "button",
                             "slider_track", "slider_knob", "cell_back"}) {
        const SpriteId id = SpriteAtlas::Find(name);
        ASSERT_NE(id, kNoSprite) << name;
        EXPECT_GT(Read(atlas, id).opaqueCount, 0) << name;
    }
    EXPECT_TRUE(atlas.Info(SpriteAtlas::Find("panel")).IsSliced());
    EXPECT_EQ(SpriteAtlas::Find("no_such_sprite"), kNoSprite);

    // Every packed region (sprites and their smaller copies) lies inside the atlas, apart.
    std::vector<std::pair<std::string, AtlasRegion>> regions;
    // Ids run without gaps from 0, so the loop also covers sprites that other tests have added.
    for (SpriteId id = 0; id < atlas.SpriteCount(); ++id) {
        const SpriteInfo& info = atlas.Info(id);
        regions.emplace_back(info.name, AtlasRegion{info.x, info.y, info.width, info.height});
        for (const AtlasRegion& copy : info.smaller) {
            regions.emplace_back(info.name + " (copy)", copy);
        }
    }
    for (std::size_t a = 0; a < regions.size(); ++a) {
        const AtlasRegion& s = regions[a].second;
        // Starting at 1 leaves at least one free pixel along the left and top edges of the atlas.
        EXPECT_GE(s.x, 1);
        EXPECT_GE(s.y, 1);
        EXPECT_LE(s.x + s.width, atlas.Width());
        EXPECT_LE(s.y + s.height, atlas.Height());
        for (std::size_t b = a + 1; b < regions.size(); ++b) {
            const AtlasRegion& t = regions[b].second;
            // Two rectangles are apart if, on either axis, one ends where the other starts or
            // before. One at x 10 with width 5 may touch another at x 15.
            const bool apart = s.x + s.width <= t.x || t.x + t.width <= s.x || s.y + s.height <= t.y ||
                               t.y + t.height <= s.y;
            EXPECT_TRUE(apart) << regions[a].first << " overlaps " << regions[b].first;
        }
    }
}

TEST(SpriteAtlas, SmallerCopiesHoldTheSameArt) {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    const SpriteInfo& star = atlas.Info(SpriteAtlas::FindTile(3));
    ASSERT_EQ(star.smaller.size(), 3u); // 64, 32, 16
    EXPECT_EQ(star.smaller[0].width, star.width / 2);
    EXPECT_EQ(star.smaller[2].width, star.width / 8);

    // Same silhouette at a quarter of the area: opaque pixel shares agree.
    const std::vector<std::uint32_t>& pixels = atlas.Pixels();
    // A share is compared, not a count, because the copy has only a quarter of the pixels. The
    // tolerance allows for edge pixels that scaling pushes across the alpha limit.
    auto opaqueShare = [&](const AtlasRegion& r) {
        int opaque = 0;
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                opaque += (pixels[static_cast<std::size_t>((r.y + y) * atlas.Width() + r.x + x)] >> 24) > 128
                              ? 1
                              : 0;
            }
        }
        return static_cast<double>(opaque) / (r.width * r.height);
    };
    EXPECT_NEAR(opaqueShare(star.smaller[0]), opaqueShare({star.x, star.y, star.width, star.height}), 0.03);

    // A copy is chosen only when it is at least as wide as what is drawn.
    EXPECT_EQ(star.RegionFor(200.0f).width, star.width);
    // The 64 copy would have to be enlarged to fill 65, so the full sprite is used. For 40 the 32
    // copy is too small and 64 is taken; for 5 the smallest copy, 16, will do.
    EXPECT_EQ(star.RegionFor(65.0f).width, star.width);
    EXPECT_EQ(star.RegionFor(64.0f).width, 64);
    EXPECT_EQ(star.RegionFor(40.0f).width, 64);
    EXPECT_EQ(star.RegionFor(5.0f).width, 16);
    EXPECT_TRUE(atlas.Info(SpriteAtlas::Find("panel")).smaller.empty())
        << "sliced sprites stretch, never shrink";
}

TEST(SpriteAtlas, AddedSpritesRepackTheAtlas) {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    // Packing first settles any pending work, so that a later rise in the version comes from the
    // sprite added below.
    atlas.Pixels();
    const std::uint64_t before = atlas.Version();
    const SpriteId id = atlas.Add("test_square", 20, 10, [](cairo_t* cr, double w, double h) {
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source_rgb(cr, 0, 1, 0);
        cairo_fill(cr);
    });
    EXPECT_EQ(SpriteAtlas::Find("test_square"), id);
    const Region region = Read(atlas, id);
    EXPECT_GT(atlas.Version(), before);
    // The callback fills the whole box it is given: 20 * 10 = 200 pixels.
    EXPECT_EQ(region.opaqueCount, 200);
    EXPECT_NEAR(region.g, 255.0, 0.5);
    // Re-adding a name replaces the sprite and keeps its id.
    EXPECT_EQ(atlas.Add("test_square", 4, 4, [](cairo_t*, double, double) {}), id);
    // The new callback draws nothing, so any opaque pixel would be left over from the old green
    // square.
    EXPECT_EQ(Read(atlas, id).opaqueCount, 0);
}

TEST(SpriteAtlas, TheCacheInTheDataFolderStandsInForDrawingUntilItIsDamaged) {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("keymaze_atlas_cache_" + std::to_string(::getpid()));
    // The process id keeps parallel runs apart, but ids are reused, so files left under the same
    // name are removed first.
    std::filesystem::remove_all(folder);
    atlas.UseCacheFolder(folder);
    // The atlas keeps the callback after this test ends, so the counter must be static: a captured
    // local would dangle at the next redraw. Being atomic, it stays correct even if drawing
    // happens on another thread.
    static std::atomic<int> draws{0};
    auto add = [&atlas] {
        return atlas.Add("test_cached", 16, 16, [](cairo_t* cr, double w, double h) {
            ++draws;
            cairo_rectangle(cr, 2, 2, w - 4, h - 4);
            cairo_set_source_rgb(cr, 1, 0, 0);
            cairo_fill(cr);
        });
    };
    const SpriteId id = add();
    // This has to be a copy, since the atlas's own pixels are replaced by the packings that
    // follow.
    const std::vector<std::uint32_t> drawn = atlas.Pixels();
    EXPECT_EQ(draws, 1);
    ASSERT_TRUE(
        std::filesystem::directory_iterator(folder)->path().filename().string().starts_with("art-atlas-"));

    // The same sprites again: loaded, not drawn, and the same pixels.
    atlas.Invalidate();
    EXPECT_EQ(atlas.Pixels(), drawn);
    EXPECT_EQ(draws, 1);
    // A margin of 2 on each side of 16 leaves 12 * 12 = 144 pixels.
    EXPECT_EQ(Read(atlas, id).opaqueCount, 144);

    // A damaged file is drawn over, with the same result.
    const std::filesystem::path file = *std::filesystem::directory_iterator(folder);
    // Cutting the file in half leaves its beginning in place, so the loader has to notice that the
    // rest is gone.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    atlas.Invalidate();
    EXPECT_EQ(atlas.Pixels(), drawn);
    EXPECT_EQ(draws, 2);

    // So is one whose first run claims more pixels than the atlas has (the header is the
    // magic text, the key, the width and the height).
    {
        // Opening for both reading and writing keeps the existing content, where writing alone
        // would empty the file. The block closes the stream, so the damage is on disk before the
        // atlas reads it.
        std::fstream damaged(file, std::ios::binary | std::ios::in | std::ios::out);
        // The magic text has 15 characters, so the first run's count starts at byte 15 + 8 + 4 + 4
        // = 31.
        damaged.seekp(static_cast<std::streamoff>(std::string_view("keymaze-atlas-1").size() + 8 + 4 + 4));
        const std::uint32_t tooMany = 0xffffffffu;
        damaged.write(reinterpret_cast<const char*>(&tooMany), sizeof tooMany);
    }
    atlas.Invalidate();
    EXPECT_EQ(atlas.Pixels(), drawn);
    EXPECT_EQ(draws, 3);

    // Other sprites make another atlas: drawn, never taken from the old file, which stays for
    // the first packing.
    atlas.Add("test_cached_other", 8, 8, [](cairo_t*, double, double) {});
    atlas.Pixels();
    // The counter rises although its own sprite did not change, because a new set of sprites is
    // drawn as a whole.
    EXPECT_EQ(draws, 4);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);

    // A sprite replaced under its name: drawn again however it was stored.
    add();
    atlas.Pixels();
    EXPECT_EQ(draws, 5);

    // The shared atlas is moved off the folder before the folder is deleted, as it lives on after
    // this test.
    atlas.UseCacheFolder({});
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace km
