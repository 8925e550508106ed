// The achievements list, the settings and the help pages, driven through the director and the
// dialog stack as a player reaches them; the settings are read back after a restart.
#include "board/game_layer.h"
#include "board/game_scene.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_atlas.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "progress/achievement_manager.h"
#include "progress/achievement_type.h"
#include "progress/maze_route.h"
#include "progress/player.h"
#include "progress/player_room_binding.h"
#include "recording_output.h"
#include "shell/achievement_scene.h"
#include "shell/help_scene.h"
#include "shell/settings_dialog.h"
#include "shell/tq_dialog.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_music.h"
#include "shell/view_director.h"
#include "shell_fixture.h"

#include <set>
#include <string>
#include <vector>

namespace km::test {
namespace {

// Takes the achievements, settings and help screens through whole visits, with frames run by hand
// and sound going to a recorder. SetUp() opens a clean data folder and then Boot() connects the
// profile's hooks, the recorder and a headless room. A test changes state with Show(), waits for a
// dialog with OpenTop(), works its controls directly or by key, and reads the outcome from the
// widgets, the Player, `out` or `frameRate`. Restart() stands for a new run of the program; a test
// that goes on to use the hooks, the room or `director` after it has to call Boot() again.
class ScreensTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        Boot();
    }
    // What the window's run puts between the profile and the audio and frame pacing.
    void Boot() {
        TQMusic::Instance()->Init(out);
        PlayerHooks& hooks = Player::Hooks();
        hooks.musicVolumeChanged = [](float v) { TQMusic::Instance()->MusicVolume(v); };
        hooks.sfxVolumeChanged = [](float v) { TQMusic::Instance()->SfxVolume(v); };
        // Captures the fixture itself, which is why TearDown() has to clear the hooks: they are
        // reached through a static function and would otherwise keep a pointer to a finished test.
        hooks.targetFrameRateChanged = [this](int fps) { frameRate = fps; };
        AchievementManager::SetLocalizer(
            [](std::string_view key) { return TQLocalizationManager::Text(key); });
        // The profile's room, set up headless: the same rules without pictures.
        SceneManager::RegisterScene(ViewDirector::kGameScene, [](Scene& scene) {
            // Runs whenever the game scene is built, so the room takes the profile's values as
            // they are at that moment. A hint setting restored after a restart reaches the room
            // this way.
            PlayerRoomBinding::FillLink(*Player::Instance(), GameScene::NextRoom());
            GameScene::Build(scene, false);
        });
        // Fetched again on each Boot(), because Restart() resets the engine that the earlier
        // pointer belonged to.
        director = ViewDirector::Instance();
    }
    void TearDown() override {
        // Emptied before the base class resets the engine, so that nothing during the reset can
        // call into this fixture.
        Player::Hooks() = {};
        AchievementManager::SetLocalizer(nullptr);
        ShellFixture::TearDown();
    }
    // Waits for the name and for the director to be idle, since a state's name alone does not tell
    // that the change has finished. Gives up after 600 frames, ten seconds of game time. A failed
    // assertion leaves only this helper, not the calling test, so callers still check the objects
    // they look up afterwards. If the state is already current and idle, it returns without
    // waiting for anything new.
    void Show(const std::string& state) {
        director->ChangeState(state);
        ASSERT_TRUE(FramesUntil([&] {
            return !director->IsBusy() && director->GetCurrentStateName() == state;
        })) << state;
    }
    // Returns the top dialog once it has the given name and has finished opening, or nullptr after
    // 600 frames. Callers cast the result to the concrete class on the strength of that name, so
    // the name and the cast must be changed together.
    TQDialog* OpenTop(const std::string& name) {
        TQDialogManager* dialogs = TQDialogManager::Instance();
        const bool open = FramesUntil([&] {
            return dialogs->TopName() == name && dialogs->TopDialog() && dialogs->TopDialog()->IsOpen();
        });
        return open ? dialogs->TopDialog() : nullptr;
    }
    static AchievementAvatar* Avatar(int id) {
        for (AchievementAvatar* avatar : FindObjectsOfType<AchievementAvatar>()) {
            // The avatars number achievements from one and the AC_ constants from zero: the
            // constant with value 0 is found on the avatar whose achievementId is 1.
            if (avatar->achievementId == id + 1) {
                return avatar;
            }
        }
        return nullptr;
    }

