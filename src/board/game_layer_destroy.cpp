// The destroy pass: every match scored and destroyed, bombs formed where a swapped tile landed
// (or on a tile of the match), the special tiles that reached their goal let go; the score of
// matches and the camera shake of bombs.
#include "board/board_sound.h"
#include "board/destroy_pass.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/tween/tweens.h"
#include "foundation/tq_event_manager.h"
#include "tiles/tile.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_bomb_random.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_traffic_light.h"

#include <cmath>

namespace km {

namespace {

// The greatest camera offset of a shake whose adjustment factor is 1.
constexpr float kShakeStrength = 0.3f;
// The number of full swings of the first sine in one shake, however long the shake lasts.
constexpr float kShakeVibrato = 10.0f;
constexpr float kTwoPi = 6.2831853f;
// The achievements listen for these (AchievementManager::kEventChains30 and kEventChains50).
constexpr int kChains30 = 30;
constexpr int kChains50 = 50;
constexpr const char* kEventChains30 = "eventChains30";
constexpr const char* kEventChains50 = "eventChains50";

// The mean of the tiles' cells, which may fall between two cells: four tiles in columns 2 to 5
// give 3.5. The chain must not be empty, as its size is the divisor.
Vector2 ChainCentre(const Chain& chain) {
    Vector2 sum;
    for (const Tile* t : chain.tiles) {
        sum = sum + t->CellIndex();
    }
    const float n = static_cast<float>(chain.tiles.size());
    return Vector2{sum.x / n, sum.y / n};
}

// Compares whole cell numbers after Ix rather than the floats themselves.
bool SameCell(Vector2 a, Vector2 b) {
    return Ix(a.x) == Ix(b.x) && Ix(a.y) == Ix(b.y);
}

} // namespace

void DestroyPass::Enter() {
    if (!room_.WorldReady("fsmDestroyTilesOnEnter")) {
        // Without a world the pass is skipped, but the state still moves on, so the game does not
        // wait here.
        room_.fsm.ChangeState(GameLayer::fsmWaitForDrop);
        return;
    }
    // Random bombs of this pass spread over cells no earlier shot of it has picked.
    TileBombRandom::ignoreList.clear();
    // The chains point at tiles that the pass destroys; a copy keeps them while it runs.
    const std::vector<Chain> chains = room_.gameWorld->DetectMatches();
    // Only exactly two matches in one pass make a combo, which also doubles the points of both;
    // three at once do not.
    const bool two = chains.size() == 2;
    if (two) {
        comboCount += 1;
    }
    if (!chains.empty()) {
        // Counts passes that found a match, not matches: three matches in one pass raise it by
        // one.
        room_.chainCount += 1;
        BoardSound::Play(BOARD_SOUND::TILE_CLEAR, room_.chainCount - 1);
        // Fires again on each later matching pass while the count stays this high; from 50 on,
        // both events fire.
        if (room_.chainCount >= kChains30) {
            TQEventManager::TriggerEvent(kEventChains30);
        }
        if (room_.chainCount >= kChains50) {
            TQEventManager::TriggerEvent(kEventChains50);
        }
    }
    for (const Chain& chain : chains) {
        if (chain.tiles.empty()) {
            continue;
        }
        const int n = static_cast<int>(chain.tiles.size());
        // The bomb's cell must be picked before the match is destroyed, since the choice reads the
        // grid and the types of its tiles.
        const Vector2 pos = FormBombPositionForChain(chain);
        bool canForm = pos.x >= 0.0f;
        for (const Tile* t : chain.tiles) {
            // One moving tile is enough to rule out a bomb; the match is then destroyed plainly.
            canForm = canForm && !t->moving;
        }
        int s = chain.tileLast->currentSubType;
        // The points rise from the middle of the match, wherever its bomb forms.
        room_.PopupScore(n * GameConstants::kTileScore, ChainCentre(chain), s, room_.chainCount, two ? 1 : 0);
        // The random colour is for the bomb only; the score popup above still received -1.
        if (s == -1) {
            s = GameParams::RandomSubType();
        }
        // A match of three never makes a bomb, even when a cell was found for it.
        if (canForm && GameParams::Instance().IsValidRange(pos) && n > 3) {
            FormBomb(pos, chain, s);
        } else {
            DestroyChainPlainly(chain);
        }
    }
    // The swapped cells count for this pass only. Matches that form later, after tiles have
    // dropped, pick a random tile instead.
    targetFormBombCenter1 = Vector2{-1.0f, -1.0f};
    targetFormBombCenter2 = Vector2{-1.0f, -1.0f};
    // The check must come first, because it sets the flags that DestroySpecialTile acts on. It
    // runs even if the pass found no match.
    if (AnySpecialTileNeedDestroy()) {
        DestroySpecialTile();
    }
    room_.fsm.ChangeState(GameLayer::fsmWaitForDrop);
}

// Goes over the match twice, so its ordinary tiles are all hit before its first bomb goes off.
void DestroyPass::DestroyChainPlainly(const Chain& chain) {
    for (Tile* t : chain.tiles) {
        if (!t->IsBombTiles()) {
            t->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
        }
    }
    for (Tile* t : chain.tiles) {
        if (t->IsBombTiles()) {
            t->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
        }
    }
}

// Prefers a swapped cell inside the match, otherwise a random tile of it. If that cell cannot take
// a bomb, the first normal tile of the match is used, and (-1, -1) means no bomb.
Vector2 DestroyPass::FormBombPositionForChain(const Chain& aChain) {
    const Vector2 none{-1.0f, -1.0f};
    if (aChain.tiles.empty() || !room_.WorldReady("FormBombPositionForChain")) {
        return none;
    }
    Vector2 cell = none;
    if (targetFormBombCenter1.x >= 0.0f) {
        for (const Tile* t : aChain.tiles) {
            const Vector2 idx = room_.gameWorld->IndexOfTile(t);
            // The second centre may still be unset at -1, so a tile outside the grid must be ruled
            // out first or it could match it.
            if (idx.x >= 0.0f &&
                (SameCell(idx, targetFormBombCenter1) || SameCell(idx, targetFormBombCenter2))) {
                cell = idx;
                break;
            }
        }
    }
    if (cell.x < 0.0f) {
        const Tile* t =
            aChain.tiles[static_cast<std::size_t>(Random::Range(0, static_cast<int>(aChain.tiles.size())))];
        cell = room_.gameWorld->IndexOfTile(t);
    }
    const Tile* there = cell.x >= 0.0f ? room_.gameWorld->TileAt(Ix(cell.x), Ix(cell.y)) : nullptr;
    // Other kinds, such as a bomb or a frozen tile in the swapped cell, are not replaced by the
    // new bomb.
    if (there && (there->currentType == TILE_TYPE::NORMAL || there->currentType == TILE_TYPE::LADYBUG)) {
        return cell;
    }
    for (const Tile* t : aChain.tiles) {
        if (t->currentType == TILE_TYPE::NORMAL) {
            return room_.gameWorld->IndexOfTile(t);
        }
    }
    return none;
}

// Destroys the match towards pos and then puts one bomb there. The caller has already checked the
// size and the cell, and s must be a real colour by now.
void DestroyPass::FormBomb(Vector2 pos, const Chain& chain, int s) {
    const int n = static_cast<int>(chain.tiles.size());
    for (Tile* t : chain.tiles) {
        if (t->IsBombTiles()) {
            continue;
        }
        // Only normal tiles at rest fly to the bomb's cell; the others of the match are destroyed
        // where they are.
        if (t->currentType == TILE_TYPE::NORMAL && !t->moving) {
            Tweens::Kill(t->transform());
            Tweens::MoveLocal(*t->transform(), GameLayer::GetPositionOfIndex(pos),
                              GameConstants::kMatchFormBombEffectDuration)
                .SetLink(*t->gameObject());
        }
        t->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCHFORMBOMB, 0.0f);
    }
    // Bombs in the match are set off before the new one is placed in the grid further down.
    for (Tile* t : chain.tiles) {
        if (t->IsBombTiles()) {
            t->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
        }
    }
    TILE_TYPE bomb = TILE_TYPE::BOMBSMALL;
    int colour = s;
    const CHAIN_TYPE shape = chain.chainType;
    const bool lOrT = shape == CHAIN_TYPE::TypeL || shape == CHAIN_TYPE::TypeT;
    // In bonus mode the rules for four apply to every size, so even a straight five gives a line
    // bomb there.
    if (n == 4 || room_.InBonusMode()) {
        if (shape == CHAIN_TYPE::Square) {
            bomb = TILE_TYPE::BOMBSMALL;
        } else if (shape == CHAIN_TYPE::Vertical) {
            bomb = TILE_TYPE::BOMBVERTICAL;
        } else if (shape == CHAIN_TYPE::Horizontal) {
            bomb = TILE_TYPE::BOMBHORIZONTAL;
        } else if (Random::value() > 0.5f) {
            bomb = TILE_TYPE::BOMBSMALL;
        } else {
            // Reached in half of the cases, so a match without a clear shape gives a small bomb
            // half the time and each line bomb a quarter.
            bomb = Random::value() > 0.5f ? TILE_TYPE::BOMBHORIZONTAL : TILE_TYPE::BOMBVERTICAL;
        }
    } else if (!lOrT || chain.maxHVCount > 4) {
        // Five or more tiles, unless they form an L or T whose longest arm is under five. A
        // straight five gives the colour bomb, which has no colour of its own, while a T with arms
        // of three falls through to the random bomb.
        bomb = TILE_TYPE::BOMBCOLOR;
        colour = -1;
    } else {
        bomb = TILE_TYPE::BOMBRANDOM;
    }
    TilePool* pool = TilePool::Instance();
    // The match is already destroyed here, so without a pool or a free tile it simply leaves no
    // bomb.
    if (!pool) {
        return;
    }
    GameObject* object = pool->GetTile(bomb, colour, &room_);
    if (!object) {
        return;
    }
    Tile* tile = TileOf(object);
    tile->moving = false;
    const int x = Ix(pos.x), y = Ix(pos.y);
    object->transform()->SetParent(room_.transform(), false);
    object->transform()->SetLocalPosition(GameLayer::GetPositionOfIndex(x, y));
    // Clears what is left of the match in this cell, so the bomb is its only tile.
    room_.gameWorld->RemoveAllObjects(x, y, GameWorld::kTileTag);
    room_.gameWorld->AddObject(object, x, y, GameWorld::kTileTag);
    tile->SetDisplayOrder(x, y);
    tile->PlayInitEffect();
}

