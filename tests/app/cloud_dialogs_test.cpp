// The cloud save's dialogs driven headless: what the cloud dialog offers with and without the
// upload permission and a cloud, the settings card's status line beside it, the privacy terms
// asked for before the permission (the main menu accepts none), the confirmations that cannot be
// confirmed in their first ten seconds, and a wrong deletion code that deletes nothing.
#include "app/cloud_dialogs.h"

#include "ads/consent_dialogs.h"
#include "engine/core/game_object.h"
#include "engine/core/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/text_input.h"
#include "online/aws_manager.h"
#include "online/tq_sign_in_managers.h"
#include "progress/player.h"
#include "shell/settings_dialog.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_fixture.h"
#include "shell/tq_dialog_manager.h"
#include "shell/view_director.h"

namespace km::test {
namespace {

// The tests write the permission, the privacy answer and the linked account straight into the
// player record, let a frame pass, and check which buttons and texts the open cloud dialog then
// shows. That frame is needed because an open dialog catches up with the record as frames run.
// Button handlers are called directly, so they are also tested where the button itself could not
// be pressed. SetUp configures a cloud through process-wide settings, and TearDown must reset them
// so that later tests do not inherit it.
class CloudDialogsTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        AdsLayer::Register();
        CloudDialogs::Register();
        // A cloud that is configured but never reached: nothing here sends a request.
        Settings::Set("cloudEnabled", "true");
        Settings::Set("IdentityPoolId", "us-east-1:pool");
        Settings::Set("leaderboardBucket", "bucket");
        // The endpoints all point at the local machine, so even a request sent by mistake would
        // not leave it.
        for (const char* key : {"cloudIdentityEndpoint", "cloudFunctionsEndpoint", "cloudObjectsEndpoint",
                                "cloudTableEndpoint"}) {
            Settings::Set(key, "http://127.0.0.1:9");
        }
        TQGooglePlayManager::ResetForTests();
        // Set after the reset and before a dialog opens. With silent sign-in off, the linked
        // account is the one a test writes into the player.
        TQGooglePlayManager::silentSignInOnStart = false;
        player = Player::Instance();
    }
    void TearDown() override {
        Settings::Reset();
        ShellFixture::TearDown();
    }
    // Waits for any open dialog on top, whatever its name. If that is not a D the cast gives null,
    // so callers assert the result first.
    template <class D> D* Open(const std::string& name) {
        TQDialogManager::Instance()->PushDialog(name);
        EXPECT_TRUE(FramesUntil([] {
            const TQDialog* top = TQDialogManager::Instance()->TopDialog();
            return top && top->IsOpen();
        })) << name;
        return dynamic_cast<D*>(TQDialogManager::Instance()->TopDialog());
    }
    // Looks at the whole hierarchy and not just the button's own flag: a button that is switched
    // on inside a hidden group counts as not shown.
    static bool Shown(const ObjectRef<Button>& b) { return b->gameObject()->activeInHierarchy(); }
    Player* player = nullptr;
};

TEST_F(CloudDialogsTest, WithoutPermissionOnlyThePermissionIsOfferedAndThePrivacyTermsComeFirst) {
    player->GDPRUploadData = false;
    player->PrivacyPolicyAccepted = false;
    auto* cloud = Open<SettingsCloudDialog>(SettingsCloudDialog::kName);
    ASSERT_NE(cloud, nullptr);
    EXPECT_TRUE(Shown(cloud->gdprUploadObj));
    EXPECT_FALSE(Shown(cloud->gdprDeleteObj));
    EXPECT_FALSE(cloud->groupGoogle->activeSelf());
    EXPECT_NE(cloud->cloudSaveStatus->text.find("<color=red>"), std::string::npos);

    // Without accepted terms the press grants nothing yet. It puts the privacy dialog on top, and
    // the permission must stay off for as long as that is unanswered.
    cloud->BtnGDPRUploadData();
    ASSERT_TRUE(FramesUntil([] {
        const TQDialog* top = TQDialogManager::Instance()->TopDialog();
        return dynamic_cast<const PrivacyDialog*>(top) && top->IsOpen();
    }));
    auto* privacy = dynamic_cast<PrivacyDialog*>(TQDialogManager::Instance()->TopDialog());
    EXPECT_FALSE(player->GDPRUploadData);
    privacy->BtnAcceptClicked();
    // Compares the pointer, so it must be the same cloud dialog that comes back on top and cloud
    // can still be used below.
    ASSERT_TRUE(FramesUntil([&] { return TQDialogManager::Instance()->TopDialog() == cloud; }));
    Frames(2);
    // Accepting the terms completes the earlier press: the permission is on without the upload
    // button being pressed a second time.
    EXPECT_TRUE(player->GDPRUploadData);
    EXPECT_FALSE(Shown(cloud->gdprUploadObj));
    EXPECT_TRUE(Shown(cloud->gdprDeleteObj));
    EXPECT_TRUE(cloud->groupGoogle->activeSelf());
    EXPECT_TRUE(Shown(cloud->googleLoginObj));
    EXPECT_FALSE(Shown(cloud->googleLogoutObj));

    // Linked: sign-out instead, and the status reads on.
    player->googlePlayerId = "KA1";
    Frames(1);
    EXPECT_TRUE(Shown(cloud->googleLogoutObj));
    EXPECT_FALSE(Shown(cloud->googleLoginObj));
    EXPECT_NE(cloud->cloudSaveStatus->text.find("<color=green>"), std::string::npos);
    // Withdrawing needs no confirmation and clears only the permission, unlike signing out or
    // deleting, which open a dialog first.
    cloud->BtnGDPRWithdraw();
    Frames(1);
    EXPECT_FALSE(player->GDPRUploadData);
    EXPECT_EQ(player->googlePlayerId, "KA1"); // withdrawing unlinks nothing
}

