/*
 * Builds the shell's dialogs in code and runs the card shown after a won room. The smaller dialogs
 * build their card in Awake, and their button handlers pop dialogs, change the profile or ask the
 * ViewDirector for the next state. The room-complete card runs in steps: Awake builds it, Setup
 * resets the counters, Update feeds Count until the bar reaches its target, then PopupStars,
 * ShowButtons and ShowBtnContinue follow on timers. A tap or key runs the same steps at once
 * through FinishAnimation. Player is the shared state, and Awake corrects its room figures before
 * the later steps read them.
 */
#include "shell/shell_dialogs.h"

#include "board/game_constants.h"
#include "engine/core/game_object.h"
#include "engine/core/platform_services.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/sprite_atlas.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "foundation/tq_event_manager.h"
#include "progress/achievement_manager.h"
#include "progress/maze_route.h"
#include "progress/player.h"
#include "shell/achievement_scene.h"
#include "shell/level_scene.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_background.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"
#include "shell/tq_localized_text.h"
#include "shell/tq_music.h"
#include "shell/tq_score_counter.h"
#include "shell/view_director.h"

namespace km {

namespace {

constexpr int kMaxStars = 3;

std::string T(const char* key) {
    return TQLocalizationManager::Text(key);
}

// A dialog scene: a canvas on a root object that carries the dialog component.
void BuildBackground(Scene&) {
    Canvas* canvas = ShellUi::CreateCanvas(TQDialogManager::strDialogBgName, ShellUi::kDialogBackgroundOrder);
    Image* dim = Image::Create(canvas->gameObject(), "BackgroundImage", ShellUi::kDim);
    RectTransform::Of(dim->gameObject())->Stretch();
    auto* background = canvas->gameObject()->AddComponent<TQDialogBackground>();
    background->BackgroundImage = dim;
}

} // namespace

// The names under which Register below adds the dialogs; the two lists have to be changed
// together. The background scene is registered there too but isn't named here.
const char* const ShellDialogs::kDialogNames[5] = {"ExitDialog", "MessageDialog", "ContinueDialog",
                                                   "SettingsLanguageDialog",
                                                   ViewDirector::kLevelCompleteDialogScene};

// ---- exit ----

void ExitDialog::Awake() {
    Time::SetTimeScale(1.0f);
    BuildCard(T("DLExitTitle"), T("DLExitBody"),
              {{"DLExitNo", [this] { BtnNoClicked(); }}, {"DLExitYes", [this] { BtnYesClicked(); }}});
}

// Raises the flag and listens for the one-dialog pop event, so the flag also drops when the card
// is closed by something other than its two buttons.
void ExitDialog::Start() {
    showing = true;
    TQEventManager::StartListening(TQEventManager::eventPopOneDialog,
                                   TQEventManager::Listener::Of(this, &ExitDialog::ResetShowingFlag));
}

void ExitDialog::BtnYesClicked() {
    showing = false;
    PopDialog();
    PlatformServices::Quit();
}

void ExitDialog::BtnNoClicked() {
    showing = false;
    PopDialog();
}

// Works once: it takes its own listener off, so later pops of other dialogs no longer reach it.
void ExitDialog::ResetShowingFlag() {
    showing = false;
    TQEventManager::StopListening(TQEventManager::eventPopOneDialog,
                                  TQEventManager::Listener::Of(this, &ExitDialog::ResetShowingFlag));
}

void ExitDialog::OnDestroy() {
    showing = false;
    TQEventManager::StopListening(TQEventManager::Listener::Of(this, &ExitDialog::ResetShowingFlag));
    TQDialog::OnDestroy();
}

// ---- message ----

void MessageDialog::ShowDialogWithMessage(const std::string& aTitle, const std::string& aMsg,
                                          bool showOKBtn) {
    // The text is handed over through static fields, because the dialog object doesn't exist yet;
    // its Awake reads them. They have to be set before the push, and a second call before that
    // Awake replaces the first message.
    msgDialogTitle = aTitle;
    msgDialogMessage = aMsg;
    showOkButton = showOKBtn;
    TQDialogManager::Instance()->PushDialog("MessageDialog");
}

// Without the OK button a click on the background doesn't close the card either, so the code that
// opened it has to pop it.
void MessageDialog::Awake() {
    std::vector<CardButton> buttons;
    if (showOkButton) {
        buttons.push_back({"DLBtnOk", [this] { PopDialog(); }});
    }
    BuildCard(msgDialogTitle, msgDialogMessage, buttons);
    ClickBackgroundClose = showOkButton;
}

// ---- continue ----

void ContinueDialog::Awake() {
    Time::SetTimeScale(1.0f);
    const Player* player = Player::Instance();
    // gameLevel counts from 0, so without a stored room label level 4 is shown as room 5.
    const std::string room =
        player->gameLevelRoomNum.empty() ? std::to_string(player->gameLevel + 1) : player->gameLevelRoomNum;
    BuildCard(T("DLContinueTitle"), TQLocalizationManager::Format("DLContinueBody", {room}),
              {{"DLContinueYes", [this] { BtnYesClicked(); }}, {"DLContinueNo", [this] { BtnNoClicked(); }}});
}

void ContinueDialog::BtnYesClicked() {
    PopAllDialogs();
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmGameScene);
}

