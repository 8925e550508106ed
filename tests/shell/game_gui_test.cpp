// The in-game display headless with the real board: the score and its pop-ups at the match's
// cells, the coin counter, its bar and stars following the room, the label and the stage's
// progress, the message queue, the pause and Escape.
#include "board/board_keyboard.h"
#include "board/board_test_support.h"
#include "board/breaking_wall.h"
#include "board/game_layer.h"
#include "board/game_scene.h"
#include "effects/pat_img_shadow_effect.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "foundation/log_capture.h"
#include "progress/maze_manager.h"
#include "progress/player.h"
#include "shell/game_gui.h"
#include "shell/loading.h"
#include "shell/msg_manager.h"
#include "shell/popup_text.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_score_counter.h"
#include "shell/view_director.h"
#include "shell_fixture.h"
#include "tiles/tile.h"

#include <cmath>
#include <string>
#include <vector>

namespace km::test {
namespace {

constexpr const char* kHudRoom = "HudRoom";

// A 6 x 6 room on strength-2 back tiles (the key stays away), shown with its display.
class GameGuiTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        Player::Instance();
        GameParams& params = GameParams::Instance();
        params.test_design_layout = true;
        params.test_design_layout_levelStrArray = {
            LayerString(std::vector<std::string>(6, "bbbbbb"), LayoutCodes())};
        Random::InitState(7);
        SceneManager::RegisterScene(kHudRoom, [this](Scene& scene) {
            layer = GameScene::Build(scene, false);
            gui = GameGUI::Build(*layer);
        });
        SceneManager::LoadScene(kHudRoom);
        ASSERT_TRUE(FramesUntil(
            [this] { return layer && layer->fsm.GetCurrentStateName() == GameLayer::fsmWaitForTouch; }));
        Frames(2);
    }
    void TearDown() override {
        GameParams::Instance().test_design_layout = false;
        GameParams::Instance().test_design_layout_levelStrArray.clear();
        ShellFixture::TearDown();
    }

    void Put(int x, int y, int colour) {
        if (Tile* old = layer->gameWorld->TileAt(x, y)) {
            layer->RemoveTile(old);
        }
        layer->AddTile(x, y, TILE_TYPE::NORMAL, colour);
    }
    // Colours that make no line or square, one move kept in the top right corner, and a red
    // line of three waiting for the swap of (2, 1) down.
    void PaintOneMatch() {
        for (int x = 0; x < 6; ++x) {
            for (int y = 0; y < 6; ++y) {
                Put(x, y, 1 + (x + 2 * y) % 4);
            }
        }
        Put(4, 5, 2);
        Put(5, 4, 2);
        Put(0, 0, 6);
        Put(1, 0, 6);
        Put(2, 1, 6);
        layer->swapInput.checkedNoMove = false;
        Frames(2);
    }
    Vector3 WorldOfCell(float x, float y) const {
        return layer->transform()->TransformPoint(Vector3{x, y, 0.0f});
    }

    GameLayer* layer = nullptr;
    GameGUI* gui = nullptr;
};

