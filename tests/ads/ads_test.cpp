// The house ads and the rating prompt driven headless through the director: the banner only
// while a room is played, the interstitial on the room-complete dialog from stage 2 on, the
// prompt every 50 rooms until the player rated or declined, and the consent answers kept.
#include "ads/consent_dialogs.h"
#include "ads/tq_ad_manager.h"
#include "ads/tq_rate_app.h"
#include "board/game_constants.h"
#include "board/game_layer.h"
#include "board/game_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/platform_services.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"
#include "foundation/log_capture.h"
#include "progress/player.h"
#include "shell/game_gui.h"
#include "shell/shell_fixture.h"
#include "shell/tq_dialog.h"
#include "shell/tq_dialog_manager.h"
#include "shell/view_director.h"

#include <string>
#include <vector>

namespace km::test {
namespace {

// The tests steer the view director and the dialog stack, let frames pass, then read the state
// that the ad manager and the rating prompt expose. Prepare registers the ads layer and the game
// scene before it takes the director, and fetches the raw singleton pointers the tests share. It
// also replaces the prompt's openUrl with a recorder, so an address that would be opened ends up
// in opened. A test that checks what survives a restart goes through Reopen, which runs Restart
// and then Prepare again, since the setup has to be repeated for the new run.
class AdsTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        Prepare();
    }
    void Prepare() {
        AdsLayer::Register();
        SceneManager::RegisterScene(ViewDirector::kGameScene,
                                    [](Scene& scene) { GameScene::Build(scene, false); });
        Player::Instance();
        ads = TQAdManager::Instance();
        ads->Init();
        rate = TQRateApp::Instance();
        // Returning true tells the caller that the page opened, so the code after a successful
        // open runs without a browser. The lambda holds this fixture's address and must not be
        // called after the test has ended.
        rate->openUrl = [this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        };
        director = ViewDirector::Instance();
    }
    // Stands for quitting and starting again, so what is read afterwards must come from the saved
    // profile. Fetch Player::Instance() again after it, as the tests do. The addresses in opened
    // are not cleared here.
    void Reopen() {
        Restart();
        Prepare();
    }

    // Waits for both conditions, because the director can already carry the new state's name while
    // it is still busy. ASSERT_TRUE leaves only this function: after a failed change the calling
    // test goes on with its next line.
    void Show(const std::string& state) {
        director->ChangeState(state);
        ASSERT_TRUE(FramesUntil([&] {
            return !director->IsBusy() && director->GetCurrentStateName() == state;
        })) << state;
    }
    // The game scene shown and its room waiting for a swap.
    void PlayRoom() {
        Show(ViewDirector::fsmGameScene);
        // The director reaching its game state does not mean the room is ready, so the room's own
        // state machine is waited for too. Instance() is tested for null on each try.
        ASSERT_TRUE(FramesUntil([] {
            GameLayer* room = GameLayer::Instance();
            return room && room->fsm.GetCurrentStateName() == GameLayer::fsmWaitForTouch;
        }));
        // The banner test reads IsBannerShowing right after PlayRoom, so the frame in which the ad
        // manager can notice the playable room is spent here.
        Frames(1);
    }
    // The wait accepts whatever dialog is open on top and does not compare its name. A wrong one
    // shows up as a null result of the cast, so callers assert the pointer before using it. EXPECT
    // is used since ASSERT cannot stand in a function that returns a value.
    template <class D> D* OpenDialog(const std::string& name) {
        TQDialogManager::Instance()->PushDialog(name);
        EXPECT_TRUE(FramesUntil([] {
            const TQDialog* top = TQDialogManager::Instance()->TopDialog();
            return top && top->IsOpen();
        })) << name;
        return dynamic_cast<D*>(TQDialogManager::Instance()->TopDialog());
    }
    // Closing takes frames, so a test waits here before it goes on. The result is returned rather
    // than asserted so that the caller's ASSERT_TRUE can end the test itself.
    bool DialogsClosed() {
        return FramesUntil([] { return TQDialogManager::Instance()->IsEmpty(); });
    }

    TQAdManager* ads = nullptr;
    TQRateApp* rate = nullptr;
    ViewDirector* director = nullptr;
    // Addresses in the order they were asked for, from the store page and the privacy link alike.
    // It grows through a test, so a loop that compares it whole must clear it first.
    std::vector<std::string> opened;
};

