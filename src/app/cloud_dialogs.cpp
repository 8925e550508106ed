/*
 * Builds and runs the cloud-save dialogs: the main card, the sign-in form, and the sign-out and
 * delete-account confirmations. Each Awake lays its rows out from top to bottom with a running y
 * and sizes the card last. The main card's Update then derives what is visible from the player's
 * consent, the linked account and whether a cloud is available, so the button handlers just change
 * state or push another dialog. Sign-out travels from the main card to its confirmation and back
 * through the static Instance, while account deletion is started by the confirmation itself.
 * Register ties the dialogs to their names and to the managers that open or query them.
 */
#include "app/cloud_dialogs.h"

#include "ads/consent_dialogs.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/platform_services.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/text_input.h"
#include "foundation/tq_storage.h"
#include "online/aws_manager.h"
#include "online/tq_sign_in_managers.h"
#include "progress/player.h"
#include "shell/settings_dialog.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"

#include <cmath>

namespace km {

namespace {

constexpr float kCardWidth = 640.0f;
constexpr float kPadding = 36.0f;
// 640 less 36 on both sides leaves 568 for a full-width row.
constexpr float kInner = kCardWidth - 2 * kPadding;
constexpr float kTitleHeight = 64.0f;
constexpr float kLineHeight = 44.0f;
constexpr float kGap = 16.0f;
constexpr Vector2 kWide{kInner, 84.0f};
// Two halves and the gap between them fill a full row: (568 - 16) / 2 = 276 each.
constexpr Vector2 kHalf{(kInner - kGap) / 2.0f, 84.0f};
constexpr Vector2 kField{kInner, 72.0f};
// Used for the message boxes. It is not looked up through T, unlike the card's own title.
constexpr const char* kCloudTitle = "Cloud Save";

std::string T(const char* key) {
    return TQLocalizationManager::Text(key);
}

// The card every dialog here is drawn on; `Finish` sizes it once its rows are placed.
GameObject* Card(TQDialog& dialog) {
    // The CanvasGroup starts at zero alpha, which hides the card together with everything placed
    // on it until the alpha is raised.
    Image* card = Image::Create(dialog.gameObject(), "DialogBaseImage", ShellUi::kSurface);
    card->cornerRadius = ShellUi::kCornerRadius;
    card->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.0f;
    dialog.DialogBaseImage = card;
    return card->gameObject();
}

void Finish(GameObject* face, float height) {
    RectTransform::Of(face)->Place({0.5f, 0.5f}, {0.0f, 0.0f}, {kCardWidth, height});
}

// Creates an empty text row, which the caller fills in, and moves y past it by its height plus one
// gap. Since y is a reference, the order of the calls is the order of the rows, and a caller that
// wants another row in the same spot has to pass a copy.
Text* Line(GameObject* parent, const std::string& name, float& y, float height = kLineHeight,
           float size = ShellUi::kFontBody, Color color = ShellUi::kText) {
    Text* t = ShellUi::PlainLabel(parent, name, {}, size, color);
    RectTransform::Of(t->gameObject())->Place({0.5f, 0.0f}, {0.0f, y}, {kInner, height});
    y += height + kGap;
    return t;
}

Text* Heading(GameObject* parent, const std::string& text, float& y) {
    Text* t = ShellUi::PlainLabel(parent, "Title", text, ShellUi::kFontHeading, ShellUi::kAccent, true);
    RectTransform::Of(t->gameObject())->Place({0.5f, 0.0f}, {0.0f, y}, {kInner, kTitleHeight});
    ShellUi::FitText(t, {kInner, kTitleHeight});
    y += kTitleHeight + kGap;
    return t;
}

// Here y means the row's top edge. The pivot is moved to the centre, so half the height is added
// to keep the button in its row: at y = 100 an 84 high button is centred on 142. Unlike Line and
// Field this does not advance y, which lets buttons share a row; the caller steps past them.
Button* Place(Button* button, float x, float y, Vector2 size) {
    RectTransform* rt = RectTransform::Of(button->gameObject());
    rt->Place({0.5f, 0.0f}, {x, y + size.y / 2.0f}, size);
    rt->pivot = {0.5f, 0.5f};
    if (Text* label = button->label()) {
        // The label is fitted to a box 24 narrower and 16 lower than the button, which keeps the
        // text off its edges.
        ShellUi::FitText(label, size - Vector2{24.0f, 16.0f});
    }
    return button;
}

Button* Wide(GameObject* parent, const char* name, const char* key, ShellUi::ButtonStyle style, float y,
             std::function<void()> onClick) {
    return Place(ShellUi::MenuButton(parent, name, key, style, std::move(onClick)), 0.0f, y, kWide);
}

// The offset is (276 + 16) / 2 = 146 left of centre, so this half ends at -8 and its mirror in
// HalfRight starts at 8, leaving the 16 gap in the middle.
Button* HalfLeft(GameObject* parent, const char* name, const char* key, ShellUi::ButtonStyle style, float y,
                 std::function<void()> onClick) {
    return Place(ShellUi::MenuButton(parent, name, key, style, std::move(onClick)), -(kHalf.x + kGap) / 2.0f,
                 y, kHalf);
}

Button* HalfRight(GameObject* parent, const char* name, const char* key, ShellUi::ButtonStyle style, float y,
                  std::function<void()> onClick) {
    return Place(ShellUi::MenuButton(parent, name, key, style, std::move(onClick)), (kHalf.x + kGap) / 2.0f,
                 y, kHalf);
}

// Uses the same centred placement as Place, but moves y on by the field's height and a gap, as
// Line does.
TextInput* Field(GameObject* parent, const char* name, const std::string& placeholder, float& y) {
    TextInput* input = TextInput::Create(parent, name, placeholder, ShellUi::kFontBody);
    RectTransform* rt = RectTransform::Of(input->gameObject());
    rt->Place({0.5f, 0.0f}, {0.0f, y + kField.y / 2.0f}, kField);
    rt->pivot = {0.5f, 0.5f};
    y += kField.y + kGap;
    return input;
}

// Does nothing for a reference that is unset or whose button is gone.
void Show(const ObjectRef<Button>& button, bool on) {
    if (Button* b = button.Get()) {
        b->gameObject()->SetActive(on);
    }
}

// Takes the flag as a pointer to member so that granting and withdrawing share one path. The
// player is marked dirty before it is saved, and the change is written at once instead of waiting
// for a later save.
void SetPlayer(bool Player::*field, bool value) {
    Player* player = Player::Instance();
    player->*field = value;
    player->dirtyFlag = true;
    player->SavePlayer();
}

// Any one manager with a request running is enough to show the spinner on the main card.
bool AnyBusy() {
    return AWSManager::isBusy || TQFBManager::isBusy || TQTWManager::isBusy || TQAppleIDManager::isBusy ||
           TQGooglePlayManager::isBusy;
}

} // namespace

// --- the cloud dialog ---

namespace {

// Whether there is a cloud to sign in to and upload to here.
bool CloudThere() {
    // Both settings have to be exactly "true" for the debug override; a missing one falls back to
    // an empty string and leaves the decision to the service check.
    const bool debugShow =
        Settings::GetOr("DEBUG", "") == "true" && Settings::GetOr("DEBUG_TEST_GOOGLE_SIGNIN", "") == "true";
    return TQGooglePlayManager::Instance()->IsServicesAvailable() || debugShow;
}

} // namespace

// Needs consent, a linked account and an available cloud all at once. Update reaches the same
// answer in its local flag for the status line, so a change to the conditions has to be made in
// both places.
bool SettingsCloudDialog::CloudSaveOn() {
    const Player* player = Player::Instance();
    return player->GDPRUploadData && !player->googlePlayerId.empty() && CloudThere();
}

void SettingsCloudDialog::Awake() {
    Time::SetTimeScale(1.0f);
    Instance = this;
    GameObject* face = Card(*this);
    float y = kPadding;
    // The status line's caption, without its colon, is the title.
    std::string title = T("STTxtCloudSave");
    // Each tail is stripped as often as it repeats before the next is tried. The second one is the
    // full-width colon, three bytes in UTF-8, which is why whole strings are compared and not
    // single characters. "Cloud Save :" loses the colon first and then the space before it.
    for (const std::string tail : {":", "\xEF\xBC\x9A", " "}) {
        while (title.size() >= tail.size() &&
               title.compare(title.size() - tail.size(), tail.size(), tail) == 0) {
            title.erase(title.size() - tail.size());
        }
    }
    Heading(face, title, y);
    cloudSaveStatus = Line(face, "cloudSaveStatus", y);

    // The providers without a service here: their sections exist but stay hidden.
    for (auto [group, name] :
         {std::pair{&groupFacebook, "groupFacebook"}, std::pair{&groupTwitter, "groupTwitter"},
          std::pair{&groupApple, "groupApple"}}) {
        GameObject* g = GameObject::Create(name, face);
        g->SetActive(false);
        *group = g;
    }
    GameObject* google = GameObject::Create("groupGoogle", face);
    RectTransform::Of(google)->Stretch();
    groupGoogle = google;
    // Rows inside the account section advance their own copy of y, because y is still needed below
    // as the section's top.
    float gy = y;
    accountText = Line(google, "accountText", gy, kLineHeight, ShellUi::kFontBody, ShellUi::kTextDim);
    // Login and logout are placed on the same spot; Update shows at most one of them.
    googleLoginObj = Wide(google, "googleLoginObj", "STTxtSocialBtnLoginGoogle",
                          ShellUi::ButtonStyle::PRIMARY, gy, [this] { BtnGoogleLoginClicked(); });
    googleLogoutObj = Wide(google, "googleLogoutObj", "STTxtSocialBtnLogoutGoogle",
                           ShellUi::ButtonStyle::SECONDARY, gy, [this] { BtnConfirmLogout(4); });
    // Without consent or without a cloud the account's section is hidden and this says why, in
    // its place.
    float hy = y;
    // The hint covers exactly the account section: 44 + 16 for the account line and 84 for the
    // button make 144. The size is kept in a member because Update fits the text again when it
    // changes.
    consentHintSize = {kInner, gy + kWide.y - y};
    consentHint = Line(face, "consentHint", hy, consentHintSize.y, ShellUi::kFontBody, ShellUi::kTextDim);
    y = gy + kWide.y + kGap;

    // This button shares its row with the withdraw and delete pair. Update shows either this one
    // or those two, depending on the consent, and none of them without a cloud.
    gdprUploadObj = Wide(face, "gdprUploadObj", "STTxtGDPRUpload", ShellUi::ButtonStyle::PRIMARY, y,
                         [this] { BtnGDPRUploadData(); });
    gdprWithdrawObj = HalfLeft(face, "gdprWithdrawObj", "STTxtGDPRWithdraw", ShellUi::ButtonStyle::SECONDARY,
                               y, [this] { BtnGDPRWithdraw(); });
    gdprDeleteObj = HalfRight(face, "gdprDeleteObj", "STTxtGDPRDelete", ShellUi::ButtonStyle::SECONDARY, y,
                              [this] { BtnGDPRDeleteAccount(); });
    y += kWide.y + kGap;

    HalfLeft(face, "BtnDataPrivacy", "STTxtPrivacy", ShellUi::ButtonStyle::SECONDARY, y,
             [this] { BtnDataPrivacy(); });
    defaultButton =
        HalfRight(face, "BtnBack", "CMBtnBack", ShellUi::ButtonStyle::PRIMARY, y, [this] { PopDialog(); });
    y += kHalf.y + kGap;

    GameObject* spin = GameObject::Create("loadingSpin", face);
    RectTransform::Of(spin)->Stretch();
    // The spinner's row is reserved in the card's height whether or not a request is running, so
    // the rows below do not jump when it appears.
    float sy = y;
    loadingSpinText = Line(spin, "loadingSpinText", sy, kLineHeight, ShellUi::kFontSmall, ShellUi::kAccent);
    loadingSpin = spin;
    y = sy;
    appDescriptionText = Line(face, "appDescriptionText", y, 34.0f, ShellUi::kFontSmall, ShellUi::kTextDim);
    // The last Line already added a gap below itself; it is taken off again so that the bottom
    // margin equals the padding.
    Finish(face, y + kPadding - kGap);
}

// The description is drawn once right away, since the repeating call first fires after a second.
// Update is called directly so that the card has its proper state before the first regular update.
void SettingsCloudDialog::Start() {
    ShowAppDescription();
    InvokeRepeating("ShowAppDescription", 1.0f, 1.0f, [this] { ShowAppDescription(); });
    Update();
}

// Instance is cleared only if it still points here, so a newer dialog that has already taken it
// over is not cut off.
void SettingsCloudDialog::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
    TQDialog::OnDestroy();
}

