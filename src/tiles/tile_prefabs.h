// The tile templates, one per kind, drawn with the engine's procedural art: a root with the
// kind's tile behaviour, its child "OffsetPt" and under that "gp_tile" and "gp_tileHL".
#pragma once

namespace km {

class TilePrefabs {
public:
    static constexpr const char* kNormal = "Prefabs/Tiles/TileNormal";
    static constexpr const char* kBombSmall = "Prefabs/Tiles/TileBombSmall";
    static constexpr const char* kBombRandom = "Prefabs/Tiles/TileBombRandom";
    static constexpr const char* kLineH = "Prefabs/Tiles/TileBombLineH";
    static constexpr const char* kLineV = "Prefabs/Tiles/TileBombLineV";
    static constexpr const char* kBombColor = "Prefabs/Tiles/TileBombColor";
    static constexpr const char* kTrafficLight = "Prefabs/Tiles/TileTrafficLight";
    static constexpr const char* kGenCoinJar = "Prefabs/Tiles/TileGenCoinJar";
    static constexpr const char* kMine = "Prefabs/Tiles/TileMine";
    static constexpr const char* kBombColorLocked = "Prefabs/Tiles/TileBombColorLocked";
    static constexpr const char* kShield = "Prefabs/Tiles/TileShield";
    static constexpr const char* kBlockMovable = "Prefabs/Tiles/TileBlockMovable";
    static constexpr const char* kColorCube = "Prefabs/Tiles/TileColorCube";
    static constexpr const char* kSuperRune = "Prefabs/Tiles/TileSuperRune";
    static constexpr const char* kBlockCake = "Prefabs/Tiles/TileBlockCake";
    static constexpr const char* kIceBomb = "Prefabs/Tiles/TileBombIce";
    static constexpr const char* kLadyBug = "Prefabs/Tiles/TileLadyBug";
    static constexpr const char* kBombInactive = "Prefabs/Tiles/TileBombInactive";
    static constexpr const char* kColorDestroyer = "Prefabs/Tiles/TileColorDestroyer";
    static constexpr const char* kCoin = "Prefabs/Tiles/TileCoin";
    static constexpr const char* kKey = "Prefabs/Tiles/TileKey";

    // Registers every tile template (again: replaces them); `shown`: the board is drawn, so
    // each tile also gets its TileView.
    static void RegisterAll(bool shown = false);
};

} // namespace km
