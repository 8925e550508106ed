/*
 * Builds the settings card in code, fills it from the player profile and writes each slider move
 * straight back to it. Awake lays the card out from top to bottom and adds the listeners; Start
 * then holds the room, loads the values without firing those listeners and picks the button row
 * for the menu or for a room. ClosingDialog saves the profile, and both it and OnDestroy let the
 * room go. The scene component pushes the same card from the main menu and returns there when the
 * dialogs are popped.
 */
#include "shell/settings_dialog.h"

#include "board/game_layer.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/platform_services.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "foundation/tq_event_manager.h"
#include "progress/player.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"
#include "shell/tq_localized_text.h"
#include "shell/tq_music.h"
#include "shell/view_director.h"

#include <algorithm>

namespace km {

namespace {

constexpr float kCardWidth = 640.0f;
constexpr float kPadding = 36.0f;
constexpr float kInner = kCardWidth - 2 * kPadding;
constexpr float kTitleHeight = 64.0f;
constexpr float kCaptionHeight = 40.0f;
constexpr float kSliderHeight = 40.0f;
// The handle's circle stands out past the track's ends.
constexpr float kSliderWidth = kInner - 44.0f;
constexpr float kRowGap = 18.0f;
constexpr float kGap = 16.0f;
// Each half is (568 - 16) / 2 = 276 wide, so two of them and the gap fill the inner width exactly.
constexpr Vector2 kHalfButton{(kInner - kGap) / 2.0f, 84.0f};
constexpr Vector2 kWideButton{kInner, 84.0f};
constexpr float kFooterHeight = 34.0f;
constexpr const char* kCloudDialog = "SettingsCloudDialog";
constexpr const char* kHelpDialog = "HelpSettingsDialog";

std::string T(const char* key) {
    return TQLocalizationManager::Text(key);
}

Text* Caption(GameObject* parent, const std::string& name, float y) {
    Text* caption = ShellUi::PlainLabel(parent, name, {}, ShellUi::kFontBody, ShellUi::kTextDim);
    caption->align = TextAlign::LEFT;
    RectTransform::Of(caption->gameObject())->Place({0.5f, 0.0f}, {0.0f, y}, {kInner, kCaptionHeight});
    return caption;
}

Slider* SettingSlider(GameObject* parent, const std::string& name, float y) {
    Slider* slider = Slider::Create(parent, name, 0.0f, 1.0f, 0.0f);
    RectTransform* rt = RectTransform::Of(slider->gameObject());
    rt->Place({0.5f, 0.0f}, {0.0f, y + kSliderHeight / 2.0f}, {kSliderWidth, kSliderHeight});
    rt->pivot = {0.5f, 0.5f};
    return slider;
}

// A button with a text the code sets (a value shown on it).
Button* ValueButton(GameObject* parent, const std::string& name, std::function<void()> onClick) {
    Button* button = Button::Create(parent, name, {}, ShellUi::kSurfaceRaised);
    if (Image* face = button->GetComponent<Image>()) {
        face->cornerRadius = ShellUi::kCornerRadius;
    }
    Text* label =
        ShellUi::PlainLabel(button->gameObject(), "Label", {}, ShellUi::kFontBody, ShellUi::kText, true);
    RectTransform::Of(label->gameObject())->Stretch(12.0f);
    button->onClick.AddListener(std::move(onClick));
    return button;
}

// Takes the centre in `x` but the top edge in `y`: a button 84 high at y = 510 has its centre at
// 552. The label is fitted to the button less 12 units at each side and 8 at top and bottom.
void PlaceButton(Button* button, float x, float y, Vector2 size) {
    RectTransform* rt = RectTransform::Of(button->gameObject());
    rt->Place({0.5f, 0.0f}, {x, y + size.y / 2.0f}, size);
    rt->pivot = {0.5f, 0.5f};
    if (Text* label = button->label()) {
        ShellUi::FitText(label, size - Vector2{24.0f, 16.0f});
    }
}

// Finds the code's place in Player::kLanguageCodes and takes the name at the same place in
// availableLangsName, so the two lists must keep the same order. An unknown code gets the first
// name.
std::string LanguageName(const std::string& code) {
    const auto& codes = Player::kLanguageCodes;
    const auto it = std::find_if(codes.begin(), codes.end(), [&](const char* c) { return code == c; });
    const std::size_t index = it == codes.end() ? 0 : static_cast<std::size_t>(it - codes.begin());
    return SettingsLanguageDialog::availableLangsName[index];
}

} // namespace

// Maps 0..1 onto 30..60 frames and drops the fraction: 0 gives 30, 0.5 gives 45 and 1 gives 60. A
// higher value means a higher frame rate, despite the parameter's name.
std::string SettingsDialog::FpsText(float powerSaving) {
    return TQLocalizationManager::Format("STLblFPS",
                                         {std::to_string(static_cast<int>(powerSaving * 30.0f + 30.0f))});
}

// A higher value means a shorter wait: 1 gives 5 s, 0.5 gives 19.5, cut to 19. Values under
// Player::kNoHintsBelow don't reach the formula.
std::string SettingsDialog::HintText(float interval) {
    if (interval < Player::kNoHintsBelow) {
        return T("STLblHintOff");
    }
    return TQLocalizationManager::Format(
        "STLblHint", {std::to_string(static_cast<int>((1.0f - interval) * 29.0f + 5.0f))});
}

namespace {

std::function<bool()>& CloudSaveOn() {
    static std::function<bool()> on;
    return on;
}

} // namespace

void SettingsDialog::SetCloudSaveOn(std::function<bool()> on) {
    CloudSaveOn() = std::move(on);
}

std::string SettingsDialog::CloudStatusText() {
    const Player* player = Player::Instance();
    // The callback's answer wins outright when one is set. Otherwise the upload permission and at
    // least one of the two linked ids are both needed.
    const bool on = CloudSaveOn() ? CloudSaveOn()()
                                  : player->GDPRUploadData &&
                                        (!player->applePlayerId.empty() || !player->googlePlayerId.empty());
    return T("STTxtCloudSave") +
           (on ? " <color=green>" + T("STTxtCloudSaveOn") : " <color=red>" + T("STTxtCloudSaveOff")) +
           "</color>";
}

// Only builds; the values and the choice of button row wait for Start. The time scale goes to 1
// here, before Start lets RoomHold note the speed to restore. `y` runs down the card as a cursor,
// and its end value becomes the card's height.
void SettingsDialog::Awake() {
    Time::SetTimeScale(1.0f);
    Instance = this;
    GameObject* root = gameObject();
    Image* card = Image::Create(root, "DialogBaseImage", ShellUi::kSurface);
    card->cornerRadius = ShellUi::kCornerRadius;
    card->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.0f;
    DialogBaseImage = card;
    GameObject* face = card->gameObject();

    float y = kPadding;
    Text* heading = ShellUi::Label(face, "Title", "STTitle", ShellUi::kFontHeading, ShellUi::kAccent, true);
    RectTransform::Of(heading->gameObject())->Place({0.5f, 0.0f}, {0.0f, y}, {kInner, kTitleHeight});
    ShellUi::FitText(heading, {kInner, kTitleHeight});
    y += kTitleHeight + kRowGap;

    // Adds one caption and slider and moves `y`, captured by reference, down by 40 + 40 + 18 = 98.
    // A null caption key leaves the text to Start, for the two captions that show a current value;
    // `captionOut` hands those back.
    auto row = [&](const char* name, const char* captionKey, Text** captionOut) {
        Text* caption = Caption(face, std::string(name) + "Caption", y);
        if (captionKey) {
            caption->text = T(captionKey);
        }
        if (captionOut) {
            *captionOut = caption;
        }
        y += kCaptionHeight;
        Slider* slider = SettingSlider(face, name, y);
        y += kSliderHeight + kRowGap;
        return slider;
    };
    musicSlider = row("musicSlider", "STLblMusic", nullptr);
    sfxSlider = row("sfxSlider", "STLblSfx", nullptr);
    Text* hintCaption = nullptr;
    hintSlider = row("hintSlider", nullptr, &hintCaption);
    hintLabel = hintCaption;
    Text* fpsCaption = nullptr;
    powersavingSlider = row("powersavingSlider", nullptr, &fpsCaption);
    fpsLabel = fpsCaption;
    musicSlider->onValueChanged.AddListener([this](float v) { MusicAdjustment(v); });
    sfxSlider->onValueChanged.AddListener([this](float v) { SfxAdjustment(v); });
    hintSlider->onValueChanged.AddListener([this](float v) { HintAdjustment(v); });
    powersavingSlider->onValueChanged.AddListener([this](float v) { PowerSavingAdjustment(v); });

    Button* language = ValueButton(face, "BtnLanguage", [this] { BtnLanguageClicked(); });
    langText = language->label();
    PlaceButton(language, -(kHalfButton.x + kGap) / 2.0f, y, kHalfButton);
    Button* help = ShellUi::MenuButton(face, "BtnHelp", "STBtnHelp", ShellUi::ButtonStyle::SECONDARY,
                                       [this] { BtnHelpClicked(); });
    PlaceButton(help, (kHalfButton.x + kGap) / 2.0f, y, kHalfButton);
    y += kHalfButton.y + kGap;
    Button* cloud = ValueButton(face, "BtnCloud", [this] { BtnCloudClicked(); });
    cloudSaveStatus = cloud->label();
    PlaceButton(cloud, 0.0f, y, kWideButton);
    y += kWideButton.y + kGap;

    // From the main menu: Back. Over a room: Main menu and Resume.
    GameObject* menuGroup = GameObject::Create("grpMainMenu", face);
    // Both groups stretch over the whole card and put their buttons at the same `y`. Start
    // activates only one of them, so they share the height of one row.
    RectTransform::Of(menuGroup)->Stretch();
    Button* back = ShellUi::MenuButton(menuGroup, "BtnBack", "CMBtnBack", ShellUi::ButtonStyle::PRIMARY,
                                       [this] { PopDialog(); });
    PlaceButton(back, 0.0f, y, kWideButton);
    grpMainMenu = menuGroup;
    GameObject* gameGroup = GameObject::Create("grpGameScene", face);
    RectTransform::Of(gameGroup)->Stretch();
    Button* mainMenu =
        ShellUi::MenuButton(gameGroup, "BtnMainMenu", "STBtnMainMenu", ShellUi::ButtonStyle::SECONDARY,
                            [this] { BtnMainSceneClicked(); });
    PlaceButton(mainMenu, -(kHalfButton.x + kGap) / 2.0f, y, kHalfButton);
    Button* resume = ShellUi::MenuButton(gameGroup, "BtnResume", "STBtnResume", ShellUi::ButtonStyle::PRIMARY,
                                         [this] { PopDialog(); });
    PlaceButton(resume, (kHalfButton.x + kGap) / 2.0f, y, kHalfButton);
    grpGameScene = gameGroup;
    backButton = back;
    resumeButton = resume;
    defaultButton = callFromMainMenu ? back : resume;
    y += kWideButton.y + kGap;

    Text* about = ShellUi::PlainLabel(face, "appDescriptionText", {}, ShellUi::kFontSmall, ShellUi::kTextDim);
    RectTransform::Of(about->gameObject())->Place({0.5f, 0.0f}, {0.0f, y}, {kInner, kFooterHeight});
    appDescriptionText = about;
    // Half a gap is taken off the bottom padding. The sum is 810 before the footer, so the card
    // ends up 810 + 34 + 36 - 8 = 872 high.
    y += kFooterHeight + kPadding - kGap / 2.0f;
    RectTransform::Of(face)->Place({0.5f, 0.5f}, {0.0f, 0.0f}, {kCardWidth, y});
}

// Holds the room first, because the choice of buttons below asks hold.holding(). With
// notification, loading the sliders would write the values back to the profile through the
// handlers.
void SettingsDialog::Start() {
    hold.Hold();
    const Player* player = Player::Instance();
    musicSlider->SetValueWithoutNotify(player->musicVolume());
    sfxSlider->SetValueWithoutNotify(player->sfxVolume());
    hintSlider->SetValueWithoutNotify(player->hintInterval());
    powersavingSlider->SetValueWithoutNotify(player->powerSaving);
    fpsLabel->text = FpsText(player->powerSaving);
    hintLabel->text = HintText(player->hintInterval());
    RefreshCloudStatus();
    // Opening plays no sample.
    current_time = -1.0f;
    // Shows the language in use, which can differ from the profile's preferred one when a language
    // was given for the run.
    langText->text = T("STLanguage") + ": " + LanguageName(TQLocalizationManager::Instance()->languageCode());
    ShellUi::FitText(langText.Get(), kHalfButton - Vector2{24.0f, 16.0f});
    // Without a room its buttons lead nowhere: the menu's Back then, wherever it was opened.
    const bool fromMenu = callFromMainMenu || !hold.holding();
    grpMainMenu->SetActive(fromMenu);
    grpGameScene->SetActive(!fromMenu);
    defaultButton = fromMenu ? backButton : resumeButton;
    ShowAppDescription();
    InvokeRepeating("ShowAppDescription", 1.0f, 1.0f, [this] { ShowAppDescription(); });
}

void SettingsDialog::ShowAppDescription() {
    appDescriptionText->text =
        "Version:" + PlatformServices::Version() + "   PlayerID:" + Player::Instance()->tqPlayerId;
}

// Counts the sample delay down in unscaled time: over a room the hold keeps game time at zero, and
// a scaled countdown would stand still. A long frame that takes the value from 0.2 to below -1
// still plays the sample, as the test for zero comes right after the subtraction.
void SettingsDialog::Update() {
    if (current_time > -1.0f) {
        current_time -= Time::unscaledDeltaTime();
        if (current_time <= 0.0f) {
            current_time = -1.0f;
            if (TQMusic* music = TQMusic::ExistingInstance()) {
                music->PlaySfx(TQMusic::sfxTileClear, 0);
            }
        }
    }
}

void SettingsDialog::SfxAdjustment(float aValue) {
    // One sample after the slider stops, not one per step.
    current_time = kSampleDelaySeconds;
    Player::Instance()->SetSfxVolume(aValue);
}

void SettingsDialog::MusicAdjustment(float aValue) {
    Player::Instance()->SetMusicVolume(aValue);
}

// The label reads the interval back from the profile instead of using `aValue`, so it shows what
// was stored.
void SettingsDialog::HintAdjustment(float aValue) {
    Player::Instance()->SetHintInterval(aValue);
    hintLabel->text = HintText(Player::Instance()->hintInterval());
}

// The clamp keeps FpsText within 30 to 60. The pacing changes while the slider moves; saving waits
// for ClosingDialog.
void SettingsDialog::PowerSavingAdjustment(float aValue) {
    Player* player = Player::Instance();
    player->powerSaving = std::clamp(aValue, 0.0f, 1.0f);
    fpsLabel->text = FpsText(player->powerSaving);
    player->ApplyPowerSaving();
}

// Saves the room's state and then, if a callback is set, the room's own player, before the dialogs
// close and the state change leaves the room. Without a room both saves are skipped.
void SettingsDialog::BtnMainSceneClicked() {
    if (GameLayer* room = GameLayer::Instance()) {
        room->SaveGameState();
        if (room->player.savePlayer) {
            room->player.savePlayer(room->player);
        }
    }
    PopAllDialogs();
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmMainMenu);
}