void SettingsCloudDialog::ShowAppDescription() {
    // Read again on each repeat, so a player id that changes while the dialog is open shows up
    // here without reopening it.
    appDescriptionText->text =
        "Version:" + PlatformServices::Version() + "   PlayerID:" + Player::Instance()->tqPlayerId;
}

void SettingsCloudDialog::Update() {
    const bool busy = AnyBusy();
    loadingSpin->SetActive(busy);
    if (busy) {
        // The caption with dots that come and go: the request is still running.
        spinTime += Time::unscaledDeltaTime();
        // Three steps a second, wrapping at four: 0.5 s gives 1.5 and one dot, 1.0 s gives three
        // dots, 1.4 s gives 4.2, which wraps to 0.2 and no dots. Unscaled time keeps the dots
        // moving whatever the time scale is.
        const int dots = static_cast<int>(std::fmod(spinTime * 3.0f, 4.0f));
        loadingSpinText->text =
            (busyCaption.empty() ? T("STTxtRestoringGame") : busyCaption) + std::string(dots, '.');
    }
    // The permission may come back from the privacy dialog.
    if (pendingConsent && TQDialogManager::Instance()->TopDialog() == this) {
        pendingConsent = false;
        if (Player::Instance()->PrivacyPolicyAccepted) {
            SetPlayer(&Player::GDPRUploadData, true);
        }
    }
    const Player* player = Player::Instance();
    // All provider sections and account buttons are switched off first; further down only the
    // Google section is turned back on, and only with a cloud and consent.
    groupApple->SetActive(false);
    Show(googleLoginObj, false);
    Show(googleLogoutObj, false);
    groupGoogle->SetActive(false);
    bool on = false;
    groupFacebook->SetActive(false);
    groupTwitter->SetActive(false);
    // Without a cloud to upload to, allowing or stopping the uploads and deleting the record
    // mean nothing: the line in their place says so. Signed out, the scores still go up under
    // the game's player id, so with a cloud the permission can be taken back either way.
    const bool cloudThere = CloudThere();
    const bool permission = player->GDPRUploadData;
    Show(gdprUploadObj, cloudThere && !permission);
    Show(gdprWithdrawObj, cloudThere && permission);
    Show(gdprDeleteObj, cloudThere && permission);
    consentHint->gameObject()->SetActive(!cloudThere || !permission);
    const std::string hint = T(cloudThere ? "STTxtCloudNeedsConsent" : "STTxtCloudOff");
    // Update runs continually, so the text is assigned and fitted only when the message really
    // changes.
    if (consentHint->text != hint) {
        consentHint->text = hint;
        ShellUi::FitText(consentHint.Get(), consentHintSize);
    }
    if (cloudThere && permission) {
        groupGoogle->SetActive(true);
        const bool linked = !player->googlePlayerId.empty();
        Show(googleLogoutObj, linked);
        Show(googleLoginObj, !linked);
        on = linked;
        // The stored account name may be empty, in which case the player's id stands in for it in
        // the signed-in line.
        const std::string name = TQStorage::GetString(AWSManager::kAccountName);
        accountText->text = linked ? TQLocalizationManager::Format(
                                         "STTxtCloudSignedIn", {name.empty() ? player->googlePlayerId : name})
                                   : T("STTxtCloudNotSignedIn");
    }
    cloudSaveStatus->text =
        T("STTxtCloudSave") +
        (on ? " <color=green>" + T("STTxtCloudSaveOn") : " <color=red>" + T("STTxtCloudSaveOff")) +
        "</color>";
}

