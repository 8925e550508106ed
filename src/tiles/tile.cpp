/*
 * Runs one board tile from the moment it is taken into use until it goes back to the pool: its
 * look, add-ons, falling, hits and removal. Reset starts a life from baseType and baseSubType, and
 * RefreshUI then works out currentType from the add-ons lying on top. A hit enters through
 * DestoryTileWithEffect, may splash onto neighbours, takes one add-on or the tile itself, and ends
 * in timed steps that hand the tile to the room or pool. The moving flag ties this together: while
 * it is set, new hits are turned away, so each path that sets it relies on a later step to clear
 * it or remove the tile.
 */
#include "tiles/tile.h"

#include "board/affect_area.h"
#include "board/board_effects.h"
#include "board/board_sound.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "board/game_world.h"
#include "effects/pat_sprite_carriers.h"
#include "effects/pat_tile_destroy.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefabs.h"
#include "engine/core/routine.h"
#include "engine/render/animator.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/sprite_tweens.h"
#include "engine/tween/tweens.h"
#include "tiles/tile_addon_block.h"
#include "tiles/tile_addon_block_web.h"
#include "tiles/tile_addon_component.h"
#include "tiles/tile_addon_frozen.h"
#include "tiles/tile_addon_lock.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_pool.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace km {

namespace {

// Landing bounce of "OffsetPt".
constexpr float kDropBounceHeight = 0.06f;
// Time for each half of the bounce: up and back down together take 0.11 s.
constexpr float kDropBounceSeconds = 0.055f;
// A BYBOMB tile shrinks after leaving the grid and goes back to the pool later.
constexpr float kBombShrinkSeconds = 0.5f;
constexpr float kBombSendBackSeconds = 1.2f;
constexpr float kColorBombDestroySeconds = 1.0f;
constexpr float kColorBombPopScale = 1.65f;
constexpr float kShineSeconds = 0.45f;
// Bomb shake: reach in cells and falloff.
constexpr float kShakeReach = 5.0f;
constexpr float kShakeSeconds = 0.5f;
constexpr float kShakeStrength = 0.27f;
constexpr float kShakeFalloff = 2.3f;
// The shake spreads outwards like a wave: a tile 1 cell away starts after 0.08 s, one 4 cells away
// after 0.32 s.
constexpr float kShakeDelayPerCell = 0.08f;
// Addon display order steps above the tile's own order.
constexpr int kAddonOrderStep = 7;
// These offsets equal two and three steps of 7. Neighbouring columns are only 10 apart in
// SetDisplayOrder, so a web or ice also draws above the body of the next tile in its row.
constexpr int kWebOrderOffset = 14;
constexpr int kFrozenOrderOffset = 21;
// How long a tile stays busy after its add-on is used up; hits arriving in that time are ignored.
constexpr float kAddonUsedUpRelease = 0.5f;
constexpr float kFrozenScaleAlone = 0.85f;
constexpr float kReachBottomSlideSeconds = 1.0f;

// The effects a neighbouring shield stops. Both match effects are left out, so a matched tile is
// destroyed even beside a shield.
bool IsBusyEffect(TILE_DELETE_EFFECT e) {
    return e == TILE_DELETE_EFFECT::BYBOMB || e == TILE_DELETE_EFFECT::BYCOLORBOMB ||
           e == TILE_DELETE_EFFECT::BYSOURROUND;
}

} // namespace

// The pointer and the reference to the room's board component are set and cleared together;
// changing one alone would leave them speaking of different rooms.
void Tile::SetRoom(Room* room) {
    room_ = room;
    roomBoard_ = room ? ObjectRef<Component>(&room->BoardComponent()) : ObjectRef<Component>();
}

// Null while the tile has no room, so callers test the result before touching the grid.
GameWorld* Tile::RoomWorld() const {
    Room* r = room();
    return r ? r->gameWorld.get() : nullptr;
}

Tile* TileOf(GameObject* object) {
    return object ? object->GetComponent<Tile>() : nullptr;
}

// Changes nothing: a call that lands here leaves the type as it was and writes one log line.
void Tile::SetType(TILE_TYPE) {
    TQDebug::LogProblem("Where update me???");
}

void Tile::SetSubType(int) {
    TQDebug::LogProblem("Where update me???");
}

// Stricter than movable: a frozen tile without other add-ons can still fall, yet cannot be
// touched. The shield test comes last because it searches the grid.
bool Tile::touchable() const {
    return movable && currentType != TILE_TYPE::FROZEN && currentType != TILE_TYPE::BLOCKMOVABLE &&
           currentType != TILE_TYPE::SUPERRUNE && !ProtectedByShield();
}

void Tile::FindVisuals() {
    // Set before the search, so a tile without an "OffsetPt" child is not searched again on each
    // Reset. The pointers then stay null, and the code that uses them checks for that.
    visualsFound = true;
    if (Transform* t = transform()->Find("OffsetPt")) {
        offsetPt = t->gameObject();
        if (Transform* s = t->Find("gp_tile")) {
            gp_tile = s->gameObject()->GetComponent<SpriteRenderer>();
        }
        if (Transform* h = t->Find("gp_tileHL")) {
            gp_tileHL = h->gameObject()->GetComponent<SpriteRenderer>();
            gp_tileHLAnim = h->gameObject()->GetComponent<Animator>();
            h->gameObject()->SetActive(false);
        }
    }
}

void Tile::KillTweenSequence() {
    if (tweenSequence) {
        tweenSequence->Kill();
        tweenSequence.reset();
    }
}

