// What a room tells the achievements: blasts of small and line bombs and long chains as events
// on the bus, the start of play and the room's end (its time taken at the end, never at the
// early report when the app loses focus).
#include "board/board_test_support.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "foundation/tq_event_manager.h"
#include "tiles/tile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;

// Counts of the events the achievements listen for, while a test runs.
class EventCounts {
public:
    // The counts are static, shared by all objects of this class, so they are cleared here before
    // listening starts. Keep one alive at a time: a second would wipe the first one's counts.
    EventCounts() {
        Counts().clear();
        for (const auto& [name, listener] : Listeners()) {
            TQEventManager::StartListening(name, listener);
        }
    }
    // Stops exactly the name and listener pairs the constructor started, which works because both
    // walk the same static table.
    ~EventCounts() {
        for (const auto& [name, listener] : Listeners()) {
            TQEventManager::StopListening(name, listener);
        }
    }
    // An event that was never raised reads as 0, because the map's lookup inserts a zero entry.
    // That is allowed in a const method since the map is not a member.
    int operator[](const std::string& name) const { return Counts()[name]; }

private:
    static std::map<std::string, int>& Counts() {
        static std::map<std::string, int> counts;
        return counts;
    }
    // One function is stamped out per event name, so each listener knows its event without
    // captured state or an argument.
    template <const char* name> static void Count() { ++Counts()[name]; }
    static const std::vector<std::pair<std::string, TQEventManager::Listener>>& Listeners();
};

// These are named arrays because a string literal cannot be a template argument, and Count takes
// the name as one.
constexpr char kSmall[] = "eventBlastSmallBomb";
constexpr char kLine[] = "eventBlastLineBomb";
constexpr char kChains30[] = "eventChains30";
constexpr char kChains50[] = "eventChains50";

// Defined below the names because the table instantiates Count with each of them. A new event
// needs an array above and a row here.
const std::vector<std::pair<std::string, TQEventManager::Listener>>& EventCounts::Listeners() {
    static const std::vector<std::pair<std::string, TQEventManager::Listener>> listeners = {
        {kSmall, TQEventManager::Listener::Of(&Count<kSmall>)},
        {kLine, TQEventManager::Listener::Of(&Count<kLine>)},
        {kChains30, TQEventManager::Listener::Of(&Count<kChains30>)},
        {kChains50, TQEventManager::Listener::Of(&Count<kChains50>)},
    };
    return listeners;
}

// A 6 x 6 room on strength-2 back tiles (the key stays away), waiting for a swap.
class Room : public HeadlessRoom {
public:
    Room() : HeadlessRoom({LayerString(std::vector<std::string>(6, "bbbbbb"), LayoutCodes())}, 7) {}
    bool Start() { return RunToPlay() == GameLayer::fsmWaitForTouch; }
    // Colours that make no line or square, so only what a test puts matches.
    void Calm() {
        // Sideways neighbours differ by 1 and vertical ones by 2, modulo 4, so no two touching
        // cells share a colour: row 0 is 1 2 3 4 1 2, row 1 is 3 4 1 2 3 4. Colours 5 and 6 stay
        // free for the tests.
        for (int x = 0; x < 6; ++x) {
            for (int y = 0; y < 6; ++y) {
                Put(x, y, TILE_TYPE::NORMAL, 1 + (x + 2 * y) % 4);
            }
        }
    }
    void Put(int x, int y, TILE_TYPE type, int subType) {
        if (Tile* old = layer->gameWorld->TileAt(x, y)) {
            layer->RemoveTile(old);
        }
        layer->AddTile(x, y, type, subType);
    }
    void RunSeconds(float seconds) {
        for (float t = 0.0f; t < seconds; t += kStep) {
            Application::RunFrame(kStep);
        }
    }
};

TEST(RoomAchievementEvents, EveryBlastOfASmallOrLineBombIsCounted) {
    struct Case {
        const char* what;
        TILE_TYPE bomb;
        int small;
        int line;
    } cases[] = {
        {"small bomb", TILE_TYPE::BOMBSMALL, 1, 0},
        {"row bomb", TILE_TYPE::BOMBHORIZONTAL, 0, 1},
        {"column bomb", TILE_TYPE::BOMBVERTICAL, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Room room;
        ASSERT_TRUE(room.Start());
        room.Calm();
        room.Put(2, 2, c.bomb, 5);
        // Created after the setup, so nothing raised while the room starts or is painted gets
        // counted.
        EventCounts events;
        room.layer->gameWorld->TileAt(2, 2)->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, 0.0f);
        room.RunSeconds(2.0f);
        EXPECT_EQ(events[kSmall], c.small);
        EXPECT_EQ(events[kLine], c.line);
    }
}