// Leads to the same state as Yes; the difference is the profile. It has to be reset and saved
// before the state change, so the game scene starts from the reset level.
void ContinueDialog::BtnNoClicked() {
    PopAllDialogs();
    Player* player = Player::Instance();
    player->ResetGameLevel();
    player->SavePlayer();
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmGameScene);
}

// ---- language ----

namespace {

constexpr float kLanguageCardWidth = 600.0f;
constexpr Vector2 kLanguageButtonSize{250.0f, 76.0f};
constexpr float kLanguageGap = 16.0f;
constexpr float kLanguageTitleHeight = 64.0f;
constexpr float kLanguagePadding = 36.0f;
constexpr const char* kTick = "\u2713 ";

} // namespace

// Lays the languages out in two columns, filled row by row: index 3 falls in column 1 of row 1,
// both counted from 0. The button for the language in use gets the accent colour, the tick and the
// role of default button; if no code matches, this method sets no default.
void SettingsLanguageDialog::Awake() {
    Time::SetTimeScale(1.0f);
    Image* card = Image::Create(gameObject(), "DialogBaseImage", ShellUi::kSurface);
    card->cornerRadius = ShellUi::kCornerRadius;
    card->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.0f;
    DialogBaseImage = card;
    Text* heading = ShellUi::Label(card->gameObject(), "Title", "STLanguage", ShellUi::kFontHeading,
                                   ShellUi::kAccent, true);
    RectTransform::Of(heading->gameObject())
        ->Place({0.5f, 0.0f}, {0.0f, kLanguagePadding},
                {kLanguageCardWidth - 2 * kLanguagePadding, kLanguageTitleHeight});

    // The language the game speaks now (the run's, when one was given).
    const std::string current = TQLocalizationManager::Instance()->languageCode();
    const float top = kLanguagePadding + kLanguageTitleHeight + kLanguageGap;
    const int count = static_cast<int>(Player::kLanguageCodes.size());
    for (int i = 0; i < count; ++i) {
        const bool ticked = current == Player::kLanguageCodes[static_cast<std::size_t>(i)];
        Button* button = Button::Create(
            card->gameObject(), std::string("Btn") + Player::kLanguageCodes[static_cast<std::size_t>(i)], {},
            ticked ? ShellUi::kAccent : ShellUi::kSurfaceRaised);
        if (Image* face = button->GetComponent<Image>()) {
            face->cornerRadius = ShellUi::kCornerRadius;
        }
        Text* label = ShellUi::PlainLabel(
            button->gameObject(), "Label",
            (ticked ? kTick : "") + std::string(availableLangsName[static_cast<std::size_t>(i)]),
            ShellUi::kFontButton - 4.0f, ticked ? ShellUi::kAccentText : ShellUi::kText, true);
        RectTransform::Of(label->gameObject())->Stretch(8.0f);
        const int column = i % 2;
        const int row = i / 2;
        RectTransform* rt = RectTransform::Of(button->gameObject());
        const float x = (column == 0 ? -1.0f : 1.0f) * (kLanguageButtonSize.x + kLanguageGap) / 2.0f;
        const float y = top + static_cast<float>(row) * (kLanguageButtonSize.y + kLanguageGap);
        rt->Place({0.5f, 0.0f}, {x, y + kLanguageButtonSize.y / 2.0f}, kLanguageButtonSize);
        rt->pivot = {0.5f, 0.5f};
        button->onClick.AddListener([this, i] { BtnLanguageSelected(i); });
        if (ticked) {
            defaultButton = button;
        }
    }
    // Rounds up, so an odd last language gets a row of its own. The last row needs no gap below
    // it: 5 languages make 3 rows and a height of 116 + 3 * 92 - 16 + 36 = 412.
    const int rows = (count + 1) / 2;
    const float height = top + static_cast<float>(rows) * (kLanguageButtonSize.y + kLanguageGap) -
                         kLanguageGap + kLanguagePadding;
    RectTransform::Of(card->gameObject())->Place({0.5f, 0.5f}, {0.0f, 0.0f}, {kLanguageCardWidth, height});
}

// Ignores an index outside the list, and for the language already in use just closes this dialog
// without touching the profile. Otherwise it stores the code, reloads the texts and closes all
// dialogs; the localized labels still found are refreshed at the end, when the new texts are
// loaded.
void SettingsLanguageDialog::BtnLanguageSelected(int index) {
    if (index < 0 || index >= static_cast<int>(Player::kLanguageCodes.size())) {
        return;
    }
    Player* player = Player::Instance();
    const std::string code = Player::kLanguageCodes[static_cast<std::size_t>(index)];
    if (TQLocalizationManager::Instance()->languageCode() == code) {
        PopDialog();
        return;
    }
    player->preferredLanguage = code;
    player->dirtyFlag = true;
    player->SavePlayer();
    // A choice made in the game outlasts a language given for the run.
    TQLocalizationManager::SetLanguageOverride({});
    // The order matters: the override is cleared before the load, so the load can follow the new
    // preference, and the achievement texts are read only after the load has brought the new
    // language.
    TQLocalizationManager::Instance()->LoadLocalizedText();
    AchievementManager::Instance().ReadLocalizedString();
    // Dialogs are closed rather than relabelled, as they write texts in Awake that no label
    // refresh reaches; they are built in the new language when opened again.
    PopAllDialogs();
    for (TQLocalizedText* label : FindObjectsOfType<TQLocalizedText>(true)) {
        label->Apply();
    }
}