// Starts a new life for a fresh or recycled tile. Whatever the last life left running or changed
// has to be undone here, so a new effect that alters a transform, colour or layer needs its
// counterpart in this method.
void Tile::Reset() {
    if (!visualsFound) {
        FindVisuals();
    }
    // A tile starts out busy and cannot be hit until a later step, such as the end of its walk,
    // clears the flag.
    moving = true;
    static std::uint32_t nextLifeSerial = 0;
    // The counter is shared by all tiles, so the number tells this life apart from earlier ones of
    // the same object.
    lifeSerial = ++nextLifeSerial;
    // A recycled tile must not receive the delayed steps of its previous life.
    CancelInvoke();
    StopAllCoroutines();
    KillTweenSequence();
    Tweens::Kill(transform());
    if (offsetPt) {
        // The shrink of a BYBOMB tile is not kept in tweenSequence, so the tweens on offsetPt must
        // be ended separately or they would scale the new tile down.
        Tweens::Kill(offsetPt->transform());
    }
    if (gp_tile) {
        gp_tile->color = Color::kWhite;
        gp_tile->transform()->SetLocalPosition(Vector3{});
        gp_tile->transform()->SetLocalScale(Vector3::One());
        // Undoes the layer change made by Ani_TileDestroyMatchFormColorBomb; without it the
        // recycled tile would keep drawing on the effect layer.
        if (gp_tile->sortingLayerName() == "FgEffect") {
            gp_tile->SetSortingLayerName(SortingLayers::kTiles);
        }
    }
    if (gp_tileHL) {
        gp_tileHL->gameObject()->SetActive(false);
    }
    if (offsetPt) {
        offsetPt->transform()->SetLocalPosition(Vector3{});
        offsetPt->transform()->SetLocalScale(Vector3::One());
        offsetPt->transform()->SetLocalRotationDegrees(0.0f);
    }
    transform()->SetLocalScale(Vector3::One());
    dropSpeed = GameConstants::kTileMinDropSpeed;
    walkingPath.clear();
    walking = false;
    justSpawned = false;
    colorBombTargetType = TILE_TYPE::UNDEFINED;
    colorBombTargetSubType = -1;
    // Slots are emptied before the type is worked out below, because IsMovable reads them for a
    // frozen tile.
    for (TileAddonComponent*& addon : addonComponents) {
        if (addon) {
            addon->gameObject()->SetActive(false);
            GameObject::Destroy(addon->gameObject());
            addon = nullptr;
        }
    }
    destroyAllComponents = false;
    currentType = baseType;
    currentSubType = baseSubType;
    movable = IsMovable(currentType);
    cellLink.Changed();
    if (gp_tile) {
        if (Animator* anim = gp_tile->gameObject()->GetComponent<Animator>()) {
            anim->Rebind();
        }
    }
}

// Types not listed count as movable, so a new fixed type must be added here. Ice does not hold a
// tile by itself: FROZEN is movable unless a lock, block or web lies under it.
bool Tile::IsMovable(TILE_TYPE aType) const {
    switch (aType) {
    case TILE_TYPE::UNDEFINED:
    case TILE_TYPE::LOCK:
    case TILE_TYPE::BLOCK:
    case TILE_TYPE::BLOCKWEB:
    case TILE_TYPE::GENCOINJAR:
    case TILE_TYPE::MINE:
    case TILE_TYPE::SHIELD:
    case TILE_TYPE::TRAFFICLIGHT:
    case TILE_TYPE::COLORCUBE:
    case TILE_TYPE::BLOCKCAKE:
    case TILE_TYPE::BOMBINACTIVE:
    case TILE_TYPE::COLORDESTROYER:
        return false;
    case TILE_TYPE::FROZEN:
        return !addonComponents[static_cast<int>(TILE_ADDON_COMPONENT::LOCK)] &&
               !addonComponents[static_cast<int>(TILE_ADDON_COMPONENT::BLOCK)] &&
               !addonComponents[static_cast<int>(TILE_ADDON_COMPONENT::BLOCKWEB)];
    default:
        return true;
    }
}

// Looks for a shield in the cells around this one. A tile that is not on the grid has a negative
// index and counts as unprotected.
bool Tile::ProtectedByShield() const {
    GameWorld* world = RoomWorld();
    if (!world) {
        return false;
    }
    const Vector2 idx = CellIndex();
    if (idx.x < 0) {
        return false;
    }
    for (const Vector2& d : GameParams::Instance().eightDirections) {
        const Tile* n = world->GetTile(static_cast<int>(idx.x + d.x), static_cast<int>(idx.y + d.y),
                                       static_cast<int>(WORLD_OBJECT::TILE));
        if (n && n->currentType == TILE_TYPE::SHIELD) {
            return true;
        }
    }
    return false;
}

// BOMBINACTIVE is not counted as a bomb here; it is one of the types a neighbouring match can hit.
bool Tile::IsBombTiles() const {
    switch (currentType) {
    case TILE_TYPE::BOMBSMALL:
    case TILE_TYPE::BOMBHORIZONTAL:
    case TILE_TYPE::BOMBVERTICAL:
    case TILE_TYPE::BOMBRANDOM:
    case TILE_TYPE::BOMBCOLOR:
        return true;
    default:
        return false;
    }
}

bool Tile::IsNormalTiles() const {
    return currentType == TILE_TYPE::NORMAL || IsBombTiles();
}

// Judges by currentType, so the add-on on top decides, not the tile beneath. A plain tile
// qualifies only with the crackable subtype. BLOCKCAKE is absent because DestroySurroundTiles
// treats it on its own.
bool Tile::CanDestroyBySurroundingMatch() const {
    switch (currentType) {
    case TILE_TYPE::BLOCK:
    case TILE_TYPE::BLOCKWEB:
    case TILE_TYPE::TRAFFICLIGHT:
    case TILE_TYPE::COIN:
    case TILE_TYPE::GENCOINJAR:
    case TILE_TYPE::MINE:
    case TILE_TYPE::BOMBINACTIVE:
        return true;
    case TILE_TYPE::NORMAL:
        return currentSubType == GameConstants::kBlockCrackableSubType;
    default:
        return false;
    }
}

// ---- destroy sequence -------------------------------------------------------------------

