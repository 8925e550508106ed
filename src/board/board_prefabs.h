// Templates of the board's pieces (back tile, border piece, cell background, blast highlight,
// the four add-ons) drawn with the board's procedural art, plus the tile templates.
#pragma once

namespace km {

class GameLayer;

class BoardPrefabs {
public:
    static constexpr const char* kBackTile = "Prefabs/Board/BackTile";
    static constexpr const char* kBorder = "Prefabs/Board/Floor";
    static constexpr const char* kBackground = "Prefabs/Board/BackgroundSprite";
    static constexpr const char* kAffectArea = "Prefabs/Board/AffectArea";
    static constexpr const char* kAddonLock = "Prefabs/Board/TileAddonLock";
    static constexpr const char* kAddonBlock = "Prefabs/Board/TileAddonBlock";
    static constexpr const char* kAddonBlockWeb = "Prefabs/Board/TileAddonBlockWeb";
    static constexpr const char* kAddonFrozen = "Prefabs/Board/TileAddonFrozen";

    // Registers every board and tile template (again: replaces them).
    static void RegisterAll();
    // Gives a controller the template paths and the colours of the tile kinds.
    static void Assign(GameLayer& layer);
};

} // namespace km