    // Collects events for the whole test and is not emptied by Restart(), so checks on counts must
    // allow for what was logged earlier.
    RecordingOutput out;
    ViewDirector* director = nullptr;
    int frameRate = 0;
};

TEST_F(ScreensTest, TheAchievementsListShowsEveryAchievementWithItsProgressAndOpeningChecksAndSaves) {
    Player* player = Player::Instance();
    player->currentStage = 3;
    player->SavePlayer();
    AchievementManager& achievements = AchievementManager::Instance();
    // One counter feeds two rows below: 2500 of 5000 is 50.00%, and 2500 of 50000 is 5.00%.
    achievements.blast_smallbomb = 2500;
    // Guards the check further down: if the achievement were already held here, finding it earned
    // would say nothing about what opening the list does.
    ASSERT_FALSE(achievements.IsAchievementAcquired(AC_COMPLETE_THE_1ST_LEVEL));

    Show(ViewDirector::fsmAchievementScene);
    EXPECT_EQ(FindObjectsOfType<AchievementAvatar>().size(), static_cast<std::size_t>(AC_TOTAL));
    // Stage 3 reached: the check on opening earns the first one.
    AchievementAvatar* first = Avatar(AC_COMPLETE_THE_1ST_LEVEL);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->tick->gameObject()->activeSelf());
    EXPECT_EQ(first->status->text, TQLocalizationManager::Text("ACTxtEarned"));
    EXPECT_FALSE(first->barBack->gameObject()->activeSelf());
    EXPECT_EQ(first->title->text, TQLocalizationManager::Text("ACDesc1"));

    struct Row {
        int id;
        std::string status;
        bool bar;
        float fill;
    };
    // Covers the three looks of an unearned achievement: partial progress with a bar, a locked one
    // that names the floor and hides its bar, and one without progress that still shows an empty
    // bar.
    const std::vector<Row> rows = {
        {AC_BLOW_UP_5000_MINI_BOMBS, "50.00%", true, 0.5f},
        {AC_BLOW_UP_50000_MINI_BOMBS, "5.00%", true, 0.05f},
        {AC_COMPLETE_THE_50TH_LEVEL, TQLocalizationManager::Format("ACUnlockedAtFloor", {"20"}), false, 0.0f},
        {AC_UNLOCK_A_ROOM_UNDER_7_MINS, "0.00%", true, 0.0f},
    };
    for (const Row& row : rows) {
        AchievementAvatar* avatar = Avatar(row.id);
        ASSERT_NE(avatar, nullptr) << row.id;
        EXPECT_EQ(avatar->status->text, row.status) << row.id;
        EXPECT_EQ(avatar->barBack->gameObject()->activeSelf(), row.bar) << row.id;
        EXPECT_NEAR(avatar->bar->fillAmount, row.fill, 1e-4f) << row.id;
        EXPECT_FALSE(avatar->tick->gameObject()->activeSelf()) << row.id;
        EXPECT_NE(avatar->icon->sprite, kNoSprite) << row.id;
    }

    // A click opens the details; Escape closes them, a second Escape leaves for the menu.
    Avatar(AC_BLOW_UP_5000_MINI_BOMBS)->button->onClick.Invoke();
    TQDialog* details = OpenTop("AchievementDetailsDialog");
    ASSERT_NE(details, nullptr);
    EXPECT_NE(details->bodyLabel()->text.find("50.00%"), std::string::npos);
    PressKey(Key::ESCAPE);
    // The single frame run by PressKey() is enough to empty the stack, so the next Escape goes to
    // the scene and not to a dialog.
    EXPECT_TRUE(TQDialogManager::Instance()->IsEmpty());
    PressKey(Key::ESCAPE);
    ASSERT_TRUE(FramesUntil([&] { return director->GetCurrentStateName() == ViewDirector::fsmMainMenu; }));

    // What the opening earned was written: a new run reads it back.
    Restart();
    EXPECT_TRUE(AchievementManager::Instance().IsAchievementAcquired(AC_COMPLETE_THE_1ST_LEVEL));
}

