/*
 * Shows house ads, a banner strip during play and a full-screen interstitial after a won room, and
 * logs what happens to them. FollowGame runs on each Update and compares the states of the view
 * director and the board with those of the previous frame; the changes start the rest. An
 * interstitial is loaded when bonus mode begins, shown after a delay on the level-complete dialog,
 * closable after a count-down, and reset at the end of the frame in which it closes. The manager
 * keeps the loaded and showing flags, the dialog keeps the count-down, and interstitialDialog
 * links the two.
 */
#include "ads/tq_ad_manager.h"

#include "ads/tq_rate_app.h"
#include "board/game_constants.h"
#include "board/game_layer.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "progress/player.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"
#include "shell/view_director.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace km {

namespace {

// Over the room's display, under the dialogs.
constexpr int kBannerOrder = 5;
// The banner sits in the bottom strip between the settings button and the move count.
constexpr float kBannerLeft = 124.0f;
// Positive here and negated when placed: y grows downwards and the strip is anchored to the lower
// edge. kCloseBottom works the same way.
constexpr float kBannerBottom = 18.0f;
constexpr Vector2 kBannerSize{380.0f, 84.0f};
constexpr float kBannerTagLeft = 24.0f;
constexpr float kBannerMinFont = 16.0f;
constexpr Vector2 kBannerTagSize{72.0f, 40.0f};
constexpr Color kBannerColor = Color::FromBytes(52, 68, 128, 235);
constexpr Color kPanelColor = Color::FromBytes(18, 24, 56);
constexpr Vector2 kPanelButtonSize{520.0f, 100.0f};
constexpr Vector2 kBadgeSize{120.0f, 40.0f};
constexpr float kArtTop = 260.0f;
constexpr float kArtTile = 96.0f;
constexpr float kTitleTop = 520.0f;
constexpr Vector2 kTitleBox{640.0f, 160.0f};
constexpr float kBodyTop = 720.0f;
constexpr Vector2 kBodyBox{600.0f, 260.0f};
constexpr float kCloseBottom = 120.0f;
// House ads earn nothing; the paid event reports that in no currency.
constexpr const char* kNoCurrency = "XXX";

// The house banner's tips, one per banner shown, in turn.
constexpr std::array<const char*, 4> kBannerTips{"TxtAdTip1", "TxtAdTip2", "TxtAdTip3", "TxtAdTip4"};

// Does nothing while no audio hook is set. Calls come in pairs: ShowFullScreen pauses, and the
// coroutine of InterstitialClosing resumes.
void PauseAudio(bool paused) {
    if (Player::Hooks().pauseAudio) {
        Player::Hooks().pauseAudio(paused);
    }
}

// The board's phases in which the player plays the room.
bool IsPlayState(std::string_view state) {
    // fsmBonusMode is not in the list, so the banner goes down when a won room enters it, in the
    // same pass of FollowGame that loads the interstitial.
    constexpr std::array<std::string_view, 9> play{
        GameLayer::fsmGameInProgress,  GameLayer::fsmWaitForTouch, GameLayer::fsmNoMove,
        GameLayer::fsmBoardRegenerate, GameLayer::fsmDestroyTiles, GameLayer::fsmWaitForDrop,
        GameLayer::fsmDropTiles,       GameLayer::fsmCPUMovement,  GameLayer::fsmGameContinue};
    return std::find(play.begin(), play.end(), state) != play.end();
}

Text* Label(GameObject* parent, const std::string& name, const std::string& text, float size, Color color,
            bool bold) {
    Text* label = ShellUi::PlainLabel(parent, name, text, size, color, bold);
    return label;
}

} // namespace

void TQAdManager::Awake() {
    InstallDefaultEvents();
}

// Repeated calls return at once, so the volume is taken over here no more than once.
void TQAdManager::Init() {
    if (initialized) {
        return;
    }
    initialized = true;
    TQDebug::Log("TQAdManager: house ads ready (no ad network)");
    // Remembering the volume spares FollowGame from applying it again. Without a player yet,
    // FollowGame picks it up as soon as it differs from lastMusicVolume.
    if (const Player* player = Player::ExistingInstance()) {
        AdVolume(player->musicVolume());
        lastMusicVolume = player->musicVolume();
    }
}