void Tile::DestoryTileWithEffect(TILE_DELETE_EFFECT effect, float delay) {
    // A busy tile refuses new hits, which keeps one tile from being destroyed twice. A cake still
    // takes over the bomb effect: TilePreDestroy reads deleteEffect when it runs, so a delayed hit
    // already under way is then carried out as BYBOMB.
    if (moving) {
        if (currentType == TILE_TYPE::BLOCKCAKE && effect == TILE_DELETE_EFFECT::BYBOMB) {
            deleteEffect = TILE_DELETE_EFFECT::BYBOMB;
        }
        return;
    }
    // Tested before the affect area is shown, so a cell protected by a shield does not light up
    // either.
    if (IsBusyEffect(effect) && ProtectedByShield()) {
        return;
    }
    if (effect == TILE_DELETE_EFFECT::BYBOMB) {
        if (GameWorld* world = RoomWorld()) {
            const Vector2 idx = CellIndex();
            if (AffectArea* area = world->GetAffectArea(static_cast<int>(idx.x), static_cast<int>(idx.y),
                                                        static_cast<int>(WORLD_OBJECT::AFFECTAREA))) {
                area->Show(GameConstants::kNormalAffectShowing + delay);
            }
        }
    }
    // Set before the hit is carried out or scheduled, so that hits arriving during the delay, or
    // coming back from a neighbour, are turned away.
    moving = true;
    deleteEffect = effect;
    KillTweenSequence();
    if (delay <= 0.0f) {
        TilePreDestroy();
    } else {
        Invoke("TilePreDestroy", delay, [this] { TilePreDestroy(); });
    }
}

void Tile::TilePreDestroy() {
    // Neighbours come first, because removing an add-on changes currentType. A matched tile under
    // a lock, ice or web therefore loses a layer without splashing. BYBOMB and BYSOURROUND, the
    // effects handed to neighbours, are not in this list, so a splash reaches one cell and stops.
    if ((deleteEffect == TILE_DELETE_EFFECT::MATCH || deleteEffect == TILE_DELETE_EFFECT::MATCHFORMBOMB ||
         deleteEffect == TILE_DELETE_EFFECT::BYCOLORBOMB) &&
        currentType != TILE_TYPE::LOCK && currentType != TILE_TYPE::FROZEN &&
        currentType != TILE_TYPE::BLOCKWEB && currentType != TILE_TYPE::COIN) {
        const Vector2 idx = CellIndex();
        if (idx.x >= 0) {
            DestroySurroundTiles(static_cast<int>(idx.x), static_cast<int>(idx.y));
        }
    }
    // An add-on takes the hit in place of the tile; the tile itself goes only when none was left
    // to take it.
    if (!TileDestroyAddOnComponents()) {
        TileDestroy();
    }
}

void Tile::DestroySurroundTiles(int orgx, int orgy) {
    GameWorld* world = RoomWorld();
    if (!world) {
        return;
    }
    const float delay =
        deleteEffect == TILE_DELETE_EFFECT::BYCOLORBOMB ? kSurroundHitDelayColorBomb : kSurroundHitDelay;
    const auto& dirs = GameParams::Instance().eightDirections;
    // Only the first four directions are used, while the shield test goes through the whole list.
    for (int i = 0; i < 4; ++i) {
        const int x = orgx + static_cast<int>(dirs[i].x);
        const int y = orgy + static_cast<int>(dirs[i].y);
        if (!GameParams::Instance().IsValidRange(x, y)) {
            continue;
        }
        Tile* n = world->GetTile(x, y, static_cast<int>(WORLD_OBJECT::TILE));
        if (!n || n->moving) {
            continue;
        }
        // Blocks are handled ahead of CanDestroyBySurroundingMatch, which would accept them
        // whatever their colour. A block of subtype 3 breaks beside a tile of subtype 3 and
        // ignores subtype 2; a block of subtype -1 breaks beside either.
        if (n->currentType == TILE_TYPE::BLOCK) {
            const TileAddonComponent* block =
                n->addonComponents[static_cast<int>(TILE_ADDON_COMPONENT::BLOCK)];
            const int blockSubType = block ? block->subtype : -1;
            if (blockSubType == -1 || blockSubType == currentSubType) {
                n->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, delay);
            }
        } else if (n->CanDestroyBySurroundingMatch()) {
            n->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYSOURROUND, delay);
        } else if (n->currentType == TILE_TYPE::BLOCKCAKE && currentType != TILE_TYPE::BLOCKCAKE) {
            if (auto* cake = dynamic_cast<TileBlockCake*>(n)) {
                // Tells the cake along which pair of directions the match lies: 0 for the first
                // two, 1 for the last two. It is set before the hit, so it is in place when the
                // cake handles it.
                cake->matchTileDir = (i >= 2) ? 1 : 0;
            }
            n->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYSOURROUND, delay);
        }
    }
}

// Returns true when an add-on took the hit and the tile stays, false when the tile itself must go.
bool Tile::TileDestroyAddOnComponents() {
    if (destroyAllComponents) {
        // Strips all layers at once and still returns false, so the tile is destroyed by the same
        // hit. The flag is cleared as it is used, and RefreshUI makes the body visible again in
        // case a block had hidden it.
        destroyAllComponents = false;
        static constexpr const char* kEffects[] = {
            "Prefabs/Particles/PatLockDestroy", "Prefabs/Particles/PatBlock1Destroy",
            "Prefabs/Particles/PatBlockWebDestroy", "Prefabs/Particles/PatFrozenDestroy"};
        // kEffects is indexed by slot, hence the check against 4: a slot added beyond that is
        // removed without a particle effect.
        for (int i = 0; i < kMaxComponents; ++i) {
            if (TileAddonComponent* addon = addonComponents[i]) {
                if (i < 4) {
                    BoardEffects::Spawn(kEffects[i], transform()->position());
                }
                addon->gameObject()->SetActive(false);
                GameObject::Destroy(addon->gameObject());
                addonComponents[i] = nullptr;
            }
        }
        RefreshUI();
        return false;
    }
    // Goes from the highest slot down and stops at the first add-on found, so one hit touches one
    // add-on. With slots 0 and 3 filled, slot 3 takes this hit and slot 0 waits for a later one.
    for (int i = kMaxComponents - 1; i >= 0; --i) {
        TileAddonComponent* addon = addonComponents[i];
        if (!addon) {
            continue;
        }
        // True means the add-on is used up. Its slot is emptied before RefreshUI, which would
        // otherwise still give the tile that add-on's type, and the tile is released half a second
        // later.
        if (addon->TileDestroy()) {
            Invoke("PlayInitEffectCompleted", kAddonUsedUpRelease, [this] { PlayInitEffectCompleted(); });
            addonComponents[i] = nullptr;
            RefreshUI();
        }
        return true;
    }
    return false;
}