TEST_F(GameGuiTest, ScorePopsUpAtTheMatchAndTheCounterCountsToTheRoomScore) {
    EXPECT_EQ(layer->display, gui);
    layer->subTypeColors = std::vector<Color>(7, Color::kWhite);
    layer->subTypeColors[6] = Color::kRed;
    PaintOneMatch();
    ASSERT_EQ(gui->scoreCounter->score, 0.0);
    layer->swapRules.lastSwapResult = SWAP_RESULT::NONE;
    ASSERT_TRUE(layer->RequestSwap(2, 1, 3));
    ASSERT_TRUE(FramesUntil([this] { return layer->swapRules.lastSwapResult != SWAP_RESULT::PENDING; }));
    ASSERT_EQ(layer->swapRules.lastSwapResult, SWAP_RESULT::KEPT);

    // The first pop-up is the red line's: its points, from the middle of its three cells.
    ASSERT_FALSE(gui->popupTextPool->popupTextObjects.empty());
    const PopupText* first = gui->popupTextPool->popupTextObjects.front();
    EXPECT_EQ(first->tmScore->text, "9");
    const Vector3 middle = WorldOfCell(1.0f, 0.0f);
    EXPECT_NEAR(first->start.x, middle.x, 1e-4f);
    EXPECT_NEAR(first->start.y, middle.y, 1e-4f);
    EXPECT_GT(first->tmScore->color.r, first->tmScore->color.g) << "in the match's colour";
    EXPECT_FLOAT_EQ(first->scale, PopupText::ScaleFor(9));
    EXPECT_GE(gui->popupTextPool->ActiveCount(), 1);

    // Everything the room scored (the cascade too) is counted up to, and the pop-ups are gone
    // within a second.
    ASSERT_TRUE(FramesUntil([this] { return layer->IsBoardStable() && layer->swapInput.checkedNoMove; }));
    Frames(static_cast<int>(PopupText::kLiveSeconds / kStep) + 2);
    EXPECT_EQ(gui->popupTextPool->ActiveCount(), 0);
    ASSERT_GE(layer->player.levelScore, 9);
    ASSERT_TRUE(FramesUntil([this] { return !gui->scoreCounter->needUpdate; }, 600));
    EXPECT_EQ(gui->scoreCounter->score, layer->player.levelScore);
    EXPECT_EQ(gui->scoreCounter->GetComponent<Text>()->text,
              TQLocalizationManager::Number(layer->player.levelScore));
}

TEST(PopupTextScale, GrowsWithTheScoreUpToOneAndAHalf) {
    struct Case {
        int score;
        float scale;
    };
    for (const Case& c : {Case{0, 1.0f}, Case{30, 1.075f}, Case{200, 1.5f}, Case{5000, 1.5f}}) {
        EXPECT_FLOAT_EQ(PopupText::ScaleFor(c.score), c.scale) << c.score;
    }
}