// ---- room complete ----

namespace {

constexpr float kCompleteCardWidth = 620.0f;
constexpr float kCompletePadding = 36.0f;
constexpr float kCompleteInner = kCompleteCardWidth - 2.0f * kCompletePadding;
constexpr float kCompleteTitleHeight = 60.0f;
constexpr float kRoomLineHeight = 40.0f;
constexpr float kBigStarSize = 120.0f;
constexpr float kBigStarGap = 24.0f;
constexpr float kScoreLabelHeight = 30.0f;
constexpr float kScoreHeight = 76.0f;
constexpr float kCompleteScoreFont = 64.0f;
constexpr float kCoinRowHeight = 48.0f;
constexpr float kCoinIcon = 40.0f;
constexpr float kCoinTextWidth = 130.0f;
constexpr float kBarHeight = 18.0f;
constexpr float kMarkSize = 40.0f;
constexpr float kRankHeight = 84.0f;
constexpr float kAchievementHeight = 84.0f;
constexpr float kRowGap = 18.0f;
constexpr Vector2 kNextButtonSize{kCompleteInner, 96.0f};
constexpr float kSmallButtonHeight = 80.0f;
constexpr float kSmallButtonGap = 12.0f;
constexpr float kStarPopSeconds = 0.3f;
constexpr float kMarkPopSeconds = 0.2f;
constexpr float kButtonsFadeSeconds = 0.2f;
constexpr float kMarkPunch = 1.5f;
constexpr const char* kHudCoinSprite = "hud_coin";
constexpr const char* kAchievementDetails = "AchievementDetailsDialog";
constexpr Color kStarOff = Color::FromBytes(70, 84, 140);
constexpr Color kBarTrack = Color::FromBytes(8, 12, 30, 220);
constexpr Color kBarFill = Color::FromBytes(255, 204, 64);
// Fractions of the full bar. The same values place the marks in Awake and light them in Count, so
// a mark lights when the fill reaches its share. There has to be one for each entry of starMarks,
// since Awake indexes both with the same counter.
constexpr std::array<float, 3> kStarShares{GameConstants::kAwardStar1, GameConstants::kAwardStar2,
                                           GameConstants::kAwardStar3};

// `top` is the upper edge; the pivot in the middle lets the stars and marks grow about their
// centre when their scale is animated. A heading 60 high at top 36 has its centre at 66.
void PlaceTop(GameObject* object, float x, float top, Vector2 size) {
    RectTransform* rt = RectTransform::Of(object);
    rt->Place({0.5f, 0.0f}, {x, top + size.y / 2.0f}, size);
    rt->pivot = {0.5f, 0.5f};
}

void PlayOnce(const TQMusic::SoundNames& sound) {
    if (TQMusic* music = TQMusic::ExistingInstance()) {
        music->PlaySfx(sound, 0);
    }
}

} // namespace

// A lower place is better. Known 12 and now 9 gives place 9 with a gain of 3; known 12 and now 12
// or 15 gives nothing. Without a known place, in another week or with no place now there is
// nothing to compare, so the result is empty too.
std::optional<WeeklyRankGain> LevelCompleteDialog::BetterWeeklyRank(int knownPosition, bool sameWeek,
                                                                    int position) {
    if (knownPosition <= 0 || !sameWeek || position <= 0 || position >= knownPosition) {
        return std::nullopt;
    }
    return WeeklyRankGain{position, knownPosition - position};
}