void Tile::TileDestroy() {
    BaseTileDestroy();
}

void Tile::BaseTileDestroy() {
    // Read while the tile is still on the grid; after removal there would be no cell to pass on.
    const Vector2 idx = CellIndex();
    if (Room* layer = room()) {
        layer->DestroyBackTile(idx.x, idx.y, 0.0f, false);
    }
    switch (deleteEffect) {
    case TILE_DELETE_EFFECT::BYBOMB: {
        BoardEffects::Spawn("Prefabs/Particles/PatTileDestroyByBomb", transform()->position());
        if (offsetPt) {
            Tweens::Scale(*offsetPt->transform(), 0.0f, kBombShrinkSeconds)
                .SetEase(Ease::IN_SINE)
                .SetDelay(GameConstants::kTileDestroyDuration);
        }
        // Leaving the grid and returning to the pool are separate steps, so the cell is free while
        // the tile is still shrinking. The shrink starts after kTileDestroyDuration and lasts 0.5
        // s, so that constant must not exceed 0.7 s if it is to end before the pool takes the tile
        // at 1.2 s.
        Invoke("RemoveTileFromGameWorld", GameConstants::kTileDestroyDuration,
               [this] { RemoveTileFromGameWorld(); });
        Invoke("SendBackTilePool", kBombSendBackSeconds, [this] { SendBackTilePool(); });
        break;
    }
    case TILE_DELETE_EFFECT::BYCOLORBOMB:
        Ani_TileDestroyMatchFormColorBomb(kColorBombDestroySeconds);
        break;
    case TILE_DELETE_EFFECT::MATCHFORMBOMB:
        Ani_TileDestroyMatchFormBomb(GameConstants::kMatchFormBombEffectDuration);
        break;
    default: {
        if (GameObject* fx =
                BoardEffects::Spawn("Prefabs/Particles/PatTileDestroy", transform()->position())) {
            Room* layer = room();
            if (layer && !layer->subTypeColors.empty()) {
                // A subtype outside 1 to kMaxTileSubType, or beyond the end of the table, falls
                // back to entry 0. Subtype -1, for example, tints the burst with entry 0 instead
                // of reading outside the table.
                const bool colour = currentSubType >= 1 && currentSubType <= GameConstants::kMaxTileSubType &&
                                    currentSubType < static_cast<int>(layer->subTypeColors.size());
                if (SpriteRenderer* sr = fx->GetComponentInChildren<SpriteRenderer>()) {
                    sr->color = layer->subTypeColors[colour ? currentSubType : 0];
                }
                if (auto* burst = fx->GetComponent<PatTileDestroy>()) {
                    burst->UpdateJuiceColor(layer->subTypeColors[colour ? currentSubType : 0]);
                }
            }
        }
        Ani_TileDestroy(GameConstants::kTileDestroyDuration);
        break;
    }
    }
}

void Tile::Ani_TileDestroy(float duration) {
    KillTweenSequence();
    if (offsetPt) {
        Sequence seq = Tweens::NewSequence();
        seq.Append(Tweens::Scale(*offsetPt->transform(), 0.0f, duration).SetEase(Ease::OUT_QUAD));
        seq.SetLink(*gameObject());
        tweenSequence = seq;
    }
    // Removal hangs on this timer, not on the tween's end, so the tile goes even when it has no
    // offsetPt or its sequence is killed early.
    Invoke("AniCB_Destroy", duration, [this] { AniCB_Destroy(); });
}

void Tile::Ani_TileDestroyMatchFormBomb(float duration) {
    KillTweenSequence();
    if (offsetPt) {
        Sequence seq = Tweens::NewSequence();
        seq.Append(Tweens::Scale(*offsetPt->transform(), 0.0f, duration).SetEase(Ease::IN_SINE));
        seq.SetLink(*gameObject());
        tweenSequence = seq;
    }
    Invoke("AniCB_Destroy", duration, [this] { AniCB_Destroy(); });
}

void Tile::Ani_TileDestroyMatchFormColorBomb(float duration) {
    KillTweenSequence();
    if (offsetPt) {
        Transform& t = *offsetPt->transform();
        // Scales up from the current size in one step, then shrinks from there: a tile at scale 1
        // jumps to 1.65 and goes down to 0 while it shakes.
        t.SetLocalScale(t.localScale() * kColorBombPopScale);
        Sequence seq = Tweens::NewSequence();
        seq.Append(Tweens::ShakeRotation(t, duration, 40.0f, 10, 90.0f, true));
        seq.Join(Tweens::Scale(t, 0.0f, duration).SetEase(Ease::IN_BACK));
        seq.SetLink(*gameObject());
        tweenSequence = seq;
        // Plain tiles are lifted to the effect layer for the length of the animation. The layer is
        // registered on first use, and Reset puts the sprite back.
        if (baseType == TILE_TYPE::NORMAL && gp_tile) {
            if (!SortingLayers::Contains("FgEffect")) {
                SortingLayers::Register("FgEffect");
            }
            gp_tile->SetSortingLayerName("FgEffect");
        }
    }
    Invoke("AniCB_Destroy", duration, [this] { AniCB_Destroy(); });
}

// The room takes the tile back when there is one, and the pool directly otherwise.
void Tile::AniCB_Destroy() {
    if (Room* layer = room()) {
        layer->RemoveTile(this);
    } else if (TilePool* pool = TilePool::Instance()) {
        pool->RemoveTile(this);
    }
}

void Tile::ReachBottom() {
    if (moving) {
        return;
    }
    moving = true;
    SlideOffBoard(kReachBottomSlideSeconds);
}

void Tile::SlideOffBoard(float seconds) {
    // Cells are one unit wide and high, so moving down by the full number of rows takes even a
    // tile from the top row off the board.
    const Vector3 to =
        transform()->localPosition() - Vector3{0.0f, static_cast<float>(GameConstants::kMaxRows), 0.0f};
    Tweens::MoveLocal(*transform(), to, seconds)
        .SetEase(Ease::IN_SINE)
        .SetLink(*gameObject())
        .OnComplete([this] { AniCB_Destroy(); });
}

