/*
 * Hits, covers, walks and recycles single tiles on a live 5 x 5 room and checks their state
 * against the game clock. A test picks or puts a tile, strikes it through DestoryTileWithEffect or
 * the layer, then lets frames pass in 0.01 s steps and looks at what the grid, the back tiles, the
 * highlight and the pool hold by then. Most effects have two stages, a flag that changes at once
 * and a removal that needs frames, so the order of striking, running and checking matters. The
 * tile pool, the log and the application are shared statics, while the room is built anew for each
 * board test.
 */
#include "board/affect_area.h"
#include "board/back_tile.h"
#include "board/board_prefabs.h"
#include "board/board_test_support.h"
#include "engine/core/log.h"
#include "engine/render/sprite_renderer.h"
#include "tiles/tile_addon_component.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;

// A 5 x 5 room whose colours are then set by hand, run to the wait for a swap.
class TileOnBoard : public ::testing::Test {
protected:
    void SetUp() override {
        // The layer and the world are borrowed from the room, so they can only be fetched once it
        // exists, and they dangle as soon as TearDown resets it.
        room = std::make_unique<HeadlessRoom>(
            LevelStrArray{LayerString(std::vector<std::string>(5, "bbbbb"), LayoutCodes())}, 3);
        ASSERT_EQ(room->RunToPlay(), GameLayer::fsmWaitForTouch);
        layer = room->layer;
        world = layer->gameWorld.get();
    }
    void TearDown() override { room.reset(); }

    // Replaces the tile at (x, y) with a new one of that kind and colour.
    Tile* Put(int x, int y, TILE_TYPE type, int subType) {
        // The old tile goes back to the pool before the new one is asked for, so the result can be
        // the very object that stood here. An empty cell is simply filled.
        if (Tile* old = world->TileAt(x, y)) {
            layer->RemoveTile(old);
        }
        return TileOf(layer->AddTile(x, y, type, subType));
    }
    void Run(float seconds) {
        // The small margin absorbs float drift: ten additions of 0.01 may end just under 0.1, and
        // without it Run(0.1f) could play an eleventh frame.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.01f) {
            Application::RunFrame(0.01f);
        }
    }

    std::unique_ptr<HeadlessRoom> room;
    GameLayer* layer = nullptr;
    GameWorld* world = nullptr;
};

// Each row lower adds 100 and each column to the right adds 10. Tile (3, 2) gets 9 * 100 + 30 =
// 930, while (0, 0) gets 1100, (0, 1) 1000 and (1, 0) 1110. The highlight at +1 therefore still
// lies below the next column.
TEST_F(TileOnBoard, DisplayOrderDrawsLowerRowsAndRightColumnsOnTop) {
    Tile* t = world->TileAt(3, 2);
    EXPECT_EQ(t->currentDisplayOrder, (12 - 1 - 2) * 100 + 3 * 10);
    ASSERT_NE(t->gp_tile, nullptr);
    EXPECT_EQ(t->gp_tile->sortingOrder, t->currentDisplayOrder);
    EXPECT_EQ(t->gp_tileHL->sortingOrder, t->currentDisplayOrder + 1);
    EXPECT_GT(world->TileAt(0, 0)->currentDisplayOrder, world->TileAt(0, 1)->currentDisplayOrder);
    EXPECT_GT(world->TileAt(1, 0)->currentDisplayOrder, world->TileAt(0, 0)->currentDisplayOrder);
}

// A blast acts in stages: the tile is marked moving, its back tile loses a level and the highlight
// shows at once; the cell empties between 0.1 and 0.2 s; the object is switched off only later, by
// 1.3 s.
TEST_F(TileOnBoard, ByBombLeavesTheGridAfterTheDestroyDurationAndThePoolLater) {
    Tile* t = world->TileAt(2, 2);
    BackTile* back = world->GetBackTile(2, 2, static_cast<int>(WORLD_OBJECT::BACKTILE));
    ASSERT_NE(back, nullptr);
    t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, 0.0f);
    EXPECT_TRUE(t->moving);
    EXPECT_EQ(back->level(), 1);
    AffectArea* area = world->GetAffectArea(2, 2, static_cast<int>(WORLD_OBJECT::AFFECTAREA));
    EXPECT_TRUE(area->showing);
    Run(0.1f);
    EXPECT_EQ(world->TileAt(2, 2), t);
    Run(0.1f);
    EXPECT_EQ(world->TileAt(2, 2), nullptr);
    // Already out of the grid but still active, so an empty cell does not mean that the tile is
    // back in the pool.
    EXPECT_TRUE(t->gameObject()->activeSelf());
    Run(1.1f);
    EXPECT_FALSE(t->gameObject()->activeSelf());
    EXPECT_FALSE(t->moving);
    // The highlight stays for 0.8 s and then goes.
    EXPECT_FALSE(area->showing);
}