void SettingsCloudDialog::BtnGoogleLoginClicked() {
    busyCaption = T("STTxtRestoringGame");
    TQGooglePlayManager::Instance()->SignIn();
}

// Nothing is signed out yet. The number is remembered here and read by ConfirmedLogout once the
// confirmation dialog has been answered with yes.
void SettingsCloudDialog::BtnConfirmLogout(int n) {
    confirmLogoutVal = n;
    SettingsCloudSignOutDialog::selectedNetwork = n;
    TQDialogManager::Instance()->PushDialog(SettingsCloudSignOutDialog::kName);
}

// Called by the sign-out confirmation after it has closed. It acts on the number stored by
// BtnConfirmLogout; the button on this card stores 4, and a value outside 1 to 4 does nothing.
void SettingsCloudDialog::ConfirmedLogout() {
    switch (confirmLogoutVal) {
    case 1:
        TQFBManager::Instance()->SignOut();
        break;
    case 2:
        TQTWManager::Instance()->SignOut();
        break;
    case 3:
        TQAppleIDManager::Instance()->SignOut();
        break;
    case 4:
        busyCaption = T("STTxtSocialBtnLogoutGoogle");
        TQGooglePlayManager::Instance()->SignOut();
        break;
    default:
        break;
    }
}

void SettingsCloudDialog::BtnGDPRUploadData() {
    // The data-privacy terms come first; the permission follows once they are accepted.
    if (!Player::Instance()->PrivacyPolicyAccepted) {
        // Update finishes the job: it looks at this flag when the dialog is on top again.
        pendingConsent = true;
        TQDialogManager::Instance()->PushDialog(PrivacyDialog::kName);
        return;
    }
    SetPlayer(&Player::GDPRUploadData, true);
}