void Tile::SendBackTilePool() {
    if (TilePool* pool = TilePool::Instance()) {
        pool->RemoveTile(this);
    }
}

void Tile::RemoveTileFromGameWorld() {
    if (GameWorld* world = RoomWorld()) {
        world->RemoveObject(gameObject());
    }
}

void Tile::OnDisable() {
    // Clears the cell however the tile came to be switched off. A bombed tile has already been
    // taken out by its timer, so RemoveObject must accept an object that is no longer on the grid.
    RemoveTileFromGameWorld();
}

// Removes the tile without effects, splash or add-on handling: layers left on it do not save it.
// The back tile gets the same delay and is told at once, while the tile waits here.
void Tile::SimpleDestroy(float delay, bool fullyDestroy) {
    if (moving) {
        return;
    }
    moving = true;
    const Vector2 idx = CellIndex();
    if (Room* layer = room()) {
        layer->DestroyBackTile(idx.x, idx.y, delay, fullyDestroy);
    }
    if (delay <= 0.0f) {
        AniCB_Destroy();
    } else {
        Invoke("AniCB_Destroy", delay, [this] { AniCB_Destroy(); });
    }
}

// ---- add-ons ----------------------------------------------------------------------------

void Tile::AddComponent(TILE_ADDON_COMPONENT componentType, int aLevel, int aSubType) {
    const int slot = static_cast<int>(componentType);
    if (slot < 0 || slot >= kMaxComponents) {
        return;
    }
    // A second add-on of the same kind is ignored; the first one keeps its level.
    if (addonComponents[slot]) {
        TQDebug::Log("Already contain this component before");
        return;
    }
    Room* layer = room();
    std::string path;
    if (layer) {
        switch (componentType) {
        case TILE_ADDON_COMPONENT::LOCK:
            path = layer->tileAddonLockPrefab;
            break;
        case TILE_ADDON_COMPONENT::BLOCK:
            path = layer->tileAddonBlockPrefab;
            break;
        case TILE_ADDON_COMPONENT::BLOCKWEB:
            path = layer->tileAddonBlockWebPrefab;
            break;
        case TILE_ADDON_COMPONENT::FROZEN:
            path = layer->tileAddonFrozenPrefab;
            break;
        }
    }
    GameObject* object = nullptr;
    if (!path.empty() && Prefabs::Exists(path)) {
        object = Prefabs::Instantiate(path, gameObject());
    }
    if (!object) {
        // Without a template the add-on still plays by its rules, just unseen.
        object = GameObject::Create("Addon", gameObject());
    }
    // The new object may bring sprites of its own, so the list kept by AllSprites is out of date.
    ForgetSprites();
    TileAddonComponent* addon = object->GetComponent<TileAddonComponent>();
    if (!addon) {
        switch (componentType) {
        case TILE_ADDON_COMPONENT::LOCK:
            addon = object->AddComponent<TileAddonLock>();
            break;
        case TILE_ADDON_COMPONENT::BLOCK:
            addon = object->AddComponent<TileAddonBlock>();
            break;
        case TILE_ADDON_COMPONENT::BLOCKWEB:
            addon = object->AddComponent<TileAddonBlockWeb>();
            break;
        case TILE_ADDON_COMPONENT::FROZEN:
            addon = object->AddComponent<TileAddonFrozen>();
            break;
        }
    }
    // Only a block has a colour of its own, the one DestroySurroundTiles compares. The other
    // add-ons take the subtype of the tile they cover.
    const int subType = componentType == TILE_ADDON_COMPONENT::BLOCK ? aSubType : baseSubType;
    // The slot is filled before RefreshUI, which reads the slots to find the new type. With a
    // display order of 230, a web is set up at 244 and ice at 251.
    addonComponents[slot] = addon;
    int order = currentDisplayOrder + slot * kAddonOrderStep;
    if (componentType == TILE_ADDON_COMPONENT::BLOCKWEB) {
        order = currentDisplayOrder + kWebOrderOffset;
    } else if (componentType == TILE_ADDON_COMPONENT::FROZEN) {
        order = currentDisplayOrder + kFrozenOrderOffset;
    }
    addon->Setup(this, aLevel, subType, order);
    RefreshUI();
}

// Rebuilds type, subtype and visibility from the slots. The checks run from the lowest layer to
// the highest and each overwrites the type, so the last one present wins: a web under ice gives
// FROZEN, and once the ice is gone BLOCKWEB.
void Tile::RefreshUI() {
    for (TileAddonComponent* addon : addonComponents) {
        if (addon) {
            addon->gameObject()->SetActive(false);
        }
    }
    if (offsetPt) {
        offsetPt->SetActive(true);
    }
    currentType = baseType;
    currentSubType = baseSubType;
    auto present = [this](TILE_ADDON_COMPONENT c) { return addonComponents[static_cast<int>(c)]; };
    if (TileAddonComponent* lock = present(TILE_ADDON_COMPONENT::LOCK)) {
        lock->gameObject()->SetActive(true);
        currentType = TILE_TYPE::LOCK;
    }
    TileAddonComponent* block = present(TILE_ADDON_COMPONENT::BLOCK);
    if (block) {
        block->gameObject()->SetActive(true);
        currentType = TILE_TYPE::BLOCK;
        // A tile under a block has no colour to match, and this stays so when ice lies on top of
        // the block. The body is hidden as well.
        currentSubType = -1;
        if (offsetPt) {
            offsetPt->SetActive(false);
        }
    }
    if (TileAddonComponent* web = present(TILE_ADDON_COMPONENT::BLOCKWEB)) {
        web->gameObject()->SetActive(true);
        currentType = TILE_TYPE::BLOCKWEB;
    }
    if (TileAddonComponent* frozen = present(TILE_ADDON_COMPONENT::FROZEN)) {
        frozen->gameObject()->SetActive(true);
        currentType = TILE_TYPE::FROZEN;
        const float s = block ? 1.0f : kFrozenScaleAlone;
        frozen->transform()->SetLocalScale(Vector3{s, s, 1.0f});
    }
    // Must follow the type checks, since it depends on the final type.
    movable = IsMovable(currentType);
    cellLink.Changed();
}