// Each goes through the dialog stack, which ignores a second tap while the first one's dialog
// is still opening.
void SettingsDialog::BtnHelpClicked() {
    TQDialogManager::Instance()->PushDialog(kHelpDialog);
}

void SettingsDialog::BtnLanguageClicked() {
    TQDialogManager::Instance()->PushDialog("SettingsLanguageDialog");
}

void SettingsDialog::BtnCloudClicked() {
    if (SceneManager::IsSceneRegistered(kCloudDialog)) {
        TQDialogManager::Instance()->PushDialog(kCloudDialog);
        return;
    }
    // No sign-in dialog in this build: say what the line means.
    MessageDialog::ShowDialogWithMessage(T("STTxtCloudSave"), T("STTxtCloudSaveHow"), true);
}

// Fits again after each change, since the on and off texts differ in length. The box of 544 by 68
// is the one PlaceButton uses.
void SettingsDialog::RefreshCloudStatus() {
    cloudSaveStatus->text = CloudStatusText();
    ShellUi::FitText(cloudSaveStatus.Get(), kWideButton - Vector2{24.0f, 16.0f});
}

// Marks the profile as changed before SavePlayer, whatever the slider handlers did, and lets the
// room go last.
void SettingsDialog::ClosingDialog() {
    TQDebug::Log("SettingsDialog: Closing Dialog: set dirtyFlag");
    Player* player = Player::Instance();
    player->dirtyFlag = true;
    player->ApplyPowerSaving();
    player->SavePlayer();
    Resume();
}