TEST_F(GameGuiTest, CoinCounterBarAndStarsFollowTheRoom) {
    auto text = [this] { return gui->coinCounter->textDisplay->text; };
    auto lit = [this] {
        int stars = 0;
        for (const Text* star : gui->starMarks) {
            stars += star->color == ShellUi::kAccent ? 1 : 0;
        }
        return stars;
    };
    layer->player.levelMaxCoin = 10;
    layer->player.levelCoin = 3;
    layer->RefreshCoinCounter(false);
    EXPECT_EQ(text(), "3/10");
    EXPECT_EQ(lit(), 0);

    // Three coins arrived: one more each tenth of a second.
    layer->player.levelCoin = 6;
    layer->RefreshCoinCounter(true);
    std::vector<int> seen{gui->coinCounter->showValue};
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        if (gui->coinCounter->showValue != seen.back()) {
            seen.push_back(gui->coinCounter->showValue);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(text(), "6/10");
    EXPECT_FLOAT_EQ(gui->coinProgressBar->progress(), 0.6f);
    EXPECT_TRUE(gui->coinProgressBar->isNormal());
    EXPECT_EQ(lit(), 1);

    // A missed coin: red count, red bar, the sign shows and leaves.
    layer->CoinMissed();
    EXPECT_EQ(text(), "<color=red>6</color>/10");
    EXPECT_FALSE(gui->coinProgressBar->isNormal());
    EXPECT_TRUE(gui->coinMissed->activeSelf());
    Frames(static_cast<int>(GameGUI::kCoinMissedSeconds / kStep) + 2);
    EXPECT_FALSE(gui->coinMissed->activeSelf());

    // Every coin: green; a room without coins shows 0/0, a full bar and never counts.
    layer->player.levelMissCoin = false;
    layer->player.levelCoin = 10;
    layer->RefreshCoinCounter(false);
    EXPECT_EQ(text(), "<color=#4CBE50>10/10</color>");
    EXPECT_EQ(lit(), 3);
    layer->player.levelMaxCoin = 0;
    layer->player.levelCoin = 0;
    layer->RefreshCoinCounter(false);
    layer->RefreshCoinCounter(true);
    Frames(10);
    EXPECT_EQ(gui->coinCounter->showValue, 0);
    EXPECT_FLOAT_EQ(gui->coinProgressBar->progress(), 1.0f);

    // Real coins: a line of three matched, each flies to the counter and is counted there.
    layer->player.levelMaxCoin = 12;
    layer->player.levelCoin = 0;
    layer->RefreshCoinCounter(false);
    PaintOneMatch();
    for (const auto& [x, y] : {std::pair{0, 3}, std::pair{1, 3}, std::pair{2, 4}}) {
        if (Tile* old = layer->gameWorld->TileAt(x, y)) {
            layer->RemoveTile(old);
        }
        layer->AddTile(x, y, TILE_TYPE::COIN, GameConstants::kCoinSubType);
    }
    layer->swapInput.checkedNoMove = false;
    Frames(2);
    layer->swapRules.lastSwapResult = SWAP_RESULT::NONE;
    ASSERT_TRUE(layer->RequestSwap(2, 4, 3));
    ASSERT_TRUE(FramesUntil([this] { return layer->swapRules.lastSwapResult != SWAP_RESULT::PENDING; }));
    ASSERT_EQ(layer->swapRules.lastSwapResult, SWAP_RESULT::KEPT);
    ASSERT_TRUE(
        FramesUntil([this] { return layer->player.levelCoin >= 3 && !gui->coinCounter->IsInvoking(); }));
    Frames(90);
    EXPECT_EQ(gui->coinCounter->showValue, layer->player.levelCoin);
    EXPECT_EQ(text(), std::to_string(layer->player.levelCoin) + "/12");

    // Values changed without a call (a restored room) are shown at the next frame.
    layer->player.levelMaxCoin = 8;
    layer->player.levelCoin = 2;
    Frames(1);
    EXPECT_EQ(text(), "2/8");
}

TEST_F(GameGuiTest, LabelAndStageProgressComeFromTheProfile) {
    EXPECT_EQ(gui->levelText->text, TQLocalizationManager::Format("TxtFloorRoom", {"1", "1"}));
    Player* player = Player::Instance();
    player->currentStage = 1;
    player->gameLevel = 0;
    player->gameLevelRoomNum = "7b";
    player->cachedStageScore.fill(0);
    player->cachedStageScore[0] = 120;
    player->cachedStageScore[4] = 80;
    EXPECT_EQ(gui->LevelLabel(), "Stage 1 · Room 7b");
    const auto [won, total] = gui->StageProgress();
    EXPECT_EQ(won, 2);
    EXPECT_EQ(total, MazeManager::GetTotalRooms(1));
    // Another stage's room is named by its number and has no progress from this profile.
    layer->player.currentStage = 4;
    EXPECT_EQ(gui->LevelLabel(), "Stage 4 · Room 1");
    EXPECT_EQ(gui->StageProgress().second, 0);
}

TEST_F(GameGuiTest, MessagesWaitTheirTurnAndLeaveByThemselves) {
    MsgManager& messages = *gui->msgManager;
    const std::string shuffle = TQLocalizationManager::Text("TxtShuffle");
    const std::string key = TQLocalizationManager::Text("TxtKeyFound");
    ASSERT_NE(shuffle, key);
    // The board's own no-move state announces the shuffle; the key found comes while it shows.
    layer->fsm.ChangeState(GameLayer::fsmNoMove);
    EXPECT_EQ(messages.ShowingText(), shuffle);
    EXPECT_TRUE(messages.IsShowing(MSG_TYPE::SWIPE_IN));
    layer->DisplayMessage(MSG_TYPE::ENCOURAGE, RoomDisplay::kTxtKeyFound);
    layer->DisplayMessage(MSG_TYPE::SWIPE_IN, RoomDisplay::kTxtResettingRoom);
    EXPECT_EQ(messages.pendingMessages.size(), 2u);

    std::vector<std::string> shown{shuffle};
    int mostAtOnce = 0;
    for (int i = 0; i < 600 && (messages.AnyShowing() || !messages.pendingMessages.empty()); ++i) {
        Frames(1);
        int showing = 0;
        for (int t = 0; t < MsgManager::kTypes; ++t) {
            showing += messages.IsShowing(static_cast<MSG_TYPE>(t)) ? 1 : 0;
        }
        mostAtOnce = std::max(mostAtOnce, showing);
        if (!messages.ShowingText().empty() && messages.ShowingText() != shown.back()) {
            shown.push_back(messages.ShowingText());
        }
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{shuffle, key, TQLocalizationManager::Text("TxtResettingRoom")}));
    EXPECT_EQ(mostAtOnce, 1) << "two messages never overlap";
    EXPECT_FALSE(messages.AnyShowing());

    // A compliment never waits in the queue, and a bad type is one log line.
    layer->DisplayMessage(MSG_TYPE::SWIPE_IN, RoomDisplay::kTxtShuffle);
    layer->SetCompliment(COMPLIMENT::SUPERBOMB);
    EXPECT_TRUE(messages.pendingMessages.empty());
    LogCapture log;
    messages.DisplayMessage(static_cast<MSG_TYPE>(9), "x");
    EXPECT_TRUE(log.Contains("Not a valid display message type 9"));
    EXPECT_TRUE(messages.pendingMessages.empty());
}

