// The board's sounds as a player hears them: a real room played headless with TQMusic bound to
// a recording output. One clear sound per destroy pass, a step up per pass of a cascade; the
// landing sound never twice within its interval; the room's tune, the key, blasts, the bonus
// phase and the win; and a room plays the same whether anyone listens or not.
#include "board/board_sound.h"
#include "board/board_test_support.h"
#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "shell/recording_output.h"
#include "shell/tq_music.h"
#include "tiles/tile.h"

#include <gtest/gtest.h>

#include <optional>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;
using test::RecordingOutput;

constexpr int kDown = 3;

// A 6 x 6 room on strength-2 back tiles (so the key stays away), painted by the test, heard
// through `out` when `listen` is set.
class SoundRoom : public HeadlessRoom {
public:
    explicit SoundRoom(bool listen = true, std::uint64_t seed = 7)
        : HeadlessRoom({LayerString(std::vector<std::string>(6, "bbbbbb"), LayoutCodes())}, seed) {
        if (listen) {
            TQMusic* music = TQMusic::Instance();
            music->Init(out);
            music->SfxVolume(1.0f);
            music->MusicVolume(0.5f);
        }
        ready = RunToPlay() == GameLayer::fsmWaitForTouch;
        RunUntil({"never"}, 2);
    }

    // Background colours 1..4 that make no line, then the picture (top row first): '5' '6'
    // gems, 'S' small bombs of colour 5.
    void Paint(const std::vector<std::string>& rowsTopDown) {
        GameLayer& l = *layer;
        for (int x = 0; x < 6; ++x) {
            for (int y = 0; y < 6; ++y) {
                Put(x, y, TILE_TYPE::NORMAL, 1 + (x + 2 * y) % 4);
            }
        }
        // One move in the top right corner keeps the board from being shuffled.
        Put(4, 5, TILE_TYPE::NORMAL, 2);
        Put(5, 4, TILE_TYPE::NORMAL, 2);
        const int rows = static_cast<int>(rowsTopDown.size());
        for (int r = 0; r < rows; ++r) {
            const int y = rows - 1 - r;
            for (int x = 0; x < static_cast<int>(rowsTopDown[static_cast<size_t>(r)].size()); ++x) {
                const char ch = rowsTopDown[static_cast<size_t>(r)][static_cast<size_t>(x)];
                if (ch == '5' || ch == '6') {
                    Put(x, y, TILE_TYPE::NORMAL, ch - '0');
                } else if (ch == 'S') {
                    Put(x, y, TILE_TYPE::BOMBSMALL, 5);
                }
            }
        }
        l.swapInput.checkedNoMove = false;
        RunUntil({"never"}, 2);
    }
    void Put(int x, int y, TILE_TYPE type, int subType) {
        if (Tile* old = layer->gameWorld->TileAt(x, y)) {
            layer->RemoveTile(old);
        }
        layer->AddTile(x, y, type, subType);
    }
    void RunSwap(int x, int y, int direction) {
        layer->swapRules.lastSwapResult = SWAP_RESULT::NONE;
        layer->RequestSwap(x, y, direction);
        for (int i = 0; i < 20 && layer->swapRules.lastSwapResult == SWAP_RESULT::PENDING; ++i) {
            Application::RunFrame(kStep);
        }
    }
    bool Settle(int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            Application::RunFrame(kStep);
            if (layer->fsm.GetCurrentStateName() == GameLayer::fsmWaitForTouch && layer->swapInput.checkedNoMove &&
                layer->IsBoardStable()) {
                return true;
            }
        }
        return false;
    }
    void RunSeconds(float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) {
            Application::RunFrame(kStep);
        }
    }

    RecordingOutput out;
    bool ready = false;
};

// Two lines at once: 5 5 [6] over 6 6 [5], the bracketed pair swapped.
const std::vector<std::string> kTwoLines = {"......", "......", "556...", "665...", "......", "......"};

// The swapped 6 completes a column; the 5 it displaces falls to the bottom row beside two more.
const std::vector<std::string> kCascade = {"......", "......", "..6...", "..5...", "..6...", "556..."};