// The default handlers only write to the log. ShowFullScreen, ClickInterstitial and
// InterstitialClosing test a handler before calling it, so an empty one is skipped.
void TQAdManager::InstallDefaultEvents() {
    events.paid = [](long long value, const std::string& currency) {
        TQDebug::Log("Interstitial ad paid " + std::to_string(value) + " " + currency + ".");
    };
    events.impression = [] { TQDebug::Log("Interstitial ad recorded an impression."); };
    events.clicked = [] { TQDebug::Log("Interstitial ad was clicked."); };
    events.opened = [] { TQDebug::Log("Interstitial ad full screen content opened."); };
    events.closed = [] { TQDebug::Log("Interstitial ad full screen content closed."); };
    events.failedToOpen = [](const std::string& error) {
        TQDebug::LogError("Interstitial ad failed to open full screen content with error : " + error);
    };
}

// Consent is read at the time of the request, so a changed answer applies from the next one. With
// no player loaded the request counts as non-personalised, the same as a refusal.
AdRequest TQAdManager::MakeRequest(const char* unitSetting) const {
    AdRequest request;
    request.unitId = Settings::GetOr(unitSetting, "");
    const Player* player = Player::ExistingInstance();
    request.nonPersonalized = player == nullptr || !player->GDPRconsentAgreed;
    return request;
}

void TQAdManager::LogRequest(const char* what, const AdRequest& request) const {
    TQDebug::Log(std::string("TQAdManager: ") + what + " request for unit \"" + request.unitId + "\", " +
                 (request.nonPersonalized ? "non-personalised (no consent)" : "personalised"));
}

// ---- banner ----

void TQAdManager::ShowBanner(bool showed) {
    // The old banner goes first in both cases, so showing while one is up replaces it and two
    // never overlap. Clearing the handle makes IsBannerShowing false at once, whenever the object
    // itself is destroyed.
    if (GameObject* old = bannerView.Get()) {
        GameObject::Destroy(old);
        bannerView = nullptr;
    }
    if (!showed) {
        return;
    }
    // Always a fresh request.
    const AdRequest request = MakeRequest(kBannerUnitSetting);
    ++bannerRequests_;
    LogRequest("banner", request);
    BuildBanner();
}

bool TQAdManager::IsBannerShowing() const {
    return static_cast<bool>(bannerView);
}

// Builds the strip with its tag and tip on a canvas of its own, so destroying the canvas object
// removes the whole banner.
void TQAdManager::BuildBanner() {
    Canvas* canvas = ShellUi::CreateCanvas(kBannerName, kBannerOrder);
    GameObject* root = canvas->gameObject();
    Image* strip = Image::Create(root, "Strip", kBannerColor);
    strip->cornerRadius = kBannerSize.y / 2.0f;
    // A banner takes no taps from the board around it; it is a promotion, not a button.
    strip->raycastTarget = false;
    RectTransform::Of(strip->gameObject())->Place({0.0f, 1.0f}, {kBannerLeft, -kBannerBottom}, kBannerSize);
    Text* tag = Label(strip->gameObject(), "Tag", TQLocalizationManager::Text("TxtAdTag"),
                      ShellUi::kFontSmall - 2.0f, ShellUi::kAccent, true);
    RectTransform::Of(tag->gameObject())->Place({0.0f, 0.5f}, {kBannerTagLeft, 0.0f}, kBannerTagSize);
    ShellUi::FitText(tag, kBannerTagSize);
    const char* tipKey = kBannerTips[static_cast<std::size_t>(bannerTip) % kBannerTips.size()];
    // Advances on each build, a refresh after regained focus included, and wraps round: index 3
    // shows TxtAdTip4 and the next is 0 again.
    bannerTip = (bannerTip + 1) % static_cast<int>(kBannerTips.size());
    Text* tip = Label(strip->gameObject(), "Tip", TQLocalizationManager::Text(tipKey), ShellUi::kFontSmall,
                      ShellUi::kText, false);
    tip->align = TextAlign::LEFT;
    // The tip takes what the tag and the rounded right end leave: 24 + 72 + 8 puts its left edge
    // at 104, and 380 - 104 - 42 makes it 234 wide. Its height is 84 - 12 = 72.
    const float tipLeft = kBannerTagLeft + kBannerTagSize.x + 8.0f;
    const Vector2 tipBox{kBannerSize.x - tipLeft - kBannerSize.y / 2.0f, kBannerSize.y - 12.0f};
    // The strip is small: a long tip goes below the type scale rather than out of it.
    ShellUi::FitText(tip, tipBox);
    // Goes down one unit at a time until the wrapped height fits the box or the size reaches
    // kBannerMinFont; the floor also ends the loop for a text that would never fit.
    while (tip->fontSize > kBannerMinFont && tip->PreferredSize(tipBox.x).y > tipBox.y) {
        tip->fontSize -= 1.0f;
    }
    RectTransform::Of(tip->gameObject())->Place({0.0f, 0.5f}, {tipLeft, 0.0f}, tipBox);
    bannerView = root;
}

