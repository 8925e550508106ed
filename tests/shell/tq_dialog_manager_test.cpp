// The dialog stack: order, the dim background, the opening and closing animations, the events
// on the bus, and the slips it must survive (a fast second push, a double tap, PopAllDialogs
// while dialogs are still loading).
#include "engine/core/game_object.h"
#include "engine/ui/text.h"
#include "foundation/log_capture.h"
#include "foundation/tq_event_manager.h"
#include "progress/player.h"
#include "shell/shell_dialogs.h"
#include "shell/tq_dialog.h"
#include "shell/tq_dialog_background.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localized_text.h"
#include "shell_fixture.h"

#include <string>
#include <vector>

namespace km::test {
namespace {

// Held in a function-local static because the listeners below are plain functions with no fixture
// to reach. The list outlives a test, so SetUp has to empty it.
std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}
void OnPopAll() {
    Events().push_back("all");
}
void OnPopOne() {
    Events().push_back("one");
}

// Dialog names in the order in which ClosingDialog ran, so a test can tell closing from the top
// down from any other order.
std::vector<std::string>& Closings() {
    static std::vector<std::string> closings;
    return closings;
}

// Stands in for a real dialog: it writes its name to Closings() when the manager closes it, and
// its OK button takes the same PopDialog path a player would.
class NamedDialog : public TQDialog {
public:
    std::string name;
    void ClosingDialog() override { Closings().push_back(name); }
};

// Registers three small dialog scenes and listens to both pop events. Tests then push and pop
// through the manager and compare the recorded events and closings with exact lists, so an extra
// event fails as surely as a missing one.
class TQDialogManagerTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        Events().clear();
        Closings().clear();
        for (const char* name : {"DialogA", "DialogB", "DialogC"}) {
            // The lambda keeps `name` by value: it points at a string literal, so it is still good
            // when the scene is built long after this loop has ended.
            SceneManager::RegisterScene(name, [name](Scene&) {
                GameObject* root = GameObject::Create(name);
                auto* dialog = root->AddComponent<NamedDialog>();
                dialog->name = name;
                // The OK action holds the bare dialog pointer, so it may run only while this
                // dialog exists.
                dialog->BuildCard(name, {}, {{"DLBtnOk", [dialog] { dialog->PopDialog(); }}});
            });
        }
        TQEventManager::StartListening(TQEventManager::eventPopAllDialogs,
                                       TQEventManager::Listener::Of(&OnPopAll));
        TQEventManager::StartListening(TQEventManager::eventPopOneDialog,
                                       TQEventManager::Listener::Of(&OnPopOne));
        manager = TQDialogManager::Instance();
    }
    void TearDown() override {
        // Removal names just the listener, not the event, so it must be made from the same
        // function that was registered. It happens before the base fixture is taken down.
        TQEventManager::StopListening(TQEventManager::Listener::Of(&OnPopAll));
        TQEventManager::StopListening(TQEventManager::Listener::Of(&OnPopOne));
        ShellFixture::TearDown();
    }
    // TopDialog() is null while the top scene is still loading, so the pointer is tested before
    // IsOpen(). The result is false if the dialog does not open within the frames FramesUntil
    // allows.
    bool TopOpens() {
        return FramesUntil([this] { return manager->TopDialog() && manager->TopDialog()->IsOpen(); });
    }
    static TQDialogBackground* Background() { return FindObjectOfType<TQDialogBackground>(true); }
    // Counts by name prefix: DialogA to DialogC match, while ExitDialog and MessageDialog do not.
    // The background's scene must not match either, since the first test expects 1 with DialogA
    // and the background both there.
    static int LoadedDialogScenes() {
        int count = 0;
        for (int i = 0; i < SceneManager::sceneCount(); ++i) {
            const std::string& name = SceneManager::GetSceneAt(i)->name();
            count += name.starts_with("Dialog") ? 1 : 0;
        }
        return count;
    }

    TQDialogManager* manager = nullptr;
};

