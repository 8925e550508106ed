/*
 * Builds the display over a room and keeps its figures in step with the room's player data. Build
 * creates the canvas, the widgets, the popups, the shadow and the board's keyboard, then links
 * display and room; Start fills in the first figures. After that the room's events arrive through
 * calls such as PopupScore and CoinMissed, while Update polls the same data for changes nobody
 * announced. Once the room reaches its end state, the coin and move figures are held as they are.
 * The room is looked up again at each use, and methods that need it return early when it is gone.
 */
#include "shell/game_gui.h"

#include "board/board_keyboard.h"
#include "board/game_constants.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "effects/pat_img_shadow_effect.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "progress/maze_manager.h"
#include "progress/player.h"
#include "shell/msg_manager.h"
#include "shell/pause_dialog.h"
#include "shell/popup_text.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"
#include "shell/tq_score_counter.h"
#include "shell/view_director.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace km {

namespace {

// Holds the display that Instance() returns. Build fills it, and OnDestroy clears it if it still
// points at the display being destroyed.
ObjectRef<GameGUI>& Current() {
    static ObjectRef<GameGUI> current;
    return current;
}

// Above the room's own screen-space pictures (the title wall), under the dialogs.
constexpr int kHudCanvasOrder = 4;
constexpr float kMargin = 24.0f;
constexpr Color kBarColor = Color::FromBytes(24, 32, 72, 235);
constexpr Color kTrackColor = Color::FromBytes(8, 12, 30, 220);
constexpr Color kStarLit = ShellUi::kAccent;
constexpr Color kStarDim = Color::FromBytes(120, 132, 170, 200);
constexpr Color kMissedColor = Color::FromBytes(255, 96, 84);
constexpr float kBarCorner = 30.0f;
// Top bar rows.
constexpr float kRowOneTop = 16.0f;
constexpr float kRowOneHeight = 52.0f;
constexpr Vector2 kLevelTextSize{420.0f, kRowOneHeight};
constexpr Vector2 kCoinTextSize{144.0f, kRowOneHeight};
constexpr float kCoinIconSize = 44.0f;
constexpr float kScoreTop = 62.0f;
constexpr Vector2 kScoreSize{300.0f, 96.0f};
constexpr float kScoreFont = 60.0f;
constexpr float kRoomsTop = 84.0f;
constexpr Vector2 kRoomsSize{210.0f, 64.0f};
constexpr float kCoinBarTop = 98.0f;
constexpr Vector2 kCoinBarSize{200.0f, 16.0f};
constexpr float kStarSize = 40.0f;
constexpr float kMissedTop = 136.0f;
constexpr Vector2 kMissedSize{240.0f, 34.0f};
constexpr float kStageBarTop = 166.0f;
// A margin is left free at both ends: 720 - 2 * 24 = 672 wide.
constexpr Vector2 kStageBarSize{720.0f - 2.0f * kMargin, 10.0f};
// Bottom strip.
constexpr float kButtonSide = 84.0f;
constexpr float kStripBottom = 18.0f;
constexpr Vector2 kMovesSize{320.0f, 60.0f};
constexpr float kGearMargin = 14.0f;
// The shadow covers far more than the view, whatever the window.
constexpr float kShadowCells = 60.0f;
constexpr int kShadowOrder = -500;
constexpr int kHudSpritePixels = 96;
constexpr float kTwoPi = 6.2831853f;
constexpr float kPopupLighten = 0.35f;

constexpr const char* kCoinSprite = "hud_coin";
constexpr const char* kGearSprite = "hud_gear";
constexpr const char* kShadowSprite = "hud_shadow";

constexpr std::array<const char*, 3> kBombCompliments{"TxtComplimentNice", "TxtComplimentGreat",
                                                      "TxtComplimentBoom"};
constexpr const char* kSuperBombCompliment = "TxtComplimentAmazing";

void EnsureHudSprites() {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    // The three sprites are added together, so the coin's presence stands for all of them and a
    // second room draws nothing again.
    if (atlas.Contains(kCoinSprite)) {
        return;
    }
    atlas.Add(kCoinSprite, kHudSpritePixels, kHudSpritePixels, [](cairo_t* cr, double w, double h) {
        const double r = w * 0.44;
        cairo_arc(cr, w / 2, h / 2, r, 0, kTwoPi);
        cairo_set_source_rgba(cr, 0.72, 0.47, 0.08, 1);
        cairo_fill(cr);
        cairo_arc(cr, w / 2, h / 2, r * 0.8, 0, kTwoPi);
        cairo_set_source_rgba(cr, 1.0, 0.78, 0.2, 1);
        cairo_fill(cr);
        cairo_set_line_width(cr, w * 0.07);
        cairo_set_source_rgba(cr, 0.72, 0.47, 0.08, 1);
        cairo_arc(cr, w / 2, h / 2, r * 0.45, 0, kTwoPi);
        cairo_stroke(cr);
        cairo_arc(cr, w * 0.38, h * 0.36, r * 0.16, 0, kTwoPi);
        cairo_set_source_rgba(cr, 1, 1, 0.9, 0.8);
        cairo_fill(cr);
    });
    atlas.Add(kGearSprite, kHudSpritePixels, kHudSpritePixels, [](cairo_t* cr, double w, double h) {
        const int teeth = 8;
        const double outer = w * 0.46, inner = w * 0.34;
        cairo_new_path(cr);
        // Sixteen arcs of 22.5 degrees alternate between the outer and the inner radius. Cairo
        // joins each arc to the end of the one before with a straight line, and those lines form
        // the flanks of the teeth.
        for (int i = 0; i < teeth * 2; ++i) {
            const double a0 = kTwoPi * i / (teeth * 2);
            const double a1 = kTwoPi * (i + 1) / (teeth * 2);
            const double r = i % 2 == 0 ? outer : inner;
            cairo_arc(cr, w / 2, h / 2, r, a0, a1);
        }
        cairo_close_path(cr);
        cairo_new_sub_path(cr);
        // The hole runs against the direction of the rim, so cairo's default winding rule leaves
        // it unfilled. The new sub-path before it keeps a line from being drawn from the rim to
        // the hole.
        cairo_arc_negative(cr, w / 2, h / 2, w * 0.15, kTwoPi, 0);
        cairo_set_source_rgba(cr, 0.95, 0.96, 1.0, 1);
        cairo_fill(cr);
    });
    // A flat colour needs only a few pixels, as the renderer stretches it over the view. It is
    // opaque here because the renderer's own alpha does the fading.
    atlas.Add(kShadowSprite, 4, 4, [](cairo_t* cr, double, double) {
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_paint(cr);
    });
}

Text* HudText(GameObject* parent, const std::string& name, float fontSize, Color color, bool bold,
              TextAlign align = TextAlign::CENTER) {
    Text* text = Text::Create(parent, name, {}, fontSize, color);
    text->bold = bold;
    text->align = align;
    text->wrap = false;
    // The texts take no part in hit testing, so a click on one is not caught by it.
    text->raycastTarget = false;
    text->shadowColor = Color::FromBytes(0, 0, 0, 140);
    return text;
}

// A track with a bar filled from the left.
GpProgressBar* Bar(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 position,
                   Vector2 size, Color fill) {
    Image* track = Image::Create(parent, name, kTrackColor);
    track->cornerRadius = size.y / 2.0f;
    track->raycastTarget = false;
    RectTransform::Of(track->gameObject())->Place(anchor, position, size);
    Image* bar = Image::Create(track->gameObject(), "Bar", fill);
    bar->cornerRadius = size.y / 2.0f;
    bar->raycastTarget = false;
    bar->fillMethod = ImageFill::HORIZONTAL;
    // The fill covers the whole track and fillAmount decides how much of it shows, so progress
    // never changes the layout.
    RectTransform::Of(bar->gameObject())->Stretch();
    auto* progress = track->gameObject()->AddComponent<GpProgressBar>();
    // The picture and its colour must be set before the two calls at the end, which draw through
    // them.
    progress->spriteBar = bar;
    progress->normalColor = fill;
    progress->SetProgress(0.0f);
    progress->SetIsNormal(true);
    return progress;
}

void Jump(Transform& transform, float scale, float seconds) {
    // A jump still running is stopped first, or two tweens would pull at the same scale. The new
    // one starts at the full jump and settles at 1, so this suits only objects whose resting scale
    // is 1.
    Tweens::Kill(&transform);
    transform.SetLocalScale(Vector3{scale, scale, 1.0f});
    Tweens::Scale(transform, 1.0f, seconds).SetEase(Ease::OUT_QUAD).SetLink(*transform.gameObject());
}

} // namespace

