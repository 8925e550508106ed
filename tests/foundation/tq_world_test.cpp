/*
 * Tests a grid of object pointers with 9 columns, 12 rows and 4 layers, each slot holding at most
 * one object. The fixture tests make a few changes and compare the list of occupied slots, so
 * unwanted side effects elsewhere show up as well. The last test applies thousands of random
 * changes both to the grid and to a plain array and requires the same answers from both. Objects
 * are only addresses here and must not be dereferenced.
 */
#include "foundation/tq_world.h"

#include "foundation/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace km {
namespace {

using test::LogCapture;

// These name three of the four layers; tag 3 is valid too and appears as a plain number.
constexpr int kBack = 0;
constexpr int kAffect = 1;
constexpr int kTile = 2;
// The line logged for a refused coordinate or tag; the off-grid test counts its occurrences.
constexpr const char* kOutside = "Quick reference outside range";

// The grid only compares the pointers it holds, so stand-ins at distinct addresses do.
class TQWorldTest : public ::testing::Test {
protected:
    // The index must stay below 8, the size of the storage array. The same index gives the same
    // address, so a call can be repeated in place of keeping the pointer.
    GameObject* Object(int i) { return reinterpret_cast<GameObject*>(&storage[i]); }
    // Every occupied slot as "x,y,tag", in scan order.
    std::vector<std::string> Occupied() const {
        // The order is x, then y, then tag, compared as numbers, and expected lists have to follow
        // it. Only valid coordinates are asked for, so calling this while a log is captured adds
        // no out-of-range lines.
        std::vector<std::string> slots;
        for (int x = 0; x < TQWorld::kWorldCols; ++x) {
            for (int y = 0; y < TQWorld::kWorldRows; ++y) {
                for (int tag = 0; tag < TQWorld::kWorldType; ++tag) {
                    if (world.CountObject(x, y, tag) == 1) {
                        slots.push_back(std::to_string(x) + "," + std::to_string(y) + "," +
                                        std::to_string(tag));
                    }
                }
            }
        }
        return slots;
    }

    TQWorld world;
    std::array<long double, 8> storage{};
};

using Slots = std::vector<std::string>;

TEST_F(TQWorldTest, EdgeCellsHoldOneObjectPerLayer) {
    world.AddObject(Object(0), 0, 0, 0);
    world.AddObject(Object(1), 8, 0, 1);
    world.AddObject(Object(2), 0, 11, 2);
    world.AddObject(Object(3), 8, 11, 3);
    world.AddObject(Object(4), 8, 11, 0);
    EXPECT_EQ(Occupied(), (Slots{"0,0,0", "0,11,2", "8,0,1", "8,11,0", "8,11,3"}));
    EXPECT_EQ(world.FirstObject(8, 11, 3), Object(3));
    EXPECT_EQ(world.FirstObject(8, 11, 2), nullptr);
    EXPECT_EQ(world.IndexOfObject(Object(3)), Vector2(8, 11));
    EXPECT_EQ(world.IndexOfObject(Object(2)), Vector2(0, 11));
    // Layer 0 holds two objects, at opposite corners of the grid.
    EXPECT_EQ(world.CountObjectWithTag(0), 2);

    // The overloads differ in reach: two arguments clear every layer of a cell, one argument
    // clears a layer across the grid, three clear a single slot, and none clears everything.
    world.RemoveAllObjects(8, 11);
    EXPECT_EQ(Occupied(), (Slots{"0,0,0", "0,11,2", "8,0,1"}));
    world.RemoveAllObjects(1);
    EXPECT_EQ(Occupied(), (Slots{"0,0,0", "0,11,2"}));
    world.RemoveAllObjects(0, 0, 0);
    EXPECT_EQ(world.CountObjectWithTag(0), 0);
    world.RemoveAllObjects();
    EXPECT_TRUE(Occupied().empty());
}

TEST_F(TQWorldTest, OffGridCoordinatesAreRefused) {
    struct Case {
        int x, y, tag;
    };
    // Each coordinate is tried just outside both ends of its range. Checking only a combined index
    // would not do: with the slot formula of the last test, (0, 12, 0) gives (0*12+12)*4 = 48, the
    // same as the valid slot (1, 0, 0). The extreme integers would overflow such a formula if it
    // ran before the range check.
    const std::vector<Case> cases = {
        {-1, 0, 0}, {9, 0, 0}, {0, -1, 0}, {0, 12, 0}, {0, 0, -1}, {0, 0, 4}, {INT_MIN, INT_MAX, 2},
        {9, 0, 2}};
    // This object has to stay in place through all the cases. It also gives MoveObject something
    // real to move, so that a refused target can be seen to leave the source alone.
    world.AddObject(Object(0), 4, 4, kTile);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.tag));
        LogCapture log;
        world.AddObject(Object(1), c.x, c.y, c.tag);
        EXPECT_EQ(world.FirstObject(c.x, c.y, c.tag), nullptr);
        EXPECT_EQ(world.CountObject(c.x, c.y, c.tag), 0);
        world.RemoveAllObjects(c.x, c.y, c.tag);
        world.MoveObject(Object(0), c.x, c.y, c.tag);
        EXPECT_EQ(Occupied(), Slots{"4,4,2"});
        // The five grid calls with bad coordinates log one line each: add, first, count, remove
        // and move.
        EXPECT_EQ(log.lines, std::vector<std::string>(5, kOutside));
    }
    LogCapture log;
    EXPECT_EQ(world.CountObjectWithTag(4), 0);
    world.RemoveAllObjects(-1);
    world.SwapIndexOfObject(Object(0), Object(0), 7);
    world.RemoveAllObjects(9, 0);
    EXPECT_EQ(Occupied(), Slots{"4,4,2"});
    // The first three calls log once each. Clearing the cell (9, 0) logs once for each of its four
    // layers, which makes 7 in all.
    EXPECT_EQ(log.lines.size(), 3u + 4u);
}