TEST_F(GameGuiTest, PauseStopsTheRoomAndEscapeFirstLetsAPickGo) {
    // The director shows this room (its game state, without the scene load the fixture made
    // itself): Escape is not held back as it is on the loading screen.
    ViewDirector* director = ViewDirector::Instance();
    FSMState shown;
    shown.stateName = ViewDirector::fsmGameScene;
    director->fsm.AddState(shown);
    director->fsm.ChangeState(ViewDirector::fsmGameScene);
    // The room's pause turns the settings button off and back on.
    layer->Paused(true);
    EXPECT_FALSE(gui->btnSettings->clickable);
    EXPECT_FALSE(gui->btnSettings->button->interactable);
    layer->Paused(false);
    EXPECT_TRUE(gui->btnSettings->clickable);

    // Escape with a tile picked only lets it go.
    PressKey(Key::SPACE);
    PressKey(Key::SPACE);
    ASSERT_TRUE(gui->keyboard->HasPick());
    PressKey(Key::ESCAPE);
    EXPECT_FALSE(gui->keyboard->HasPick());
    Frames(2);
    EXPECT_TRUE(TQDialogManager::Instance()->IsEmpty());

    // Then it opens the pause: the room and its clock stop until Resume.
    PressKey(Key::ESCAPE);
    ASSERT_TRUE(FramesUntil([] {
        const TQDialog* top = TQDialogManager::Instance()->TopDialog();
        return top && top->IsOpen();
    }));
    EXPECT_EQ(TQDialogManager::Instance()->TopName(), GameGUI::kSettingsDialog);
    EXPECT_FALSE(layer->userInteractionEnabled);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FALSE(gui->btnSettings->clickable);
    gui->Settings();
    Frames(2);
    EXPECT_EQ(TQDialogManager::Instance()->Count(), 1u) << "the settings button does nothing while paused";
    PressKey(Key::ENTER); // the default button: Resume
    ASSERT_TRUE(FramesUntil([] { return TQDialogManager::Instance()->IsEmpty(); }));
    EXPECT_TRUE(layer->userInteractionEnabled);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(gui->btnSettings->clickable);

    // A click on the settings button opens it too, and the board ignores that press.
    const Vector2 at = RectTransform::Of(gui->btnSettings->gameObject())->screenRect().center();
    // (once the dim background has faded away)
    ASSERT_TRUE(FramesUntil([at] {
        const auto hit = UiSystem::Raycast(at);
        return hit && hit->node->object->name == "btnSettings";
    }));
    Input::InjectPointerDown(at.x, at.y);
    Input::InjectPointerUp(at.x, at.y);
    Frames(2);
    EXPECT_EQ(Input::focus(), nullptr) << "the keys stay with the board";
    ASSERT_TRUE(
        FramesUntil([] { return TQDialogManager::Instance()->TopName() == GameGUI::kSettingsDialog; }, 30));
    EXPECT_EQ(layer->swapInput.touchingTile, nullptr);
}

