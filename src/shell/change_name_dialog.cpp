/*
 * Puts a text field into the standard dialog card and applies what is typed there. Awake builds
 * the card, opens a gap between body and buttons and places the field in it; Update gives it the
 * focus once the card is open. The OK button and a submit from the field both run BtnOKClicked,
 * which leaves the decision to ApplyName and closes the dialog unless the name was refused.
 */
#include "shell/change_name_dialog.h"

#include "cloud/display_name.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/text_input.h"
#include "online/aws_manager.h"
#include "progress/player.h"
#include "shell/leader_board_scene.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_ui.h"
#include "shell/tq_localization_manager.h"

namespace km {

namespace {

constexpr Vector2 kInputSize{520.0f, 76.0f};
constexpr float kInputGap = 24.0f;

} // namespace

// Nothing is stored until every check has passed, so a refused or empty name leaves the profile
// untouched.
ChangeNameDialog::RESULT ChangeNameDialog::ApplyName(const std::string& typed) {
    const std::string name = CleanDisplayName(typed);
    // Text that cleans down to nothing counts as unchanged, so OK on a blank field closes the
    // dialog and keeps the old name.
    if (name.empty()) {
        return RESULT::UNCHANGED;
    }
    // The whole typed text is checked, so a word is not let through by the cut or by a byte
    // that cleaning drops.
    if (HasBlockedWord(typed) || HasBlockedWord(name)) {
        return RESULT::BLOCKED;
    }
    Player* player = Player::Instance();
    // The cleaned name is compared, so stray spaces around the current name cause no save and no
    // upload.
    if (name == player->tqPlayerName) {
        return RESULT::UNCHANGED;
    }
    // The name has to be set before the save, the upload and the leaderboard refresh below, which
    // follow from it.
    player->SetPlayerName(name);
    player->SavePlayer();
    // The record carries the name; the server cleans it again.
    if (AWSManager::Configured()) {
        AWSManager::Instance()->UploadPlayerInformation(0, 0);
    }
    if (LeaderBoardScene* scene = LeaderBoardScene::Instance()) {
        scene->RefreshLeaderBoard();
    }
    return RESULT::CHANGED;
}

void ChangeNameDialog::Awake() {
    Time::SetTimeScale(1.0f);
    BuildCard(TQLocalizationManager::Text("CNTitle"),
              TQLocalizationManager::Format("CNBody", {std::to_string(kMaxDisplayNameLength)}),
              {{"DLBtnOk", [this] { BtnOKClicked(); }}, {"CNBtnCancel", [this] { BtnCancelClicked(); }}});
    Image* card = DialogBaseImage.Get();
    Text* body = bodyLabel();
    if (card == nullptr || body == nullptr) {
        return;
    }
    // The field goes between the body and the buttons.
    const RectTransform* bodyRect = RectTransform::Of(body->gameObject());
    // y grows downwards: a body at 100 that is 60 high puts the field's top at 184.
    const float top = bodyRect->anchoredPosition().y + bodyRect->sizeDelta.y + kInputGap;
    for (std::size_t i = 0; i < card->transform()->childCount(); ++i) {
        GameObject* child = card->transform()->GetChild(i)->gameObject();
        if (child->GetComponent<Button>() != nullptr) {
            RectTransform* rt = RectTransform::Of(child);
            rt->SetAnchoredPosition(rt->anchoredPosition() + Vector2{0.0f, kInputSize.y + kInputGap});
        }
    }
    // The card grows by the same 76 + 24 = 100 the buttons moved, so they keep their distance from
    // its lower edge.
    RectTransform::Of(card->gameObject())->sizeDelta.y += kInputSize.y + kInputGap;

    const std::string current = Player::Instance()->tqPlayerName;
    TextInput* input = TextInput::Create(card->gameObject(), "InputField", current, ShellUi::kFontButton);
    input->characterLimit = static_cast<int>(kMaxDisplayNameLength);
    RectTransform* rt = RectTransform::Of(input->gameObject());
    // The pivot is set to the centre below, hence the half height: a top of 184 gives a centre of
    // 222.
    rt->Place({0.5f, 0.0f}, {0.0f, top + kInputSize.y / 2.0f}, kInputSize);
    rt->pivot = {0.5f, 0.5f};
    input->onSubmit.AddListener([this](const std::string&) { BtnOKClicked(); });
    inputField = input;
    placeHolder = input->placeholderComponent();
}

void ChangeNameDialog::Update() {
    // Typing starts at once: the field takes the focus the open card gives its default button.
    if (!inputFocused && IsOpen()) {
        inputFocused = true;
        if (TextInput* input = inputField.Get()) {
            Input::SetFocus(input);
        }
    }
}

void ChangeNameDialog::BtnOKClicked() {
    // A click or submit that comes while the dialog is not open is dropped, so it cannot apply the
    // name or pop a dialog again.
    if (!IsOpen()) {
        return;
    }
    const std::string typed = inputField ? inputField->text() : std::string();
    if (ApplyName(typed) == RESULT::BLOCKED) {
        MessageDialog::ShowDialogWithMessage(TQLocalizationManager::Text("TxtError"),
                                             TQLocalizationManager::Text("CNInvalidName"), true);
        return;
    }
    PopDialog();
}

void ChangeNameDialog::BtnCancelClicked() {
    PopDialog();
}

} // namespace km