// ---- progress bar, coins, settings button ----------------------------------------------

void GpProgressBar::SetProgress(float value) {
    // The value is clamped and kept even when there is no picture to show it.
    m_progress = std::clamp(value, 0.0f, 1.0f);
    if (spriteBar) {
        spriteBar->fillAmount = m_progress;
    }
}

void GpProgressBar::SetIsNormal(bool value) {
    m_isNormal = value;
    if (spriteBar) {
        spriteBar->color = value ? normalColor : abnormalColor;
    }
}

// A missed coin outranks a full count: 3 of 10 with one missed gives a red 3 and a plain /10,
// while a full count is green throughout. Completeness is judged by the room's count and not by
// the climbing one, so 8/10 is already green when the room holds 10. Without a room the maximum is
// 0.
std::string GpCoinCount::DisplayText() const {
    const GameLayer* layer = room.Get();
    const int maxCoin = layer ? layer->player.levelMaxCoin : 0;
    const bool missed = layer && layer->player.levelMissCoin;
    const bool all = layer && layer->player.levelCoin == maxCoin;
    const std::string shown = std::to_string(showValue);
    const std::string max = std::to_string(maxCoin);
    if (missed) {
        return "<color=red>" + shown + "</color>/" + max;
    }
    if (all) {
        return "<color=#4CBE50>" + shown + "/" + max + "</color>";
    }
    return shown + "/" + max;
}