TEST_F(GameGuiTest, MainMenuFromThePauseSavesTheBoardAndLeaves) {
    ViewDirector* director = ViewDirector::Instance();
    std::string saved;
    layer->player.dirtyFlag = true;
    layer->player.savePlayer = [&saved](PlayerRoomLink& room) { saved = room.levelBoardString; };
    gui->Settings();
    ASSERT_TRUE(FramesUntil([] {
        const TQDialog* top = TQDialogManager::Instance()->TopDialog();
        return top && top->IsOpen();
    }));
    Input::InjectKey(Key::TAB, true); // back from Resume to Main menu
    Frames(1);
    PressKey(Key::ENTER);
    ASSERT_TRUE(
        FramesUntil([director] { return !director->IsBusy() && IsLoaded(ViewDirector::kMainMenuScene); }));
    EXPECT_FALSE(saved.empty()) << "the board was saved before the room went";
    EXPECT_FALSE(IsLoaded(kHudRoom));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(TQDialogManager::Instance()->IsEmpty());
}

TEST_F(GameGuiTest, ShadowDarkensForItsTimeAndCoinsFlyToTheCounter) {
    const SpriteRenderer* shadow = gui->imgShadowEffect->GetComponentInChildren<SpriteRenderer>();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->color.a, 0.0f);
    layer->ScreenShadow(0.5f);
    Frames(20);
    EXPECT_FLOAT_EQ(shadow->color.a, GameGUI::kShadowAlpha);
    Frames(60);
    EXPECT_EQ(shadow->color.a, 0.0f);

    // The counter is in the top bar: above the board's top row.
    const std::optional<Vector3> counter = layer->GetCoinGUIPos();
    ASSERT_TRUE(counter.has_value());
    EXPECT_GT(counter->y, WorldOfCell(0.0f, 5.0f).y);
    EXPECT_GT(counter->x, WorldOfCell(2.5f, 0.0f).x) << "on the right";
}

TEST_F(GameGuiTest, TheBarKeepsTheWonFiguresOnceTheRoomHasEnded) {
    layer->player.levelMaxCoin = 10;
    layer->player.levelCoin = 7;
    layer->player.levelScore = 1234;
    layer->RefreshCoinCounter(false);
    Frames(90);
    ASSERT_EQ(gui->coinCounter->textDisplay->text, "7/10");
    ASSERT_EQ(gui->scoreCounter->score, 1234);

    // The room ends and the game books it, which clears the room's figures; the bar behind the
    // completion card must not follow them.
    layer->fsm.ChangeState(GameLayer::fsmGameEnd);
    layer->player.levelScore = 0;
    layer->player.levelCoin = 0;
    layer->player.levelMaxCoin = 0;
    layer->player.levelMovedStep = 0;
    Frames(30);
    EXPECT_EQ(gui->coinCounter->textDisplay->text, "7/10");
    EXPECT_EQ(gui->scoreCounter->score, 1234);
    EXPECT_FLOAT_EQ(gui->coinProgressBar->progress(), 0.7f);
}

// The plate at room start names the room as the top bar does: the profile's room by its maze
// label, any other room (a chosen stage, the workbench) by its number.
TEST_F(GameGuiTest, TheTitleWallNamesOnlyTheProfilesRoomByItsLabel) {
    Loading::BringUpServices();
    Player* player = Player::Instance();
    player->currentStage = 1;
    player->gameLevel = 0;
    player->gameLevelRoomNum = "7b";
    auto title = [](int stage, int gameLevel) {
        GameScene::SetRoom(stage, gameLevel);
        SceneManager::RegisterScene("TitledRoom", [](Scene& scene) { GameScene::Build(scene, true); });
        SceneManager::LoadScene("TitledRoom");
        Frames(3);
        const std::vector<BreakingWall*> walls = FindObjectsOfType<BreakingWall>();
        return walls.size() == 1 && walls[0]->levelText ? walls[0]->levelText->text : std::string("no wall");
    };
    EXPECT_EQ(title(4, 2), "Stage 4 · Room 3");
    EXPECT_EQ(title(1, 0), "Stage 1 · Room 7b");
    GameScene::SetRoom(1, 0);
}

} // namespace
} // namespace km::test