// Takes back the permission alone. The linked account id stays, so granting consent again brings
// back the signed-in state without a new login.
void SettingsCloudDialog::BtnGDPRWithdraw() {
    SetPlayer(&Player::GDPRUploadData, false);
}

void SettingsCloudDialog::BtnGDPRDeleteAccount() {
    // Set ahead of time because the request starts from the confirmation dialog, which does not
    // touch this caption; it becomes visible once a manager reports busy.
    busyCaption = T("STTxtSocialBtnLogoutTQ");
    TQDialogManager::Instance()->PushDialog(SettingsDeleteAccountDialog::kName);
}

void SettingsCloudDialog::BtnDataPrivacy() {
    TQDialogManager::Instance()->PushDialog(PrivacyDialog::kName);
}

void SettingsCloudDialog::ClosingDialog() {
    // The settings dialog is told only if it is open, since this card does not depend on having
    // been opened from it.
    if (SettingsDialog::Instance) {
        SettingsDialog::Instance->SettingsCloudDialogClosed();
    }
}

// --- the confirmations ---

void CountdownDialog::Update() {
    // The buttons are created by YesNo, so there is nothing to count down before that has run.
    if (!btnYes) {
        return;
    }
    dialogRunTime += Time::unscaledDeltaTime();
    if (dialogRunTime < waitEnableBtnYes) {
        btnYes->interactable = false;
        btnYesCountDown->gameObject()->SetActive(true);
        // Adding 1 before truncating rounds the remaining time up. With a wait of 10 s, 0.5 s in
        // shows int(10.5) = 10 and 9.9 s in shows int(1.1) = 1, so the label does not drop to 0
        // while the button is still locked.
        btnYesCountDown->text = std::to_string(static_cast<int>(waitEnableBtnYes - dialogRunTime + 1.0f));
    } else if (!btnYes->interactable) {
        btnYes->interactable = true;
        btnYesCountDown->gameObject()->SetActive(false);
        btnYesContent->gameObject()->SetActive(true);
    }
}