TEST_F(AdsTest, TheBannerShowsOnlyWhileARoomIsPlayedAndNoDialogIsOver) {
    Show(ViewDirector::fsmMainMenu);
    Frames(2);
    EXPECT_FALSE(ads->IsBannerShowing()) << "no banner on the menu";

    PlayRoom();
    ASSERT_TRUE(ads->IsBannerShowing());
    EXPECT_EQ(ads->banner()->name, TQAdManager::kBannerName);
    // A baseline instead of a fixed number: if the first showing left the count at 1, closing the
    // dialog makes it 2 and the regained focus 3.
    const int requests = ads->bannerRequests();

    TQDialogManager::Instance()->PushDialog(GameGUI::kPauseDialog);
    Frames(2);
    EXPECT_FALSE(ads->IsBannerShowing()) << "a dialog over the room takes the banner away";
    TQDialogManager::Instance()->PopAllDialogs();
    ASSERT_TRUE(DialogsClosed());
    Frames(1);
    EXPECT_TRUE(ads->IsBannerShowing());
    EXPECT_EQ(ads->bannerRequests(), requests + 1) << "showing again is a fresh request";

    // No frame runs between this call and the check, so the new request has to be made inside the
    // call itself.
    ads->OnApplicationFocus(true);
    EXPECT_EQ(ads->bannerRequests(), requests + 2) << "regained focus re-creates the banner";

    Show(ViewDirector::fsmLevelCompleteDialog);
    Frames(1);
    EXPECT_FALSE(ads->IsBannerShowing()) << "play is over under the room-complete dialog";
    Show(ViewDirector::fsmMainMenu);
    Frames(2);
    EXPECT_FALSE(ads->IsBannerShowing());
}

TEST_F(AdsTest, TheInterstitialShowsOnTheRoomCompleteDialogFromStageTwoOn) {
    struct Case {
        int stage;
        bool loaded;
        bool shown;
    };
    // The cases share one run, so their order matters. The case with nothing loaded follows one
    // that shows its ad and uses it up, which leaves no ad over to spoil it.
    for (const Case c :
         {Case{1, true, false}, Case{2, true, true}, Case{2, false, false}, Case{7, true, true}}) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + (c.loaded ? ", loaded" : ", not loaded"));
        LogCapture log;
        Player::Instance()->currentStage = c.stage;
        PlayRoom();
        if (c.loaded) {
            ads->LoadInterstitial(); // what the won room's bonus mode does
            ASSERT_TRUE(ads->IsInterstitialLoaded());
        }
        Show(ViewDirector::fsmLevelCompleteDialog);
        // The cast drops a fraction of a frame, so the check brackets the moment: 10 frames before
        // the delay is up nothing may show, and 20 frames later, 10 past it, the ad must be there.
        const int delayFrames = static_cast<int>(TQAdManager::kFullScreenDelaySeconds / kStep);
        Frames(delayFrames - 10);
        EXPECT_FALSE(ads->IsInterstitialShowing()) << "not before the delay";
        Frames(20);
        EXPECT_EQ(ads->IsInterstitialShowing(), c.shown);
        // True for the case {2, false} alone. At stage 1 the message must be absent as well, and
        // so it must where an ad was loaded.
        EXPECT_EQ(log.Contains("Interstitial ad is not ready yet."), c.stage > 1 && !c.loaded);
        if (c.shown) {
            EXPECT_EQ(Time::timeScale(), 0.0f) << "the game clock stops under the ad";
            EXPECT_TRUE(log.Contains("Interstitial ad full screen content opened."));
            EXPECT_TRUE(log.Contains("Interstitial ad recorded an impression."));
            EXPECT_FALSE(ads->IsInterstitialClosable()) << "closable only after a short wait";
            ads->CloseInterstitial();
            PressKey(Key::ESCAPE);
            Frames(2);
            EXPECT_TRUE(ads->IsInterstitialShowing()) << "neither the button nor Escape before the wait";
            EXPECT_EQ(TQDialogManager::Instance()->TopName(), TQAdManager::kInterstitialName)
                << "Escape opened nothing under the ad";
            // The game clock stands at 0 here, yet the wait must still run out, so it cannot be
            // counted in scaled game time. The 5 extra frames cover the fraction lost in the cast.
            Frames(static_cast<int>(TQAdManager::kCloseDelaySeconds / kStep) + 5);
            EXPECT_TRUE(ads->IsInterstitialClosable());
            ads->ClickInterstitial();
            EXPECT_TRUE(log.Contains("Interstitial ad was clicked."));
            PressKey(Key::ESCAPE);
            Frames(2);
            EXPECT_FALSE(ads->IsInterstitialShowing());
            EXPECT_EQ(Time::timeScale(), 1.0f);
            EXPECT_TRUE(log.Contains("Interstitial ad full screen content closed."));
            // Nothing was loaded since the last showing, so this call finds no ad to show.
            ads->ShowFullScreen();
            EXPECT_FALSE(ads->IsInterstitialShowing()) << "each interstitial is shown once";
        }
        Show(ViewDirector::fsmMainMenu);
    }
}