// Builds the whole card, including the parts that stay hidden until the animation reaches them.
// `y` is the cursor from top to bottom, and the optional rank and achievement rows each add 84 +
// 18 = 102 to it: the card is 720 high without them, 822 with one and 924 with both.
void LevelCompleteDialog::Awake() {
    // The director unloads this scene; it is not on the dialog stack.
    isDestroyedByManager = true;
    Time::SetTimeScale(1.0f);
    Player& player = *Player::Instance();
    // A room without coins to get counts as out of one; a count above the room's is its maximum.
    player.statLevelMaxCoin = std::max(player.statLevelMaxCoin, 1);
    // Needs the maximum raised to at least 1 first: clamp wants an upper bound not below the lower
    // one, and Setup divides by it. 12 coins of 10 become 10. The corrected values go back into
    // the profile, where Setup, Count and PopupStars read them.
    player.statLevelCoin = std::clamp(player.statLevelCoin, 0, player.statLevelMaxCoin);
    player.statLevelStar = std::clamp(player.statLevelStar, 0, kMaxStars);

    Image* dim = Image::Create(gameObject(), "Dim", ShellUi::kDim);
    RectTransform::Of(dim->gameObject())->Stretch();
    Image* card = Image::Create(gameObject(), "DialogBaseImage", ShellUi::kSurface);
    card->cornerRadius = ShellUi::kCornerRadius;
    card->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.0f;
    DialogBaseImage = card;
    GameObject* face = card->gameObject();

    float y = kCompletePadding;
    Text* heading = ShellUi::Label(face, "Title", "LCTitle", ShellUi::kFontHeading, ShellUi::kAccent, true);
    PlaceTop(heading->gameObject(), 0.0f, y, {kCompleteInner, kCompleteTitleHeight});
    ShellUi::FitText(heading, {kCompleteInner, kCompleteTitleHeight});
    y += kCompleteTitleHeight;
    const CompletedRoomSummary& room = completedRoom;
    Text* where =
        ShellUi::PlainLabel(face, "RoomText",
                            TQLocalizationManager::Format(
                                "TxtFloorRoom", {TQLocalizationManager::Number(room.stage), room.roomLabel}),
                            ShellUi::kFontBody, ShellUi::kTextDim);
    PlaceTop(where->gameObject(), 0.0f, y, {kCompleteInner, kRoomLineHeight});
    y += kRoomLineHeight + kRowGap;

    // The three stars: dim places, the earned ones pop in over them.
    for (int i = 0; i < kMaxStars; ++i) {
        const float x = (static_cast<float>(i) - 1.0f) * (kBigStarSize + kBigStarGap);
        // The middle star sits a little higher, as on a podium.
        const float top = y + (i == 1 ? 0.0f : 14.0f);
        Text* place = ShellUi::PlainLabel(face, "StarPlace" + std::to_string(i + 1), "\u2605",
                                          kBigStarSize - 10.0f, kStarOff, true);
        PlaceTop(place->gameObject(), x, top, {kBigStarSize, kBigStarSize});
        Text* star = ShellUi::PlainLabel(face, "star" + std::to_string(i + 1), "\u2605", kBigStarSize - 10.0f,
                                         ShellUi::kAccent, true);
        star->shadowColor = Color::FromBytes(0, 0, 0, 160);
        PlaceTop(star->gameObject(), x, top, {kBigStarSize, kBigStarSize});
        // Stays inactive until PopStar; a star that wasn't earned leaves only its dim place
        // visible.
        star->gameObject()->SetActive(false);
        stars[static_cast<std::size_t>(i)] = star;
    }
    // The 14 is the drop of the outer two stars, which the row must hold as well.
    y += kBigStarSize + 14.0f + kRowGap;

    Text* scoreLabel = ShellUi::Label(face, "ScoreLabel", "LCScore", ShellUi::kFontSmall, ShellUi::kTextDim);
    PlaceTop(scoreLabel->gameObject(), 0.0f, y, {kCompleteInner, kScoreLabelHeight});
    y += kScoreLabelHeight;
    Text* score = ShellUi::PlainLabel(face, "ScoreText", {}, kCompleteScoreFont, ShellUi::kText, true);
    PlaceTop(score->gameObject(), 0.0f, y, {kCompleteInner, kScoreHeight});
    auto* counter = score->gameObject()->AddComponent<TQScoreCounter>();
    counter->formatNumber = [](double value) {
        return TQLocalizationManager::Number(static_cast<std::int64_t>(value));
    };
    scoreText = score;
    y += kScoreHeight + kRowGap;

    // The coin bar: the coin, the bar with its three star marks, the count.
    const float barWidth = kCompleteInner - kCoinIcon - kCoinTextWidth - 2.0f * kRowGap;
    // With an inner width of 548 the bar is 548 - 40 - 130 - 36 = 342 wide and runs from -216 to
    // 126; the box of the count starts at 144, one gap further on.
    const float barLeft = -kCompleteInner / 2.0f + kCoinIcon + kRowGap;
    const SpriteId coinSprite = SpriteAtlas::Find(kHudCoinSprite);
    // Without the sprite only the icon is left out; the bar keeps its place.
    if (coinSprite != kNoSprite) {
        Image* coin = Image::Create(face, "coinSR", Color::kWhite, coinSprite);
        coin->preserveAspect = true;
        coin->raycastTarget = false;
        PlaceTop(coin->gameObject(), -kCompleteInner / 2.0f + kCoinIcon / 2.0f,
                 y + (kCoinRowHeight - kCoinIcon) / 2.0f, {kCoinIcon, kCoinIcon});
    }
    Image* track = Image::Create(face, "BarTrack", kBarTrack);
    track->cornerRadius = kBarHeight / 2.0f;
    track->raycastTarget = false;
    PlaceTop(track->gameObject(), barLeft + barWidth / 2.0f, y + (kCoinRowHeight - kBarHeight) / 2.0f,
             {barWidth, kBarHeight});
    Image* bar = Image::Create(face, "progressBar", kBarFill);
    bar->cornerRadius = kBarHeight / 2.0f;
    bar->raycastTarget = false;
    bar->fillMethod = ImageFill::HORIZONTAL;
    bar->fillAmount = 0.0f;
    PlaceTop(bar->gameObject(), barLeft + barWidth / 2.0f, y + (kCoinRowHeight - kBarHeight) / 2.0f,
             {barWidth, kBarHeight});
    progressBar = bar;
    for (std::size_t i = 0; i < starMarks.size(); ++i) {
        Text* mark = ShellUi::PlainLabel(face, "StarMark" + std::to_string(i + 1), "\u2605", kMarkSize - 6.0f,
                                         kStarOff, true);
        mark->shadowColor = Color::FromBytes(0, 0, 0, 200);
        // Keeps a mark at the end of the bar from sticking out: a share of 1 would put its centre
        // at 126, and the limit is 126 - 20 = 106.
        const float x = std::min(barLeft + barWidth * kStarShares[i], barLeft + barWidth - kMarkSize / 2.0f);
        PlaceTop(mark->gameObject(), x, y + (kCoinRowHeight - kMarkSize) / 2.0f, {kMarkSize, kMarkSize});
        starMarks[i] = mark;
    }
    Text* coins = ShellUi::PlainLabel(face, "coinText", {}, ShellUi::kFontBody, ShellUi::kText, true);
    coins->align = TextAlign::RIGHT;
    PlaceTop(coins->gameObject(), kCompleteInner / 2.0f - kCoinTextWidth / 2.0f, y,
             {kCoinTextWidth, kCoinRowHeight});
    coinText = coins;
    y += kCoinRowHeight + kRowGap;

    // A better weekly rank, when there is one to show (known before the card opens).
    if (weeklyRank.position && weeklyRank.sameWeek) {
        const int known = player.thisWeekLBPosition;
        // Asked only when a rank is known: the board is searched once per won room at most.
        const auto better =
            known > 0 ? BetterWeeklyRank(known, weeklyRank.sameWeek(), weeklyRank.position()) : std::nullopt;
        if (better) {
            Button* panel = Button::Create(face, "rankPositionPanel", {}, ShellUi::kSurfaceRaised);
            if (Image* image = panel->GetComponent<Image>()) {
                image->cornerRadius = ShellUi::kCornerRadius;
            }
            PlaceTop(panel->gameObject(), 0.0f, y, {kCompleteInner, kRankHeight});
            panel->interactable = false;
            panel->onClick.AddListener([this] { BtnLeaderboardClicked(); });
            Text* title = ShellUi::Label(panel->gameObject(), "Title", "LCWeeklyRank", ShellUi::kFontSmall,
                                         ShellUi::kTextDim);
            title->align = TextAlign::LEFT;
            RectTransform::Of(title->gameObject())->Place({0.0f, 0.0f}, {24.0f, 8.0f}, {260.0f, 30.0f});
            Text* pos = ShellUi::PlainLabel(panel->gameObject(), "myWeeklyPos",
                                            "#" + std::to_string(better->position),
                                            ShellUi::kFontHeading - 8.0f, ShellUi::kAccent, true);
            pos->align = TextAlign::LEFT;
            RectTransform::Of(pos->gameObject())->Place({0.0f, 0.0f}, {24.0f, 34.0f}, {240.0f, 46.0f});
            const long long kudos =
                weeklyRank.kudos ? weeklyRank.kudos(player.thisWeekScore, player.thisWeekStar) : 0;
            Text* kudosText = ShellUi::PlainLabel(
                panel->gameObject(), "myWeeklyKudos",
                TQLocalizationManager::Format("LCWeeklyKudos", {TQLocalizationManager::Number(kudos)}),
                ShellUi::kFontBody, ShellUi::kText);
            kudosText->align = TextAlign::RIGHT;
            RectTransform::Of(kudosText->gameObject())->Place({1.0f, 0.0f}, {-24.0f, 8.0f}, {300.0f, 34.0f});
            RectTransform::Of(kudosText->gameObject())->pivot = {1.0f, 0.0f};
            Text* inc = ShellUi::PlainLabel(
                panel->gameObject(), "myWeeklyInc",
                "\u25B2 " + TQLocalizationManager::Format("LCWeeklyUp", {std::to_string(better->gain)}),
                ShellUi::kFontBody, Color::FromBytes(120, 230, 140), true);
            inc->align = TextAlign::RIGHT;
            RectTransform::Of(inc->gameObject())->Place({1.0f, 0.0f}, {-24.0f, 44.0f}, {300.0f, 34.0f});
            RectTransform::Of(inc->gameObject())->pivot = {1.0f, 0.0f};
            rankPositionPanel = panel;
            myWeeklyPos = pos;
            myWeeklyKudos = kudosText;
            myWeeklyInc = inc;
            rankShown = better->position;
            // The new place is stored at once, so the next won room is compared with it: after a
            // rise from 12 to 9, another 9 shows no panel. The profile is marked dirty but not
            // saved here.
            player.thisWeekLBPosition = better->position;
            player.dirtyFlag = true;
            panel->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.0f;
            y += kRankHeight + kRowGap;
        }
        // Asked whether or not a panel was made, and after the comparison, so the panel rests on
        // the data there was before any download.
        if (weeklyRank.downloadIfDue) {
            weeklyRank.downloadIfDue();
        }
    }

    // A newly earned achievement: a line that opens its details.
    AchievementManager& achievements = AchievementManager::Instance();
    if (achievements.IsNewAchievementUnlocked()) {
        const int id = achievements.GetNewAchievementUnlockedIdx();
        if (id >= 0) {
            Button* line = Button::Create(face, "achievementLine", {}, ShellUi::kSurfaceRaised);
            if (Image* image = line->GetComponent<Image>()) {
                image->cornerRadius = ShellUi::kCornerRadius;
            }
            PlaceTop(line->gameObject(), 0.0f, y, {kCompleteInner, kAchievementHeight});
            line->interactable = false;
            line->onClick.AddListener([this] { BtnAchievementClicked(); });
            Image* icon =
                Image::Create(line->gameObject(), "Icon", Color::kWhite, AchievementAvatar::Icon(id));
            icon->preserveAspect = true;
            icon->raycastTarget = false;
            RectTransform::Of(icon->gameObject())->Place({0.0f, 0.0f}, {16.0f, 12.0f}, {60.0f, 60.0f});
            const std::string text = "<color=#FFB040><b>" + TQLocalizationManager::Text("LCNewAchievement") +
                                     "</b></color>\n" + achievements.GetAchievementDescription(id);
            Text* words =
                ShellUi::PlainLabel(line->gameObject(), "Text", text, ShellUi::kFontSmall, ShellUi::kText);
            words->align = TextAlign::LEFT;
            const Vector2 box{kCompleteInner - 100.0f, kAchievementHeight - 8.0f};
            RectTransform::Of(words->gameObject())->Place({0.0f, 0.0f}, {88.0f, 4.0f}, box);
            ShellUi::FitText(words, box);
            line->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.0f;
            achievementLine = line;
            achievementShown = id;
            y += kAchievementHeight + kRowGap;
        }
    }

    // The ways on, shown once the stars are in.
    GameObject* row = GameObject::Create("Buttons", face);
    RectTransform::Of(row)->Place({0.5f, 0.0f}, {0.0f, y},
                                  {kCompleteInner, kNextButtonSize.y + kSmallButtonGap + kSmallButtonHeight});
    // Transparent alone would still take clicks, so the group is also made non-interactive and
    // lets pointer hits through until ShowButtons.
    auto* group = row->AddComponent<CanvasGroup>();
    group->alpha = 0.0f;
    group->interactable = false;
    group->blocksRaycasts = false;
    buttons = row;
    Button* next = ShellUi::MenuButton(row, "btnContinue", "LCBtnNext", ShellUi::ButtonStyle::PRIMARY,
                                       [this] { BtnContinueClicked(); });
    PlaceTop(next->gameObject(), 0.0f, 0.0f, kNextButtonSize);
    ShellUi::FitText(next->label(), kNextButtonSize - Vector2{24.0f, 16.0f});
    defaultButton = next;
    const std::array<std::pair<const char*, void (LevelCompleteDialog::*)()>, 3> small{
        {{"LCBtnLevelSelect", &LevelCompleteDialog::BtnLevelSelectClicked},
         {"LCBtnMainMenu", &LevelCompleteDialog::BtnExitClicked},
         {"MMBtnLeaderBoard", &LevelCompleteDialog::BtnLeaderboardClicked}}};
    const float smallWidth = (kCompleteInner - 2.0f * kSmallButtonGap) / 3.0f;
    for (std::size_t i = 0; i < small.size(); ++i) {
        const auto handler = small[i].second;
        Button* button =
            ShellUi::MenuButton(row, std::string("Btn") + small[i].first, small[i].first,
                                ShellUi::ButtonStyle::SECONDARY, [this, handler] { (this->*handler)(); });
        const float x = (static_cast<float>(i) - 1.0f) * (smallWidth + kSmallButtonGap);
        PlaceTop(button->gameObject(), x, kNextButtonSize.y + kSmallButtonGap,
                 {smallWidth, kSmallButtonHeight});
        if (Text* label = button->label()) {
            label->fontSize = ShellUi::kFontBody;
            ShellUi::FitText(label, {smallWidth - 16.0f, kSmallButtonHeight - 12.0f});
        }
    }
    y += kNextButtonSize.y + kSmallButtonGap + kSmallButtonHeight + kCompletePadding;
    RectTransform::Of(face)->Place({0.5f, 0.5f}, {0.0f, 0.0f}, {kCompleteCardWidth, y});
}