TEST_F(ScreensTest, SettingsTakeEffectAtOnceAndAfterARestart) {
    Show(ViewDirector::fsmSettingsScene);
    auto* dialog = static_cast<SettingsDialog*>(OpenTop("SettingsDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->grpMainMenu->activeSelf());
    EXPECT_FALSE(dialog->grpGameScene->activeSelf());
    // Sixty frames are one second, longer than the half-second delay of the sample, so a sample
    // wrongly scheduled by filling in the sliders would have been logged by now.
    Frames(60);
    EXPECT_TRUE(out.Of("effect").empty()) << "opening plays no sample";

    dialog->musicSlider->SetValue(0.25f);
    // No frame runs between moving the slider and this check: the value has to pass through the
    // player's hook to the audio output within the SetValue() call.
    ASSERT_FALSE(out.Of("musicVolume").empty());
    EXPECT_FLOAT_EQ(out.Of("musicVolume").back().value, 0.25f);
    // A drag: one sample half a second after the last step, not one per step.
    for (float v : {0.9f, 0.7f, 0.5f, 0.4f}) {
        // The steps are 3 frames, or 0.05 s, apart, so each falls well inside the half second and
        // has to put the sample off again.
        dialog->sfxSlider->SetValue(v);
        Frames(3);
    }
    EXPECT_FLOAT_EQ(out.Of("effectsVolume").back().value, 0.4f);
    EXPECT_TRUE(out.Of("effect").empty());
    // With the 3 frames after the last step this makes 43 frames, about 0.72 s, which is past the
    // half-second delay.
    Frames(40);
    EXPECT_EQ(out.Of("effect").size(), 1u);

    struct HintCase {
        float value;
        int seconds;
    };
    // A higher slider value means a shorter wait: 0.5 gives 19 seconds and 1.0 gives 5, while 0.05
    // at the low end turns hints off. The 0.5 case must stay last, because the checks after the
    // restart expect that value to be the stored one.
    for (const HintCase& c : {HintCase{0.05f, 0}, HintCase{1.0f, 5}, HintCase{0.5f, 19}}) {
        dialog->hintSlider->SetValue(c.value);
        EXPECT_EQ(Player::Instance()->hintDuration(), c.seconds) << c.value;
        EXPECT_EQ(dialog->hintLabel->text, SettingsDialog::HintText(c.value));
    }
    EXPECT_EQ(SettingsDialog::HintText(0.05f), TQLocalizationManager::Text("STLblHintOff"));
    dialog->powersavingSlider->SetValue(0.0f);
    EXPECT_EQ(frameRate, 30);
    // Also the value left in the profile, which the restarted run is expected to read back as 1.0.
    dialog->powersavingSlider->SetValue(1.0f);
    EXPECT_EQ(frameRate, 60);
    EXPECT_EQ(dialog->fpsLabel->text, TQLocalizationManager::Format("STLblFPS", {"60"}));

    // Closing the last dialog of the settings scene leads back to the menu.
    PressKey(Key::ESCAPE);
    ASSERT_TRUE(FramesUntil([&] { return director->GetCurrentStateName() == ViewDirector::fsmMainMenu; }));

    Restart();
    // Needed because Restart() registers the ordinary shell scenes again; this puts the headless
    // room back and fetches the director used by Show() below.
    Boot();
    Player* player = Player::Instance();
    EXPECT_FLOAT_EQ(player->musicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(player->sfxVolume(), 0.4f);
    EXPECT_FLOAT_EQ(player->hintInterval(), 0.5f);
    EXPECT_EQ(player->hintDuration(), 19);
    EXPECT_FLOAT_EQ(player->powerSaving, 1.0f);
    EXPECT_EQ(frameRate, 60) << "the new run paces its frames by the stored setting";
    // The next room's hints come from the profile.
    Show(ViewDirector::fsmGameScene);
    ASSERT_NE(GameLayer::Instance(), nullptr);
    EXPECT_FLOAT_EQ(GameLayer::Instance()->player.hintDuration, 19.0f);
}

TEST_F(ScreensTest, OverARoomTheSettingsPauseItAndOfferTheRoomsButtons) {
    Show(ViewDirector::fsmGameScene);
    // The room must be running first, otherwise the time scale checked below would not show that
    // the dialog paused it.
    ASSERT_TRUE(
        FramesUntil([] { return GameLayer::Instance() && GameLayer::Instance()->IsGameInProgress(); }));
    // Set before the push so that the dialog comes up with the room's group of buttons instead of
    // the main menu's.
    SettingsDialog::callFromMainMenu = false;
    TQDialogManager::Instance()->PushDialog("SettingsDialog");
    auto* dialog = static_cast<SettingsDialog*>(OpenTop("SettingsDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->grpGameScene->activeSelf());
    EXPECT_FALSE(dialog->grpMainMenu->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    PressKey(Key::ENTER); // Resume has the focus
    // Game time stands still here, but the wait counts frames, so it ends even if the dialog never
    // closes.
    ASSERT_TRUE(FramesUntil([] { return TQDialogManager::Instance()->IsEmpty(); }));
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmGameScene);
}

TEST_F(ScreensTest, ADoubleTapOnASettingsButtonOpensOneDialogAndANewLanguageLeadsToTheMenu) {
    Show(ViewDirector::fsmSettingsScene);
    auto* dialog = static_cast<SettingsDialog*>(OpenTop("SettingsDialog"));
    ASSERT_NE(dialog, nullptr);
    TQDialogManager* dialogs = TQDialogManager::Instance();
    for (auto click : {&SettingsDialog::BtnLanguageClicked, &SettingsDialog::BtnHelpClicked}) {
        (dialog->*click)();
        // One frame between the clicks makes the second arrive while the first dialog is still
        // coming up, as in a quick double tap.
        Frames(1);
        (dialog->*click)();
        ASSERT_TRUE(FramesUntil([&] { return dialogs->TopDialog() && dialogs->TopDialog()->IsOpen(); }));
        // Two are the settings and the one opened over them; a second click that got through would
        // make three.
        EXPECT_EQ(dialogs->Count(), 2u) << dialogs->TopName();
        PressKey(Key::ESCAPE);
        ASSERT_TRUE(OpenTop("SettingsDialog"));
    }

    dialog->BtnLanguageClicked();
    auto* languages = static_cast<SettingsLanguageDialog*>(OpenTop("SettingsLanguageDialog"));
    ASSERT_NE(languages, nullptr);
    languages->BtnLanguageSelected(1);
    ASSERT_TRUE(FramesUntil([&] { return director->GetCurrentStateName() == ViewDirector::fsmMainMenu; }));
    EXPECT_EQ(Player::Instance()->preferredLanguage, "DE");
}

TEST_F(ScreensTest, TheHelpPagesHaveTheirPicturesAndBrowseByKeyboard) {
    Show(ViewDirector::fsmHelpScene);
    HelpScene* help = FindObjectOfType<HelpScene>();
    ASSERT_NE(help, nullptr);
    const auto& pages = HelpScene::Pages();
    ASSERT_EQ(help->listView->transform()->childCount(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        GameObject* page = help->listView->transform()->GetChild(i)->gameObject();
        std::vector<Image*> pictures;
        // Hidden pages have to be searched too, since all but the first are inactive at this
        // point.
        for (Image* image : page->GetComponentsInChildren<Image>(true)) {
            if (image->gameObject()->name.starts_with("Picture")) {
                pictures.push_back(image);
            }
        }
        ASSERT_FALSE(pages[i].pictures.empty()) << i;
        EXPECT_EQ(pictures.size(), pages[i].pictures.size()) << "page " << i + 1;
        for (Image* picture : pictures) {
            EXPECT_NE(picture->sprite, kNoSprite) << "page " << i + 1 << " " << picture->gameObject()->name;
        }
        EXPECT_EQ(page->activeSelf(), i == 0);
    }

    // Next has the focus: Enter turns the page; Tab moves on to Close, Enter there leaves.
    PressKey(Key::ENTER);
    // currentPage() counts from zero, so 1 is the second page.
    EXPECT_EQ(help->currentPage(), 1);
    EXPECT_TRUE(help->listView->transform()->GetChild(1)->gameObject()->activeSelf());
    EXPECT_FALSE(help->listView->transform()->GetChild(0)->gameObject()->activeSelf());
    // A number past the end is held to the last page, where Next can no longer be pressed.
    help->ShowPage(99);
    EXPECT_EQ(help->currentPage(), static_cast<int>(pages.size()) - 1);
    EXPECT_FALSE(help->btnNext->interactable);
    PressKey(Key::ESCAPE);
    ASSERT_TRUE(FramesUntil([&] { return director->GetCurrentStateName() == ViewDirector::fsmMainMenu; }));

    // One page before a room: alone, without browsing, and Close goes on into the room.
    ShellScreenFlags::showPage = 3;
    Show(ViewDirector::fsmHelpScene);
    help = FindObjectOfType<HelpScene>();
    ASSERT_NE(help, nullptr);
    // showPage counts from one and currentPage() from zero, so page 3 is reported as 2. A showPage
    // of 0 means the full set of pages, as in the first half of this test.
    EXPECT_EQ(help->currentPage(), 2);
    EXPECT_FALSE(help->btnNext->gameObject()->activeSelf());
    EXPECT_FALSE(help->btnPrevious->gameObject()->activeSelf());
    help->BtnCloseClicked();
    ASSERT_TRUE(FramesUntil([&] { return director->GetCurrentStateName() == ViewDirector::fsmGameScene; }));
    // The request is used up by the visit; left at 3, it would make the next visit to the help
    // show a single page again.
    EXPECT_EQ(ShellScreenFlags::showPage, 0);
}

// Long words must fit: every page's texts in the languages with the longest ones.
TEST_F(ScreensTest, TheHelpTextsFitTheirPagesInEveryLanguage) {
    for (const char* code : Player::kLanguageCodes) {
        // The override comes before the load, which reads the texts for the language in force, and
        // both come before Show(), so the pages are built with the new texts.
        TQLocalizationManager::SetLanguageOverride(code);
        TQLocalizationManager::Instance()->LoadLocalizedText();
        Show(ViewDirector::fsmHelpScene);
        HelpScene* help = FindObjectOfType<HelpScene>();
        ASSERT_NE(help, nullptr);
        for (std::size_t i = 0; i < HelpScene::Pages().size(); ++i) {
            GameObject* page = help->listView->transform()->GetChild(i)->gameObject();
            for (Text* label : page->GetComponentsInChildren<Text>(true)) {
                const Vector2 box = RectTransform::Of(label->gameObject())->sizeDelta;
                // Measures the height the text needs when wrapped to the label's own width, then
                // compares it with the height of its box.
                const Vector2 size = label->PreferredSize(box.x);
                EXPECT_LE(size.y, box.y) << code << " page " << i + 1 << " " << label->gameObject()->name;
                EXPECT_FALSE(TQLocalizationManager::IsMissing(label->text)) << code << " page " << i + 1;
            }
        }
        // Leaving is what makes the next round build new pages: with the help still current,
        // Show() would return at once and the old language's labels would be measured again.
        Show(ViewDirector::fsmMainMenu);
    }
}

// Every page the first stage's rooms name is there, alone before its room, with the tiles it
// names, and its texts fit in every language.
TEST_F(ScreensTest, EveryTutorialPageOfTheFirstStageShowsAloneWithItsPicturesAndFitsInEveryLanguage) {
    std::set<int> named;
    for (int step = 1; step <= GameConstants::GetTotalRooms(1); ++step) {
        const int page = MazeRoute::TutorialPage(step);
        // Rooms without a page give zero or less and are skipped; the set counts a page once even
        // if several rooms name it.
        if (page > 0) {
            EXPECT_NE(HelpScene::TutorialPage(page), nullptr) << "room " << step << " in names page " << page;
            named.insert(page);
        }
    }
    ASSERT_EQ(named.size(), 17u);
    const std::vector<int> numbers = HelpScene::TutorialPageNumbers();
    // Together with the lookup in the loop above this checks both directions: a page named by a
    // room exists, and a page that exists is named by a room.
    EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()), named) << "no page that no room shows";
    // The numbering has a gap at 16, so the loops below go through the list of numbers and do not
    // count upwards.
    EXPECT_EQ(HelpScene::TutorialPage(16), nullptr);

    for (const char* code : Player::kLanguageCodes) {
        TQLocalizationManager::SetLanguageOverride(code);
        TQLocalizationManager::Instance()->LoadLocalizedText();
        for (const int number : numbers) {
            // Set anew for each visit and before the state change, because the scene decides by it
            // which page to build.
            ShellScreenFlags::showPage = number;
            Show(ViewDirector::fsmHelpScene);
            HelpScene* help = FindObjectOfType<HelpScene>();
            ASSERT_NE(help, nullptr);
            ASSERT_EQ(help->listView->transform()->childCount(), 1u) << "page " << number << " alone";
            EXPECT_FALSE(help->btnNext->gameObject()->activeSelf());
            // The requested page is the only child, so its index is 0 whatever its number.
            GameObject* page = help->listView->transform()->GetChild(0)->gameObject();
            int pictures = 0;
            for (Image* image : page->GetComponentsInChildren<Image>(true)) {
                if (image->gameObject()->name.starts_with("Picture")) {
                    ++pictures;
                    EXPECT_NE(image->sprite, kNoSprite)
                        << "page " << number << " " << image->gameObject()->name;
                }
            }
            EXPECT_EQ(pictures, static_cast<int>(HelpScene::TutorialPage(number)->pictures.size()));
            // Keeps the comparison above from passing on a page that declares no pictures and
            // shows none.
            EXPECT_GT(pictures, 0);
            for (Text* label : page->GetComponentsInChildren<Text>(true)) {
                const Vector2 box = RectTransform::Of(label->gameObject())->sizeDelta;
                EXPECT_LE(label->PreferredSize(box.x).y, box.y)
                    << code << " page " << number << " " << label->gameObject()->name;
                EXPECT_FALSE(TQLocalizationManager::IsMissing(label->text)) << code << " page " << number;
            }
            // The next page comes with the next visit.
            Show(ViewDirector::fsmMainMenu);
        }
    }
    // Close goes on into the room.
    ShellScreenFlags::showPage = numbers.back();
    Show(ViewDirector::fsmHelpScene);
    HelpScene* help = FindObjectOfType<HelpScene>();
    ASSERT_NE(help, nullptr);
    // The number is kept even though just one page was built: currentPage() gives the page's
    // number less one, not its index among the children.
    EXPECT_EQ(help->currentPage(), numbers.back() - 1);
    help->BtnCloseClicked();
    ASSERT_TRUE(FramesUntil([&] {
        return !director->IsBusy() && director->GetCurrentStateName() == ViewDirector::fsmGameScene;
    })) << "the page leads into its room";
}

} // namespace
} // namespace km::test
