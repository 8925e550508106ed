// The base of everything standing in the board's TILE layer: kind, colour, movability and the
// busy flag `moving` (a board is stable only when no layout cell holds a busy tile), the
// destroy sequence with its effects and delays, the add-on slots, the walking path of a drop,
// drawing order, shakes and shines. Visuals hang under the child "OffsetPt" ("gp_tile" and
// the optional highlight "gp_tileHL"); a tile without them still plays by the same rules.
#pragma once

#include "board/cell_link.h"
#include "board/game_constants.h"
#include "board/room.h"
#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "engine/core/vector.h"
#include "engine/tween/tween.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace km {

class Animator;
class GameObject;
class SpriteRenderer;
class TileAddonComponent;

// One pending step of a walk: target cell, delay before it starts (s), cells it covers.
struct TileWalkStep {
    float x = 0.0f;
    float y = 0.0f;
    float delay = 0.0f;
    float cells = 1.0f;
};

class Tile : public Component {
public:
    // The room this tile plays in, given by the pool as it hands the tile out; null before
    // that and once the room's board is being destroyed.
    Room* room() const { return room_ && roomBoard_ && room_->IsOpen() ? room_ : nullptr; }
    void SetRoom(Room* room);
    // The room's world; null without a room or before the room has one.
    GameWorld* RoomWorld() const;

    // Busy watchdog, seconds of play.
    static constexpr float movingMaxDuration = 15.0f;
    static constexpr int kMaxComponents = 5;
    // Seconds between the tile's destroy and its neighbours' surround hit.
    static constexpr float kSurroundHitDelay = 0.15f;
    static constexpr float kSurroundHitDelayColorBomb = 0.6f;

    // The world's tie to this tile's cell; changes of the fields below go through it.
    CellLink cellLink;
    TILE_TYPE baseType = TILE_TYPE::UNDEFINED;
    std::int32_t baseSubType = 0;
    bool movable = true;
    TILE_TYPE currentType = TILE_TYPE::UNDEFINED;
    std::int32_t currentSubType = 0;
    BusyFlag moving{&cellLink, true};
    TILE_DELETE_EFFECT deleteEffect = TILE_DELETE_EFFECT::MATCH;
    GameObject* offsetPt = nullptr;
    SpriteRenderer* gp_tile = nullptr;
    SpriteRenderer* gp_tileHL = nullptr;
    Animator* gp_tileHLAnim = nullptr;
    float movingCurDuration = 0.0f;
    std::vector<TileWalkStep> walkingPath;
    bool walking = false;
    bool spritesInvisible = false;
    std::array<TileAddonComponent*, kMaxComponents> addonComponents{};
    bool destroyAllComponents = false;
    std::int32_t currentDisplayOrder = 0;
    std::optional<Sequence> tweenSequence;
    float dropSpeed = GameConstants::kTileMinDropSpeed;
    bool justSpawned = false;
    // What a colour bomb destroys, set when it is swapped with a tile.
    TILE_TYPE colorBombTargetType = TILE_TYPE::UNDEFINED;
    int colorBombTargetSubType = -1;
    // Changes every time the pool hands the tile out, so a delayed effect can tell the tile it
    // aimed at from a later life of the same object (TileHandle).
    std::uint32_t lifeSerial = 0;

    // Read the effective kind and colour; the setters refuse (one log line): only the tile's
    // own rules change them.
    TILE_TYPE type() const { return currentType; }
    int subType() const { return currentSubType; }
    void SetType(TILE_TYPE value);
    void SetSubType(int value);
    bool touchable() const;

    // Hooks and overridables, in the order the kinds override them.
    virtual void OnTileCreated() {}
    virtual void OnTileActivated() {}
    virtual void PlayInitEffect();
    virtual void PlayInitEffectCompleted();
    // Gives a forming bomb's effect the bomb's picture, its gem and a ring in its colour.
    void SetupBombFormEffect(GameObject* fx) const;
    virtual void Reset();
    virtual void TileDestroy();
    virtual void Ani_TileDropped();
    virtual void ShowHint() {}
    virtual void SetAdditionalSpritesDisplayOrder(int /*order*/) {}
    virtual void EffectShineWithDelay(float delay);
    // The tile stands at the bottom of its column and leaves the board (keys, coins, movable
    // blocks, rune stones): it slides down out of the board and is taken off it.
    virtual void ReachBottom();
    void StopHint() {}