// Follows one stack through its whole life: A opens, B covers it, B is popped and A opens again,
// then A goes and takes the background with it.
TEST_F(TQDialogManagerTest, OnlyTheTopDialogShowsAndTheBackgroundStaysUnderTheStack) {
    manager->PushDialog("DialogA");
    // Popped in the same step as the push, before any frame could load the scene. The entry stays
    // on the stack and no event is raised, which the exact event list after B's pop confirms.
    manager->PopDialog();
    EXPECT_EQ(manager->Count(), 1u) << "a dialog still loading cannot be popped";
    int framesToOpen = 0;
    // Frames are counted by hand to measure the opening. The limit of 100 turns a dialog that does
    // not open into a failure instead of an endless loop.
    while (!(manager->TopDialog() && manager->TopDialog()->IsOpen()) && framesToOpen < 100) {
        Frames(1);
        ++framesToOpen;
    }
    TQDialog* a = manager->TopDialog();
    ASSERT_NE(a, nullptr);
    // At 60 frames a second, 15 frames are 0.25 s. Loading comes on top, so only a lower bound is
    // checked.
    EXPECT_GE(framesToOpen, 15) << "a quarter of a second of opening";
    TQDialogBackground* background = Background();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(manager->dialogBackgroundObject.Get(), background);

    manager->PushDialog("DialogB");
    ASSERT_TRUE(TopOpens());
    TQDialog* b = manager->TopDialog();
    EXPECT_NE(b, a);
    EXPECT_FALSE(a->gameObject()->activeSelf()) << "the covered dialog is hidden";

    manager->PopDialog();
    EXPECT_EQ(Events(), std::vector<std::string>{"one"});
    EXPECT_TRUE(a->gameObject()->activeSelf());
    // Activation happens inside the pop, but the opening animation starts over, so A is active and
    // not yet open in the same step.
    EXPECT_FALSE(a->IsOpen()) << "shown again with a fresh opening";
    ASSERT_TRUE(TopOpens());
    EXPECT_EQ(manager->TopDialog(), a);
    EXPECT_EQ(Background(), background) << "one background all the time";
    // The pop only starts the unloading, so a few frames are left for the scene to go before
    // counting.
    Frames(10);
    EXPECT_EQ(LoadedDialogScenes(), 1) << "the popped dialog's scene is gone";

    manager->PopDialog();
    // B's pop left "one" in the list. Popping A, the last dialog, appends "all" and then "one", in
    // that order.
    EXPECT_EQ(Events(), (std::vector<std::string>{"one", "all", "one"}))
        << "the last pop clears the background first";
    EXPECT_EQ(Closings(), (std::vector<std::string>{"DialogB", "DialogA"}));
    EXPECT_TRUE(FramesUntil([] { return Background() == nullptr && LoadedDialogScenes() == 0; }, 30));
}

TEST_F(TQDialogManagerTest, PopAllClosesFromTheTopDownAndAlwaysRaisesItsEvent) {
    manager->PopAllDialogs();
    EXPECT_EQ(Events(), std::vector<std::string>{"all"}) << "also on an empty stack";
    Events().clear();
    // Every dialog is fully open before the next push, so PopAllDialogs meets three loaded dialogs
    // here and none that is still on its way.
    for (const char* name : {"DialogA", "DialogB", "DialogC"}) {
        manager->PushDialog(name);
        ASSERT_TRUE(TopOpens());
    }
    manager->PopAllDialogs();
    // One "all" for three dialogs, and no "one" for the single closings.
    EXPECT_EQ(Events(), std::vector<std::string>{"all"});
    EXPECT_EQ(Closings(), (std::vector<std::string>{"DialogC", "DialogB", "DialogA"}));
    EXPECT_TRUE(manager->IsEmpty());
    EXPECT_TRUE(FramesUntil([] { return Background() == nullptr && LoadedDialogScenes() == 0; }, 30));
}