// The whole way: a room of stage 2 played by the bot through the director; its bonus mode asks
// for the interstitial, which covers the room-complete dialog until it is closed.
TEST_F(AdsTest, AWonRoomOfStageTwoShowsTheInterstitialOnItsDialog) {
    Player::Instance()->currentStage = 2;
    // The room index counts from 0, so this is the stage's first room.
    GameScene::SetRoom(2, 0);
    // Registered under the same scene name as in Prepare, and before Show loads it, so that the
    // room is built with the bot already switched on.
    SceneManager::RegisterScene(ViewDirector::kGameScene, [](Scene& scene) {
        GameLayer* layer = GameScene::Build(scene, false);
        layer->bot.autoPlay = true;
        layer->bot.autoPlayMoveLimit = 0;
    });
    Show(ViewDirector::fsmGameScene);
    Time::SetTimeScale(GameConstants::DEBUG_AUTO_PLAY_TIMESCALE);
    // Latched while the room is being played, because the banner is gone again by the time the win
    // can be checked.
    bool bannerDuringPlay = false;
    ASSERT_TRUE(FramesUntil(
        [&] {
            bannerDuringPlay = bannerDuringPlay || ads->IsBannerShowing();
            GameLayer* room = GameLayer::Instance();
            return room && room->fsm.GetCurrentStateName() == GameLayer::fsmGameWin;
        },
        40000))
        << "the bot wins the room";
    // The bot's room does not ask for its dialog; a player's does, a second later.
    Time::SetTimeScale(1.0f);
    Show(ViewDirector::fsmLevelCompleteDialog);
    EXPECT_TRUE(bannerDuringPlay);
    EXPECT_EQ(ads->interstitialRequests(), 1) << "asked for in the bonus mode";
    EXPECT_FALSE(ads->IsBannerShowing());
    // The time scale is back at 1 by now, so the delay before the ad and the wait before it can be
    // closed pass at normal speed, each within 400 frames.
    ASSERT_TRUE(FramesUntil([&] { return ads->IsInterstitialShowing(); }, 400));
    ASSERT_TRUE(FramesUntil([&] { return ads->IsInterstitialClosable(); }, 400));
    ads->CloseInterstitial();
    Frames(2);
    EXPECT_FALSE(ads->IsInterstitialShowing());
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmLevelCompleteDialog) << "the dialog stays";
}

TEST_F(AdsTest, AnInterstitialWithoutAnAdUnitFailsToLoadAndTheGameGoesOn) {
    LogCapture log;
    Settings::Set(TQAdManager::kInterstitialUnitSetting, "");
    ads->LoadInterstitial();
    // Put back before the checks, so only the load saw the changed setting. ShowFullScreen then
    // has nothing to show because that load failed.
    Settings::Reset();
    EXPECT_FALSE(ads->IsInterstitialLoaded());
    EXPECT_TRUE(log.Contains("interstitial ad failed to load an ad with error : "));
    ads->ShowFullScreen();
    EXPECT_FALSE(ads->IsInterstitialShowing());
}

