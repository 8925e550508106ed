// The board's own pictures, drawn by code into the engine's sprite atlas: back tiles, border,
// backgrounds, highlights, add-ons and every tile kind beyond the six gems. Each kind has its
// own shape so the board reads without colour vision.
#pragma once

#include "board/board_icons.h"

#include <string>
#include <string_view>
#include <vector>

namespace km {

class BoardArt {
public:
    // One sprite of a contact-sheet cell: offset and size in cells, turn in degrees.
    struct SheetLayer {
        std::string sprite;
        float x = 0.0f;
        float y = 0.0f;
        float size = 0.9f;
        float rotationDegrees = 0.0f;
        float alpha = 1.0f;
    };
    // One cell of the contact sheet: its name and its sprites, back to front.
    struct SheetEntry {
        std::string label;
        std::vector<SheetLayer> layers;
    };

    static constexpr const char* kBackTile1 = "board_backtile_1";
    static constexpr const char* kBackTile2 = "board_backtile_2";
    static constexpr const char* kBackTileGolden1 = "board_backtile_golden_1";
    static constexpr const char* kBackTileGolden2 = "board_backtile_golden_2";
    static constexpr const char* kBorder = "board_border";
    static constexpr const char* kBackground0 = "board_background_0";
    static constexpr const char* kBackground1 = "board_background_1";
    static constexpr const char* kAffectArea = "board_affect_area";
    static constexpr const char* kTileShine = "board_tile_shine";
    static constexpr const char* kCrackable = BoardIcons::kCrackable;
    static constexpr const char* kLock1 = "board_lock_1";
    static constexpr const char* kLock2 = "board_lock_2";
    static constexpr const char* kWeb = BoardIcons::kWeb;
    static constexpr const char* kFrozen1 = "board_frozen_1";
    static constexpr const char* kFrozen2 = "board_frozen_2";

    // Adds the board's sprites to the atlas once (later calls do nothing).
    static void EnsureSprites();
    // "board_block_<level>" for levels 1..3.
    static std::string BlockSprite(int level);
    // The gem of a colour 1..6, the crackable look for 99, a neutral gem otherwise.
    static std::string NormalTileSprite(int subType);
    // Border piece of a picture set 0..4 for a corner shape 1..14 (bit 1 upper left, 2 upper
    // right, 4 lower left, 8 lower right cell on the board); `variant` > 0 draws a variant.
    static std::string FloorSprite(int set, int shape, int variant = 0);
    // The picture of a non-normal kind (TILE_TYPE value) in no particular colour; "" for kinds
    // without one.
    static std::string KindSprite(int tileType);
    // The picture of a kind (TILE_TYPE value) in its colour `subType` (the gem for NORMAL), in
    // its resting state; "" for kinds without one.
    static std::string TileSprite(int tileType, int subType);

    // Room backgrounds behind the board, 0..kBackdropCount-1; picture 0 is the plain one that
    // takes a tint, kDefaultBackdrop the one shown when nobody chooses.
    static constexpr int kBackdropCount = 3;
    static constexpr int kDefaultBackdrop = 1;
    static std::string Backdrop(int index);

    // Every kind of the board's legend, each add-on by level and each back tile by hits left,
    // as the board shows them (with the marks the board adds), for the contact sheet.
    static std::vector<SheetEntry> SheetEntries();
};

} // namespace km