// Without the effect the count jumps to the room's value. With it, the count rises by one and
// schedules the next step until it has caught up: from 2 with 5 coins in the room it shows 3 now,
// then 4 and 5 at intervals of kStepSeconds.
void GpCoinCount::UpdateDisplay(bool withEffect) {
    const GameLayer* layer = room.Get();
    if (!layer) {
        return;
    }
    const int levelCoin = layer->player.levelCoin;
    const int maxCoin = layer->player.levelMaxCoin;
    if (!withEffect) {
        showValue = levelCoin;
    } else {
        // One count climbs at a time; a second coin arriving meanwhile is counted by it.
        if (IsInvoking("UpdateDisplay")) {
            return;
        }
        // A step that was scheduled before an instant update finds the count already there and
        // ends the climb here.
        if (showValue >= maxCoin || showValue >= levelCoin) {
            return;
        }
        showValue += 1;
    }
    if (textDisplay) {
        textDisplay->text = DisplayText();
    }
    if (!withEffect) {
        return;
    }
    if (textDisplay) {
        Jump(*textDisplay->transform(), kJumpScale, kJumpSeconds);
    }
    if (showValue < levelCoin) {
        // The room's count is read afresh in each step, so coins collected during the climb
        // lengthen it without a second timer.
        Invoke("UpdateDisplay", kStepSeconds, [this] { UpdateDisplay(true); });
    }
}

void GpBtnSettings::Clicked() {
    // Paused() clears clickable, which stops a click here even if the button still delivers it.
    if (clickable && onSettings) {
        onSettings();
    }
}

// ---- the display ------------------------------------------------------------------------

GameGUI* GameGUI::Instance() {
    return Current().Get();
}

void GameGUI::Register() {
    // Settings() falls back on this dialog, so the registration has to come before the menu is
    // first opened.
    PauseDialog::Register(kPauseDialog);
}

// The order matters. The sprites must exist before the bars look them up, and the room must be set
// before BuildTopBar hands it to the coin counter. Start relies on every widget made here.
GameGUI* GameGUI::Build(GameLayer& layer) {
    EnsureHudSprites();
    Canvas* canvas = ShellUi::CreateCanvas("GameGUI", kHudCanvasOrder);
    GameObject* root = canvas->gameObject();
    auto* gui = root->AddComponent<GameGUI>();
    gui->layer = &layer;
    gui->BuildTopBar(root);
    gui->BuildBottomStrip(root);
    gui->msgManager = root->AddComponent<MsgManager>();
    gui->msgManager->Build(root, kMessageCentreY);
    // The popups get an object of their own outside the canvas, because PopupScore gives them
    // positions in the world and not on the screen.
    gui->popupTextPool = GameObject::Create("PopupTexts")->AddComponent<PopupTextPool>();
    gui->BuildShadow();
    gui->keyboard = layer.gameObject()->AddComponent<BoardKeyboard>();
    gui->keyboard->showRing = true;
    // The target sits on the same object as the display, so the captured pointer belongs to a
    // component that lives there too.
    root->AddComponent<BackKeyTarget>()->onBack = [gui] { gui->Back(); };
    // Both links, the room's and the shared one, are undone in OnDestroy.
    layer.display = gui;
    Current() = gui;
    return gui;
}