void Tile::ResetFrozenComponents() {
    if (TileAddonComponent* frozen = addonComponents[static_cast<int>(TILE_ADDON_COMPONENT::FROZEN)]) {
        frozen->ResetLevel();
    }
}

// 0 stands for no such add-on.
int Tile::GetAddonComponentLevel(TILE_ADDON_COMPONENT componentType) const {
    const TileAddonComponent* addon = addonComponents[static_cast<int>(componentType)];
    return addon ? addon->GetLevel() : 0;
}

void Tile::PlayComponentInitEffect(TILE_ADDON_COMPONENT componentType) {
    if (TileAddonComponent* addon = addonComponents[static_cast<int>(componentType)]) {
        addon->PlayInitEffect();
    }
}

void Tile::PlayComponentTouchEffect(TILE_ADDON_COMPONENT componentType) {
    TileAddonComponent* addon = addonComponents[static_cast<int>(componentType)];
    if (!addon) {
        return;
    }
    // For a web the tile's own body shakes, with the swap sound; the other add-ons play an effect
    // of their own.
    if (componentType == TILE_ADDON_COMPONENT::BLOCKWEB) {
        if (offsetPt) {
            Tweens::Shake(*offsetPt->transform(), 0.5f, 0.06f, 10, 90.0f, true).SetLink(*gameObject());
        }
        BoardSound::Play(BOARD_SOUND::TILE_SWAP);
        return;
    }
    addon->PlayTouchEffect();
}

// ---- walking ----------------------------------------------------------------------------

void Tile::AddMovingPath(Vector2 pos, float delay) {
    // A step covers one cell until SimplifyWalkingPath merges it with others.
    walkingPath.push_back(TileWalkStep{pos.x, pos.y, delay, 1.0f});
}

void Tile::AddMovingPath(const TileWalkStep& value) {
    walkingPath.push_back(value);
}

void Tile::StartWalking() {
    // Nothing to do while walking: PerformWalking takes steps from the front of the path, so steps
    // added meanwhile are reached in turn, though not merged.
    if (walkingPath.empty() || walking) {
        return;
    }
    SimplifyWalkingPath();
    PerformWalking();
}

// Joins steps in one direction so that a run is one tween instead of one for each cell. From x 3,
// the steps (3,4), (3,3), (4,2), (5,1) without delays become (3,3) and (5,1), each with cells 2.
// Only x is compared, so the path must go down one row per step.
void Tile::SimplifyWalkingPath() {
    if (walkingPath.size() < 2) {
        return;
    }
    // 0 straight down, 1 left diagonal, 2 right diagonal.
    auto directionOf = [](float fromX, float toX, int previous) {
        if (toX == fromX) {
            return 0;
        }
        if (toX == fromX - 1.0f) {
            return 1;
        }
        if (toX == fromX + 1.0f) {
            return 2;
        }
        return previous;
    };
    // Steps merge into the last one kept, which is compacted in place.
    std::size_t merged = 0;
    int direction = directionOf(transform()->localPosition().x, walkingPath[0].x, 0);
    for (std::size_t i = 1; i < walkingPath.size(); ++i) {
        const TileWalkStep step = walkingPath[i];
        const float lastX = walkingPath[merged].x;
        const bool continues = (direction == 0 && step.x == lastX) ||
                               (direction == 1 && step.x == lastX - 1.0f) ||
                               (direction == 2 && step.x == lastX + 1.0f);
        // A step with a delay starts a new run, because merging would lose its wait. The delay of
        // a run's first step is kept.
        if (step.delay == 0.0f && continues) {
            walkingPath[merged].x = step.x;
            walkingPath[merged].y = step.y;
            walkingPath[merged].cells += 1.0f;
        } else {
            direction = directionOf(lastX, step.x, direction);
            walkingPath[++merged] = step;
        }
    }
    walkingPath.resize(merged + 1);
}

// Despite the name this is seconds per cell, so smaller is faster. Longer chains shorten it, and
// kTileMaxDropSpeed is the lower limit.
float Tile::StartStepSpeed() const {
    const Room* layer = room();
    const int chain = layer ? layer->chainCount : 0;
    return std::max(GameConstants::kTileMaxDropSpeed,
                    GameConstants::kTileMinDropSpeed - GameConstants::kTileChainIncDropSpeed * chain);
}

void Tile::PerformWalking() {
    if (walkingPath.empty()) {
        walking = false;
        // The path is used up: the tile bounces, takes the drawing order of its new cell and
        // reports to the room, which then decides about moving. Without a room the flag is cleared
        // here.
        dropSpeed = GameConstants::kTileMinDropSpeed;
        Ani_TileDropped();
        const Vector2 idx = CellIndex();
        if (idx.x >= 0) {
            SetDisplayOrder(static_cast<int>(idx.x), static_cast<int>(idx.y));
        }
        if (Room* layer = room()) {
            layer->DoneMovingTile(this, true);
        } else {
            moving = false;
        }
        return;
    }
    // The chain sets the pace for the first step only; later steps keep the pace already gained.
    if (!walking) {
        dropSpeed = StartStepSpeed();
    }
    walking = true;
    const TileWalkStep step = walkingPath.front();
    // The step is copied first and removed before the tween starts, so the call made when the
    // tween ends finds the next one in front.
    walkingPath.erase(walkingPath.begin());
    Tweens::Kill(transform());
    Tween move = Tweens::MoveLocal(*transform(), Vector3{step.x, step.y, 0.0f}, step.cells * dropSpeed)
                     .SetDelay(step.delay)
                     .SetLink(*gameObject())
                     .OnComplete([this] { PerformWalking(); });
    if (Room* layer = room(); layer && layer->tileDropCurve) {
        move.SetEase(*layer->tileDropCurve);
    }
    // A tile made invisible beforehand fades in during its first step, after the same delay and
    // over the time of one cell.
    if (spritesInvisible) {
        spritesInvisible = false;
        FadeInAllSprites(step.delay, dropSpeed);
    }
    // A merged run speeds the tile up by as much as its single cells would have: 3 cells take off
    // three times kTileAdjustDropSpeed. The run itself is covered at an even pace, before this
    // applies.
    dropSpeed = std::max(GameConstants::kTileMaxDropSpeed,
                         dropSpeed - step.cells * GameConstants::kTileAdjustDropSpeed);
}