TEST_F(CloudDialogsTest, CloudSaveReadsOnOnlySignedInWithThePermissionInBothCards) {
    auto* cloud = Open<SettingsCloudDialog>(SettingsCloudDialog::kName);
    ASSERT_NE(cloud, nullptr);
    struct Case {
        bool permission;
        const char* account;
        bool on;
    };
    // All four combinations of permission and account. Only the first, with both present, reads
    // on; an account without the permission reads off just like a permission without an account.
    const Case cases[] = {{true, "KA1", true}, {false, "KA1", false}, {true, "", false}, {false, "", false}};
    for (const Case& c : cases) {
        player->GDPRUploadData = c.permission;
        player->googlePlayerId = c.account;
        Frames(1);
        const char* colour = c.on ? "<color=green>" : "<color=red>";
        const std::string what = std::string(c.permission ? "permission, " : "no permission, ") + c.account;
        // The settings card's text is worked out by a static call and the cloud dialog's is held
        // in its label, so both are checked for the same colour lest they drift apart.
        EXPECT_NE(SettingsDialog::CloudStatusText().find(colour), std::string::npos) << what;
        EXPECT_NE(cloud->cloudSaveStatus->text.find(colour), std::string::npos) << what;
        // With a cloud to upload to, the permission can be taken back and the record deleted
        // whether or not an account is signed in (the scores go up under the player id).
        EXPECT_EQ(Shown(cloud->gdprWithdrawObj), c.permission) << what;
        EXPECT_EQ(Shown(cloud->gdprDeleteObj), c.permission) << what;
        EXPECT_EQ(Shown(cloud->gdprUploadObj), !c.permission) << what;
    }
}

TEST_F(CloudDialogsTest, WithoutACloudNothingOffersToStopUploadsAndCloudSaveIsOff) {
    // Overrides the value from SetUp, and has to come before the dialog opens.
    Settings::Set("cloudEnabled", "false");
    player->googlePlayerId = "KA1";
    auto* cloud = Open<SettingsCloudDialog>(SettingsCloudDialog::kName);
    ASSERT_NE(cloud, nullptr);
    // With the account linked and the permission given, the first pass would read on if there were
    // a cloud, so the red status comes from the missing cloud alone. The second pass shows that
    // the upload permission is not offered either.
    for (const bool permission : {true, false}) {
        player->GDPRUploadData = permission;
        Frames(1);
        EXPECT_FALSE(Shown(cloud->gdprWithdrawObj)) << permission;
        EXPECT_FALSE(Shown(cloud->gdprDeleteObj)) << permission;
        EXPECT_FALSE(Shown(cloud->gdprUploadObj)) << permission;
        EXPECT_FALSE(cloud->groupGoogle->activeSelf()) << permission;
        EXPECT_TRUE(cloud->consentHint->gameObject()->activeSelf()) << permission;
        EXPECT_EQ(cloud->consentHint->text, "The cloud is off here: nothing is uploaded.") << permission;
        EXPECT_NE(cloud->cloudSaveStatus->text.find("<color=red>"), std::string::npos) << permission;
        EXPECT_NE(SettingsDialog::CloudStatusText().find("<color=red>"), std::string::npos) << permission;
    }
}