// This card isn't on the dialog stack, so it starts its own opening effect. Setup comes last and
// sets the timer for the animation.
void LevelCompleteDialog::Start() {
    if (TQMusic* music = TQMusic::ExistingInstance()) {
        music->StopMusic();
    }
    PlayOnce(TQMusic::sfxLevelCompleteTune);
    OpenDialogEffect();
    Setup();
}

// Puts the animated parts at their starting values. The score appears at once; only the coins are
// counted up. 7 coins of 10 give a target of 0.7, and the division relies on Awake having made the
// maximum at least 1.
void LevelCompleteDialog::Setup() {
    const Player& player = *Player::Instance();
    if (auto* counter = scoreText ? scoreText->GetComponent<TQScoreCounter>() : nullptr) {
        counter->SetScoreInstantly(player.statLevelScore);
    }
    if (Image* bar = progressBar.Get()) {
        bar->fillAmount = 0.0f;
    }
    currentProgress = 0.0f;
    targetProgress = static_cast<float>(player.statLevelCoin) / static_cast<float>(player.statLevelMaxCoin);
    if (Text* text = coinText.Get()) {
        text->text = "0/" + std::to_string(player.statLevelMaxCoin);
    }
    Invoke("StartAnimation", kStartDelaySeconds, [this] { StartAnimation(); });
}