// Adds up delays and cell times, with the pace quickening after each entry. The cells count is not
// read, so a run merged from 3 steps counts as one.
float Tile::GetCurrentPositionRequiredTime() const {
    float s = StartStepSpeed();
    float total = 0.0f;
    for (const TileWalkStep& step : walkingPath) {
        total += s + step.delay;
        s = std::max(GameConstants::kTileMaxDropSpeed, s - GameConstants::kTileAdjustDropSpeed);
    }
    return total;
}

float Tile::GetCurrentPositionOccupyTime() const {
    float s = StartStepSpeed();
    for (std::size_t i = 0; i < walkingPath.size(); ++i) {
        // Only the pace reached after the last step matters here; delays and distance are left
        // out. An empty path gives the starting pace times the factor.
        s = std::max(GameConstants::kTileMaxDropSpeed, s - GameConstants::kTileAdjustDropSpeed);
    }
    return s * GameConstants::kTileDelayMatrixFactor;
}

void Tile::Ani_TileDropped() {
    KillTweenSequence();
    if (offsetPt) {
        Transform& t = *offsetPt->transform();
        Sequence seq = Tweens::NewSequence();
        seq.Append(Tweens::MoveLocal(t, Vector3{0.0f, kDropBounceHeight, 0.0f}, kDropBounceSeconds));
        seq.Append(Tweens::MoveLocal(t, Vector3{}, kDropBounceSeconds));
        seq.SetLink(*gameObject());
        // Drops the handle once the bounce is over, so KillTweenSequence does not act on a
        // finished sequence.
        seq.OnComplete([this] { tweenSequence.reset(); });
        tweenSequence = seq;
    }
    EffectShineWithDelay(0.0f);
}

// ---- display and effects ----------------------------------------------------------------

void Tile::SetDisplayOrder(int x, int y) {
    // Rows are 100 apart and columns 10, so a row of up to ten columns stays within its own band.
    // Column 3 gives 30 in row kMaxRows - 1 and 130 in the row numbered one lower, which draws in
    // front.
    currentDisplayOrder = (GameConstants::kMaxRows - 1 - y) * 100 + x * 10;
    if (gp_tile) {
        gp_tile->sortingOrder = currentDisplayOrder;
    }
    if (gp_tileHL) {
        gp_tileHL->sortingOrder = currentDisplayOrder + 1;
    }
    SetAdditionalSpritesDisplayOrder(currentDisplayOrder);
    if (TileAddonComponent* web = addonComponents[static_cast<int>(TILE_ADDON_COMPONENT::BLOCKWEB)]) {
        web->RefreshDisplayOrder(currentDisplayOrder + kWebOrderOffset);
    }
    if (TileAddonComponent* frozen = addonComponents[static_cast<int>(TILE_ADDON_COMPONENT::FROZEN)]) {
        frozen->RefreshDisplayOrder(currentDisplayOrder + kFrozenOrderOffset);
    }
}

// Gathers the sprites once and again when the number of children of the tile or of offsetPt
// changes. Swapping one child for another keeps the counts equal, so code that attaches sprites
// calls ForgetSprites itself.
const std::vector<ObjectRef<SpriteRenderer>>& Tile::AllSprites() {
    const std::size_t children = transform()->childCount();
    const std::size_t offsetChildren = offsetPt ? offsetPt->transform()->childCount() : 0;
    if (!spritesGathered_ || children != spritesChildren_ || offsetChildren != spritesOffsetChildren_) {
        sprites_.clear();
        for (SpriteRenderer* sr : gameObject()->GetComponentsInChildren<SpriteRenderer>(true)) {
            sprites_.emplace_back(sr);
        }
        spritesGathered_ = true;
        spritesChildren_ = children;
        spritesOffsetChildren_ = offsetChildren;
    }
    return sprites_;
}

void Tile::SetAllSpritesInvisible() {
    for (const ObjectRef<SpriteRenderer>& ref : AllSprites()) {
        if (SpriteRenderer* sr = ref.Get()) {
            sr->SetAlpha(0.0f);
        }
    }
    // Tells PerformWalking to fade the tile in with its next step.
    spritesInvisible = true;
}

void Tile::FadeInAllSprites(float delay, float duration) {
    for (const ObjectRef<SpriteRenderer>& ref : AllSprites()) {
        // Each fade keeps the link to its sprite's own object: an add-on freed while the tile
        // lives ends its fade instead of leaving it to write into freed memory.
        if (SpriteRenderer* sr = ref.Get()) {
            SpriteTweens::Fade(*sr, 1.0f, duration).SetDelay(delay).SetEase(Ease::LINEAR);
        }
    }
}

void Tile::ShakeAllByBomb(Vector2 centerPt, float powerFactor, float delay) {
    // The lambda captures nothing and gets its values as parameters, which are copied into the
    // coroutine. Captures would live in the lambda object, which is gone when this method returns,
    // long before the wait is over.
    auto routine = [](Tile* self, Vector2 center, float power, float wait) -> Routine {
        co_await WaitForSeconds(wait);
        GameWorld* world = self->RoomWorld();
        if (!world) {
            co_return;
        }
        const GameParams& params = GameParams::Instance();
        for (int y = 0; y < params.rows; ++y) {
            for (int x = 0; x < params.cols; ++x) {
                Tile* t = world->GetTile(x, y, static_cast<int>(WORLD_OBJECT::TILE));
                if (!t || t->moving || !t->movable || !t->offsetPt) {
                    continue;
                }
                const float d =
                    Vector2::Distance(Vector2{static_cast<float>(x), static_cast<float>(y)}, center);
                // Leaves out the centre, where the division below would be by zero, and tiles 5 or
                // more cells away. With power 1 the strength is 0.27 at 1 cell and about 0.055 at
                // 2.
                if (d <= 0.0f || d >= kShakeReach) {
                    continue;
                }
                Transform& ot = *t->offsetPt->transform();
                // Ends what already moves the body, so shakes of several bombs do not add up.
                Tweens::Kill(&ot, true);
                Tweens::Shake(ot, kShakeSeconds, power * kShakeStrength / std::pow(d, kShakeFalloff), 7,
                              90.0f, true)
                    .SetDelay(d * kShakeDelayPerCell)
                    .SetLink(*t->gameObject());
            }
        }
        (void)self;
    };
    StartCoroutine(routine(this, centerPt, powerFactor, delay));
}