void GameGUI::BuildTopBar(GameObject* root) {
    Image* bar = Image::Create(root, "TopBar", kBarColor);
    bar->cornerRadius = kBarCorner;
    // The rounded corners show only at the bottom; the top ones lie above the picture.
    RectTransform::Of(bar->gameObject())
        ->Place({0.5f, 0.0f}, {0.0f, -kBarCorner},
                {static_cast<float>(kDesignWidth), kTopBarHeight + kBarCorner});

    levelText = HudText(root, "levelText", ShellUi::kFontBody + 2.0f, ShellUi::kText, true, TextAlign::LEFT);
    RectTransform::Of(levelText->gameObject())->Place({0.0f, 0.0f}, {kMargin, kRowOneTop}, kLevelTextSize);

    levelProgressText =
        HudText(root, "levelProgressText", ShellUi::kFontSmall, ShellUi::kTextDim, false, TextAlign::LEFT);
    // HudText turns wrapping off; this line is turned back on because its box beside the score is
    // only 210 wide.
    levelProgressText->wrap = true;
    RectTransform::Of(levelProgressText->gameObject())->Place({0.0f, 0.0f}, {kMargin, kRoomsTop}, kRoomsSize);
    levelProgressBar =
        Bar(root, "levelProgressBar", {0.5f, 0.0f}, {0.0f, kStageBarTop}, kStageBarSize, ShellUi::kAccent);

    Text* score = HudText(root, "scoreCounter", kScoreFont, ShellUi::kText, true);
    RectTransform::Of(score->gameObject())->Place({0.5f, 0.0f}, {0.0f, kScoreTop}, kScoreSize);
    scoreCounter = score->gameObject()->AddComponent<TQScoreCounter>();
    // The counter works in doubles, so the value is cut to a whole number before it is formatted.
    scoreCounter->formatNumber = [](double value) {
        return TQLocalizationManager::Number(static_cast<std::int64_t>(value));
    };

    // The coin, then its count, over the left end of the coin bar.
    const float coinsLeft = -kMargin - kCoinBarSize.x;
    // With the anchor on the right, x gives an item's right edge, so its own width is added.
    // coinsLeft is -24 - 200 = -224: the coin spans -224 to -180 and the count -168 to -24, which
    // ends flush with the bar below.
    Text* coins =
        HudText(root, "coinCounter", ShellUi::kFontButton - 4.0f, ShellUi::kText, true, TextAlign::LEFT);
    RectTransform::Of(coins->gameObject())
        ->Place({1.0f, 0.0f}, {coinsLeft + kCoinIconSize + 12.0f + kCoinTextSize.x, kRowOneTop},
                kCoinTextSize);
    coinCounter = coins->gameObject()->AddComponent<GpCoinCount>();
    coinCounter->textDisplay = coins;
    coinCounter->room = layer;
    Image* coinIcon = Image::Create(root, "coinGUI", Color::kWhite, SpriteAtlas::Find(kCoinSprite));
    coinIcon->raycastTarget = false;
    RectTransform::Of(coinIcon->gameObject())
        ->Place({1.0f, 0.0f},
                {coinsLeft + kCoinIconSize, kRowOneTop + (kRowOneHeight - kCoinIconSize) / 2.0f},
                {kCoinIconSize, kCoinIconSize});
    coinGUI = coinIcon->gameObject();

    coinProgressBar = Bar(root, "coinProgressBar", {1.0f, 0.0f}, {-kMargin, kCoinBarTop}, kCoinBarSize,
                          GpProgressBar::kNormalColor);
    // The star marks sit on the bar at the shares that earn them.
    const std::array<float, 3> shares{GameConstants::kAwardStar1, GameConstants::kAwardStar2,
                                      GameConstants::kAwardStar3};
    // Each mark is centred on its share of the bar, which spans -224 to -24. A share of 0.5 gives
    // a right edge of -24 - 100 + 20 = -104, so the 40 wide star is centred on -124. A share of 1
    // would give -4 and is held at -20.
    for (std::size_t i = 0; i < shares.size(); ++i) {
        Text* star = HudText(root, "star" + std::to_string(i + 1), kStarSize - 4.0f, kStarDim, true);
        star->text = "\u2605";
        star->shadowColor = Color::FromBytes(0, 0, 0, 220);
        // The last mark would hang over the bar's end: it stops at the end instead.
        const float x =
            std::min(-kMargin - kCoinBarSize.x * (1.0f - shares[i]) + kStarSize / 2.0f, -kMargin + 4.0f);
        RectTransform::Of(star->gameObject())
            ->Place({1.0f, 0.0f}, {x, kCoinBarTop + kCoinBarSize.y / 2.0f - kStarSize / 2.0f},
                    {kStarSize, kStarSize});
        starMarks[i] = star;
    }

    Text* missed = HudText(root, "coinMissed", ShellUi::kFontSmall, kMissedColor, true, TextAlign::RIGHT);
    RectTransform::Of(missed->gameObject())->Place({1.0f, 0.0f}, {-kMargin, kMissedTop}, kMissedSize);
    // The group carries the alpha for the fade. The note stays inactive until CoinMissed() shows
    // it, and UpdateShadowAndNotes() hides it again.
    missed->gameObject()->AddComponent<CanvasGroup>();
    missed->gameObject()->SetActive(false);
    coinMissed = missed->gameObject();
}