    void DestoryTileWithEffect(TILE_DELETE_EFFECT effect, float delay);
    void SimpleDestroy(float delay, bool fullyDestroy);

    bool IsMovable(TILE_TYPE aType) const;
    bool ProtectedByShield() const;
    bool IsBombTiles() const;
    bool IsNormalTiles() const;
    bool CanDestroyBySurroundingMatch() const;

    void AddComponent(TILE_ADDON_COMPONENT componentType, int aLevel, int aSubType);
    void RemoveAllAddonComponents() { destroyAllComponents = true; }
    void ResetFrozenComponents();
    int GetAddonComponentLevel(TILE_ADDON_COMPONENT componentType) const;
    void PlayComponentInitEffect(TILE_ADDON_COMPONENT componentType);
    void PlayComponentTouchEffect(TILE_ADDON_COMPONENT componentType);
    // Shows the present add-ons and derives the effective kind from them.
    void RefreshUI();

    void AddMovingPath(Vector2 pos, float delay);
    void AddMovingPath(const TileWalkStep& value);
    void StartWalking();
    int GetWalkingPathCount() const { return static_cast<int>(walkingPath.size()); }
    const std::vector<TileWalkStep>& GetWalkingPath() const { return walkingPath; }
    float GetCurrentPositionRequiredTime() const;
    float GetCurrentPositionOccupyTime() const;

    void SetDisplayOrder(int x, int y);
    void SetAllSpritesInvisible();
    void FadeInAllSprites(float delay, float duration);
    // Every sprite under the tile, shown or not. Gathered once and kept for the pooled tile's
    // later lives; gathered again when the tile puts an object under itself (ForgetSprites) or
    // its top two levels of children change.
    const std::vector<ObjectRef<SpriteRenderer>>& AllSprites();
    void ForgetSprites() { spritesGathered_ = false; }
    void ShakeAllByBomb(Vector2 centerPt, float powerFactor, float delay);
    void EffectShine();
    void EffectShineComplete();
    SpriteRenderer* GetTileSprite() const { return gp_tile; }
    void ShowTile();
    void HideTile();
    // Run once a second of play by the board; `elapsedSeconds` is the real time since the
    // previous check.
    void HealthCheck(float elapsedSeconds);

    // The cell of this tile in the board's grid, (-1, -1) when it is not in the grid.
    Vector2 CellIndex() const;
    void RemoveTileFromGameWorld();

protected:
    void OnDisable() override;
    // Busy; slides `kMaxRows` cells down in `seconds` and leaves the board at the end.
    void SlideOffBoard(float seconds);
    // Common end of the destroy sequence (Normal, Shield, BlockMovable use it as it is).
    void BaseTileDestroy();
    void Ani_TileDestroy(float duration);
    void Ani_TileDestroyMatchFormBomb(float duration);
    void Ani_TileDestroyMatchFormColorBomb(float duration);
    void AniCB_Destroy();
    void SendBackTilePool();
    void KillTweenSequence();

private:
    Room* room_ = nullptr;
    ObjectRef<Component> roomBoard_;
    void TilePreDestroy();
    void DestroySurroundTiles(int orgx, int orgy);
    bool TileDestroyAddOnComponents();
    void PerformWalking();
    void SimplifyWalkingPath();
    float StartStepSpeed() const;
    void FindVisuals();
    bool visualsFound = false;
    std::vector<ObjectRef<SpriteRenderer>> sprites_;
    bool spritesGathered_ = false;
    // The child counts of the tile and of "OffsetPt" when the sprites were gathered.
    std::size_t spritesChildren_ = 0;
    std::size_t spritesOffsetChildren_ = 0;
};

// Board-to-tile helper: the Tile on an object, or null.
Tile* TileOf(GameObject* object);

} // namespace km