void Tile::EffectShineWithDelay(float delay) {
    if (delay <= 0.0f) {
        EffectShine();
    } else {
        Invoke("EffectShine", delay, [this] { EffectShine(); });
    }
}

void Tile::EffectShine() {
    if (!gp_tileHL) {
        return;
    }
    gp_tileHL->gameObject()->SetActive(true);
    gp_tileHL->color = Color::kWhite;
    if (gp_tileHLAnim) {
        gp_tileHLAnim->Rebind();
    }
    // An earlier fade must go first: its completion would switch the highlight off in the middle
    // of the new one.
    Tweens::Kill(gp_tileHL);
    SpriteTweens::Fade(*gp_tileHL, 0.0f, kShineSeconds)
        .SetEase(Ease::IN_QUAD)
        .SetLink(*gameObject())
        .OnComplete([this] { EffectShineComplete(); });
}

void Tile::EffectShineComplete() {
    if (gp_tileHL) {
        gp_tileHL->gameObject()->SetActive(false);
    }
}

void Tile::ShowTile() {
    if (offsetPt) {
        offsetPt->transform()->SetLocalScale(Vector3::One());
    }
}

void Tile::HideTile() {
    if (offsetPt) {
        // Hides by scale, not by switching the object off, so it does not interfere with
        // RefreshUI, which uses the active flag for blocks.
        offsetPt->transform()->SetLocalScale(Vector3{0.0f, 0.0f, 1.0f});
    }
}

void Tile::PlayInitEffect() {
    switch (currentType) {
    case TILE_TYPE::BOMBCOLOR:
        BoardEffects::Spawn("Prefabs/Particles/PatBombColorForm", transform()->position(), gameObject());
        ForgetSprites();
        // Busy while the bomb forms, so it cannot be hit. The body stays hidden under the effect
        // for 1.2 s, and the tile is released by its own timer. Types outside these two cases
        // leave moving untouched.
        moving = true;
        HideTile();
        Invoke("ShowTile", 1.2f, [this] { ShowTile(); });
        Invoke("PlayInitEffectCompleted", GameConstants::kBombColorInitEffectDuration,
               [this] { PlayInitEffectCompleted(); });
        break;
    case TILE_TYPE::BOMBSMALL:
    case TILE_TYPE::BOMBHORIZONTAL:
    case TILE_TYPE::BOMBVERTICAL:
    case TILE_TYPE::BOMBRANDOM:
        if (GameObject* fx =
                BoardEffects::Spawn("Prefabs/Particles/PatBombForm", transform()->position(), gameObject())) {
            SetupBombFormEffect(fx);
            ForgetSprites();
        }
        moving = true;
        Invoke("PlayInitEffectCompleted", GameConstants::kBombInitEffectDuration,
               [this] { PlayInitEffectCompleted(); });
        break;
    default:
        break;
    }
}

void Tile::SetupBombFormEffect(GameObject* fx) const {
    auto* form = fx->GetComponent<PatBombForm>();
    if (!form) {
        return;
    }
    // The effect borrows the tile's own picture, gem and colour. A tile without a "gem" child
    // gives the effect no gem sprite, and a subtype outside the colour table leaves the ring as
    // its prefab has it.
    if (form->targetSprite && gp_tile) {
        form->targetSprite->sprite = gp_tile->sprite;
    }
    if (form->targetSpriteGem && gp_tile) {
        Transform* gem = gp_tile->transform()->Find("gem");
        const SpriteRenderer* gemSprite = gem ? gem->gameObject()->GetComponent<SpriteRenderer>() : nullptr;
        form->targetSpriteGem->sprite = gemSprite ? gemSprite->sprite : kNoSprite;
    }
    const Room* layer = room();
    if (form->ringSprite && layer && currentSubType >= 0 &&
        currentSubType < static_cast<int>(layer->subTypeColors.size())) {
        form->ringSprite->color = layer->subTypeColors[static_cast<std::size_t>(currentSubType)];
    }
}

void Tile::PlayInitEffectCompleted() {
    // The common release step, used after bombs form and after an add-on is used up.
    moving = false;
}

// A watchdog for tiles stuck in the busy state. The first call that finds the tile moving starts
// the countdown, later calls run it down, and at zero the tile is released and the event written
// to the log file.
void Tile::HealthCheck(float elapsedSeconds) {
    GameParams& params = GameParams::Instance();
    if (moving) {
        if (movingCurDuration <= 0.0f) {
            movingCurDuration = movingMaxDuration;
            return;
        }
        movingCurDuration -= elapsedSeconds;
        if (movingCurDuration <= 0.0f) {
            movingCurDuration = 0.0f;
            moving = false;
            const Room* layer = room();
            const int stage = layer ? layer->player.currentStage : 0;
            const int level = layer ? layer->player.gameLevel : 0;
            TQDebug::LogToFile("STAGE," + std::to_string(stage) + ",LEVEL," + std::to_string(level + 1) +
                               ",Tile movingCurDuration expired," +
                               std::to_string(params.test_moving_max_duation));
        }
        return;
    }
    // The tile settled in time, so the longest time seen is updated. With a limit of 10 s and 7 s
    // left, the 3 s used are compared. The countdown is then cleared for the next move.
    if (movingCurDuration > 0.0f) {
        params.test_moving_max_duation =
            std::max(params.test_moving_max_duation, movingMaxDuration - movingCurDuration);
        movingCurDuration = 0.0f;
    }
}

// Callers test x for a negative value to learn that the tile has no cell; without a world both
// parts are -1.
Vector2 Tile::CellIndex() const {
    GameWorld* world = RoomWorld();
    if (!world) {
        return Vector2{-1.0f, -1.0f};
    }
    return world->IndexOfTile(this);
}

} // namespace km