void GameGUI::BuildBottomStrip(GameObject* root) {
    Button* button = Button::Create(root, "btnSettings", {}, ShellUi::kSurfaceRaised);
    if (Image* face = button->GetComponent<Image>()) {
        face->cornerRadius = kButtonSide / 2.0f;
    }
    // The arrow keys belong to the board here; Escape reaches the same menu.
    button->navigable = false;
    RectTransform::Of(button->gameObject())
        ->Place({0.0f, 1.0f}, {kMargin, -kStripBottom}, {kButtonSide, kButtonSide});
    Image* gear = Image::Create(button->gameObject(), "Gear", Color::kWhite, SpriteAtlas::Find(kGearSprite));
    gear->raycastTarget = false;
    RectTransform::Of(gear->gameObject())->Stretch(kGearMargin);
    btnSettings = button->gameObject()->AddComponent<GpBtnSettings>();
    btnSettings->button = button;
    // The button and the Back key both end in Settings(), so its checks hold for either way in.
    btnSettings->onSettings = [this] { Settings(); };
    button->onClick.AddListener([button, settings = btnSettings] {
        // A click gives the button the keyboard focus; the keys belong to the board.
        Input::ReleaseFocus(button);
        settings->Clicked();
    });

    movesText = HudText(root, "movesText", ShellUi::kFontBody, ShellUi::kTextDim, false, TextAlign::RIGHT);
    // The text box is centred on the button's height: its lower edge is at -18 - (84 - 60) / 2 =
    // -30, so both have their middle at -60.
    RectTransform::Of(movesText->gameObject())
        ->Place({1.0f, 1.0f}, {-kMargin, -kStripBottom - (kButtonSide - kMovesSize.y) / 2.0f}, kMovesSize);
}

void GameGUI::BuildShadow() {
    GameObject* holder = GameObject::Create("ImgShadowEffect");
    imgShadowEffect = holder->AddComponent<PatImgShadowEffect>();
    GameObject* overlay = GameObject::Create("Shadow", holder);
    auto* renderer = overlay->AddComponent<SpriteRenderer>();
    renderer->SetSprite(kShadowSprite);
    renderer->size = {kShadowCells, kShadowCells};
    // Over the tiles, under the board's effects: the blast shines out of the dark.
    renderer->SetSortingLayerName(SortingLayers::kEffects);
    renderer->sortingOrder = kShadowOrder;
    // It starts fully transparent, and UpdateShadowAndNotes() moves the alpha from there.
    renderer->color = Color{0.0f, 0.0f, 0.0f, 0.0f};
    shadowRenderer = renderer;
    // With no overlay of its own the effect serves only as a timer, read through showing().
    imgShadowEffect->overlay = nullptr; // the fade below shows and hides it
}