// A released pointer, Enter or Space before the buttons are there skips the animation. IsOpen
// keeps a press made while the card is still opening from doing so, and once the buttons show,
// input is left to them.
void LevelCompleteDialog::Update() {
    if (!buttonsShown && !finishing && IsOpen() &&
        (Input::GetPointerUp() || Input::GetKeyDown(Key::ENTER) || Input::GetKeyDown(Key::SPACE))) {
        FinishAnimation();
        return;
    }
    if (playAnimation) {
        Count(Time::deltaTime());
    }
}

// Moves the bar on by `seconds`. animationSpeed is the time for a full bar, so a higher value is
// slower; a target of 0.7 takes 0.7 of it. Reaching the target ends the count and starts the
// stars, also when the target is 0 and the first step ends it.
void LevelCompleteDialog::Count(float seconds) {
    const Player& player = *Player::Instance();
    const float prev = currentProgress;
    currentProgress = prev + seconds / animationSpeed;
    bool stopped = false;
    if (currentProgress >= targetProgress) {
        currentProgress = targetProgress;
        playAnimation = false;
        stopped = true;
    }
    for (std::size_t k = 0; k < kStarShares.size(); ++k) {
        // The lower end is excluded, so a mark lights once: with a share of 0.5, the step from
        // 0.45 to 0.55 lights it and the next one from 0.55 doesn't. A long step can light
        // several.
        if (prev < kStarShares[k] && kStarShares[k] <= currentProgress) {
            if (Text* mark = starMarks[k].Get()) {
                mark->color = ShellUi::kAccent;
                Transform* t = mark->transform();
                Tweens::Kill(t);
                t->SetLocalScale({kMarkPunch, kMarkPunch, 1.0f});
                Tweens::Scale(*t, 1.0f, kMarkPopSeconds).SetEase(Ease::OUT_BACK).SetLink(*mark->gameObject());
            }
            ++marksLit;
        }
    }
    const int max = player.statLevelMaxCoin;
    // On the last step the real count is shown, because the product may fall just short in float
    // arithmetic: 6.9999 would be cut to 6 instead of 7.
    const int shown =
        stopped ? player.statLevelCoin : static_cast<int>(currentProgress * static_cast<float>(max));
    if (Text* text = coinText.Get()) {
        text->text = std::to_string(shown) + "/" + std::to_string(max);
    }
    // Ticks only when the shown number changes, not on each frame, and stays quiet when the
    // animation is skipped.
    if (static_cast<int>(prev * static_cast<float>(max)) != shown && !finishing) {
        PlayOnce(TQMusic::sfxTick);
    }
    if (Image* bar = progressBar.Get()) {
        bar->fillAmount = currentProgress;
    }
    if (stopped) {
        PopupStars();
    }
}