TEST_F(TQWorldTest, DuplicateAddKeepsTheFirstObject) {
    LogCapture log;
    world.AddObject(Object(0), 3, 5, 2);
    world.AddObject(Object(1), 3, 5, 2);
    EXPECT_EQ(world.FirstObject(3, 5, 2), Object(0));
    // (-1, -1) is the answer for an object that is not in the grid, which shows that the second
    // object was not placed anywhere.
    EXPECT_EQ(world.IndexOfObject(Object(1)), Vector2(-1, -1));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Add object found duplicate tag 2 at (3,5)"});
}

// A swap needs both objects in the given layer and a move needs its one; otherwise the call
// changes nothing. Removing an absent object or null has no effect either.
TEST_F(TQWorldTest, AbsentObjectsAreNoOps) {
    world.AddObject(Object(0), 1, 1, kTile);
    EXPECT_EQ(world.IndexOfObject(Object(5)), Vector2(-1, -1));
    // Null is never "found" in an empty slot.
    EXPECT_EQ(world.IndexOfObject(nullptr), Vector2(-1, -1));
    world.SwapIndexOfObject(Object(0), Object(5), kTile);
    world.MoveObject(Object(5), 2, 2, kTile);
    world.RemoveObject(Object(5));
    world.RemoveObject(nullptr);
    EXPECT_EQ(Occupied(), Slots{"1,1,2"});
}

TEST_F(TQWorldTest, SearchesReturnTheFirstSlotInScanOrder) {
    // Breaks the callers' one-slot invariant on purpose, to see the order.
    world.AddObject(Object(0), 2, 0, 3);
    world.AddObject(Object(0), 1, 5, 1);
    world.AddObject(Object(0), 1, 5, 0);
    // The slot (1, 5, 0) was filled last but comes first in the scan by x, y and tag. RemoveObject
    // takes the object out of that slot alone and leaves the other two.
    EXPECT_EQ(world.IndexOfObject(Object(0)), Vector2(1, 5));
    world.RemoveObject(Object(0));
    EXPECT_EQ(Occupied(), (Slots{"1,5,1", "2,0,3"}));
}