void SettingsDialog::Resume() {
    hold.Release();
}

// Releases the room also when the card is destroyed without ClosingDialog; after a normal close
// the second Release does nothing. Instance is cleared only if it still points here, so a newer
// card's pointer survives.
void SettingsDialog::OnDestroy() {
    Resume();
    if (Instance == this) {
        Instance = nullptr;
    }
    TQDialog::OnDestroy();
}

// ---- settings scene ----

void SettingsScene::Awake() {
    Time::SetTimeScale(1.0f);
}

// The flag must be set before the push, because the dialog reads it in Awake and Start.
void SettingsScene::Start() {
    SettingsDialog::callFromMainMenu = true;
    TQDialogManager::Instance()->PushDialog("SettingsDialog");
    TQEventManager::StartListening(TQEventManager::eventPopAllDialogs,
                                   TQEventManager::Listener::Of(this, &SettingsScene::SettingsDialogClosed));
}

// Stops listening before the state change, so a further pop-all event can't ask for the menu a
// second time.
void SettingsScene::SettingsDialogClosed() {
    TQEventManager::StopListening(TQEventManager::eventPopAllDialogs,
                                  TQEventManager::Listener::Of(this, &SettingsScene::SettingsDialogClosed));
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmMainMenu);
}

void SettingsScene::OnDestroy() {
    TQEventManager::StopListening(TQEventManager::Listener::Of(this, &SettingsScene::SettingsDialogClosed));
    // Over a room the dialog offers the room's buttons.
    SettingsDialog::callFromMainMenu = false;
}

// ---- help from the settings ----

void HelpSettingsDialog::Awake() {
    BuildCard(T("STHelpTitle"), T("STHelpBody"),
              {{"STBtnHowToPlay",
                [this] {
                    // The pages are a scene: over a room they would leave it, so they are
                    // offered from the main menu only.
                    PopAllDialogs();
                    ViewDirector::Instance()->ChangeState(ViewDirector::fsmHelpScene);
                }},
               {"DLBtnOk", [this] { PopDialog(); }}});
}

// The scene itself holds only a backdrop, the title and the SettingsScene component, whose Start
// pushes the card.
void SettingsDialog::Register() {
    ShellUi::RegisterDialog<SettingsDialog>("SettingsDialog");
    ShellUi::RegisterDialog<HelpSettingsDialog>(kHelpDialog);
    SceneManager::RegisterScene(ViewDirector::kSettingsScene, [](Scene&) {
        Canvas* canvas = ShellUi::CreateCanvas("SettingsSceneUI");
        ShellUi::Backdrop(canvas->gameObject());
        ShellUi::TitleArt(canvas->gameObject(), 140.0f, 64.0f);
        canvas->gameObject()->AddComponent<SettingsScene>();
    });
}

} // namespace km