TEST_F(TQDialogManagerTest, ASecondPushBeforeTheBackgroundHasComeStacksNormally) {
    // Capturing starts before the first push, otherwise the check for a PopAllDialogs line further
    // down could miss it.
    LogCapture log;
    manager->PushDialog("DialogA");
    Frames(1);
    // Guards the premise: had the background arrived after one frame, the second push would no
    // longer test the gap.
    ASSERT_EQ(manager->dialogBackgroundObject.Get(), nullptr) << "the background is still on its way";
    manager->PushDialog("DialogB");
    EXPECT_EQ(manager->Count(), 2u) << "nothing was closed";
    ASSERT_TRUE(TopOpens());
    EXPECT_EQ(manager->TopName(), "DialogB");
    EXPECT_EQ(manager->Count(), 2u);
    EXPECT_NE(manager->dialogBackgroundObject.Get(), nullptr);
    EXPECT_FALSE(log.Contains("PopAllDialogs"));
    // Scenes are counted by name, because a second push that loaded its own background would leave
    // two scenes with this name.
    int backgrounds = 0;
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        backgrounds += SceneManager::GetSceneAt(i)->name() == TQDialogManager::strDialogBgName ? 1 : 0;
    }
    EXPECT_EQ(backgrounds, 1);
}

// Pushing the name that is still loading on top is ignored, so the count stays 1.
TEST_F(TQDialogManagerTest, ADoubleTapOpensOneDialog) {
    manager->PushDialog("DialogA");
    Frames(1);
    manager->PushDialog("DialogA");
    EXPECT_EQ(manager->Count(), 1u);
    ASSERT_TRUE(TopOpens());
    // Ten more frames give a wrongly started second load time to show up in the count.
    Frames(10);
    EXPECT_EQ(LoadedDialogScenes(), 1);
    // Once open, the same dialog may be stacked on purpose (two messages).
    manager->PushDialog("DialogA");
    // The count rises at the push itself, without waiting for the second scene to load.
    EXPECT_EQ(manager->Count(), 2u);
}

// Covers two gaps: scenes that have not arrived yet, and a scene that is loaded while TopDialog()
// is still null. In both the stack is empty at once and the scenes must be gone later.
TEST_F(TQDialogManagerTest, PopAllWhileDialogsAreLoadingLeavesNothingBehind) {
    manager->PushDialog("DialogA");
    manager->PushDialog("DialogB");
    Frames(1);
    manager->PopAllDialogs();
    EXPECT_TRUE(manager->IsEmpty());
    Frames(30);
    EXPECT_EQ(LoadedDialogScenes(), 0) << "the scenes that arrived later were sent away";
    EXPECT_EQ(Background(), nullptr);
    EXPECT_TRUE(manager->IsEmpty());
    // Loaded but not yet found by the manager.
    manager->PushDialog("DialogA");
    ASSERT_TRUE(FramesUntil([] { return LoadedDialogScenes() == 1; }, 10));
    // Checks that the run really stopped in the short gap between loading and finding.
    ASSERT_EQ(manager->TopDialog(), nullptr);
    manager->PopAllDialogs();
    Frames(30);
    EXPECT_EQ(LoadedDialogScenes(), 0);
    // And the stack works as before.
    manager->PushDialog("DialogC");
    EXPECT_TRUE(TopOpens());
}

TEST_F(TQDialogManagerTest, ABackgroundTapClosesTheTopDialogOnlyWhenItMay) {
    manager->PushDialog("DialogA");
    // Six frames are enough for the background to exist but fall inside its fade-in, so the tap
    // below comes too early.
    Frames(6);
    TQDialogBackground* background = Background();
    ASSERT_NE(background, nullptr);
    background->clickBackground();
    EXPECT_EQ(manager->Count(), 1u) << "taps during the fade-in do nothing";
    ASSERT_TRUE(TopOpens());
    // Another 16 frames, about 0.27 s, put the tap well clear of the fade-in.
    Frames(16);
    background->clickBackground();
    EXPECT_TRUE(manager->IsEmpty());
    // Waits until the old background is gone, so that the next Background() finds the new one.
    ASSERT_TRUE(FramesUntil([] { return Background() == nullptr; }, 30));

    // A message without its OK button stays until the game closes it.
    MessageDialog::ShowDialogWithMessage("Title", "Body", false);
    ASSERT_TRUE(TopOpens());
    Frames(16);
    Background()->clickBackground();
    EXPECT_EQ(manager->Count(), 1u);
    manager->PopAllDialogs();

    // The exit dialog knows when a tap beside it closed it.
    ASSERT_TRUE(FramesUntil([] { return Background() == nullptr; }, 30));
    manager->PushDialog("ExitDialog");
    ASSERT_TRUE(TopOpens());
    EXPECT_TRUE(ExitDialog::showing);
    Frames(16);
    Background()->clickBackground();
    EXPECT_FALSE(ExitDialog::showing);
}