// ---- interstitial ----

void TQAdManager::LoadInterstitial() {
    // Dropped before the new request, so a failed load leaves nothing to show, not even an
    // interstitial loaded earlier.
    interstitialLoaded = false;
    const AdRequest request = MakeRequest(kInterstitialUnitSetting);
    ++interstitialRequests_;
    LogRequest("interstitial", request);
    if (request.unitId.empty()) {
        TQDebug::LogError(
            std::string("interstitial ad failed to load an ad with error : no ad unit (setting \"") +
            kInterstitialUnitSetting + "\" is empty)");
        return;
    }
    // The ad is built locally, so loading finishes within this call and there is no pending state
    // to wait for.
    interstitialLoaded = true;
    TQDebug::Log("Interstitial ad loaded with response : house ad for unit " + request.unitId);
}

bool TQAdManager::IsInterstitialShowing() const {
    return interstitialShowing;
}

GameObject* TQAdManager::interstitial() const {
    InterstitialAdDialog* dialog = interstitialDialog.Get();
    return dialog ? dialog->gameObject() : nullptr;
}

void TQAdManager::ShowFullScreen() {
    // Covers both a show without a load, for example after an empty ad unit, and a second show
    // while one is still up. Either is logged and changes nothing.
    if (!interstitialLoaded || interstitialShowing) {
        TQDebug::LogError("Interstitial ad is not ready yet.");
        return;
    }
    TQDebug::Log("Showing interstitial ad.");
    // Each interstitial is shown once.
    interstitialLoaded = false;
    // Set before the push because the closing path depends on it: IsInterstitialClosable and
    // InterstitialClosing do nothing while it is false.
    interstitialShowing = true;
    // On the dialog stack, over everything open: Escape and the focus belong to it.
    TQDialogManager::Instance()->PushDialog(kInterstitialName);
    // The stopped clock and the paused audio stay until the coroutine in InterstitialClosing
    // undoes both.
    Time::SetTimeScale(0.0f);
    PauseAudio(true);
    if (events.opened) {
        events.opened();
    }
    if (events.impression) {
        events.impression();
    }
    if (events.paid) {
        events.paid(0, kNoCurrency);
    }
}

void TQAdManager::ClickInterstitial() {
    if (interstitialShowing && events.clicked) {
        events.clicked();
    }
}

// True only after the count-down: the dialog raises closable itself in Update, and the manager
// merely reads it.
bool TQAdManager::IsInterstitialClosable() const {
    const InterstitialAdDialog* dialog = interstitialDialog.Get();
    return interstitialShowing && dialog && dialog->closable;
}

void TQAdManager::CloseInterstitial() {
    InterstitialAdDialog* dialog = interstitialDialog.Get();
    // The ad must also be on top of the stack, so a request to close it does nothing while another
    // dialog lies over it.
    if (!IsInterstitialClosable() || TQDialogManager::Instance()->TopDialog() != dialog) {
        return;
    }
    dialog->PopDialog();
}

// Second half of closing, reached through the dialog's ClosingDialog. The closed event goes out at
// once, but the ad still counts as showing until the frame ends, which holds back the banner and
// the rating prompt for that long.
void TQAdManager::InterstitialClosing() {
    if (!interstitialShowing || closeOnEndOfFrame) {
        return;
    }
    if (events.closed) {
        events.closed();
    }
    // Blocks a second call in the same frame, which would report the closing twice and start
    // another coroutine.
    closeOnEndOfFrame = true;
    // The manager is passed as a parameter because a coroutine copies its parameters into its
    // frame. A capture would live in the temporary lambda, which is gone by the time the coroutine
    // resumes.
    StartCoroutine([](TQAdManager* self) -> Routine {
        co_await WaitForEndOfFrame();
        self->closeOnEndOfFrame = false;
        self->interstitialShowing = false;
        self->interstitialDialog = nullptr;
        Time::SetTimeScale(1.0f);
        PauseAudio(false);
    }(this));
}