// The shield covers even its diagonal neighbour: (3, 3) ignores the blast and cannot be touched,
// yet a match still destroys it.
TEST_F(TileOnBoard, ShieldProtectsFromBlastsButNotFromMatches) {
    Put(2, 2, TILE_TYPE::SHIELD, -1);
    Tile* n = world->TileAt(3, 3);
    n->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, 0.0f);
    EXPECT_FALSE(n->moving);
    EXPECT_FALSE(n->touchable());
    n->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
    EXPECT_TRUE(n->moving);
}

TEST_F(TileOnBoard, LockAbsorbsTheMatchAndSparesTheNeighbours) {
    Tile* t = world->TileAt(2, 2);
    t->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    EXPECT_EQ(t->currentType, TILE_TYPE::LOCK);
    Tile* crackable = Put(3, 2, TILE_TYPE::NORMAL, GameConstants::kBlockCrackableSubType);
    std::vector<std::string> lines;
    // The listener captures a local list by reference, so it has to be removed before the test
    // ends. Logging is switched on only around the call whose message is wanted.
    const int id = TQDebug::AddListener([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
    TQDebug::SetEnabled(true);
    t->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    TQDebug::SetEnabled(false);
    TQDebug::RemoveListener(id);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Already contain this component before"), lines.end());

    // The lock uses up the match: the tile turns back to its normal kind and keeps its cell. The
    // crackable neighbour, which a match on an unlocked tile would break, is not even marked.
    t->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
    EXPECT_EQ(t->currentType, TILE_TYPE::NORMAL);
    EXPECT_EQ(world->TileAt(2, 2), t);
    EXPECT_FALSE(crackable->moving);
    Run(0.6f);
    EXPECT_FALSE(t->moving);
    EXPECT_EQ(world->TileAt(3, 2), crackable);
}

// The crackable neighbour is marked in the same call as the match, with its own delete effect, but
// stays in the grid for at least 0.1 s. The ordinary neighbour on the other side is left alone.
TEST_F(TileOnBoard, MatchCracksACrackableNeighbourOnly) {
    Tile* crackable = Put(3, 2, TILE_TYPE::NORMAL, GameConstants::kBlockCrackableSubType);
    Tile* other = world->TileAt(1, 2);
    Tile* t = world->TileAt(2, 2);
    t->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
    EXPECT_TRUE(crackable->moving);
    EXPECT_EQ(crackable->deleteEffect, TILE_DELETE_EFFECT::BYSOURROUND);
    EXPECT_FALSE(other->moving);
    Run(0.1f);
    EXPECT_EQ(world->TileAt(3, 2), crackable);
    Run(0.5f);
    EXPECT_EQ(world->TileAt(2, 2), nullptr);
    EXPECT_EQ(world->TileAt(3, 2), nullptr);
}

TEST_F(TileOnBoard, BlocksBreakBesideTheirColourOrAnyColourWhenColourless) {
    struct Case {
        int blockSubType;
        int matchedColour;
        bool hit;
    };
    // A block of colour 3 drops from level 2 to 1 beside a matched 3 and stays at 2 beside a 4;
    // with -1 a matched 5 is enough. While blocked, the tile itself reports colour -1, whatever
    // colour it was made with.
    for (const Case& c : {Case{3, 3, true}, Case{3, 4, false}, Case{-1, 5, true}}) {
        Tile* blocked = Put(3, 2, TILE_TYPE::NORMAL, 2);
        blocked->AddComponent(TILE_ADDON_COMPONENT::BLOCK, 2, c.blockSubType);
        EXPECT_EQ(blocked->currentSubType, -1);
        Tile* t = Put(2, 2, TILE_TYPE::NORMAL, c.matchedColour);
        t->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
        Run(0.3f);
        EXPECT_EQ(blocked->GetAddonComponentLevel(TILE_ADDON_COMPONENT::BLOCK), c.hit ? 1 : 2)
            << c.blockSubType << " " << c.matchedColour;
        // Lets the last match play out before the next case puts new tiles into the same two
        // cells.
        Run(0.6f);
    }
}

// One hit takes one cover. The frozen layer goes from 1 to 0, the block beneath keeps its level 2,
// and the tile's current kind falls back from FROZEN to BLOCK rather than to NORMAL.
TEST_F(TileOnBoard, FrozenTakesTheHitBeforeTheBlock) {
    Tile* t = world->TileAt(1, 1);
    t->AddComponent(TILE_ADDON_COMPONENT::BLOCK, 2, -1);
    t->AddComponent(TILE_ADDON_COMPONENT::FROZEN, 1, 0);
    EXPECT_EQ(t->currentType, TILE_TYPE::FROZEN);
    EXPECT_FALSE(t->movable);
    t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, 0.0f);
    EXPECT_EQ(t->GetAddonComponentLevel(TILE_ADDON_COMPONENT::FROZEN), 0);
    EXPECT_EQ(t->GetAddonComponentLevel(TILE_ADDON_COMPONENT::BLOCK), 2);
    EXPECT_EQ(t->currentType, TILE_TYPE::BLOCK);
}

// SetType changes nothing and only logs a message, so the kind has to come from how the tile was
// made and from its add-ons.
TEST_F(TileOnBoard, WritingTheKindIsRefused) {
    Tile* t = world->TileAt(0, 0);
    const TILE_TYPE before = t->type();
    std::vector<std::string> lines;
    const int id = TQDebug::AddListener([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
    TQDebug::SetEnabled(true);
    t->SetType(TILE_TYPE::BOMBCOLOR);
    TQDebug::SetEnabled(false);
    TQDebug::RemoveListener(id);
    EXPECT_EQ(t->type(), before);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Where update me???"), std::string::npos);
}

TEST_F(TileOnBoard, StraightStepsWithoutDelayWalkAsOneStep) {
    Tile* t = world->TileAt(4, 4);
    t->AddMovingPath(Vector2{4, 3}, 0.0f);
    t->AddMovingPath(Vector2{4, 2}, 0.0f);
    t->AddMovingPath(Vector2{4, 1}, 0.0f);
    t->AddMovingPath(Vector2{3, 0}, 0.0f);
    t->AddMovingPath(Vector2{3, -1}, 0.2f);
    // Each cell costs 0.005 s less than the one before, starting at 0.08 s, and delays are added
    // on top: 0.35 s for the five cells plus 0.2 s makes 0.55 s. Merging steps must not change
    // this sum.
    const float required = t->GetCurrentPositionRequiredTime();
    EXPECT_NEAR(required, 0.08f + 0.075f + 0.07f + 0.065f + 0.06f + 0.2f, 1e-5f);
    t->moving = true;
    t->StartWalking();
    // Walking consumed the first merged step: three cells straight down.
    ASSERT_EQ(t->GetWalkingPathCount(), 2);
    EXPECT_EQ(t->GetWalkingPath()[0].x, 3.0f);
    EXPECT_EQ(t->GetWalkingPath()[1].delay, 0.2f);
    EXPECT_TRUE(t->walking);
    // Three cells walked as one still speed the tile up three times, 0.08 - 0.015 = 0.065, which
    // is the cost counted above for the fourth cell.
    EXPECT_NEAR(t->dropSpeed, 0.08f - 3 * 0.005f, 1e-6f);
}

TEST_F(TileOnBoard, WatchdogReleasesAStuckTileAfterFifteenSecondsOfPlay) {
    Tile* t = world->TileAt(0, 0);
    t->moving = true;
    // Checked about once a second; the countdown loses the time that really passed, so the
    // release comes 15 to 16 s of play later (not 15 minutes).
    Run(14.0f);
    EXPECT_TRUE(t->moving);
    Run(3.0f);
    EXPECT_FALSE(t->moving);
    EXPECT_EQ(t->movingCurDuration, 0.0f);
}

// The tile goes back while its current kind is LOCK, yet a request for a NORMAL tile finds it
// again, with the new colour and no lock. The pool's size is the same before and after handing it
// out, so tiles in use are counted too. LOCK itself is no kind the pool can supply.
TEST_F(TileOnBoard, PoolReusesATileReturnedUnderAnAddon) {
    TilePool* pool = TilePool::Instance();
    Tile* t = world->TileAt(2, 3);
    t->AddComponent(TILE_ADDON_COMPONENT::LOCK, 2, 0);
    layer->RemoveTile(t);
    const int size = pool->GetPoolCurrentSize();
    Tile* again = TileOf(layer->AddTile(2, 3, TILE_TYPE::NORMAL, 4));
    EXPECT_EQ(again, t);
    EXPECT_EQ(pool->GetPoolCurrentSize(), size);
    EXPECT_EQ(again->currentType, TILE_TYPE::NORMAL);
    EXPECT_EQ(again->currentSubType, 4);
    EXPECT_EQ(again->GetAddonComponentLevel(TILE_ADDON_COMPONENT::LOCK), 0);
    EXPECT_EQ(pool->GetTile(TILE_TYPE::LOCK, 0, nullptr), nullptr);
}

TEST_F(TileOnBoard, EveryTilePlaysInTheRoomThePoolHandedItToUntilTheBoardGoes) {
    Tile* t = world->TileAt(2, 3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->room(), static_cast<Room*>(layer));
    EXPECT_EQ(t->RoomWorld(), world);
    Tile* loose = TileOf(TilePool::Instance()->GetTile(TILE_TYPE::NORMAL, 2, nullptr));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->room(), nullptr) << "a tile handed out for no room has none";
    // The reference tells whether the tile still exists after the board is destroyed, which a raw
    // pointer could not. From the Destroy and the frame after it, layer and world must not be
    // used.
    const ObjectRef<Tile> kept(loose);
    loose->SetRoom(layer);
    GameObject::Destroy(layer->gameObject());
    Application::RunFrame(0.01f);
    ASSERT_TRUE(kept) << "the pool's tiles outlive the board";
    EXPECT_EQ(kept->room(), nullptr) << "the board is gone, and with it the tiles' room";
}

TEST_F(TileOnBoard, BackTileHitsNeedHalfASecondBetweenThem) {
    const int tag = static_cast<int>(WORLD_OBJECT::BACKTILE);
    BackTile* back = world->GetBackTile(1, 1, tag);
    ASSERT_EQ(back->level(), 2);
    // The first hit takes the level from 2 to 1, and a second one in the same instant is ignored.
    // After 0.55 s the next hit counts and removes the back tile.
    layer->DestroyBackTile(1, 1, 0.0f, false);
    EXPECT_EQ(back->level(), 1);
    layer->DestroyBackTile(1, 1, 0.0f, false);
    EXPECT_EQ(back->level(), 1);
    Run(0.55f);
    // A cell off the board is tolerated and does not use up the hit that follows.
    layer->DestroyBackTile(-1, 1, 0.0f, false);
    layer->DestroyBackTile(1, 1, 0.0f, false);
    EXPECT_EQ(world->GetBackTile(1, 1, tag), nullptr);
    // A full hit breaks every level at once; a golden back tile sends exactly one coin.
    layer->player.levelCoinToSpawn = 0;
    layer->DestroyBackTile(0, 4, 0.0f, true);
    EXPECT_EQ(world->GetBackTile(0, 4, tag), nullptr);
    EXPECT_EQ(layer->player.levelCoinToSpawn, 0);
    // Counted after the plain back tile is gone, so the golden one adds exactly one. It has two
    // levels but still sends one coin, not one per level.
    const int before = world->CountObjectWithTag(tag);
    layer->AddBackTile(0, 4, 2, true);
    EXPECT_EQ(world->CountObjectWithTag(tag), before + 1);
    layer->DestroyBackTile(0, 4, 0.0f, true);
    EXPECT_EQ(layer->player.levelCoinToSpawn, 1);
    EXPECT_EQ(world->CountObjectWithTag(tag), before);
}

TEST_F(TileOnBoard, TileListsSkipCrackablesAndShareOneList) {
    Put(0, 0, TILE_TYPE::NORMAL, GameConstants::kBlockCrackableSubType);
    Put(1, 0, TILE_TYPE::BOMBSMALL, 2);
    world->TileAt(2, 0)->moving = true;
    std::vector<Vector3>& normals = world->GetShuffledNormalTileList();
    // Of 25 cells the crackable, the bomb and the moving tile are left out, which gives 22; the
    // second list takes the bomb back in and has 23. Both calls fill the same vector, so the first
    // size must be read before the second call.
    EXPECT_EQ(normals.size(), 25u - 3u);
    std::vector<Vector3>& withBombs = world->GetNormalAndBombTileList();
    EXPECT_EQ(&normals, &withBombs);
    EXPECT_EQ(withBombs.size(), 25u - 2u);
    // Column 0 is walked first: (0, 0) holds the crackable, so (0, 1) leads. The third component
    // is the tile's colour.
    EXPECT_EQ(withBombs[0], (Vector3{0, 1, static_cast<float>(world->TileAt(0, 1)->currentSubType)}));
    world->TileAt(2, 0)->moving = false;
    world->TileAt(3, 3)->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    const int sub = world->TileAt(3, 3)->baseSubType;
    // A locked tile counts twice over: as a LOCK, where -1 accepts any colour, and as a NORMAL
    // tile of its base colour, which is why the loop below compares base kinds.
    EXPECT_EQ(world->CountTileTotal(static_cast<int>(TILE_TYPE::LOCK), -1), 1);
    int plain = 0;
    for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 5; ++y) {
            const Tile* t = world->TileAt(x, y);
            plain += (t->baseType == TILE_TYPE::NORMAL && t->baseSubType == sub) ? 1 : 0;
        }
    }
    EXPECT_EQ(world->CountTileTotal(static_cast<int>(TILE_TYPE::NORMAL), sub), plain);
}

