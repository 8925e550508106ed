// Makes tiles from their templates and recycles them, so a room never destroys tile objects:
// a returned tile is deactivated and handed out again for the same base kind. The pool keeps
// every tile it ever made; the board's grid only refers to them.
#pragma once

#include "board/game_constants.h"
#include "engine/core/component.h"
#include "engine/core/object_ref.h"

#include <string>
#include <vector>

namespace km {

class GameObject;
class Room;
class Tile;

class TilePool : public Component {
public:
    TilePool();
    ~TilePool() override;
    static TilePool* Instance();

    // Template resource paths per kind (see TilePrefabs for the defaults).
    std::string spawnNormalPrefabs, spawnBombPrefab, spawnBombRandomPrefab, spawnLineHPrefab,
        spawnLineVPrefab, spawnColorPrefab, spawnTrafficLightPrefab, spawnGenCoinJarPrefab, spawnMinePrefab,
        spawnBombColorLockedPrefab, spawnShieldPrefab, spawnBlockMovablePrefab, spawnColorCubePrefab,
        spawnSuperRunePrefab, spawnBlockCakePrefab, spawnIceBombPrefab, spawnLadyBugPrefab,
        spawnBombInactivePrefab, spawnColorDestroyerPrefab, spawnCoinPrefab, spawnKeyPrefab;
    std::vector<ObjectRef<Tile>> tileObjects;

    // A reset tile of that kind and colour (still busy) that plays in `room`, or null for a kind
    // without a template.
    GameObject* GetTile(TILE_TYPE type, int subType, Room* room);
    // The same, handing back the tile behaviour of the object.
    Tile* GetTileBehaviour(TILE_TYPE type, int subType, Room* room);
    // Made under `parent`, or under the pool.
    GameObject* CreateNewTile(TILE_TYPE type, int subType, GameObject* parent = nullptr);
    void RemoveTile(Tile* target);
    int GetPoolCurrentSize() const { return static_cast<int>(tileObjects.size()); }
    // The template path for a kind; "" for the add-on kinds and UNDEFINED.
    const std::string& TemplateFor(TILE_TYPE type) const;

private:
    static inline thread_local TilePool* instance = nullptr;
};

} // namespace km