void GameGUI::Start() {
    GameLayer* room = layer.Get();
    if (!room) {
        return;
    }
    estimatedMove = static_cast<float>(GameParams::Instance().layoutDifficulity);
    // A room's own title or note is read here, so it has to be set before Start runs. The size is
    // fitted after the text, since it depends on it.
    levelText->text = roomTitle.value_or(LevelLabel());
    ShellUi::FitText(levelText, kLevelTextSize);
    // The score is set without counting up, so a room that begins with points shows them at once.
    scoreCounter->SetScoreInstantly(room->player.levelScore);
    if (roomTitle || roomNote) {
        // A room of its own is no part of the stage's progress.
        levelProgressBar->gameObject()->SetActive(false);
        levelProgressText->text = roomNote.value_or(std::string());
    } else {
        const auto [won, total] = StageProgress();
        // A total of 0 means the stage's progress is not known for this room; the bar then stays
        // empty and the text blank.
        levelProgressBar->SetProgress(total > 0 ? static_cast<float>(won) / static_cast<float>(total) : 0.0f);
        levelProgressText->text =
            total > 0 ? TQLocalizationManager::Format("TxtRoomsDone", {TQLocalizationManager::Number(won),
                                                                       TQLocalizationManager::Number(total)})
                      : std::string();
    }
    if (auto* missed = coinMissed->GetComponent<Text>()) {
        missed->text = TQLocalizationManager::Text("TxtCoinMissed");
    }
    // The first figures appear without the climb or the jump, which are kept for coins collected
    // in play.
    RefreshCoinCounter(false);
    RefreshMoves();
}

// Levels count from 0 and labels from 1, so level 4 becomes "5" when the player has no label for
// the room. Without a room it falls back to stage 1, level 0.
std::string GameGUI::LevelLabel() const {
    const GameLayer* room = layer.Get();
    const int stage = room ? room->player.currentStage : 1;
    const int gameLevel = room ? room->player.gameLevel : 0;
    std::string label = Player::Instance()->RoomLabelIfCurrent(stage, gameLevel);
    if (label.empty()) {
        label = std::to_string(gameLevel + 1);
    }
    return TQLocalizationManager::Format("TxtFloorRoom", {std::to_string(stage), label});
}

std::pair<int, int> GameGUI::StageProgress() const {
    const GameLayer* room = layer.Get();
    const Player* player = Player::Instance();
    // The cached scores belong to the player's current stage, so a room from another stage has no
    // progress to show.
    if (!room || room->player.currentStage != player->currentStage) {
        return {0, 0};
    }
    const int total = MazeManager::GetTotalRooms(player->currentStage);
    int won = 0;
    // A score above 0 counts as won. Rooms past the end of the cache count as not won: 10 rooms
    // with cached scores 120, 0 and 80 give 2 of 10.
    for (int i = 0; i < total && i < static_cast<int>(player->cachedStageScore.size()); ++i) {
        won += player->cachedStageScore[static_cast<std::size_t>(i)] > 0 ? 1 : 0;
    }
    return {won, total};
}

// Once the end state has been seen the answer stays true, even if the room's state changes later.
// The refresh methods ask here too, so whichever comes first sets the flag.
bool GameGUI::RoomEnded() {
    const GameLayer* room = layer.Get();
    if (!finalFiguresHeld && room && room->fsm.GetCurrentStateName() == GameLayer::fsmGameEnd) {
        finalFiguresHeld = true;
    }
    return finalFiguresHeld;
}

void GameGUI::Update() {
    const GameLayer* room = layer.Get();
    if (!room) {
        return;
    }
    // This runs before the check for the end, so the shadow and the missed note still fade out
    // after the room is over.
    UpdateShadowAndNotes();
    if (RoomEnded()) {
        return;
    }
    // Backstops for changes made without a call (a room restored, values put back): the
    // counters never drift from the room.
    if (!coinCounter->IsInvoking("UpdateDisplay") &&
        (coinCounter->showValue > room->player.levelCoin ||
         coinCounter->textDisplay->text != coinCounter->DisplayText())) {
        // It is not done while a step of the climb is waiting, which it would cut short. It
        // catches a count above the room's, for example after coins were put back, and a text
        // whose maximum or colour no longer fits.
        RefreshCoinCounter(false);
    }
    // The score is left alone while the counter still has an update to do, and is corrected
    // afterwards if it differs.
    if (!scoreCounter->needUpdate && scoreCounter->score != room->player.levelScore) {
        scoreCounter->SetScore(room->player.levelScore);
    }
    RefreshMoves();
}