void GameLayer::PopupScore(int score, Vector2 pos, int subtype, int aChainCount, int aComboCount) {
    // A match of coins neither scores nor shows a popup.
    if (subtype == GameConstants::kCoinSubType) {
        return;
    }
    int points = score;
    // The combo doubles first, then the chain multiplies. A score of 30 in a combo at chain 3
    // becomes 60, then 180; in bonus mode the chain is left out and it stays 60.
    if (aComboCount > 0) {
        points *= 2;
    }
    const int factor = InBonusMode() ? 0 : aChainCount;
    if (factor > 1) {
        points *= factor;
    }
    player.levelScore += points;
    player.dirtyFlag = true;
    // The score is counted whether or not a display is there to show it.
    if (display) {
        display->PopupScore(points, pos, subtype, aChainCount, aComboCount);
    }
}

// ---- special tiles ----------------------------------------------------------------------

namespace {

// The kind a tile at the bottom of its column counts as: a key or coin under ice alone still
// leaves the board (an ice bomb may freeze a key; a match can never free it, since a key does
// not match, so without this a frozen key at the bottom could hold the room for ever).
TILE_TYPE BottomKind(const Tile& t) {
    // The current type alone tells of the ice; the add-on slots tell whether something else holds
    // the tile too. A frozen key that is also locked stays FROZEN and does not leave.
    const bool iceAlone = t.currentType == TILE_TYPE::FROZEN &&
                          !t.addonComponents[static_cast<int>(TILE_ADDON_COMPONENT::LOCK)] &&
                          !t.addonComponents[static_cast<int>(TILE_ADDON_COMPONENT::BLOCK)] &&
                          !t.addonComponents[static_cast<int>(TILE_ADDON_COMPONENT::BLOCKWEB)];
    if (iceAlone && (t.baseType == TILE_TYPE::KEY || t.baseType == TILE_TYPE::COIN)) {
        return t.baseType;
    }
    return t.currentType;
}

} // namespace