// Goes by the star count in the profile, not by the marks that were lit. With 2 stars they pop at
// 0 and 1 times kSecondsPerStar, and the buttons follow at 2 times that plus kButtonsDelaySeconds;
// with none, only the delay remains. When finishing, all of it happens within this call, without
// timers.
void LevelCompleteDialog::PopupStars() {
    const int earned = Player::Instance()->statLevelStar;
    if (finishing) {
        for (int i = 0; i < earned; ++i) {
            PopStar(i);
        }
        ShowButtons();
        return;
    }
    for (int i = 0; i < earned; ++i) {
        Invoke("PopStar" + std::to_string(i), static_cast<float>(i) * kSecondsPerStar,
               [this, i] { PopStar(i); });
    }
    // Only ShowButtons runs here, whatever the timer's name says.
    Invoke("ShowFullScreenAd", static_cast<float>(earned) * kSecondsPerStar + kButtonsDelaySeconds,
           [this] { ShowButtons(); });
}

// starsPopped makes a repeated call harmless, as when a skip comes after some stars are out. Stars
// must come in rising order: popping index 2 first would make 0 and 1 be ignored.
void LevelCompleteDialog::PopStar(int index) {
    if (index < starsPopped || index >= kMaxStars) {
        return;
    }
    Text* star = stars[static_cast<std::size_t>(index)].Get();
    starsPopped = index + 1;
    if (star == nullptr) {
        return;
    }
    star->gameObject()->SetActive(true);
    Transform* t = star->transform();
    Tweens::Kill(t);
    if (finishing) {
        t->SetLocalScale({1.0f, 1.0f, 1.0f});
        return;
    }
    t->SetLocalScale({0.2f, 0.2f, 1.0f});
    Tweens::Scale(*t, 1.0f, kStarPopSeconds).SetEase(Ease::OUT_BACK).SetLink(*star->gameObject());
    PlayOnce(TQMusic::sfxCoinGet);
}