TEST_F(CloudDialogsTest, TheFirstMainMenuAcceptsNoPrivacyTermsSoAllowingUploadsAsksForThem) {
    // A precondition: on a profile that had already accepted the terms, the checks below would
    // prove nothing.
    ASSERT_FALSE(player->PrivacyPolicyAccepted);
    ViewDirector* director = ViewDirector::Instance();
    director->ChangeState(ViewDirector::fsmMainMenu);
    ASSERT_TRUE(FramesUntil(
        [&] { return !director->IsBusy() && director->GetCurrentStateName() == ViewDirector::fsmMainMenu; }));
    Frames(2);
    // Shows that the menu has done its first-time work, so the privacy flag below was left alone
    // and not merely read too early.
    EXPECT_TRUE(player->isReleaseNoteShown);
    EXPECT_FALSE(player->PrivacyPolicyAccepted);

    // Switched off by hand, so that the press below has a permission to ask for.
    player->GDPRUploadData = false;
    auto* cloud = Open<SettingsCloudDialog>(SettingsCloudDialog::kName);
    ASSERT_NE(cloud, nullptr);
    cloud->BtnGDPRUploadData();
    EXPECT_TRUE(FramesUntil([] {
        const TQDialog* top = TQDialogManager::Instance()->TopDialog();
        return dynamic_cast<const PrivacyDialog*>(top) && top->IsOpen();
    }));
    EXPECT_FALSE(player->GDPRUploadData);
}

TEST_F(CloudDialogsTest, TheConfirmationsWaitTenSecondsAndAWrongCodeDeletesNothing) {
    player->GDPRUploadData = true;
    player->googlePlayerId = "KA1";
    auto* cloud = Open<SettingsCloudDialog>(SettingsCloudDialog::kName);
    ASSERT_NE(cloud, nullptr);
    cloud->BtnConfirmLogout(4);
    ASSERT_TRUE(FramesUntil([] {
        const TQDialog* top = TQDialogManager::Instance()->TopDialog();
        return top && top->IsOpen();
    }));
    auto* signOut = dynamic_cast<SettingsCloudSignOutDialog*>(TQDialogManager::Instance()->TopDialog());
    ASSERT_NE(signOut, nullptr);
    EXPECT_EQ(signOut->dialogDescription2->text, "Sign out ?");
    Frames(1);
    EXPECT_FALSE(signOut->btnYes->interactable);
    EXPECT_EQ(signOut->btnYesCountDown->text, "10");
    // Called directly, past the disabled button, so the handler itself must refuse until the
    // countdown is over.
    signOut->BtnYesClicked(); // too early: nothing happens
    EXPECT_EQ(player->googlePlayerId, "KA1");
    EXPECT_EQ(TQDialogManager::Instance()->TopDialog(), signOut);
    signOut->PopDialog();
    // The next confirmation is opened from the cloud dialog, so the sign-out one has to be gone
    // from the top first.
    ASSERT_TRUE(FramesUntil([&] { return TQDialogManager::Instance()->TopDialog() == cloud; }));

    cloud->BtnGDPRDeleteAccount();
    ASSERT_TRUE(FramesUntil([] {
        const TQDialog* top = TQDialogManager::Instance()->TopDialog();
        return top && top->IsOpen();
    }));
    auto* remove = dynamic_cast<SettingsDeleteAccountDialog*>(TQDialogManager::Instance()->TopDialog());
    ASSERT_NE(remove, nullptr);
    // The code lies between 100000 and 999998, so it has six digits.
    EXPECT_GE(remove->confirmCode, 100000);
    EXPECT_LT(remove->confirmCode, 999999);
    // At 60 frames a second this is nine seconds: the label reads 1 and the button is still
    // locked. The next 60 frames complete the ten seconds, which unlocks the button and hides the
    // label.
    Frames(9 * 60);
    EXPECT_FALSE(remove->btnYes->interactable);
    EXPECT_EQ(remove->btnYesCountDown->text, "1");
    Frames(60);
    EXPECT_TRUE(remove->btnYes->interactable);
    EXPECT_FALSE(remove->btnYesCountDown->gameObject()->activeSelf());
    // One more than the right code is at most 999999, so the entry keeps six digits and is wrong
    // by its value, not by its length.
    remove->inputCodeText->SetText(std::to_string(remove->confirmCode + 1));
    // The button is unlocked by now, so the refusal comes from the code and not from the
    // countdown.
    remove->BtnYesClicked();
    EXPECT_EQ(MessageDialog::msgDialogMessage, "Confirmation code does not match");
    EXPECT_EQ(player->googlePlayerId, "KA1");
    EXPECT_TRUE(player->GDPRUploadData);
    // Besides the untouched account and permission, no deletion may even have been started.
    EXPECT_EQ(AWSManager::Instance()->deletion, AWSManager::Deletion::None);
}

} // namespace
} // namespace km::test