TEST_F(AdsTest, TheAdVolumeFollowsTheMusicAndMutesBelowTheThreshold) {
    // The threshold itself still sounds: 0.03 is kept while 0.02 becomes 0. Values outside 0 to 1
    // are clamped, so -1 gives 0 and 3 gives 1.
    const std::pair<float, float> cases[] = {
        {0.02f, 0.0f}, {0.03f, 0.03f}, {0.5f, 0.5f}, {-1.0f, 0.0f}, {3.0f, 1.0f}};
    for (const auto& [given, expected] : cases) {
        ads->AdVolume(given);
        EXPECT_FLOAT_EQ(ads->adVolume(), expected) << given;
        EXPECT_EQ(ads->adMuted(), expected == 0.0f) << given;
    }
    // The last case left the volume at 1 and unmuted, so the mute seen below can only come from
    // this setter.
    Player::Instance()->SetMusicVolume(0.02f);
    Frames(1);
    EXPECT_TRUE(ads->adMuted()) << "the music volume setter reaches the ads";
}

TEST_F(AdsTest, ThePromptIsDueEveryFiftyCompletedRooms) {
    Player& player = *Player::Instance();
    // 0 divides evenly by 50 too but must not count, or a new player would be asked before
    // finishing a room.
    const std::pair<int, bool> cases[] = {{0, false},  {1, false},  {49, false}, {50, true},
                                          {51, false}, {99, false}, {100, true}, {150, true}};
    for (const auto& [played, due] : cases) {
        player.gamePlayed = played;
        EXPECT_EQ(TQRateApp::IsDue(player), due) << played;
    }
    player.gameRated = true;
    // 100 was due in the table above, so the rated flag alone makes the difference here.
    player.gamePlayed = 100;
    EXPECT_FALSE(TQRateApp::IsDue(player)) << "a rated game is not asked again";
}

TEST_F(AdsTest, TheRoomCompleteDialogAsksForARatingAfterTheFiftiethRoom) {
    // Stage 1 shows no interstitial, which keeps the room-complete dialog free for the prompt.
    Player::Instance()->currentStage = 1;
    Player::Instance()->gamePlayed = 50;
    PlayRoom();
    Show(ViewDirector::fsmLevelCompleteDialog);
    ASSERT_TRUE(
        FramesUntil([] { return TQDialogManager::Instance()->TopName() == TQRateApp::kRateDialog; }, 400));
    auto* dialog = dynamic_cast<RateDialog*>(TQDialogManager::Instance()->TopDialog());
    // The name can be on top before the dialog has finished opening, so the pointer is read anew
    // on each frame until it reports open.
    ASSERT_TRUE(FramesUntil([&] {
        dialog = dynamic_cast<RateDialog*>(TQDialogManager::Instance()->TopDialog());
        return dialog && dialog->IsOpen();
    }));
    ASSERT_NE(dialog->bodyLabel(), nullptr);
    EXPECT_NE(dialog->bodyLabel()->text.find("50"), std::string::npos) << dialog->bodyLabel()->text;
    dialog->BtnLaterClicked();
    ASSERT_TRUE(DialogsClosed());
    // The count is still 50 and Later rates nothing, so without a memory of having asked, the
    // prompt could come back in these frames.
    Frames(30);
    EXPECT_TRUE(TQDialogManager::Instance()->IsEmpty()) << "asked once for this count";
}