namespace {

// The Yes button with its countdown label on it, and No.
void YesNo(CountdownDialog& d, GameObject* face, const char* yesKey, float y, std::function<void()> yes) {
    // Yes starts locked and is unlocked by CountdownDialog::Update. The default button is No, so a
    // default action cancels and does not confirm. The lambda for No holds a reference to the
    // dialog, which therefore has to outlive its buttons.
    Button* b = HalfLeft(face, "btnYes", yesKey, ShellUi::ButtonStyle::SECONDARY, y, std::move(yes));
    b->interactable = false;
    d.btnYes = b;
    Text* count = ShellUi::PlainLabel(b->gameObject(), "btnYesCountDown", "10", ShellUi::kFontButton,
                                      ShellUi::kAccent, true);
    RectTransform::Of(count->gameObject())->Stretch();
    d.btnYesCountDown = count;
    // The button's own label waits for the countdown to end.
    d.btnYesContent = b->label();
    d.btnYesContent->gameObject()->SetActive(false);
    d.defaultButton =
        HalfRight(face, "btnNo", "DLBtnCancel", ShellUi::ButtonStyle::PRIMARY, y, [&d] { d.PopDialog(); });
}

} // namespace

void SettingsCloudSignOutDialog::Awake() {
    Time::SetTimeScale(1.0f);
    GameObject* face = Card(*this);
    float y = kPadding;
    Heading(face, T("STTxtSocialBtnLogoutGoogle"), y);
    dialogDescription1 = Line(face, "dialogDescription1", y, 80.0f, ShellUi::kFontBody, ShellUi::kTextDim);
    dialogDescription2 = Line(face, "dialogDescription2", y);
    // Set up for the keymaze account, the one provider with a sign-out here.
    dialogDescription1->text = T("STTxtSocialDescLoginGoogle");
    dialogDescription2->text = T("STTxtSocialBtnLogoutGoogle") + " ?";
    // The box given here has to match the row height passed to Line above, or the text is fitted
    // to the wrong area.
    ShellUi::FitText(dialogDescription1.Get(), {kInner, 80.0f});
    YesNo(*this, face, "STTxtSocialBtnLogoutGoogle", y, [this] { BtnYesClicked(); });
    Finish(face, y + kHalf.y + kPadding);
}