// The lowest layout cell of the column, with y = 0 at the bottom, passing over colour destroyers.
// If the layout starts at 2 and a destroyer lies there, the result is 3. It is -1 when no cell
// remains, and the cell returned may be empty, so callers must check its tile.
int DestroyPass::ColumnBottom(int x) const {
    const GameParams& params = GameParams::Instance();
    for (int y = 0; y < params.rows; ++y) {
        if (!room_.CheckLayoutHasSth(x, y)) {
            continue;
        }
        const Tile* t = room_.gameWorld ? room_.gameWorld->TileAt(x, y) : nullptr;
        if (t && t->currentType == TILE_TYPE::COLORDESTROYER) {
            continue;
        }
        return y;
    }
    return -1;
}

// Only looks and sets flags, one for each kind of goal; DestroySpecialTile then searches the board
// again for the tiles themselves.
bool DestroyPass::AnySpecialTileNeedDestroy() {
    specialTileReachBottomDestroy = false;
    specialTileType1aDestroy = false;
    specialTileType2Destroy = false;
    specialTileType3Destroy = false;
    if (!room_.WorldReady("AnySpecialTileNeedDestroy")) {
        return false;
    }
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        const int b = ColumnBottom(x);
        const Tile* t = b >= 0 ? room_.gameWorld->TileAt(x, b) : nullptr;
        if (!t) {
            continue;
        }
        if (BottomKind(*t) == TILE_TYPE::KEY || BottomKind(*t) == TILE_TYPE::COIN) {
            specialTileReachBottomDestroy = true;
        } else if (t->currentType == TILE_TYPE::BLOCKMOVABLE || t->currentType == TILE_TYPE::SUPERRUNE) {
            specialTileType1aDestroy = true;
        }
    }
    // Traffic lights leave together once every light on the board is on (and none is leaving).
    int lights = 0;
    bool allOn = true;
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            const Tile* t = room_.gameWorld->TileAt(x, y);
            if (!t || (t->currentType != TILE_TYPE::TRAFFICLIGHT && t->baseType != TILE_TYPE::TRAFFICLIGHT)) {
                continue;
            }
            // A light covered by an add-on is counted by its base type. One that is off or already
            // moving holds back all the others.
            const auto* light = dynamic_cast<const TileTrafficLight*>(t);
            lights += 1;
            allOn = allOn && light && light->lightOn() && !t->moving;
        }
    }
    // With no light on the board allOn is still true, so the count has to be checked as well.
    specialTileType2Destroy = lights > 0 && allOn;
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            const Tile* t = room_.gameWorld->TileAt(x, y);
            // Only cakes are looked at closer: this runs after every landing.
            const auto* cake =
                t && t->baseType == TILE_TYPE::BLOCKCAKE ? dynamic_cast<const TileBlockCake*>(t) : nullptr;
            // A cake fills two by two cells and is judged once, from its bottom left quarter.
            if (cake && cake->position == CAKE_POSITION::BOTTOM_LEFT) {
                int sum = 0;
                for (int i = 0; i < 2; ++i) {
                    for (int k = 0; k < 2; ++k) {
                        const auto* part =
                            dynamic_cast<const TileBlockCake*>(room_.gameWorld->TileAt(x + i, y + k));
                        // A quarter already leaving is not counted again.
                        sum += part ? (part->moving ? 1 : part->level) : 0;
                    }
                }
                // Done when every quarter present is at level 0 and none is leaving. Levels 0, 0,
                // 1, 0 give 1, so that cake stays.
                specialTileType3Destroy = specialTileType3Destroy || sum == 0;
            }
        }
    }
    return specialTileReachBottomDestroy || specialTileType1aDestroy || specialTileType2Destroy ||
           specialTileType3Destroy;
}