TEST_F(AdsTest, RatingOrDecliningEndsThePromptForGoodAndLaterDoesNot) {
    enum class Answer { YES, NO, LATER };
    for (const Answer answer : {Answer::YES, Answer::NO, Answer::LATER}) {
        SCOPED_TRACE(static_cast<int>(answer));
        Player* player = Player::Instance();
        // A pass that answers yes or no leaves this flag set in the saved profile, so each pass
        // clears it and saves before asking.
        player->gameRated = false;
        player->gamePlayed = 50;
        player->SavePlayer();
        opened.clear();
        rate->ShowRateDialog();
        RateDialog* dialog = nullptr;
        ASSERT_TRUE(FramesUntil([&] {
            dialog = dynamic_cast<RateDialog*>(TQDialogManager::Instance()->TopDialog());
            return dialog && dialog->IsOpen();
        }));
        ASSERT_NE(dialog, nullptr);
        switch (answer) {
        case Answer::YES:
            dialog->BtnYesClicked();
            break;
        case Answer::NO:
            dialog->BtnNoClicked();
            break;
        case Answer::LATER:
            dialog->BtnLaterClicked();
            break;
        }
        ASSERT_TRUE(DialogsClosed());
        EXPECT_EQ(opened, answer == Answer::YES ? std::vector<std::string>{TQRateApp::StoreUrl()}
                                                : std::vector<std::string>{});

        Reopen(); // the answer is kept across runs
        player = Player::Instance();
        // Declining sets the same flag as rating, so gameRated really means that the player is not
        // to be asked again.
        EXPECT_EQ(player->gameRated, answer != Answer::LATER);
        // Another due count, different from the 50 already asked at, so a missing prompt can only
        // be due to the kept answer.
        player->gamePlayed = 100;
        rate->ShowRateDialog();
        Frames(30);
        EXPECT_EQ(TQDialogManager::Instance()->TopName() == TQRateApp::kRateDialog, answer == Answer::LATER);
        TQDialogManager::Instance()->PopAllDialogs();
        ASSERT_TRUE(DialogsClosed());
    }
}

TEST_F(AdsTest, TheStorePageFollowsTheChannelAndOnlyWebAddressesOpen) {
    Settings::Set(TQRateApp::kChannelSetting, "amazon");
    EXPECT_EQ(TQRateApp::StoreUrl(), Settings::GetOr(TQRateApp::kAmazonStoreUrlSetting, "?"));
    Settings::Set(TQRateApp::kChannelSetting, "default");
    EXPECT_EQ(TQRateApp::StoreUrl(), Settings::GetOr(TQRateApp::kStoreUrlSetting, "?"));
    EXPECT_TRUE(TQRateApp::StoreUrl().starts_with("https://"));
    Settings::Reset();
    EXPECT_FALSE(PlatformServices::OpenURL("file:///etc/passwd"));
    // Refused although a web address stands inside it: the text must begin with the scheme, since
    // a leading dash could be read as an option by a program it is handed to.
    EXPECT_FALSE(PlatformServices::OpenURL("-h https://x"));
}

TEST_F(AdsTest, ConsentAndPrivacyAnswersAreKeptInTheProfile) {
    EXPECT_FALSE(ads->MakeRequest(TQAdManager::kBannerUnitSetting).nonPersonalized)
        << "a new profile's consent flag is set";
    auto* consent = OpenDialog<ConsentDialog>(ConsentDialog::kName);
    ASSERT_NE(consent, nullptr);
    consent->BtnNoClicked();
    ASSERT_TRUE(DialogsClosed());
    EXPECT_TRUE(ads->MakeRequest(TQAdManager::kBannerUnitSetting).nonPersonalized);

    auto* privacy = OpenDialog<PrivacyDialog>(PrivacyDialog::kName);
    ASSERT_NE(privacy, nullptr);
    privacy->BtnPrivacyPolicyClicked();
    // The privacy link goes through the same openUrl hook as the store page, which is why the
    // recorder sees it.
    EXPECT_EQ(opened, std::vector<std::string>{Settings::GetOr(TQAdManager::kPrivacyUrlSetting, "?")});
    privacy->BtnAcceptClicked();
    ASSERT_TRUE(DialogsClosed());

    Reopen();
    EXPECT_FALSE(Player::Instance()->GDPRconsentAgreed);
    EXPECT_TRUE(Player::Instance()->PrivacyPolicyAccepted);
    {
        // The capture lives in its own block, so it covers this one load after the restart.
        LogCapture log;
        ads->LoadInterstitial();
        EXPECT_TRUE(log.Contains("non-personalised (no consent)"));
    }
    consent = OpenDialog<ConsentDialog>(ConsentDialog::kName);
    ASSERT_NE(consent, nullptr);
    consent->BtnYesClicked();
    ASSERT_TRUE(DialogsClosed());
    Reopen();
    EXPECT_TRUE(Player::Instance()->GDPRconsentAgreed);
    // Asked with the interstitial's unit where the checks above used the banner's: consent belongs
    // to the player and not to one ad unit.
    EXPECT_FALSE(ads->MakeRequest(TQAdManager::kInterstitialUnitSetting).nonPersonalized);
}

} // namespace
} // namespace km::test