void SettingsCloudSignOutDialog::BtnYesClicked() {
    // Repeats the lock in the handler, so a call that arrives before the countdown has ended has
    // no effect.
    if (!btnYes->interactable) {
        return;
    }
    // The confirmation closes first and the main card does the sign-out. That card is reached
    // through its static Instance and may be gone, in which case nothing is signed out.
    PopDialog();
    if (SettingsCloudDialog::Instance) {
        SettingsCloudDialog::Instance->ConfirmedLogout();
    }
}

void SettingsDeleteAccountDialog::Awake() {
    Time::SetTimeScale(1.0f);
    GameObject* face = Card(*this);
    float y = kPadding;
    Heading(face, T("STTxtGDPRDelete"), y);
    dialogDescription = Line(face, "dialogDescription", y, 80.0f, ShellUi::kFontBody, ShellUi::kTextDim);
    dialogDescription->text = T("DLDeleteBody");
    ShellUi::FitText(dialogDescription.Get(), {kInner, 80.0f});
    // Starting at 100000 guarantees six digits without a leading zero, which matches the input's
    // limit of 6 and lets the code be compared as plain text.
    confirmCode = Random::Range(100000, 999999);
    dialogConfirmCode =
        Line(face, "dialogConfirmCode", y, kTitleHeight, ShellUi::kFontHeading, ShellUi::kAccent);
    dialogConfirmCode->text = std::to_string(confirmCode);
    TextInput* input = Field(face, "inputCodeText", "000000", y);
    input->contentType = InputContent::INTEGER;
    input->characterLimit = 6;
    inputCodeText = input;
    YesNo(*this, face, "DLDeleteYes", y, [this] { BtnYesClicked(); });
    Finish(face, y + kHalf.y + kPadding);
}

void SettingsDeleteAccountDialog::BtnYesClicked() {
    if (!btnYes->interactable) {
        return;
    }
    // A wrong or empty code leaves the dialog open with the same code, so the player can correct
    // the entry without sitting through the countdown again.
    if (inputCodeText->text() != std::to_string(confirmCode)) {
        MessageDialog::ShowDialogWithMessage(kCloudTitle, "Confirmation code does not match", true);
        return;
    }
    PopDialog();
    // The ids and the consent go only once the server has confirmed; a failure keeps them.
    AWSManager::Instance()->DeletePlayerAccount([](const AWSManager::Outcome& outcome) {
        if (outcome.ok) {
            MessageDialog::ShowDialogWithMessage(
                kCloudTitle, "Your account information deleted from server permanently", true);
        } else {
            MessageDialog::ShowDialogWithMessage(
                kCloudTitle, TQLocalizationManager::Format("DLDeleteFailed", {outcome.error}), true);
        }
    });
}

// --- the sign-in dialog ---