TEST_F(TQWorldTest, MoveActsWithinItsLayer) {
    GameObject* back = Object(0);
    GameObject* tile = Object(1);
    GameObject* overlay = Object(2);
    world.AddObject(back, 4, 4, kBack);
    world.AddObject(overlay, 4, 4, kAffect);
    world.AddObject(tile, 4, 4, kTile);

    // Only the tile leaves the cell; the objects in the other two layers stay at (4, 4).
    world.MoveObject(tile, 4, 3, kTile);
    EXPECT_EQ(Occupied(), (Slots{"4,3,2", "4,4,0", "4,4,1"}));
    EXPECT_EQ(world.IndexOfObject(tile), Vector2(4, 3));

    // The overlay is not in the tile layer: moving it there would clear whatever tile layer
    // of its cell holds and leave the overlay in two slots.
    world.AddObject(Object(3), 4, 4, kTile);
    world.MoveObject(overlay, 5, 5, kTile);
    EXPECT_EQ(Occupied(), (Slots{"4,3,2", "4,4,0", "4,4,1", "4,4,2"}));

    // The destination is overwritten unchecked: the tile that was there drops out.
    world.MoveObject(tile, 4, 4, kTile);
    EXPECT_EQ(world.FirstObject(4, 4, kTile), tile);
    EXPECT_EQ(world.IndexOfObject(Object(3)), Vector2(-1, -1));
    // The move also clears the slot the tile came from, so the tile is held once.
    EXPECT_EQ(world.CountObject(4, 3, kTile), 0);
}

TEST_F(TQWorldTest, SwapActsWithinItsLayer) {
    world.AddObject(Object(0), 1, 1, kBack);
    world.AddObject(Object(1), 1, 1, kTile);
    world.AddObject(Object(2), 1, 2, kTile);
    world.AddObject(Object(3), 1, 2, kAffect);

    // The two tiles trade cells, while the objects that share those cells in other layers stay
    // put.
    world.SwapIndexOfObject(Object(1), Object(2), kTile);
    EXPECT_EQ(world.FirstObject(1, 1, kTile), Object(2));
    EXPECT_EQ(world.FirstObject(1, 2, kTile), Object(1));
    EXPECT_EQ(world.FirstObject(1, 1, kBack), Object(0));
    EXPECT_EQ(world.FirstObject(1, 2, kAffect), Object(3));

    // One of the two lives in another layer: nothing moves, nothing is duplicated.
    world.SwapIndexOfObject(Object(0), Object(1), kTile);
    world.SwapIndexOfObject(Object(3), Object(2), kTile);
    EXPECT_EQ(Occupied(), (Slots{"1,1,0", "1,1,2", "1,2,1", "1,2,2"}));
    EXPECT_EQ(world.FirstObject(1, 1, kTile), Object(2));
}

