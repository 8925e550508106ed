// Keyboard play through the input layer: a shipped room won by keys alone, and the cursor's
// rules (the first key only shows it, gaps are passed over, a pick is let go by Escape or a
// second Space, a UI control with the focus and a mouse press take the keys away).
#include "board/board_keyboard.h"
#include "board/board_test_support.h"
#include "engine/core/application.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "levels/level_json_manager.h"
#include "tiles/tile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace km {
namespace {

constexpr float kStep = 0.05f;

class FocusHolder : public FocusTarget {};

// A room of the shipped stage 1 with keyboard play on its board.
class KeyboardRoom {
public:
    KeyboardRoom(int gameLevel, std::uint64_t seed) {
        Application::ResetForTests();
        Input::InstallFrameHook();
        Random::InitState(seed);
        TilePrefabs::RegisterAll();
        GameObject::Create("TilePool")->AddComponent<TilePool>();
        GameObject* board = GameObject::Create("GameLayer");
        layer = board->AddComponent<GameLayer>();
        layer->player.currentStage = 1;
        layer->player.gameLevel = gameLevel;
        keyboard = board->AddComponent<BoardKeyboard>();
    }
    ~KeyboardRoom() { Application::ResetForTests(); }

    void Press(Key key) {
        Input::InjectKey(key);
        Application::RunFrame(kStep);
    }
    // Frames until the board waits for a swap, still, with its moves searched.
    bool WaitForSwap(int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (Won()) {
                return false;
            }
            if (layer->fsm.GetCurrentStateName() == GameLayer::fsmWaitForTouch && layer->swapInput.checkedNoMove &&
                layer->IsBoardStable() && !layer->possibleSwapList.empty()) {
                return true;
            }
            Application::RunFrame(kStep);
        }
        return false;
    }
    bool Won() const { return layer->fsm.GetCurrentStateName() == GameLayer::fsmGameWin; }
    // Arrow presses until the cursor stands on (x, y); false if it cannot get there.
    bool MoveCursorTo(int x, int y) {
        for (int presses = 0; presses < 60; ++presses) {
            const int cx = keyboard->cursorX, cy = keyboard->cursorY;
            if (cx == x && cy == y) {
                return true;
            }
            // Along the row first; when a gap run to the edge stops it, along the column.
            if (cx != x) {
                Press(x > cx ? Key::RIGHT : Key::LEFT);
                if (keyboard->cursorX != cx) {
                    continue;
                }
            }
            Press(y > cy || (y == cy && cy == 0) ? Key::UP : Key::DOWN);
        }
        return false;
    }

    GameLayer* layer = nullptr;
    BoardKeyboard* keyboard = nullptr;
};

Key ArrowFor(Vector2 from, Vector2 to) {
    if (to.x > from.x) {
        return Key::RIGHT;
    }
    if (to.x < from.x) {
        return Key::LEFT;
    }
    return to.y > from.y ? Key::UP : Key::DOWN;
}

bool LevelFilesThere() {
    return Resources::Find(LevelJSONManager::LevelResourceName(1)).has_value();
}

TEST(BoardKeyboard, AShippedRoomIsWonWithTheKeysAlone) {
    if (!LevelFilesThere()) {
        GTEST_SKIP() << "the level files are made by the build's keymaze_level_files step";
    }
    KeyboardRoom room(0, 11);
    int keptSwaps = 0;
    int swaps = 0;
    while (swaps < 400 && room.WaitForSwap()) {
        const HintTiles hint = room.layer->swapInput.aHint ? *room.layer->swapInput.aHint : room.layer->possibleSwapList.front();
        if (!room.keyboard->cursorShown()) {
            room.Press(Key::SPACE);
            ASSERT_TRUE(room.keyboard->cursorShown());
            ASSERT_FALSE(room.keyboard->HasPick()) << "the first key only shows the cursor";
        }
        ASSERT_TRUE(room.MoveCursorTo(static_cast<int>(hint.fromIdx.x), static_cast<int>(hint.fromIdx.y)));
        room.Press(Key::SPACE);
        ASSERT_TRUE(room.keyboard->HasPick()) << "swap " << swaps;
        const int movesBefore = room.layer->player.levelMovedStep;
        room.Press(ArrowFor(hint.fromIdx, hint.toIdx));
        EXPECT_FALSE(room.keyboard->HasPick());
        for (int i = 0; i < 40 && room.layer->swapRules.lastSwapResult == SWAP_RESULT::PENDING; ++i) {
            Application::RunFrame(kStep);
        }
        ++swaps;
        if (room.layer->swapRules.lastSwapResult == SWAP_RESULT::KEPT) {
            ++keptSwaps;
            EXPECT_EQ(room.layer->player.levelMovedStep, movesBefore + 1)
                << "a kept swap is a move, as a drag's";
        }
    }
    for (int i = 0; i < 2000 && !room.Won(); ++i) {
        Application::RunFrame(kStep);
    }
    EXPECT_TRUE(room.Won()) << "after " << swaps << " swaps";
    EXPECT_GT(keptSwaps, 0);
    EXPECT_EQ(room.layer->player.levelMovedStep, keptSwaps);
}