void GameGUI::UpdateShadowAndNotes() {
    const float target = imgShadowEffect->showing() ? kShadowAlpha : 0.0f;
    if (SpriteRenderer* shadow = shadowRenderer.Get()) {
        // The step depends on the frame time, so a full fade takes kShadowFadeSeconds at any frame
        // rate. The min and max below stop it exactly at the target.
        const float step = kShadowAlpha * Time::deltaTime() / kShadowFadeSeconds;
        const float a = shadow->color.a;
        shadow->color.a = a < target ? std::min(target, a + step) : std::max(target, a - step);
        // The shadow follows the camera, so its edges stay out of view when the camera moves.
        shadow->transform()->SetPosition(
            Vector3{Camera::Main().position().x, Camera::Main().position().y, 0.0f});
    }
    if (coinMissedLeft > 0.0f) {
        coinMissedLeft -= Time::deltaTime();
        if (auto* group = coinMissed->GetComponent<CanvasGroup>()) {
            // The note is fully opaque for the first 60 percent of its time and fades over the
            // last 40: with 20 percent left, alpha is 0.5.
            group->alpha = std::clamp(coinMissedLeft / (kCoinMissedSeconds * 0.4f), 0.0f, 1.0f);
        }
        if (coinMissedLeft <= 0.0f) {
            coinMissed->SetActive(false);
        }
    }
}

void GameGUI::OnDestroy() {
    // Only links that still point here are cleared, so a newer display that has taken over keeps
    // its place.
    if (GameLayer* room = layer.Get(); room && room->display == this) {
        room->display = nullptr;
    }
    if (Current().Get() == this) {
        Current() = nullptr;
    }
}

void GameGUI::RefreshMoves() {
    const GameLayer* room = layer.Get();
    // The text is formatted again only when the number of moves differs from the one shown, which
    // makes the call from every frame cheap.
    if (!room || RoomEnded() || room->player.levelMovedStep == shownMoves) {
        return;
    }
    shownMoves = room->player.levelMovedStep;
    movesText->text = TQLocalizationManager::Format("TxtMoves", {TQLocalizationManager::Number(shownMoves)});
}

void GameGUI::RefreshStars() {
    const GameLayer* room = layer.Get();
    // The count of stars comes from the same rule as the room's own, and that many marks light up
    // from the left. Without a room all are dim.
    const int stars = room ? GameLayer::StarsForCoins(room->player.levelCoin, room->player.levelMaxCoin) : 0;
    for (std::size_t i = 0; i < starMarks.size(); ++i) {
        starMarks[i]->color = static_cast<int>(i) < stars ? kStarLit : kStarDim;
    }
}

// ---- what the room shows ------------------------------------------------------------------

void GameGUI::PopupScore(int points, Vector2 cell, int subType, int chainCount, int comboCount) {
    GameLayer* room = layer.Get();
    if (!room) {
        return;
    }
    // White stays for a subtype out of range or one the room has no colour for; the checks also
    // guard the index below.
    Color color = Color::kWhite;
    if (subType >= 0 && subType <= GameConstants::kMaxTileSubType &&
        static_cast<std::size_t>(subType) < room->subTypeColors.size()) {
        // Lightened, so a blue score still reads over blue gems.
        color =
            Color::Lerp(room->subTypeColors[static_cast<std::size_t>(subType)], Color::kWhite, kPopupLighten);
    }
    std::string second;
    // A combo outranks a chain, and a chain of 1 gets no second line. A chain of 3 without a combo
    // shows the chain text with 3.
    if (comboCount > 0) {
        second = TQLocalizationManager::Text("TxtBonusCombo");
    } else if (chainCount > 1) {
        second = TQLocalizationManager::Format("TxtBonusChain", {std::to_string(chainCount)});
    }
    // The cell is in the room's own coordinates; the transform puts the popup over the tile
    // wherever the room stands.
    const Vector3 at = room->transform()->TransformPoint(Vector3{cell.x, cell.y, 0.0f});
    popupTextPool->GetPopupText()->ShowText(TQLocalizationManager::Number(points), color, points, second, at);
    // The counter takes the room's total and does not add the points itself, so the room should
    // have counted them before this call. Otherwise Update brings the counter up later.
    scoreCounter->SetScore(room->player.levelScore);
    Jump(*scoreCounter->transform(), kScoreJumpScale, kScoreJumpSeconds);
}