void LevelCompleteDialog::ShowButtons() {
    if (buttonsShown) {
        return;
    }
    // Set before the rest, as Leave and the achievement line refuse clicks until it is true, and
    // Update stops treating input as a skip.
    buttonsShown = true;
    if (GameObject* row = buttons.Get()) {
        auto* group = row->GetComponent<CanvasGroup>();
        group->interactable = true;
        group->blocksRaycasts = true;
        if (finishing) {
            group->alpha = 1.0f;
        } else {
            // The lambda holds a plain pointer to the group; the link ends the tween with the row,
            // so it isn't called after the row is gone.
            Tweens::FromTo([group](float a) { group->alpha = a; }, 0.0f, 1.0f, kButtonsFadeSeconds)
                .SetLink(*row);
        }
    }
    // The keys land on Next, unless a dialog over the card (an ad, the rating prompt) has them.
    if (Button* next = defaultButton.Get(); next && TQDialogManager::Instance()->IsEmpty()) {
        Input::SetFocus(next);
    }
    if (finishing) {
        ShowBtnContinue();
    } else {
        Invoke("ShowBtnContinue", kNextStepsDelaySeconds, [this] { ShowBtnContinue(); });
    }
}

// Reveals the rank panel and the achievement line, not the Next button, which ShowButtons has
// already shown. Either may be missing on this card.
void LevelCompleteDialog::ShowBtnContinue() {
    for (Button* extra : {rankPositionPanel.Get(), achievementLine.Get()}) {
        if (extra == nullptr) {
            continue;
        }
        extra->interactable = true;
        auto* group = extra->GetComponent<CanvasGroup>();
        if (group == nullptr) {
            continue;
        }
        if (finishing) {
            group->alpha = 1.0f;
        } else {
            Tweens::FromTo([group](float a) { group->alpha = a; }, 0.0f, 1.0f, kButtonsFadeSeconds)
                .SetLink(*extra->gameObject());
        }
    }
}

// Works at any point before the buttons: while waiting for the start, during the count or between
// two stars. CancelInvoke drops the pending timers, which would otherwise repeat those steps
// later. While `finishing` is set, PopupStars, PopStar, ShowButtons and ShowBtnContinue take their
// immediate paths.
void LevelCompleteDialog::FinishAnimation() {
    if (buttonsShown) {
        return;
    }
    finishing = true;
    CancelInvoke();
    // The step below covers the missing distance plus one second; Count cuts off the surplus, so
    // rounding can't leave the bar short of its target. From 0.3 to 0.7 that is 0.4 *
    // animationSpeed + 1.
    playAnimation = false;
    // One step to the end: every mark passed lights, the count lands on the room's coins, the
    // earned stars and the buttons show.
    Count(std::max(targetProgress - currentProgress, 0.0f) * animationSpeed + 1.0f);
    finishing = false;
}

// One choice per card: a second click while the card goes asks for nothing more.
void LevelCompleteDialog::Leave(const char* state) {
    // The group's interactable flag doubles as the lock: the first choice clears it and later ones
    // return here. Clicks before ShowButtons has run are turned down too.
    CanvasGroup* group = canvasGroup.Get();
    if (!buttonsShown || (group && !group->interactable)) {
        return;
    }
    if (group) {
        group->interactable = false;
    }
    if (TQMusic* music = TQMusic::ExistingInstance()) {
        music->StopAllSfx();
    }
    ViewDirector::Instance()->ChangeState(state);
}

void LevelCompleteDialog::BtnContinueClicked() {
    // The room that closed a stage leads to the stage's screen before the next stage.
    Leave(MazeRoute::stageCompletedUnseen ? ViewDirector::fsmStageCompletedScene
                                          : LevelScene::StateBeforeRoom(ViewDirector::fsmNewGame));
}
void LevelCompleteDialog::BtnLevelSelectClicked() {
    Leave(ViewDirector::fsmLevelScene);
}
void LevelCompleteDialog::BtnExitClicked() {
    Leave(ViewDirector::fsmMainMenu);
}
void LevelCompleteDialog::BtnLeaderboardClicked() {
    Leave(ViewDirector::fsmLeaderBoardScene);
}
void LevelCompleteDialog::BtnAchievementClicked() {
    // Opens over the card instead of leaving it, so the lock is only checked and not taken. A
    // dialog already on the stack blocks the click, which also stops a second tap.
    CanvasGroup* group = canvasGroup.Get();
    if (!buttonsShown || achievementShown < 0 || (group && !group->interactable) ||
        !TQDialogManager::Instance()->IsEmpty()) {
        return;
    }
    // The details dialog is given a number one above the index: index 4 is passed as 5.
    AchievementDetailsDialog::achievementId = achievementShown + 1;
    TQDialogManager::Instance()->PushDialog(kAchievementDetails);
}

// Has to run before the first push, since dialogs are opened by these names, and they must match
// the strings given to PushDialog.
void ShellDialogs::Register() {
    SceneManager::RegisterScene(TQDialogManager::strDialogBgName, BuildBackground);
    ShellUi::RegisterDialog<ExitDialog>("ExitDialog");
    ShellUi::RegisterDialog<MessageDialog>("MessageDialog");
    ShellUi::RegisterDialog<ContinueDialog>("ContinueDialog");
    ShellUi::RegisterDialog<SettingsLanguageDialog>("SettingsLanguageDialog");
    ShellUi::RegisterDialog<LevelCompleteDialog>(ViewDirector::kLevelCompleteDialogScene);
}

} // namespace km