// The same moves made with the mouse and with the keys, frame for frame, leave the same room:
// the rules cannot tell the two apart.
TEST(BoardKeyboard, KeysAndMouseDragsPlayTheSameRoom) {
    if (!LevelFilesThere()) {
        GTEST_SKIP() << "the level files are made by the build's keymaze_level_files step";
    }
    constexpr int kMoves = 6;
    struct Step {
        Vector2 from, to;
        int navigationFrames;
    };
    std::vector<Step> steps;
    std::vector<std::string> boards;
    std::vector<int> scores;
    {
        KeyboardRoom room(2, 5);
        for (int m = 0; m < kMoves && room.WaitForSwap(); ++m) {
            const HintTiles hint =
                room.layer->swapInput.aHint ? *room.layer->swapInput.aHint : room.layer->possibleSwapList.front();
            const std::int64_t before = Time::frameCount();
            if (!room.keyboard->cursorShown()) {
                room.Press(Key::SPACE);
            }
            ASSERT_TRUE(
                room.MoveCursorTo(static_cast<int>(hint.fromIdx.x), static_cast<int>(hint.fromIdx.y)));
            const int navigation = static_cast<int>(Time::frameCount() - before);
            room.Press(Key::SPACE);
            room.Press(ArrowFor(hint.fromIdx, hint.toIdx));
            Application::RunFrame(kStep);
            steps.push_back({hint.fromIdx, hint.toIdx, navigation});
            ASSERT_TRUE(room.WaitForSwap() || room.Won());
            boards.push_back(room.layer->SerializeGameState());
            scores.push_back(room.layer->player.levelScore);
        }
    }
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(kMoves));
    KeyboardRoom room(2, 5);
    auto pointerAt = [&room](Vector2 cell) {
        const Vector3 world = room.layer->transform()->TransformPoint(Vector3{cell.x, cell.y, 0.0f});
        return Vector2{world.x, world.y};
    };
    for (std::size_t m = 0; m < steps.size(); ++m) {
        ASSERT_TRUE(room.WaitForSwap());
        for (int i = 0; i < steps[m].navigationFrames; ++i) {
            Application::RunFrame(kStep);
        }
        const Vector2 from = pointerAt(steps[m].from);
        const Vector2 to = pointerAt(steps[m].to);
        Input::InjectPointerDown(from.x, from.y);
        Application::RunFrame(kStep);
        Input::InjectPointerMove(to.x, to.y);
        Application::RunFrame(kStep);
        Input::InjectPointerUp(to.x, to.y);
        Application::RunFrame(kStep);
        ASSERT_TRUE(room.WaitForSwap() || room.Won());
        EXPECT_EQ(room.layer->SerializeGameState(), boards[m]) << "move " << m + 1;
        EXPECT_EQ(room.layer->player.levelScore, scores[m]) << "move " << m + 1;
    }
    EXPECT_EQ(room.layer->player.levelMovedStep, kMoves);
}

TEST(BoardKeyboard, CursorPickAndLettingGo) {
    // A board with a gap column in the middle: the cursor passes over it.
    const std::vector<std::string> layout{"BBB.BB", "BBB.BB", "BBB.BB", "BBB.BB", "BBB.BB"};
    test::HeadlessRoom headless({test::LayerString(layout, test::LayoutCodes())}, 3);
    Input::InstallFrameHook();
    auto* keyboard = headless.layer->gameObject()->AddComponent<BoardKeyboard>();
    ASSERT_EQ(headless.RunToPlay(), GameLayer::fsmWaitForTouch);
    auto press = [](Key key) {
        Input::InjectKey(key);
        Application::RunFrame(kStep);
    };

    press(Key::LEFT);
    ASSERT_TRUE(keyboard->cursorShown());
    const Vector2 start = keyboard->StartCell();
    EXPECT_EQ(keyboard->cursorX, static_cast<int>(start.x)) << "the first arrow does not move yet";
    EXPECT_TRUE(headless.layer->CheckLayoutHasSth(keyboard->cursorX, keyboard->cursorY));

    // To column 2, then right over the gap in column 3 to column 4; the edge holds it.
    while (keyboard->cursorX > 2) {
        press(Key::LEFT);
    }
    while (keyboard->cursorX < 2) {
        press(Key::RIGHT);
    }
    press(Key::RIGHT);
    EXPECT_EQ(keyboard->cursorX, 4);
    press(Key::RIGHT);
    press(Key::RIGHT);
    EXPECT_EQ(keyboard->cursorX, 5);
    const int y = keyboard->cursorY;

    press(Key::ENTER);
    EXPECT_TRUE(keyboard->HasPick());
    press(Key::ESCAPE);
    EXPECT_FALSE(keyboard->HasPick());
    EXPECT_EQ(keyboard->cursorY, y) << "Escape lets go without moving";
    press(Key::SPACE);
    press(Key::SPACE);
    EXPECT_FALSE(keyboard->HasPick()) << "a second Space lets go";

    // A control with the keyboard focus keeps the keys.
    FocusHolder holder;
    Input::SetFocus(&holder);
    press(Key::UP);
    EXPECT_EQ(keyboard->cursorY, y);
    Input::SetFocus(nullptr);

    // A paused room takes no keys; the mouse hides the cursor and drops a pick.
    headless.layer->Paused(true);
    press(Key::SPACE);
    EXPECT_FALSE(keyboard->HasPick());
    headless.layer->Paused(false);
    press(Key::SPACE);
    ASSERT_TRUE(keyboard->HasPick());
    Input::InjectPointerDown(1.0f, 1.0f);
    Application::RunFrame(kStep);
    EXPECT_FALSE(keyboard->HasPick());
    EXPECT_FALSE(keyboard->cursorShown());
}

} // namespace
} // namespace km