// The second, shorter request leaves the remaining time at 2 s. No room is built here, so the test
// resets the application itself before and after.
TEST(AffectAreaShow, LongerShowIsNotCutShort) {
    Application::ResetForTests();
    auto* area = GameObject::Create("a")->AddComponent<AffectArea>();
    area->Show(2.0f);
    area->Show(0.5f);
    EXPECT_FLOAT_EQ(area->currentTime, 2.0f);
    Application::ResetForTests();
}

TEST_F(TileOnBoard, HidingAndFadingInReachEverySpriteUnderTheTileThroughItsChangesAndLives) {
    // What a spawned tile goes through: hidden, then faded in as it walks on.
    auto sprites = [](Tile* t) { return t->gameObject()->GetComponentsInChildren<SpriteRenderer>(true); };
    // Takes the list afresh on each call, inactive sprites included, so whatever was added since
    // the last call must be hidden and shown too.
    auto hiddenAndShownAgain = [&](Tile* t, const char* when) {
        SCOPED_TRACE(when);
        const std::vector<SpriteRenderer*> all = sprites(t);
        ASSERT_GE(all.size(), 2u);
        t->SetAllSpritesInvisible();
        for (SpriteRenderer* sr : all) {
            EXPECT_EQ(sr->color.a, 0.0f) << sr->gameObject()->name;
        }
        // Held as references across the frames: a picture the tile's last life left behind is
        // freed at the end of the first one.
        std::vector<ObjectRef<SpriteRenderer>> held(all.begin(), all.end());
        t->FadeInAllSprites(0.0f, 0.05f);
        Run(0.1f);
        std::size_t shown = 0;
        for (const ObjectRef<SpriteRenderer>& ref : held) {
            if (SpriteRenderer* sr = ref.Get()) {
                EXPECT_EQ(sr->color.a, 1.0f) << sr->gameObject()->name;
                ++shown;
            }
        }
        // Freed sprites are skipped above, so without this minimum the check would pass even if
        // none were left.
        EXPECT_GE(shown, 2u);
    };
    Tile* t = world->TileAt(1, 1);
    const std::size_t plain = sprites(t).size();
    hiddenAndShownAgain(t, "as built");

    // An add-on put on the tile after its sprites were first hidden is hidden with them (the
    // game's add-on pictures, which a headless room leaves out).
    BoardPrefabs::RegisterAll();
    // The prefabs must be registered and assigned before the add-on is put on, or it would bring
    // no sprites and the count below would not grow.
    BoardPrefabs::Assign(*layer);
    t->AddComponent(TILE_ADDON_COMPONENT::FROZEN, 1, 0);
    ASSERT_GT(sprites(t).size(), plain) << "the frozen add-on brings sprites of its own";
    hiddenAndShownAgain(t, "with an add-on");

    // So is a sprite another part of the game hangs under the tile's picture.
    GameObject* extra = GameObject::Create("Extra", t->offsetPt);
    extra->AddComponent<SpriteRenderer>();
    hiddenAndShownAgain(t, "with a foreign sprite");

    // Back to the pool and handed out again: its next life starts from its own sprites.
    const std::uint32_t life = t->lifeSerial;
    layer->RemoveTile(t);
    Run(0.05f);
    Tile* again = Put(1, 1, TILE_TYPE::NORMAL, 2);
    ASSERT_NE(again->lifeSerial, life);
    hiddenAndShownAgain(again, "in its next life");
}

} // namespace
} // namespace km