void GameGUI::RefreshCoinCounter(bool withEffect) {
    const GameLayer* room = layer.Get();
    // After the end nothing is touched, so the final coin count, bar and stars remain.
    if (!room || RoomEnded()) {
        return;
    }
    coinCounter->UpdateDisplay(withEffect);
    if (withEffect) {
        // The flying coin ends under the bar; the counter's coin answers it on top.
        Jump(*coinGUI->transform(), GpCoinCount::kJumpScale, GpCoinCount::kJumpSeconds);
    }
    const int maxCoin = room->player.levelMaxCoin;
    // A room without coins shows a full bar, which also avoids dividing by zero.
    coinProgressBar->SetProgress(
        maxCoin > 0 ? static_cast<float>(room->player.levelCoin) / static_cast<float>(maxCoin) : 1.0f);
    coinProgressBar->SetIsNormal(!room->player.levelMissCoin);
    RefreshStars();
}

void GameGUI::CoinMissed() {
    // A second miss while the note is showing starts its time again, and the alpha is reset
    // because an earlier fade may have lowered it.
    coinMissed->SetActive(true);
    coinMissedLeft = kCoinMissedSeconds;
    if (auto* group = coinMissed->GetComponent<CanvasGroup>()) {
        group->alpha = 1.0f;
    }
    // The count does not rise on a miss, so the refresh runs without the effect; it brings in the
    // red count and the bar's other colour.
    RefreshCoinCounter(false);
}

void GameGUI::DisplayMessage(MSG_TYPE type, const std::string& textKey) {
    // Callers pass the key of a text, and the lookup happens here.
    msgManager->DisplayMessage(type, TQLocalizationManager::Text(textKey));
}

void GameGUI::SetCompliment(COMPLIMENT compliment) {
    // Praise is a bonus: it never holds up or queues behind a message that says something.
    if (msgManager->AnyShowing() || !msgManager->pendingMessages.empty() ||
        Time::time() - lastComplimentTime < kComplimentInterval) {
        return;
    }
    lastComplimentTime = Time::time();
    const char* key = kSuperBombCompliment;
    if (compliment == COMPLIMENT::BOMB) {
        // Bomb praise takes the three texts in turn: Nice, Great, Boom, then Nice again. The turn
        // moves on only when one is shown, and a super bomb does not change it.
        key = kBombCompliments[static_cast<std::size_t>(complimentTurn) % kBombCompliments.size()];
        complimentTurn += 1;
    }
    msgManager->DisplayMessage(MSG_TYPE::POPUP, TQLocalizationManager::Text(key));
}

void GameGUI::ScreenShadow(float seconds) {
    // This only starts the timer; the darkening itself happens frame by frame in
    // UpdateShadowAndNotes().
    imgShadowEffect->EnableForDuration(seconds);
}

Vector3 GameGUI::GetCoinGUIPos() const {
    // The icon lives on the screen and the board in the world, so its centre is converted through
    // the camera. The result holds only for the camera's present position.
    const Rect& r = RectTransform::Of(coinGUI)->screenRect();
    const Vector2 world = Camera::Main().ScreenToWorldPoint(r.center());
    return Vector3{world.x, world.y, 0.0f};
}

std::optional<Vector3> GameGUI::CoinCounterPosition() const {
    // A rect without width gives no usable place on the screen, so the caller gets nothing instead
    // of a wrong target.
    if (RectTransform::Of(coinGUI)->screenRect().width <= 0.0f) {
        return std::nullopt;
    }
    return GetCoinGUIPos();
}

void GameGUI::Paused(bool flag) {
    // The flag also covers the Back key, which reaches Settings() without passing through the
    // button.
    paused = flag;
    btnSettings->clickable = !flag;
    btnSettings->button->interactable = !flag;
}

void GameGUI::Settings() {
    GameLayer* room = layer.Get();
    // Outside play, or while already paused, the request is dropped, so a second menu is not
    // pushed over the first.
    if (!room || !room->IsGameInProgress() || paused) {
        return;
    }
    // The settings dialog is preferred when its scene is registered; otherwise the pause dialog
    // opens.
    TQDialogManager::Instance()->PushDialog(SceneManager::IsSceneRegistered(kSettingsDialog) ? kSettingsDialog
                                                                                             : kPauseDialog);
}

void GameGUI::Back() {
    // The board's keyboard comes first. If it has already used Escape in this frame, or there is a
    // pick to cancel, the key is spent and no menu opens. CancelPick() acts as well as answers, so
    // it is asked second.
    if (keyboard && (keyboard->EscapeSpentThisFrame() || keyboard->CancelPick())) {
        return;
    }
    Settings();
}

} // namespace km