void InterstitialAdDialog::Awake() {
    // The ad keeps the game clock stopped; the dialogs under it would have set it going.
    Time::SetTimeScale(0.0f);
    ClickBackgroundClose = false;
    TQAdManager* ads = TQAdManager::Instance();
    // Gives the manager its handle for the closable and top-of-stack checks; the closing coroutine
    // clears it again.
    ads->interstitialDialog = this;
    GameObject* root = gameObject();
    // The whole panel is the promotion: a tap on it is the ad's click.
    Button* panel = Button::Create(root, "DialogBaseImage", {}, kPanelColor);
    RectTransform::Of(panel->gameObject())->Stretch();
    // Keeps keyboard focus off the full-screen panel, so that it can go to the close button once
    // that appears.
    panel->navigable = false;
    panel->onClick.AddListener([] { TQAdManager::Instance()->ClickInterstitial(); });
    panel->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.0f;
    DialogBaseImage = panel->GetComponent<Image>();
    GameObject* face = panel->gameObject();
    Image* glow = ShellUi::Backdrop(face);
    // Lets taps pass through the backdrop to the panel, where they count as clicks on the ad.
    glow->raycastTarget = false;

    Text* badge = Label(face, "Badge", TQLocalizationManager::Text("TxtAdBadge"), ShellUi::kFontSmall,
                        ShellUi::kAccent, true);
    RectTransform::Of(badge->gameObject())->Place({0.0f, 0.0f}, {40.0f, 24.0f}, kBadgeSize);
    ShellUi::TitleArt(face, kArtTop, kArtTile);
    Text* title = Label(face, "Title", TQLocalizationManager::Text("DLAdPanelTitle"),
                        ShellUi::kFontTitle - 12.0f, ShellUi::kAccent, true);
    ShellUi::FitText(title, kTitleBox);
    RectTransform::Of(title->gameObject())->Place({0.5f, 0.0f}, {0.0f, kTitleTop}, kTitleBox);
    Text* body = Label(face, "Body", TQLocalizationManager::Text("DLAdPanelBody"), ShellUi::kFontButton,
                       ShellUi::kText, false);
    ShellUi::FitText(body, kBodyBox);
    RectTransform::Of(body->gameObject())->Place({0.5f, 0.0f}, {0.0f, kBodyTop}, kBodyBox);

    // The close button comes after a short wait; until then a count-down stands in its place.
    Text* label = Label(face, "CloseIn", {}, ShellUi::kFontBody, ShellUi::kTextDim, false);
    RectTransform::Of(label->gameObject())->Place({0.5f, 1.0f}, {0.0f, -kCloseBottom}, kPanelButtonSize);
    countdown = label;
    Button* button = ShellUi::MenuButton(face, "BtnClose", "DLAdClose", ShellUi::ButtonStyle::PRIMARY,
                                         [] { TQAdManager::Instance()->CloseInterstitial(); });
    RectTransform::Of(button->gameObject())->Place({0.5f, 1.0f}, {0.0f, -kCloseBottom}, kPanelButtonSize);
    // Hidden, in the same place as the count-down, until Update swaps the two.
    button->gameObject()->SetActive(false);
    closeButton = button;
    // Taken from the unscaled clock, because the scaled one stands still while the ad is up and
    // the wait would never end.
    closableAt = Time::unscaledTime() + TQAdManager::kCloseDelaySeconds;
}

// Refreshes the count-down until the deadline, then makes the ad closable exactly once; after that
// the first test ends each call.
void InterstitialAdDialog::Update() {
    if (closable) {
        return;
    }
    const double left = closableAt - Time::unscaledTime();
    if (left > 0.0) {
        if (Text* label = countdown.Get()) {
            // Rounded up, so 2.1 seconds left reads 3 and the last fraction of a second still
            // reads 1, never 0.
            label->text = TQLocalizationManager::Format(
                "DLAdCloseIn", {std::to_string(std::max(1, static_cast<int>(std::ceil(left))))});
        }
        return;
    }
    closable = true;
    // Now Escape closes it too.
    ClickBackgroundClose = true;
    if (Text* label = countdown.Get()) {
        label->gameObject()->SetActive(false);
    }
    if (Button* button = closeButton.Get()) {
        button->gameObject()->SetActive(true);
        // The button becomes the default and takes the focus only now, after it has been made
        // active.
        defaultButton = button;
        Input::SetFocus(button);
    }
}