void SettingsSignInDialog::Awake() {
    Time::SetTimeScale(1.0f);
    Instance = this;
    GameObject* face = Card(*this);
    float y = kPadding;
    Heading(face, T("STSignInTitle"), y);
    Text* hint = Line(face, "hint", y, kLineHeight, ShellUi::kFontSmall, ShellUi::kTextDim);
    hint->text = T("STSignInHint");
    TextInput* name = Field(face, "nameInput", T("STSignInName"), y);
    name->characterLimit = 32;
    nameInput = name;
    TextInput* password = Field(face, "passwordInput", T("STSignInPassword"), y);
    password->characterLimit = 256;
    password->masked = true;
    passwordInput = password;
    // Submitting the name moves on to the password, and submitting the password acts like the
    // sign-in button, including its checks.
    name->onSubmit.AddListener([this](const std::string&) { Input::SetFocus(passwordInput.Get()); });
    password->onSubmit.AddListener([this](const std::string&) { BtnSignInClicked(); });
    statusText = Line(face, "statusText", y, 72.0f, ShellUi::kFontSmall, ShellUi::kAccent);
    signInButton = HalfLeft(face, "BtnSignIn", "STTxtSocialBtnLoginGoogle", ShellUi::ButtonStyle::PRIMARY, y,
                            [this] { BtnSignInClicked(); });
    HalfRight(face, "BtnCancel", "DLBtnCancel", ShellUi::ButtonStyle::SECONDARY, y, [this] { PopDialog(); });
    defaultButton = signInButton;
    ClickBackgroundClose = false;
    // One listener per manager: it tells whichever sign-in dialog is open.
    static ObjectRef<TQGooglePlayManager> listened;
    TQGooglePlayManager* google = TQGooglePlayManager::Instance();
    if (listened.Get() != google) {
        listened = google;
        google->signInFinished.push_back([](SignInStatus status, const std::string& message) {
            if (SettingsSignInDialog::Instance) {
                SettingsSignInDialog::Instance->SignInFinished(status == SignInStatus::Success, message);
            }
        });
    }
    Finish(face, y + kHalf.y + kPadding);
}

void SettingsSignInDialog::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
    TQDialog::OnDestroy();
}

void SettingsSignInDialog::Update() {
    // Locks the button while a sign-in or a server request runs. BtnSignInClicked relies on this
    // state to refuse a second attempt.
    signInButton->interactable = !TQGooglePlayManager::isBusy && !AWSManager::isBusy;
}

void SettingsSignInDialog::BtnSignInClicked() {
    // Submitting the password field calls this directly and bypasses the button, so the lock has
    // to be checked here as well.
    if (!signInButton->interactable) {
        return;
    }
    if (nameInput->text().empty() || passwordInput->text().empty()) {
        statusText->text = T("STSignInName") + " / " + T("STSignInPassword") + " ?";
        return;
    }
    statusText->text = T("STTxtRestoringGame");
    // The password is copied before the field is cleared, as the call below still needs it. After
    // a failed attempt the name is still filled in but the password has to be typed again.
    const std::string password = passwordInput->text();
    passwordInput->SetText("");
    TQGooglePlayManager::Instance()->SignIn(nameInput->text(), password);
}

// Success closes the form. On failure it stays open with the message, fitted to the 72 high status
// row, ready for another try.
void SettingsSignInDialog::SignInFinished(bool ok, const std::string& message) {
    if (ok) {
        PopDialog();
        return;
    }
    statusText->text = message;
    ShellUi::FitText(statusText.Get(), {kInner, 72.0f});
}

// Has to run before one of these dialogs is pushed by name. It also gives the sign-in manager its
// way to open the form, so the manager needs no knowledge of the dialog class.
void CloudDialogs::Register() {
    ShellUi::RegisterDialog<SettingsCloudDialog>(SettingsCloudDialog::kName);
    ShellUi::RegisterDialog<SettingsSignInDialog>(SettingsSignInDialog::kName);
    ShellUi::RegisterDialog<SettingsCloudSignOutDialog>(SettingsCloudSignOutDialog::kName);
    ShellUi::RegisterDialog<SettingsDeleteAccountDialog>(SettingsDeleteAccountDialog::kName);
    TQGooglePlayManager::openSignInDialog = [] {
        TQDialogManager::Instance()->PushDialog(SettingsSignInDialog::kName);
    };
    // The settings card's status line says what this dialog says.
    SettingsDialog::SetCloudSaveOn([] { return SettingsCloudDialog::CloudSaveOn(); });
}

} // namespace km