TEST(BoardSound, EachDestroyPassPlaysOneClearSoundAStepHigherThanTheLast) {
    SoundRoom room;
    ASSERT_TRUE(room.ready);
    room.Paint(kTwoLines);
    room.out.events.clear();
    room.RunSwap(2, 3, kDown);
    ASSERT_EQ(room.layer->swapRules.lastSwapResult, SWAP_RESULT::KEPT);
    EXPECT_EQ(room.out.Effects("tileSwap").size(), 1u);
    // Two chains in one pass: one sound, the first of the scale.
    const auto first = room.out.Effects("tileClear");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].clip, "tileClear01");
    ASSERT_TRUE(room.Settle());

    room.Paint(kCascade);
    room.out.events.clear();
    room.RunSwap(2, 3, kDown);
    ASSERT_EQ(room.layer->swapRules.lastSwapResult, SWAP_RESULT::KEPT);
    ASSERT_TRUE(room.Settle());
    const auto clears = room.out.Effects("tileClear");
    ASSERT_GE(clears.size(), 2u) << "the landing 5 makes a second pass";
    for (size_t i = 0; i < clears.size(); ++i) {
        const int step = std::min(static_cast<int>(i), 7);
        EXPECT_EQ(clears[i].clip, "tileClear0" + std::to_string(step + 1)) << "pass " << i;
    }
}

TEST(BoardSound, LandingsAreHeardButNeverTwiceWithinTheirInterval) {
    SoundRoom room;
    ASSERT_TRUE(room.ready);
    room.Paint(kTwoLines);
    room.out.events.clear();
    room.RunSwap(2, 3, kDown);
    ASSERT_TRUE(room.Settle());
    const auto drops = room.out.Effects("tileDrop");
    // Six tiles were cleared, so at least six tiles fell in.
    ASSERT_FALSE(drops.empty());
    for (size_t i = 1; i < drops.size(); ++i) {
        EXPECT_GE(drops[i].time - drops[i - 1].time, BoardSound::kTileDropInterval - 1e-6) << i;
    }
}

TEST(BoardSound, TheRoomPlaysTheSameWhetherItIsHeardOrNot) {
    std::string heard, silent;
    int heardScore = -1, silentScore = -2;
    for (bool listen : {true, false}) {
        SoundRoom room(listen, 23);
        ASSERT_TRUE(room.ready);
        room.Paint(kTwoLines);
        room.RunSwap(2, 3, kDown);
        ASSERT_TRUE(room.Settle());
        (listen ? heard : silent) = room.layer->SerializeGameState();
        (listen ? heardScore : silentScore) = room.layer->player.levelScore;
        EXPECT_EQ(room.out.Of("effect").empty(), !listen);
    }
    EXPECT_EQ(heard, silent);
    EXPECT_EQ(heardScore, silentScore);
}

TEST(BoardSound, TheRoomsTuneTheKeyTheBlastsTheBonusPhaseAndTheWin) {
    SoundRoom room;
    ASSERT_TRUE(room.ready);
    GameLayer& l = *room.layer;
    // The room's tune started with play, chosen by the room's number, looped.
    const auto tunes = room.out.Of("music");
    ASSERT_EQ(tunes.size(), 1u);
    EXPECT_EQ(tunes[0].clip, "_BgMusic" + std::to_string(l.player.gameLevel % 6 + 1));
    EXPECT_TRUE(tunes[0].loop);

    room.Paint({"......", "......", "S.....", "......", "......", "..S..."});
    ASSERT_TRUE(room.Settle());
    room.out.events.clear();
    l.AcquiredKey();
    EXPECT_EQ(room.out.Effects("KeyGet").size(), 1u);
    EXPECT_TRUE(TQMusic::Instance()->IsFadingOut());
    l.fsm.ChangeState(GameLayer::fsmCPUMovement);
    ASSERT_EQ(l.fsm.GetCurrentStateName(), GameLayer::fsmBonusMode);
    EXPECT_EQ(room.out.Effects("BonusMode").size(), 1u);
    room.RunUntil({GameLayer::fsmGameWin}, 2000);
    ASSERT_EQ(l.fsm.GetCurrentStateName(), GameLayer::fsmGameWin);
    // Set off 0.3 s apart, so each blast is heard.
    EXPECT_EQ(room.out.Effects("tileBombSmallExplode").size(), 2u);
    EXPECT_EQ(room.out.Effects("_LevelCompleteTune").size(), 1u);
    // The key's fade ran its 2 s: the tune stopped, the volume is back for the next one.
    room.RunSeconds(2.0f);
    EXPECT_EQ(room.out.Of("stopMusic").size(), 1u);
    EXPECT_FALSE(TQMusic::Instance()->musicAudioSource()->isPlaying());
    EXPECT_FLOAT_EQ(TQMusic::Instance()->musicAudioSource()->volume(), 0.5f);
}

} // namespace
} // namespace km