// Choosing the current language is an ordinary pop; choosing another one closes the whole stack,
// stores the code and redraws attached labels.
TEST_F(TQDialogManagerTest, TheLanguageDialogClosesOnTheCurrentLanguageAndSwitchesToAnother) {
    // An override would win over the profile, so it is removed before the profile's language is
    // set.
    TQLocalizationManager::SetLanguageOverride({});
    Player::Instance()->preferredLanguage = "EN";
    GameObject* holder = GameObject::Create("Labels");
    Text* label = Text::Create(holder, "Back", "", 20.0f);
    TQLocalizedText::Attach(label, "CMBtnBack");
    ASSERT_EQ(label->text, "Back");

    manager->PushDialog("SettingsLanguageDialog");
    ASSERT_TRUE(TopOpens());
    auto* dialog = dynamic_cast<SettingsLanguageDialog*>(manager->TopDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->BtnLanguageSelected(0);
    EXPECT_TRUE(manager->IsEmpty());
    // The dialog was the only one on the stack, so its pop raises "all" before "one".
    EXPECT_EQ(Events(), (std::vector<std::string>{"all", "one"})) << "a plain pop";
    EXPECT_EQ(TQLocalizationManager::Instance()->languageCode(), "EN");

    Frames(20);
    Events().clear();
    manager->PushDialog("SettingsLanguageDialog");
    manager->PushDialog("MessageDialog");
    ASSERT_TRUE(TopOpens());
    manager->PopDialog();
    ASSERT_TRUE(TopOpens());
    dialog = dynamic_cast<SettingsLanguageDialog*>(manager->TopDialog());
    ASSERT_NE(dialog, nullptr);
    // Drops the events of the message's own pop, so the single "all" below can come only from the
    // language change.
    Events().clear();
    dialog->BtnLanguageSelected(7); // JA
    EXPECT_TRUE(manager->IsEmpty());
    EXPECT_EQ(Events(), std::vector<std::string>{"all"}) << "every dialog closes";
    EXPECT_EQ(Player::Instance()->preferredLanguage, "JA");
    EXPECT_EQ(TQStorage::GetString(Player::kPreferredLanguage), "JA") << "kept for the next launch";
    EXPECT_EQ(TQLocalizationManager::Instance()->languageCode(), "JA");
    EXPECT_EQ(label->text, TQLocalizationManager::Text("CMBtnBack"));
    // Needed beside the line above, which would also hold if both the label and the table were
    // still English.
    EXPECT_NE(label->text, "Back") << "the labels on screen take the new language";
}

TEST_F(TQDialogManagerTest, ADialogUnloadedBehindTheManagersBackLeavesTheStack) {
    LogCapture log;
    manager->PushDialog("DialogA");
    ASSERT_TRUE(TopOpens());
    // A scene change that unloads everything, as a slip elsewhere would.
    SceneManager::LoadScene("DialogC");
    // DialogC was loaded without PushDialog, so it does not enter the stack: the manager drops A
    // and ends up empty although a dialog scene is loaded.
    Frames(2);
    EXPECT_TRUE(manager->IsEmpty());
    EXPECT_TRUE(log.Contains("not being destroyed by TQDialogManager"));
    manager->PushDialog("DialogB");
    EXPECT_TRUE(TopOpens()) << "the next push opens its dialog";
    EXPECT_EQ(manager->TopName(), "DialogB");
}

} // namespace
} // namespace km::test
