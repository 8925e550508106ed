/*
 * Serves tile requests by searching tileObjects for an inactive tile of the same base kind, and
 * builds one from the kind's template only when that search fails. Both paths end in the same
 * steps, kind, colour and Reset, so a recycled tile and a new one start alike. RemoveTile only
 * deactivates a tile, which is what lets a later search find it. The templates must be registered
 * under the paths set in the constructor before a tile can be made; otherwise the request logs a
 * problem and yields null.
 */
#include "tiles/tile_pool.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefabs.h"
#include "tiles/tile.h"
#include "tiles/tile_prefabs.h"

namespace km {

// The newest pool on a thread becomes that thread's Instance. The paths are plain copies of the
// defaults, so changing one affects only tiles this pool makes afterwards; tiles already pooled
// are still reused.
TilePool::TilePool() {
    instance = this;
    spawnNormalPrefabs = TilePrefabs::kNormal;
    spawnBombPrefab = TilePrefabs::kBombSmall;
    spawnBombRandomPrefab = TilePrefabs::kBombRandom;
    spawnLineHPrefab = TilePrefabs::kLineH;
    spawnLineVPrefab = TilePrefabs::kLineV;
    spawnColorPrefab = TilePrefabs::kBombColor;
    spawnTrafficLightPrefab = TilePrefabs::kTrafficLight;
    spawnGenCoinJarPrefab = TilePrefabs::kGenCoinJar;
    spawnMinePrefab = TilePrefabs::kMine;
    spawnBombColorLockedPrefab = TilePrefabs::kBombColorLocked;
    spawnShieldPrefab = TilePrefabs::kShield;
    spawnBlockMovablePrefab = TilePrefabs::kBlockMovable;
    spawnColorCubePrefab = TilePrefabs::kColorCube;
    spawnSuperRunePrefab = TilePrefabs::kSuperRune;
    spawnBlockCakePrefab = TilePrefabs::kBlockCake;
    spawnIceBombPrefab = TilePrefabs::kIceBomb;
    spawnLadyBugPrefab = TilePrefabs::kLadyBug;
    spawnBombInactivePrefab = TilePrefabs::kBombInactive;
    spawnColorDestroyerPrefab = TilePrefabs::kColorDestroyer;
    spawnCoinPrefab = TilePrefabs::kCoin;
    spawnKeyPrefab = TilePrefabs::kKey;
}

// Clears the pointer only while it still names this pool: if a second pool was built later,
// destroying the first leaves the second current.
TilePool::~TilePool() {
    if (instance == this) {
        instance = nullptr;
    }
}

TilePool* TilePool::Instance() {
    return instance;
}

const std::string& TilePool::TemplateFor(TILE_TYPE type) const {
    // The result is a reference, so the empty answer needs a string that outlives the call.
    static const std::string kNone;
    switch (type) {
    case TILE_TYPE::NORMAL:
        return spawnNormalPrefabs;
    case TILE_TYPE::BOMBSMALL:
        return spawnBombPrefab;
    case TILE_TYPE::BOMBHORIZONTAL:
        return spawnLineHPrefab;
    case TILE_TYPE::BOMBVERTICAL:
        return spawnLineVPrefab;
    case TILE_TYPE::BOMBRANDOM:
        return spawnBombRandomPrefab;
    case TILE_TYPE::BOMBCOLOR:
        return spawnColorPrefab;
    case TILE_TYPE::BOMBCOLORLOCKED:
        return spawnBombColorLockedPrefab;
    case TILE_TYPE::COIN:
        return spawnCoinPrefab;
    case TILE_TYPE::GENCOINJAR:
        return spawnGenCoinJarPrefab;
    case TILE_TYPE::MINE:
        return spawnMinePrefab;
    case TILE_TYPE::SHIELD:
        return spawnShieldPrefab;
    case TILE_TYPE::TRAFFICLIGHT:
        return spawnTrafficLightPrefab;
    case TILE_TYPE::BLOCKMOVABLE:
        return spawnBlockMovablePrefab;
    case TILE_TYPE::COLORCUBE:
        return spawnColorCubePrefab;
    case TILE_TYPE::SUPERRUNE:
        return spawnSuperRunePrefab;
    case TILE_TYPE::BLOCKCAKE:
        return spawnBlockCakePrefab;
    case TILE_TYPE::ICEBOMB:
        return spawnIceBombPrefab;
    case TILE_TYPE::LADYBUG:
        return spawnLadyBugPrefab;
    case TILE_TYPE::BOMBINACTIVE:
        return spawnBombInactivePrefab;
    case TILE_TYPE::COLORDESTROYER:
        return spawnColorDestroyerPrefab;
    case TILE_TYPE::KEY:
        return spawnKeyPrefab;
    default:
        return kNone;
    }
}

GameObject* TilePool::GetTile(TILE_TYPE type, int subType, Room* room) {
    Tile* tile = GetTileBehaviour(type, subType, room);
    return tile ? tile->gameObject() : nullptr;
}

Tile* TilePool::GetTileBehaviour(TILE_TYPE type, int subType, Room* room) {
    Tile* found = nullptr;
    for (const ObjectRef<Tile>& ref : tileObjects) {
        // A reference can come back null, and an object already marked for destruction must not be
        // revived, so both are passed over.
        Tile* t = ref.Get();
        // Matched by the kind it was made as: a tile returned while an add-on covered it
        // reports the add-on's kind but is still that kind of tile.
        if (t && !t->gameObject()->activeSelf() && !t->gameObject()->destroyRequested() &&
            t->baseType == type) {
            found = t;
            break;
        }
    }
    if (found) {
        // The room is set before activation, so whatever runs as the tile is enabled already finds
        // its new room.
        found->SetRoom(room);
        found->gameObject()->SetActive(true);
    } else {
        // A tile made for a room is made under the room's board, where the room puts it anyway.
        Transform* board = room ? room->BoardTransform() : nullptr;
        GameObject* object = CreateNewTile(type, subType, board ? board->gameObject() : nullptr);
        if (!object) {
            return nullptr;
        }
        found = object->GetComponent<Tile>();
        if (!found) {
            TQDebug::LogProblem("TilePool: the template of " +
                                std::string(TileTypeName(static_cast<int>(type))) + " has no tile behaviour");
            // The object is not in tileObjects yet, so nothing would ever reuse it if it stayed
            // under the board.
            GameObject::Destroy(object);
            return nullptr;
        }
        // Listed once, at creation; reuse adds no entry, so GetPoolCurrentSize counts tiles made,
        // not tiles in play.
        tileObjects.emplace_back(found);
        found->SetRoom(room);
    }
    // Kind and colour must be in place before Reset, which picks the picture from them: a small
    // bomb returned with colour 2 and requested with colour 5 gets the picture for 5.
    found->baseType = type;
    found->baseSubType = subType;
    found->Reset();
    return found;
}

// The colour plays no part here because a template stands for a kind. The new object is not pooled
// by this call; GetTileBehaviour adds it to the list.
GameObject* TilePool::CreateNewTile(TILE_TYPE type, int /*subType*/, GameObject* parent) {
    const std::string& path = TemplateFor(type);
    if (path.empty() || !Prefabs::Exists(path)) {
        TQDebug::LogProblem("TilePool: no template exists for tile type " +
                            std::string(TileTypeName(static_cast<int>(type))) + " (" +
                            std::to_string(static_cast<int>(type)) + "; it may be an add-on kind)");
        return nullptr;
    }
    return Prefabs::Instantiate(path, parent ? parent : gameObject());
}

// The tile keeps its entry in tileObjects, and being inactive is the only mark that it is free. A
// caller must therefore drop its own use of the tile first, as the next request for that kind may
// hand it out again.
void TilePool::RemoveTile(Tile* target) {
    if (!target) {
        return;
    }
    target->moving = false;
    target->gameObject()->SetActive(false);
}

} // namespace km