void DestroyPass::DestroySpecialTile() {
    if (!room_.WorldReady("DestroySpecialTile")) {
        return;
    }
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        const int b = ColumnBottom(x);
        Tile* t = b >= 0 ? room_.gameWorld->TileAt(x, b) : nullptr;
        if (!t) {
            continue;
        }
        const TILE_TYPE type = BottomKind(*t);
        // The flags only say that such a tile exists somewhere, so each column's bottom tile is
        // tested again before it is let go.
        if ((specialTileReachBottomDestroy && (type == TILE_TYPE::KEY || type == TILE_TYPE::COIN)) ||
            (specialTileType1aDestroy && (type == TILE_TYPE::BLOCKMOVABLE || type == TILE_TYPE::SUPERRUNE))) {
            t->ReachBottom();
        }
    }
    // The flag is set only if every light is on, so all of them can go without a second look.
    if (specialTileType2Destroy) {
        for (int x = 0; x < params.cols; ++x) {
            for (int y = 0; y < params.rows; ++y) {
                if (auto* light = dynamic_cast<TileTrafficLight*>(room_.gameWorld->TileAt(x, y))) {
                    light->TileRealDestroy();
                }
            }
        }
    }
    if (specialTileType3Destroy) {
        for (int x = 0; x < params.cols; ++x) {
            for (int y = 0; y < params.rows; ++y) {
                Tile* t = room_.gameWorld->TileAt(x, y);
                auto* cake =
                    t && t->baseType == TILE_TYPE::BLOCKCAKE ? dynamic_cast<TileBlockCake*>(t) : nullptr;
                if (!cake || cake->position != CAKE_POSITION::BOTTOM_LEFT) {
                    continue;
                }
                // The quarters are collected first, so none is destroyed before the sum of the
                // whole cake is known.
                std::vector<Tile*> parts;
                int sum = 0;
                for (int i = 0; i < 2; ++i) {
                    for (int k = 0; k < 2; ++k) {
                        if (auto* part =
                                dynamic_cast<TileBlockCake*>(room_.gameWorld->TileAt(x + i, y + k))) {
                            sum += part->moving ? 1 : part->level;
                            parts.push_back(part);
                        }
                    }
                }
                // One finished cake is enough to set the flag, so each cake must prove again that
                // it is done.
                if (sum == 0) {
                    for (Tile* part : parts) {
                        static_cast<TileBlockCake*>(part)->TileRealDestroy();
                    }
                }
            }
        }
    }
    specialTileType1aDestroy = false;
    specialTileType2Destroy = false;
    specialTileType3Destroy = false;
}