// Hands over to the manager, which restores the clock and the audio and clears the showing flag.
void InterstitialAdDialog::ClosingDialog() {
    TQAdManager::Instance()->InterstitialClosing();
}

// ---- volume ----

void TQAdManager::AdVolume(float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    // Any volume under kMuteVolume counts as silence: muted is set and the stored volume becomes
    // exactly 0 instead of a faint remainder.
    muted = volume < kMuteVolume;
    volume_ = muted ? 0.0f : volume;
}

// ---- following the game ----

void TQAdManager::Update() {
    FollowGame();
}

void TQAdManager::OnApplicationFocus(bool focused) {
    // Back in focus during a room: a fresh banner.
    if (focused && IsBannerShowing()) {
        // The banner is already up, so FollowGame would see no difference and leave the old one;
        // the refresh has to be asked for here.
        ShowBanner(true);
    }
}

// Polls the game instead of being called by it. Work that must happen once per phase hangs on a
// comparison with the state names saved at the end of the previous pass.
void TQAdManager::FollowGame() {
    if (const Player* player = Player::ExistingInstance();
        player && player->musicVolume() != lastMusicVolume) {
        lastMusicVolume = player->musicVolume();
        AdVolume(lastMusicVolume);
    }
    const ViewDirector* director = ViewDirector::ExistingInstance();
    // A missing director or room gives an empty name, which matches none of the phases below, so
    // neither needs a separate null test later.
    const std::string directorState = director ? director->GetCurrentStateName() : std::string();
    GameLayer* room = GameLayer::Instance();
    const std::string roomState = room ? room->fsm.GetCurrentStateName() : std::string();

    // The banner: while a room is played, and no dialog or full-screen ad lies over it.
    const bool dialogsOpen = TQDialogManager::HasInstance() && !TQDialogManager::Instance()->IsEmpty();
    const bool wantBanner = room != nullptr && directorState == ViewDirector::fsmGameScene &&
                            IsPlayState(roomState) && !dialogsOpen && !IsInterstitialShowing();
    // Acts only on a difference. Calling ShowBanner in each frame would make a new request and
    // move on to the next tip every time.
    if (wantBanner != IsBannerShowing()) {
        ShowBanner(wantBanner);
    }

    // A won room's bonus mode asks for the interstitial of its room-complete dialog.
    if (room && roomState == GameLayer::fsmBonusMode && lastRoomState != GameLayer::fsmBonusMode) {
        // Only the first frame of bonus mode gets here, so a won room makes one request however
        // long the mode lasts.
        LoadInterstitial();
    }

    if (directorState == ViewDirector::fsmLevelCompleteDialog) {
        if (lastDirectorState != ViewDirector::fsmLevelCompleteDialog) {
            // A time of zero or more means the delay is running, and -1 means it has run out or
            // never started. Each entry into the dialog starts it afresh and allows one rating
            // prompt.
            levelCompleteSince = Time::unscaledTime();
            rateAsked = false;
        }
        // Outside DEBUG, an ad is due only with a player whose current stage is past the first.
        // Otherwise the delay still runs, since the rating prompt waits for it too.
        const bool adDue = GameConstants::DEBUG ||
                           (Player::ExistingInstance() && Player::ExistingInstance()->currentStage > 1);
        if (levelCompleteSince >= 0.0 &&
            Time::unscaledTime() - levelCompleteSince >= kFullScreenDelaySeconds) {
            // Ends the delay before the ad is shown, so ShowFullScreen is tried once per dialog,
            // even when it refuses because nothing was loaded.
            levelCompleteSince = -1.0;
            if (adDue) {
                ShowFullScreen();
            }
        }
        // The rating prompt once the dialog has settled and no ad is over it.
        if (levelCompleteSince < 0.0 && !rateAsked && !IsInterstitialShowing()) {
            // Reached in the same frame when no ad came up. After an ad it waits until the closing
            // coroutine has cleared the showing flag.
            rateAsked = true;
            TQRateApp::Instance()->ShowRateDialog();
        }
    } else {
        // Leaving the dialog before the delay is over cancels the ad and the rating prompt.
        levelCompleteSince = -1.0;
    }
    // Must stay last: saved any earlier, the names would equal the current ones and the entry into
    // bonus mode or the dialog would go unnoticed.
    lastRoomState = roomState;
    lastDirectorState = directorState;
}

} // namespace km
