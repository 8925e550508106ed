// The cloud save's dialogs, opened from the settings dialog: the cloud dialog (the linked
// account, sign-in and sign-out, the upload consent, deleting the record), the game's own
// sign-in dialog (account name and a masked password), and the two confirmations whose Yes
// waits 10 seconds. They sit above both the shell and the cloud client, so the app registers
// them.
#pragma once

#include "engine/core/object_ref.h"
#include "engine/core/vector.h"
#include "shell/tq_dialog.h"

#include <string>

namespace km {

class Button;
class GameObject;
class Text;
class TextInput;

class SettingsCloudDialog : public TQDialog {
public:
    static constexpr const char* kName = "SettingsCloudDialog";
    static inline SettingsCloudDialog* Instance = nullptr;

    ObjectRef<Text> appDescriptionText;
    ObjectRef<GameObject> groupFacebook, groupTwitter, groupApple, groupGoogle;
    ObjectRef<Button> googleLoginObj, googleLogoutObj;
    ObjectRef<Button> gdprUploadObj, gdprWithdrawObj, gdprDeleteObj;
    ObjectRef<Text> accountText, consentHint;
    ObjectRef<GameObject> loadingSpin;
    ObjectRef<Text> loadingSpinText;
    ObjectRef<Text> cloudSaveStatus;
    int confirmLogoutVal = 0;

    void BtnGoogleLoginClicked();
    void BtnConfirmLogout(int n);
    void ConfirmedLogout();
    void BtnGDPRUploadData();
    void BtnGDPRWithdraw();
    void BtnGDPRDeleteAccount();
    void BtnDataPrivacy();
    void ClosingDialog() override;

    // Whether the cloud save counts as on: a cloud to upload to, consent given and an account
    // linked. The settings card's status line reads it too.
    static bool CloudSaveOn();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowAppDescription();
    bool pendingConsent = false;
    Vector2 consentHintSize;
    float spinTime = 0.0f;
    std::string busyCaption;
};

// Shared by the two confirmations: Yes enabled only after `waitEnableBtnYes` seconds.
class CountdownDialog : public TQDialog {
public:
    ObjectRef<Button> btnYes;
    ObjectRef<Text> btnYesCountDown;
    ObjectRef<Text> btnYesContent;
    float dialogRunTime = 0.0f;
    float waitEnableBtnYes = 10.0f;

protected:
    void Update() override;
};

class SettingsCloudSignOutDialog : public CountdownDialog {
public:
    static constexpr const char* kName = "SettingsCloudSignOutDialog";
    static inline int selectedNetwork = 0;
    ObjectRef<Text> dialogDescription1, dialogDescription2;

    void BtnYesClicked();

protected:
    void Awake() override;
};

class SettingsDeleteAccountDialog : public CountdownDialog {
public:
    static constexpr const char* kName = "SettingsDeleteAccountDialog";
    ObjectRef<Text> dialogDescription, dialogConfirmCode;
    ObjectRef<TextInput> inputCodeText;
    int confirmCode = 0;

    void BtnYesClicked();

protected:
    void Awake() override;
};

class SettingsSignInDialog : public TQDialog {
public:
    static constexpr const char* kName = "SettingsSignInDialog";
    static inline SettingsSignInDialog* Instance = nullptr;
    ObjectRef<TextInput> nameInput, passwordInput;
    ObjectRef<Text> statusText;
    ObjectRef<Button> signInButton;

    void BtnSignInClicked();
    void SignInFinished(bool ok, const std::string& message);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

class CloudDialogs {
public:
    static void Register();
    static constexpr const char* kDialogNames[4] = {SettingsCloudDialog::kName, SettingsSignInDialog::kName,
                                                    SettingsCloudSignOutDialog::kName,
                                                    SettingsDeleteAccountDialog::kName};
};

} // namespace km