// The grid keeps an index of where each object sits; after any run of changes, including
// objects in several slots and many objects whose index rows collide, every look-up must
// give what a scan of the grid gives.
TEST(TQWorldIndexTest, LookUpsAgreeWithAScanOfTheGrid) {
    constexpr int kCells = TQWorld::kWorldCols * TQWorld::kWorldRows;
    // There are 9*12*4 = 432 slots, so with 700 objects some are absent at any moment and the
    // not-found answer is tested as well.
    constexpr int kObjects = 700;
    std::vector<long double> storage(kObjects);
    auto object = [&](int i) { return reinterpret_cast<GameObject*>(&storage[i]); };
    TQWorld world;
    // The reference: the grid as plain slots, searched the slow way.
    std::array<GameObject*, kCells * TQWorld::kWorldType> model{};
    // Flattens a position with the tag changing fastest: the last slot, (8, 11, 3), is
    // (8*12+11)*4+3 = 431. Rising numbers thus follow the grid's own scan order.
    auto slotOf = [](int x, int y, int tag) {
        return (x * TQWorld::kWorldRows + y) * TQWorld::kWorldType + tag;
    };
    // A negative tag searches all layers; otherwise only slots of that layer count. Returns -1 if
    // the object is absent.
    auto firstSlot = [&](const GameObject* o, int tag) {
        for (int s = 0; s < static_cast<int>(model.size()); ++s) {
            if (model[s] == o && (tag < 0 || s % TQWorld::kWorldType == tag)) {
                return s;
            }
        }
        return -1;
    };
    // Turns the first slot back into a cell: 431/4 = 107, then 107/12 = 8 and 107%12 = 11. For an
    // absent object the cell is computed but not used. A failed assertion leaves this lambda only,
    // not the test.
    auto expectIndex = [&](const GameObject* o) {
        const int s = firstSlot(o, -1);
        const int cell = s / TQWorld::kWorldType;
        const Vector2 want =
            s < 0 ? Vector2(-1, -1) : Vector2(cell / TQWorld::kWorldRows, cell % TQWorld::kWorldRows);
        ASSERT_EQ(world.IndexOfObject(o), want);
    };

    // The fixed seed makes a failing step number repeatable. The engine's output is reduced with a
    // plain remainder, since the standard library's distributions may differ between platforms.
    std::mt19937 random(20261225);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int multiSlotSeen = 0;
    // The pool rises from 40 objects to 639 by step 2999, jumps to 700, then falls to 101 at the
    // last step.
    for (int step = 0; step < 6000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Objects drawn from a pool that grows then shrinks, so rows are added and closed up.
        const int pool = step < 3000 ? 40 + step / 5 : kObjects - (step - 3000) / 5;
        GameObject* a = object(pick(pool));
        GameObject* b = object(pick(pool));
        const int x = pick(TQWorld::kWorldCols), y = pick(TQWorld::kWorldRows),
                  tag = pick(TQWorld::kWorldType);
        // Out of 100 draws, 45 add, 20 remove, 15 move, 12 swap, 5 clear a slot, 2 clear a cell
        // and 1 clears a layer. The wide clears are rare so that the grid has time to fill.
        const int op = pick(100);
        if (op < 45) {
            world.AddObject(a, x, y, tag);
            // An occupied slot keeps its object, matching the grid's refusal of a second one.
            if (model[slotOf(x, y, tag)] == nullptr) {
                model[slotOf(x, y, tag)] = a;
            }
        } else if (op < 65) {
            world.RemoveObject(a);
            if (const int s = firstSlot(a, -1); s >= 0) {
                model[s] = nullptr;
            }
        } else if (op < 80) {
            world.MoveObject(a, x, y, tag);
            if (const int s = firstSlot(a, tag); s >= 0) {
                // The source is emptied before the target is written, so an object moved to the
                // slot it already occupies is not lost.
                model[s] = nullptr;
                model[slotOf(x, y, tag)] = a;
            }
        } else if (op < 92) {
            world.SwapIndexOfObject(a, b, tag);
            // The model has not changed yet, so both slots are those from before the swap. If a
            // and b are the same object, the slot is swapped with itself.
            const int sa = firstSlot(a, tag), sb = firstSlot(b, tag);
            if (sa >= 0 && sb >= 0) {
                std::swap(model[sa], model[sb]);
            }
        } else if (op < 97) {
            world.RemoveAllObjects(x, y, tag);
            model[slotOf(x, y, tag)] = nullptr;
        } else if (op < 99) {
            world.RemoveAllObjects(x, y);
            for (int t = 0; t < TQWorld::kWorldType; ++t) {
                model[slotOf(x, y, t)] = nullptr;
            }
        } else {
            world.RemoveAllObjects(tag);
            for (int c = 0; c < kCells; ++c) {
                model[c * TQWorld::kWorldType + tag] = nullptr;
            }
        }
        // Compares all 432 slots after each step, so a stray write is caught at the step that made
        // it.
        for (int s = 0; s < static_cast<int>(model.size()); ++s) {
            const int cell = s / TQWorld::kWorldType;
            ASSERT_EQ(world.FirstObject(cell / TQWorld::kWorldRows, cell % TQWorld::kWorldRows,
                                        s % TQWorld::kWorldType),
                      model[s]);
        }
        expectIndex(a);
        expectIndex(b);
        // The same object may be added to several slots. Counting these steps lets the test
        // confirm at the end that the case came up.
        if (firstSlot(a, -1) >= 0 && std::count(model.begin(), model.end(), a) > 1) {
            ++multiSlotSeen;
        }
        // Other objects may be affected too, for example one overwritten by a move, but looking up
        // all 700 after each step would be slow. They are checked every 500 steps instead.
        if (step % 500 == 0) {
            for (int i = 0; i < kObjects; ++i) {
                expectIndex(object(i));
            }
        }
    }
    // The run must have gone through the cases the index treats specially.
    EXPECT_GT(multiSlotSeen, 0);
    // After a full clear every object must be reported absent. The model is emptied as well, so
    // expectIndex now expects (-1, -1).
    world.RemoveAllObjects();
    model.fill(nullptr);
    for (int i = 0; i < kObjects; ++i) {
        expectIndex(object(i));
    }
}

} // namespace
} // namespace km
