// The room as its tiles and effects see it: the world, the layout, the room's values, and the
// few things a tile asks of the board (add and remove tiles, hit back tiles, report that it has
// stopped moving, score pop-ups and shakes). The pool hands every tile its room (Tile::room()),
// so a tile never looks the board up. GameLayer is the one room.
#pragma once

#include "board/game_constants.h"
#include "board/game_world.h"
#include "board/player_room_link.h"
#include "board/room_display.h"
#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/tween/animation_curve.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace km {

class Component;
class GameLayout;
class GameObject;
class Tile;
class Transform;

class Room {
public:
    Room();
    virtual ~Room();
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // ---- what the tiles read and change ----
    std::unique_ptr<GameWorld> gameWorld;
    std::unique_ptr<GameLayout> gameLayout;
    PlayerRoomLink player;
    bool gameLoaded = false;
    int chainCount = 0;
    bool anySpiderHit = false;
    bool anyIceBombMelt = false;
    std::vector<Vector2> trappedHolesList;
    std::string tileAddonLockPrefab, tileAddonBlockPrefab, tileAddonBlockWebPrefab, tileAddonFrozenPrefab;
    std::optional<AnimationCurve> tileDropCurve;
    // Index 0 neutral, 1..6 the tile colours.
    std::vector<Color> subTypeColors;

    // ---- what the tiles ask of the board ----
    virtual GameObject* AddTile(int x, int y, TILE_TYPE type, int subType) = 0;
    virtual void RemoveTile(Tile* target) = 0;
    virtual void DoneMovingTile(Tile* node, bool withEffect) = 0;
    virtual bool CheckLayoutHasSth(int x, int y) const = 0;
    bool CheckLayoutHasSth(Vector2 idx) const { return CheckLayoutHasSth(Ix(idx.x), Ix(idx.y)); }
    virtual void DestroyBackTile(float idx_x, float idx_y, float delay, bool fullyDestroy) = 0;
    virtual void UpdateChainResetTime(float aVal) = 0;
    virtual float AdjustedDropChance(float value, int lastStep) const = 0;
    virtual void AcquiredKey() = 0;
    virtual void CoinMissed() = 0;
    virtual void RefreshCoinCounter(bool WithEffect) = 0;
    virtual void PopupScore(int score, Vector2 pos, int subtype, int aChainCount, int aComboCount) = 0;
    virtual void ShakeScreen(float duration, float effectAdjument, float delay) = 0;
    virtual void ShakeScreenByLineBomb() = 0;
    virtual void ScreenShadow(float duration) = 0;
    virtual void SetCompliment(COMPLIMENT compliment) = 0;
    // Where the coin counter is, in world space; none without a display.
    virtual std::optional<Vector3> GetCoinGUIPos() const = 0;
    // The board's transform: cells are its local positions.
    virtual Transform* BoardTransform() = 0;
    // A delayed call that belongs to the board (cancelled with it).
    virtual void Later(const std::string& name, float delay, std::function<void()> call) = 0;
    // The board as an engine object: a tile's hold on its room lapses with it.
    virtual Component& BoardComponent() = 0;
    // False once the board is being destroyed: its tiles then have no room.
    bool IsOpen() const { return open_; }

protected:
    void Close() { open_ = false; }

private:
    bool open_ = true;
};

} // namespace km