TEST(RoomAchievementEvents, ADestroyPassReachingThirtyAndFiftyChainsRaisesTheirEvents) {
    struct Case {
        int chainsBefore;
        int chains30;
        int chains50;
    } cases[] = {{28, 0, 0}, {29, 1, 0}, {35, 1, 0}, {49, 1, 1}};
    // The pass adds one chain before the limits are checked: 28 becomes 29 and raises nothing, 29
    // becomes 30 and raises the first event. 35 becomes 36 and still raises it, so the limit is
    // "at least 30", not "exactly 30". 49 becomes 50 and raises both.
    for (const Case& c : cases) {
        SCOPED_TRACE("chain count before the pass " + std::to_string(c.chainsBefore));
        Room room;
        ASSERT_TRUE(room.Start());
        room.Calm();
        // Colour 6 is not in the background, so these three tiles are the only match and the count
        // grows by exactly one.
        for (int x = 0; x < 3; ++x) {
            room.Put(x, 0, TILE_TYPE::NORMAL, 6);
        }
        GameLayer& l = *room.layer;
        l.chainCount = c.chainsBefore;
        EventCounts events;
        // Entering the state runs the whole pass within this call, so the results are checked
        // without running a frame.
        l.fsm.ChangeState(GameLayer::fsmDestroyTiles);
        EXPECT_EQ(l.chainCount, c.chainsBefore + 1);
        EXPECT_EQ(events[kChains30], c.chains30);
        EXPECT_EQ(events[kChains50], c.chains50);
    }
}

TEST(RoomAchievementEvents, TheRoomsStartAndItsEndAreToldOnceWithTheTimeAtTheEnd) {
    for (const bool focusBack : {true, false}) {
        SCOPED_TRACE(focusBack ? "focus comes back" : "focus stays away");
        Room room;
        GameLayer& l = *room.layer;
        int started = 0;
        int booked = 0;
        std::vector<std::pair<RoomEndFacts, int>> ended;
        l.player.roomStarted = [&] { started += 1; };
        // The score is copied at the moment of the call, because levelCompleted sets it to zero.
        l.player.roomEnded = [&](const PlayerRoomLink& r, const RoomEndFacts& facts) {
            ended.push_back({facts, r.levelScore});
        };
        l.player.levelCompleted = [&](PlayerRoomLink&) {
            // The profile books the room and clears its values.
            booked += 1;
            l.player.levelScore = 0;
        };
        // The callbacks are set before this, or the start of play would be missed.
        ASSERT_TRUE(room.Start());
        EXPECT_EQ(started, 1) << "told as play begins";
        room.RunSeconds(4.0f);
        l.player.levelScore = 900;
        l.goals.acquiredKey = true;
        l.anySpiderHit = true;
        Application::SetFocus(false);
        EXPECT_EQ(booked, 1) << "the early report books the room";
        EXPECT_TRUE(ended.empty()) << "but its end is not told at focus loss";
        const float atFocusLoss = static_cast<float>(Time::time()) - l.goals.gameStartTime;
        // Ten seconds pass after the early report, so an end time taken at focus loss would fail
        // the check for more than nine seconds' difference.
        room.RunSeconds(10.0f);
        if (focusBack) {
            Application::SetFocus(true);
        }
        l.fsm.ChangeState(GameLayer::fsmGameWin);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_NEAR(ended[0].first.seconds, static_cast<float>(Time::time()) - l.goals.gameStartTime, 1e-3f);
        EXPECT_GT(ended[0].first.seconds, atFocusLoss + 9.0f);
        EXPECT_TRUE(ended[0].first.anySpiderHit);
        EXPECT_EQ(ended[0].second, 900) << "the room's score as it ended";
        // Returning focus takes the early report back, so the win books the room again. Without it
        // the first booking stands, yet the end is still told, with the score of 900 from before
        // the clearing.
        EXPECT_EQ(booked, focusBack ? 2 : 1);
        EXPECT_EQ(started, 1);
    }
}

} // namespace
} // namespace km