// ---- camera -----------------------------------------------------------------------------

void DestroyPass::ShakeScreen(float duration, float effectAdjument, float delay) {
    // One shake at a time: a request made during another one, or during its delay, is dropped and
    // not queued.
    if (shakeScreenInProgress) {
        return;
    }
    shakeScreenInProgress = true;
    const float strength = kShakeStrength * effectAdjument;
    // The flag is already set while the delay runs. A negative delay, possible when a caller
    // subtracts a lead time, becomes zero.
    room_.Invoke("ShakeScreenStart", std::max(0.0f, delay), [this, duration, strength] {
        if (shakeCamera) {
            // A fading wobble: two sines of different speed, so the path is not a line.
            Tweens::FromTo(
                [strength](float t) {
                    // At t = 0.5 the first sine has made 5 of its 10 swings and the offset is at
                    // most half the strength, 0.15 for a factor of 1.
                    const float fade = 1.0f - t;
                    const float a = t * kShakeVibrato * kTwoPi;
                    Camera::Main().SetPosition(
                        Vector2{std::sin(a) * strength * fade, std::sin(a * 1.3f + 1.0f) * strength * fade});
                },
                0.0f, 1.0f, duration)
                .SetLink(*room_.gameObject());
        }
        // Timed from the start of the shake, not from the request. It also runs with the camera
        // shake turned off, since otherwise the flag would stay set and block every later shake.
        room_.Invoke("ShakeScreenEnd", duration, [this] {
            if (shakeCamera) {
                // The wobble is set around the origin, so the origin is where the camera must come
                // to rest.
                Camera::Main().SetPosition(Vector2{0.0f, 0.0f});
            }
            shakeScreenInProgress = false;
        });
    });
}

// Starts 0.1 seconds before the line bomb's burst delay is over, so the camera is already moving
// at the burst.
void GameLayer::ShakeScreenByLineBomb() {
    ShakeScreen(kLineBombShakeSeconds, 1.0f, GameConstants::kLineBombBurstDelay - 0.1f);
}

// The display is optional here as in PopupScore: without one the call does nothing.
void GameLayer::ScreenShadow(float duration) {
    if (display) {
        display->ScreenShadow(duration);
    }
}

void GameLayer::SetCompliment(COMPLIMENT compliment) {
    if (display) {
        display->SetCompliment(compliment);
    }
}

} // namespace km
