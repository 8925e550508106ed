/*
 * Turns a leaderboard and the player's own figures into numbered rows and draws them, for three
 * spans of time and three kinds of figure. A tab changes the span or the type and ends in
 * RefreshLeaderBoard, which works out the view with BuildLeaderBoardView and rebuilds the rows; a
 * change of span may also start a download. The spinner's active state doubles as the waiting
 * state: while it is on, Update polls the download and refreshes once more when it has ended.
 * Boards come from AWSManager when there is one, else from the files read in Start.
 */
#include "shell/leader_board_scene.h"

#include "board/board_art.h"
#include "board/game_constants.h"
#include "cloud/utc_clock.h"
#include "engine/core/game_object.h"
#include "engine/core/paths.h"
#include "engine/core/routine.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/sprite_atlas.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/text.h"
#include "foundation/tq_storage.h"
#include "online/aws_manager.h"
#include "progress/player.h"
#include "shell/change_name_dialog.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"
#include "shell/tq_localized_text.h"
#include "shell/view_director.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

namespace km {

namespace {

// Three tabs of 212 with two gaps of 12 make exactly this width, so the tab rows line up with the
// list rows. The bottom buttons take 3 * 208 + 2 * 14 = 652.
constexpr float kWidth = 660.0f;
constexpr float kTitleTop = 34.0f;
constexpr Vector2 kTitleSize{640.0f, 70.0f};
constexpr float kTimeTabsTop = 116.0f;
constexpr Vector2 kTimeTabSize{212.0f, 68.0f};
constexpr float kTypeTabsTop = 196.0f;
constexpr Vector2 kTypeTabSize{212.0f, 60.0f};
constexpr float kTabGap = 12.0f;
constexpr float kHighlightHeight = 6.0f;
constexpr float kTabLabelMargin = 5.0f;
constexpr float kCaptionTop = 264.0f;
constexpr Vector2 kCaptionSize{640.0f, 46.0f};
constexpr Vector2 kCaptionEffectSize{160.0f, 4.0f};
constexpr float kCountDownTop = 314.0f;
constexpr Vector2 kLineSize{600.0f, 32.0f};
// Two lines of the small size.
constexpr float kStatusTop = 348.0f;
constexpr Vector2 kStatusSize{600.0f, 58.0f};
constexpr float kSpinSize = 30.0f;
// Full turns of the busy indicator per second.
constexpr float kSpinTurnsPerSecond = 1.2f;
constexpr float kListTop = 410.0f;
// Measured from the bottom edge, unlike kListTop. On a canvas 1280 high the list ends at 950, 16
// above the player's fixed row at 966.
constexpr float kListBottom = 330.0f;
// Makes the step from one row to the next exactly cellHeight, the figure by which FollowFocus and
// ShowMyPos compute row positions.
constexpr float kRowSpacing = LeaderBoardScene::cellHeight - LBItem::kHeight;
constexpr float kMyRecordTop = 966.0f;
constexpr float kMyRecordHeight = 128.0f;
constexpr Vector2 kChangeNameSize{300.0f, 48.0f};
constexpr float kButtonsTop = 1120.0f;
constexpr Vector2 kBottomButtonSize{208.0f, 92.0f};
constexpr float kBottomGap = 14.0f;

constexpr float kPosLeft = 14.0f;
constexpr float kPosWidth = 104.0f;
constexpr float kNameLeft = kPosLeft + kPosWidth;
constexpr float kValueWidth = 190.0f;
constexpr float kIconSize = 34.0f;
constexpr float kIconRight = 14.0f;
constexpr float kRowCorner = 12.0f;
// Ordinary rows' texts are a little darker than the player's (all four channels).
constexpr float kOrdinaryTextShade = 0.9f;
constexpr std::time_t kSecondsPerDay = 24 * 60 * 60;

const Color kRowColourA = Color::FromBytes(30, 40, 84);
const Color kRowColourB = Color::FromBytes(42, 56, 110);
// A selected tab: its label and the bar under it.
const Color kTabOn = Color::FromBytes(52, 212, 37);
const Color kTabOffText = ShellUi::kTextDim;

// The result picks the list in LeaderboardData::top. The cases are mapped by name, so the two
// enums need not share an order.
LB_BY By(LEADERBOARD_TYPE type) {
    switch (type) {
    case LEADERBOARD_TYPE::SCORE:
        return LB_BY::SCORE;
    case LEADERBOARD_TYPE::STARS:
        return LB_BY::STAR;
    default:
        return LB_BY::KUDOS;
    }
}

// A plain cast: it holds only while both enums give the three spans the same values.
LB_SPAN Span(LEADERBOARD_TIME time) {
    return static_cast<LB_SPAN>(static_cast<int>(time));
}

const char* TimeKey(LEADERBOARD_TIME time) {
    // Indexed by the enum's value, so the keys must keep the enum's order; the same goes for
    // TypeKey.
    static constexpr std::array<const char*, 3> kKeys = {"LBTxtAllTime", "LBTxtThisWeek", "LBTxtLastWeek"};
    return kKeys[static_cast<std::size_t>(time)];
}

const char* TypeKey(LEADERBOARD_TYPE type) {
    static constexpr std::array<const char*, 3> kKeys = {"LBTxtKudos", "LBTxtScore", "LBTxtStars"};
    return kKeys[static_cast<std::size_t>(type)];
}

// The span's figures of the player (all time: the totals).
LBPlayer CurrentPlayer(LEADERBOARD_TIME time) {
    // The player must exist by now. The figures are read afresh at each refresh, so a result that
    // the board does not yet contain still counts in the view.
    const Player& p = *Player::Instance();
    LBPlayer player;
    switch (time) {
    case LEADERBOARD_TIME::ALLTIME:
        player.score = p.totalScore;
        player.stars = p.totalStar;
        break;
    case LEADERBOARD_TIME::THISWEEK:
        player.score = p.thisWeekScore;
        player.stars = p.thisWeekStar;
        break;
    case LEADERBOARD_TIME::LASTWEEK:
        player.score = p.lastWeekScore;
        player.stars = p.lastWeekStar;
        break;
    }
    player.id = p.tqPlayerId;
    player.name = p.tqPlayerName;
    return player;
}

Text* RowText(GameObject* parent, const char* name, TextAlign align, bool bold) {
    Text* text = ShellUi::PlainLabel(parent, name, {}, ShellUi::kFontBody, ShellUi::kText, bold);
    text->align = align;
    return text;
}

} // namespace

// The player's figures go through this before they are compared with the entries of the board, so
// both sides are in the same measure. Stars are widened to the common return type.
long long LBValue(LEADERBOARD_TYPE type, long long score, int stars) {
    switch (type) {
    case LEADERBOARD_TYPE::SCORE:
        return score;
    case LEADERBOARD_TYPE::STARS:
        return stars;
    default:
        return Kudos(score, stars);
    }
}

// Works without any UI. Without a board the player's place stays -1; on an empty board the player
// is first; a value that belongs in the list is merged into it; otherwise the list is shown as it
// stands and the place is estimated. The merging expects the entries in descending order of value.
LBView BuildLeaderBoardView(const std::optional<LeaderboardData>& board, LEADERBOARD_TYPE type,
                            const LBPlayer& player) {
    LBView view;
    const std::string name = player.name.empty() ? LeaderBoardScene::kYou : player.name;
    // A place of -1 means not known, and LBItem::Setup shows dashes for both place and value.
    view.myRecord = {-1, 0, name, true};
    if (!board) {
        return view;
    }
    const long long v = LBValue(type, player.score, player.stars);
    const std::vector<LeaderboardEntry>& L = board->top[static_cast<int>(By(type))];
    // A board that does not say how many it ranks ranks what it lists.
    const int T = board->TopPlayer > 0 ? board->TopPlayer : static_cast<int>(L.size());
    // The test for an empty id keeps a player without one from being matched with an entry that
    // has none either.
    const auto isPlayer = [&player](const LeaderboardEntry& e) {
        return !player.id.empty() && e.ID == player.id;
    };

    // Applies even when the player's value is zero, so the list always has at least this row once
    // a board is there.
    if (L.empty()) {
        view.myRecord = {1, v, name, true};
        view.rows.push_back({1, v, name, true});
        view.scrollTo = 1;
        return view;
    }
    // Holds when the list has room left or the value reaches its last entry. A value of zero is
    // never merged in.
    if (v > 0 && (static_cast<int>(L.size()) < T || v >= L.back().V)) {
        // n is the place last given out, so places have no gaps and equal the row numbers. With T
        // = 3, entries 90, 70 and 50 and a value of 60, the places are 90 first, 70 second and the
        // player third; n is then 3 and the 50 drops out.
        int n = 0;
        bool placed = false;
        for (const LeaderboardEntry& e : L) {
            // Equal values put the player first: with 70 against entries of 90 and 70, the player
            // is second and the other 70 third.
            if (!placed && v >= e.V) {
                ++n;
                view.myRecord = {n, v, name, true};
                view.rows.push_back({n, v, name, true});
                placed = true;
            }
            // The player's old entry gives way to the current figures.
            if (n < T && !isPlayer(e)) {
                ++n;
                view.rows.push_back({n, e.V, e.N, false});
            }
        }
        // The value is below every listed entry but there is room: entries 90 and 70 with T = 5
        // and a value of 10 give place 3.
        if (!placed && n < T) {
            view.myRecord = {n + 1, v, name, true};
            view.rows.push_back({n + 1, v, name, true});
            placed = true;
        }
        if (placed) {
            // Set only when the player has a row in the list through the merging; the scene
            // scrolls to it.
            view.scrollTo = view.myRecord.pos;
        }
        return view;
    }
    // The current value does not reach the list, though an old entry of the player's may still be
    // in it and is then marked as theirs.
    int pos = 0;
    for (const LeaderboardEntry& e : L) {
        ++pos;
        view.rows.push_back({pos, e.V, e.N, isPlayer(e)});
    }
    // From the distribution alone: the old entry's place would not match the value shown beside it.
    if (player.score != 0 || player.stars != 0) {
        view.myRecord = {board->Position(By(type), v, std::string()), v, name, true};
    }
    return view;
}

std::string WeeklyCountDownText(std::time_t now) {
    // The Monday after this week's Monday is strictly after today, also on a Monday.
    const std::time_t target = UtcClock::WeekStart(now) + 7 * kSecondsPerDay;
    // Never below zero, so the text cannot show negative parts.
    const long long left = std::max<long long>(0, static_cast<long long>(target - now));
    // With 183900 seconds left this gives 2 days, then 11100 / 3600 = 3 hours, then 300 / 60 = 5
    // minutes: "2d 3h 5m".
    const long long days = left / kSecondsPerDay;
    const long long hours = left % kSecondsPerDay / 3600;
    const long long minutes = left % 3600 / 60;
    std::string text;
    // Days and hours are left out when zero, but minutes always stand: a full week reads "7d 0m"
    // and the last seconds read "0m".
    if (days > 0) {
        text += std::to_string(days) + "d ";
    }
    if (hours > 0) {
        text += std::to_string(hours) + "h ";
    }
    return text + std::to_string(minutes) + "m";
}

// ---- one row ----

LBItem* LBItem::Create(GameObject* parent, const std::string& name, float width, bool fixed) {
    // The icons below are looked up in the atlas, so the sprites have to be there first.
    BoardArt::EnsureSprites();
    Image* background = Image::Create(parent, name, kRowColourA);
    background->cornerRadius = kRowCorner;
    background->raycastTarget = false;
    // The fixed row is taller to make room for the rename button under its line.
    RectTransform::Of(background->gameObject())->sizeDelta = {width, fixed ? kMyRecordHeight : kHeight};
    GameObject* root = background->gameObject();
    auto* item = root->AddComponent<LBItem>();
    item->bgSprite = background;
    item->bgSpriteColor = {kRowColourA, kRowColourB};

    // The row's line: at the top of a fixed row, the whole of a list row.
    Image* line = Image::Create(root, "Line", Color{0, 0, 0, 0});
    line->raycastTarget = false;
    RectTransform* lineRect = RectTransform::Of(line->gameObject());
    lineRect->SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    lineRect->pivot = {0.5f, 0.0f};
    lineRect->sizeDelta = {0.0f, kHeight};
    lineRect->SetAnchoredPosition({0.0f, 0.0f});
    GameObject* l = line->gameObject();

    Text* pos = RowText(l, "Pos", TextAlign::LEFT, true);
    RectTransform::Of(pos->gameObject())->Place({0.0f, 0.5f}, {kPosLeft, 0.0f}, {kPosWidth, kHeight});
    RectTransform::Of(pos->gameObject())->pivot = {0.0f, 0.5f};
    item->textPos = pos;
    // What remains between the place column and the value column. For a width of 660 it is 296, so
    // the name ends at 118 + 296 = 414, just where the value column begins.
    const float nameWidth = width - kNameLeft - kValueWidth - kIconSize - kIconRight - 8.0f;
    Text* label = RowText(l, "Name", TextAlign::LEFT, false);
    RectTransform::Of(label->gameObject())->Place({0.0f, 0.5f}, {kNameLeft, 0.0f}, {nameWidth, kHeight});
    RectTransform::Of(label->gameObject())->pivot = {0.0f, 0.5f};
    item->textName = label;
    Text* value = RowText(l, "Value", TextAlign::RIGHT, true);
    RectTransform::Of(value->gameObject())
        ->Place({1.0f, 0.5f}, {-(kIconSize + kIconRight + 8.0f), 0.0f}, {kValueWidth, kHeight});
    RectTransform::Of(value->gameObject())->pivot = {1.0f, 0.5f};
    item->textScore = value;

    // All three icons go to the same spot at the right end; Setup leaves just the one of the
    // chosen type active.
    auto placeIcon = [](GameObject* icon) {
        RectTransform* rt = RectTransform::Of(icon);
        rt->Place({1.0f, 0.5f}, {-kIconRight, 0.0f}, {kIconSize, kIconSize});
        rt->pivot = {1.0f, 0.5f};
    };
    Image* kudos = Image::Create(l, "IconKudos", Color::kWhite,
                                 SpriteAtlas::Find(BoardArt::KindSprite(static_cast<int>(TILE_TYPE::KEY))));
    kudos->preserveAspect = true;
    kudos->raycastTarget = false;
    placeIcon(kudos->gameObject());
    item->iconKudos = kudos->gameObject();
    Image* gem = Image::Create(l, "IconScore", Color::kWhite, SpriteAtlas::FindTile(4));
    gem->preserveAspect = true;
    gem->raycastTarget = false;
    placeIcon(gem->gameObject());
    item->iconScore = gem->gameObject();
    Text* star = ShellUi::PlainLabel(l, "IconStar", "\u2605", ShellUi::kFontButton, ShellUi::kAccent, true);
    placeIcon(star->gameObject());
    item->iconStar = star->gameObject();

    if (!fixed) {
        // Rows take the focus, so the arrow keys walk the list (the list follows); the player's
        // own row opens the name dialog like the fixed row's button.
        background->raycastTarget = true;
        Button* button = root->AddComponent<Button>();
        // Whether the row is the player's is read at the click, because Setup fills in row after
        // this handler is made. The button sits on the same object as the item it points to.
        button->onClick.AddListener([item] {
            if (item->row.me) {
                item->BtnChangeNameClicked();
            }
        });
    }
    if (fixed) {
        Button* rename =
            ShellUi::MenuButton(root, "BtnChangeName", "LBBtnChangeName", ShellUi::ButtonStyle::SECONDARY,
                                [item] { item->BtnChangeNameClicked(); });
        RectTransform* rt = RectTransform::Of(rename->gameObject());
        // Anchored to the bottom edge and raised by half the strip below the line, less 2, so the
        // button sits about in the middle of that strip.
        rt->Place({0.5f, 1.0f}, {0.0f, -(kMyRecordHeight - kHeight) / 2.0f + 2.0f}, kChangeNameSize);
        rt->pivot = {0.5f, 0.5f};
        if (Text* text = rename->label()) {
            text->fontSize = ShellUi::kFontBody;
            // The margin of 4 on each side is the 8 taken off in both directions for the fit
            // below; change them together.
            RectTransform::Of(text->gameObject())->Stretch(4.0f);
            ShellUi::FitText(text, kChangeNameSize - Vector2{8.0f, 8.0f});
        }
        item->changeName = rename;
    }
    return item;
}

// Fills the row anew and can be called repeatedly, as it is for the fixed row: colours, icons and
// the button are set in both directions, so nothing stays from the call before. The texts are
// assigned before they are fitted. The index serves only to choose the background.
void LBItem::Setup(int pos, long long score, const std::string& name, bool me, LEADERBOARD_TYPE lbType,
                   int index) {
    row = {pos, score, name, me};
    textPos->text = pos == -1 ? "---" : "#" + TQLocalizationManager::Number(pos);
    textScore->text = pos == -1 ? "---" : TQLocalizationManager::Number(score);
    // Markup in a name is shown as typed.
    textName->richText = false;
    textName->text = name;
    // The width is the one Create gave the name column, so the fit follows the row's width without
    // a second constant.
    ShellUi::FitText(textName.Get(),
                     {RectTransform::Of(textName->gameObject())->sizeDelta.x, kHeight - 4.0f});
    ShellUi::FitText(textScore.Get(), {kValueWidth, kHeight - 4.0f});
    if (me) {
        bgSprite->color = ShellUi::kAccent;
        for (Text* t : {textPos.Get(), textScore.Get(), textName.Get()}) {
            t->color = ShellUi::kAccentText;
        }
    } else {
        // The guard avoids a remainder by zero. Index 1 takes the second colour, 2 the first again
        // and so on; a negative index counts as 0.
        if (!bgSpriteColor.empty()) {
            bgSprite->color =
                bgSpriteColor[static_cast<std::size_t>(std::max(index, 0)) % bgSpriteColor.size()];
        }
        const Color shade{kOrdinaryTextShade, kOrdinaryTextShade, kOrdinaryTextShade, kOrdinaryTextShade};
        for (Text* t : {textPos.Get(), textScore.Get(), textName.Get()}) {
            t->color = ShellUi::kText * shade;
        }
    }
    // Set only on the fixed row; list rows have no such button.
    if (Button* button = changeName.Get()) {
        button->gameObject()->SetActive(me);
    }
    // The star keeps its contrast on the player's accent row.
    if (Text* star = iconStar->GetComponent<Text>()) {
        star->color = me ? ShellUi::kAccentText : ShellUi::kAccent;
    }
    iconKudos->SetActive(lbType == LEADERBOARD_TYPE::KUDOS);
    iconScore->SetActive(lbType == LEADERBOARD_TYPE::SCORE);
    iconStar->SetActive(lbType == LEADERBOARD_TYPE::STARS);
}

void LBItem::BtnChangeNameClicked() {
    TQDialogManager::Instance()->PushDialog(LeaderBoardScene::kChangeNameDialog);
}

// ---- one tab ----

LeaderBoardGroupButton* LeaderBoardGroupButton::Create(GameObject* parent, const std::string& name,
                                                       const std::string& key,
                                                       std::function<void()> onClick) {
    Button* button =
        ShellUi::MenuButton(parent, name, key, ShellUi::ButtonStyle::SECONDARY, std::move(onClick));
    // The component sits on the button's own object, so placing the tab places the button and its
    // label with it.
    auto* tab = button->gameObject()->AddComponent<LeaderBoardGroupButton>();
    tab->btnImage = button;
    tab->text = button->label();
    if (Text* label = tab->text.Get()) {
        label->fontSize = ShellUi::kFontBody;
        // Tabs are narrow: the label takes all but a thin margin, above the highlight bar.
        RectTransform::Of(label->gameObject())
            ->SetOffsets({kTabLabelMargin, kTabLabelMargin},
                         {-kTabLabelMargin, -kTabLabelMargin - kHighlightHeight});
    }
    Image* bar = Image::Create(button->gameObject(), "Highlight", kTabOn);
    bar->raycastTarget = false;
    bar->cornerRadius = kHighlightHeight / 2.0f;
    RectTransform* rt = RectTransform::Of(bar->gameObject());
    // The bar spans the middle 70 percent of the tab's width and, with its pivot at the bottom, is
    // lifted 4 from the tab's lower edge.
    rt->SetAnchors({0.15f, 1.0f}, {0.85f, 1.0f});
    rt->pivot = {0.5f, 1.0f};
    rt->sizeDelta = {0.0f, kHighlightHeight};
    rt->SetAnchoredPosition({0.0f, -4.0f});
    tab->highlight = bar;
    return tab;
}

// Changes only the tab's look and its own flag. Which board is shown is held in the scene's
// leaderboardTime and leaderboardType, and each refresh sets all six tabs from those.
void LeaderBoardGroupButton::Selected(bool val) {
    selected = val;
    if (Image* bar = highlight.Get()) {
        bar->gameObject()->SetActive(val);
    }
    if (Button* button = btnImage.Get()) {
        if (Image* face = button->GetComponent<Image>()) {
            face->color = val ? ShellUi::kSurfaceRaised : ShellUi::kSurface;
        }
    }
    if (Text* label = text.Get()) {
        label->color = (val ? kTabOn : kTabOffText).WithAlpha(1.0f);
    }
}

// ---- the scene ----

void LeaderBoardScene::Awake() {
    Time::SetTimeScale(1.0f);
    instance = this;
    GameObject* root = gameObject();

    Text* heading = ShellUi::Label(root, "Title", "LBTitle", ShellUi::kFontTitle, ShellUi::kAccent, true);
    RectTransform::Of(heading->gameObject())->Place({0.5f, 0.0f}, {0.0f, kTitleTop}, kTitleSize);
    ShellUi::FitText(heading, kTitleSize);

    // Takes the tabs by value so that each callback can be moved into its button, and writes the
    // new tabs to the scene's references through the pointers in into. The key also makes the
    // object's name.
    auto tabRow = [root](float top, Vector2 size,
                         std::array<std::pair<const char*, std::function<void()>>, 3> tabs,
                         std::array<ObjectRef<LeaderBoardGroupButton>*, 3> into) {
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            LeaderBoardGroupButton* tab = LeaderBoardGroupButton::Create(
                root, std::string("Btn") + tabs[i].first, tabs[i].first, std::move(tabs[i].second));
            RectTransform* rt = RectTransform::Of(tab->gameObject());
            // Index 1 sits in the middle: with a width of 212 and a gap of 12 the centres are at
            // -224, 0 and 224.
            const float x = (static_cast<float>(i) - 1.0f) * (size.x + kTabGap);
            rt->Place({0.5f, 0.0f}, {x, top + size.y / 2.0f}, size);
            rt->pivot = {0.5f, 0.5f};
            if (Text* label = tab->text.Get()) {
                // The same margins that Create gave the label: a tab of 212 by 68 leaves 202 by 52
                // for the text.
                ShellUi::FitText(label,
                                 size - Vector2{2 * kTabLabelMargin, 2 * kTabLabelMargin + kHighlightHeight});
            }
            *into[i] = tab;
        }
    };
    tabRow(kTimeTabsTop, kTimeTabSize,
           {{{"LBTxtAllTime", [this] { BtnAllTimeClicked(); }},
             {"LBTxtThisWeek", [this] { BtnThisWeekClicked(); }},
             {"LBTxtLastWeek", [this] { BtnLastWeekClicked(); }}}},
           {&btnAllTime, &btnThisWeek, &btnLastWeek});
    tabRow(kTypeTabsTop, kTypeTabSize,
           {{{"LBTxtKudos", [this] { BtnKudosClicked(); }},
             {"LBTxtScore", [this] { BtnScoreClicked(); }},
             {"LBTxtStars", [this] { BtnStarsClicked(); }}}},
           {&btnKudos, &btnScore, &btnStars});

    Text* caption = ShellUi::PlainLabel(root, "Caption", {}, ShellUi::kFontButton, ShellUi::kText, true);
    RectTransform::Of(caption->gameObject())->Place({0.5f, 0.0f}, {0.0f, kCaptionTop}, kCaptionSize);
    scoreStarText = caption;
    Image* effect = Image::Create(root, "CaptionEffect", ShellUi::kAccent);
    effect->cornerRadius = kCaptionEffectSize.y / 2.0f;
    effect->raycastTarget = false;
    RectTransform::Of(effect->gameObject())
        ->Place({0.5f, 0.0f}, {0.0f, kCaptionTop + kCaptionSize.y}, kCaptionEffectSize);
    scoreStarEffect = effect;
    Text* countDown = ShellUi::PlainLabel(root, "CountDown", {}, ShellUi::kFontSmall, ShellUi::kTextDim);
    RectTransform::Of(countDown->gameObject())->Place({0.5f, 0.0f}, {0.0f, kCountDownTop}, kLineSize);
    thisWeekCountDown = countDown;
    Text* status = ShellUi::PlainLabel(root, "Status", {}, ShellUi::kFontSmall, ShellUi::kText);
    RectTransform::Of(status->gameObject())->Place({0.5f, 0.0f}, {0.0f, kStatusTop}, kStatusSize);
    statusText = status;
    // Stands just left of the status text: x is -300 - 15 = -315 from the middle, and y is 348 +
    // (58 - 30) / 2 = 362, level with the middle of the two lines.
    Image* spin = Image::Create(root, "LoadingSpin", ShellUi::kAccent);
    spin->cornerRadius = kSpinSize / 2.0f;
    spin->fillMethod = ImageFill::RADIAL;
    spin->raycastTarget = false;
    RectTransform::Of(spin->gameObject())
        ->Place({0.5f, 0.0f},
                {-kStatusSize.x / 2.0f - kSpinSize / 2.0f, kStatusTop + (kStatusSize.y - kSpinSize) / 2.0f},
                {kSpinSize, kSpinSize});
    loadingSpin = spin;

    ScrollList* list = ScrollList::Create(root, "LeaderBoardList", ScrollAxis::VERTICAL, Color{0, 0, 0, 0});
    RectTransform* listRect = RectTransform::Of(list->gameObject());
    // Widened by the list's padding on both sides, so that rows of the full kWidth fit inside it.
    const float half = kWidth / 2.0f + list->padding;
    listRect->SetAnchors({0.5f, 0.0f}, {0.5f, 1.0f});
    // Anchored to both the top and the bottom edge, so the list grows or shrinks with the canvas
    // height.
    listRect->SetOffsets({-half, kListTop}, {half, -kListBottom});
    list->spacing = kRowSpacing;
    lbListView = list;

    LBItem* mine = LBItem::Create(root, "MyRecord", kWidth, true);
    RectTransform* mineRect = RectTransform::Of(mine->gameObject());
    mineRect->Place({0.5f, 0.0f}, {0.0f, kMyRecordTop}, {kWidth, kMyRecordHeight});
    mineRect->pivot = {0.5f, 0.0f};
    myRecord = mine;

    const std::array<std::pair<const char*, std::function<void()>>, 3> buttons = {
        {{"CMBtnBack", [this] { BtnDismissClicked(); }},
         {"LBBtnRanking", [this] { BtnRankingClicked(); }},
         {"LBBtnHelp", [this] { BtnHelpClicked(); }}}};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Button* button = ShellUi::MenuButton(
            root, std::string("Btn") + buttons[i].first, buttons[i].first,
            i == 0 ? ShellUi::ButtonStyle::PRIMARY : ShellUi::ButtonStyle::SECONDARY, buttons[i].second);
        RectTransform* rt = RectTransform::Of(button->gameObject());
        // Spaced like the tabs, around the middle button: the centres are at -222, 0 and 222.
        const float x = (static_cast<float>(i) - 1.0f) * (kBottomButtonSize.x + kBottomGap);
        rt->Place({0.5f, 0.0f}, {x, kButtonsTop + kBottomButtonSize.y / 2.0f}, kBottomButtonSize);
        rt->pivot = {0.5f, 0.5f};
        if (Text* label = button->label()) {
            ShellUi::FitText(label, kBottomButtonSize - Vector2{24.0f, 24.0f});
        }
        if (i == 0) {
            btnDismiss = button;
        }
    }
    root->AddComponent<BackKeyTarget>()->onBack = [this] { BtnDismissClicked(); };
    // The focus starts on the tab of the board that Start opens.
    root->AddComponent<FocusOnStart>()->target = btnThisWeek->btnImage.Get();
}

void LeaderBoardScene::Start() {
    loadingSpin->gameObject()->SetActive(false);
    // Where boards are not to be asked for, only a manager that is already there is used.
    AWSManager* aws = askForBoards ? AWSManager::Instance() : AWSManager::ExistingInstance();
    // Without the cloud the boards saved by an earlier run are still worth showing.
    if (aws != nullptr && !aws->Board(LB_SPAN::ALLTIME) && !aws->Board(LB_SPAN::THISWEEK) &&
        !aws->Board(LB_SPAN::LASTWEEK)) {
        aws->ReadAllLBDataFromFile();
    }
    if (aws == nullptr) {
        // Without a manager the scene keeps its own copies, which Board falls back on.
        for (const LB_SPAN span : {LB_SPAN::ALLTIME, LB_SPAN::THISWEEK, LB_SPAN::LASTWEEK}) {
            savedBoards[static_cast<std::size_t>(span)] = SavedBoard(span);
        }
    }
    // Opens on this week's board, asking for it as a change of tab does.
    leaderboardTime = LEADERBOARD_TIME::LASTWEEK;
    BtnThisWeekClicked();
    // Starts at once and then ticks every second in real time, whatever the time scale.
    InvokeRepeating(
        "RefreshCountDown", 0.0f, 1.0f, [this] { RefreshCountDown(); }, TimeMode::REAL);
}

void LeaderBoardScene::OnDestroy() {
    // A newer scene may already have taken the place of this one, and its pointer must not be
    // cleared.
    if (instance == this) {
        instance = nullptr;
    }
}

// A manager takes precedence over the saved copies even when it has no board for the span. The
// reference points into the manager or into savedBoards, so it shows later changes there.
const std::optional<LeaderboardData>& LeaderBoardScene::Board(LEADERBOARD_TIME time) const {
    if (const AWSManager* aws = AWSManager::ExistingInstance()) {
        return aws->Board(Span(time));
    }
    return savedBoards[static_cast<std::size_t>(time)];
}

std::optional<LeaderboardData> LeaderBoardScene::SavedBoard(LB_SPAN span) {
    std::ifstream in(Paths::DataFolder() / AWSManager::FileName(span), std::ios::binary);
    // A file that cannot be opened counts as no board, which the status line reports; what has
    // been read is left to Parse to accept.
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return LeaderboardData::Parse(text.str());
}

// Speaks of the chosen span only, so a download still running for another tab does not keep the
// spinner on.
bool LeaderBoardScene::Downloading() const {
    const AWSManager* aws = AWSManager::ExistingInstance();
    return aws != nullptr && aws->Downloading(Span(leaderboardTime));
}

void LeaderBoardScene::Update() {
    // Comes before the early returns below, so the list follows the focus whether or not a
    // download is running.
    FollowFocus();
    Image* spin = loadingSpin.Get();
    if (spin == nullptr || !spin->gameObject()->activeSelf()) {
        return;
    }
    if (!Downloading()) {
        // Turned off before the refresh, so the end of a download is handled once and the next
        // frames return early.
        spin->gameObject()->SetActive(false);
        // A download that ended without a new download time did not get the board.
        requestFailed =
            awaitingDownload &&
            TQStorage::GetString(AWSManager::DownloadTimeKey(Span(leaderboardTime))) == downloadTimeAtRequest;
        // A download that this screen did not ask for leaves awaitingDownload false, so its end is
        // never taken for a failed request.
        awaitingDownload = false;
        RefreshLeaderBoard();
        return;
    }
    // Uses unscaled time and keeps only the fraction of a turn: 0.1 seconds adds 0.12, and 0.95
    // wraps to 0.07.
    spinTurn = std::fmod(spinTurn + Time::unscaledDeltaTime() * kSpinTurnsPerSecond, 1.0f);
    // Runs from 0.15 to just under 1, so the indicator is never empty; half a turn gives 0.575.
    spin->fillAmount = 0.15f + 0.85f * spinTurn;
}

// Scrolls only when the focus has moved. Following it every frame would pull the list back
// whenever it is scrolled by other means.
void LeaderBoardScene::FollowFocus() {
    FocusTarget* focus = Input::focus();
    if (focus == lastFocus) {
        return;
    }
    lastFocus = focus;
    auto* button = dynamic_cast<Button*>(focus);
    ScrollList* list = lbListView.Get();
    // Only direct children of the list's content are rows; the tabs and the bottom buttons do not
    // move the list.
    if (button == nullptr || list == nullptr ||
        button->transform()->parent() != list->content()->transform()) {
        return;
    }
    // The row's place among the rows shown.
    Transform* content = list->content()->transform();
    int index = 0;
    for (std::size_t i = 0; i < content->childCount(); ++i) {
        GameObject* row = content->GetChild(i)->gameObject();
        if (row == button->gameObject()) {
            break;
        }
        // After a refresh the old rows can still be among the children, hidden and waiting to be
        // destroyed. Counting them would give an index too far down.
        if (row->activeSelf() && !row->destroyRequested()) {
            ++index;
        }
    }
    // The fourth visible row has index 3 and starts at the padding plus three times cellHeight.
    const float top = list->padding + static_cast<float>(index) * cellHeight;
    const float bottom = top + LBItem::kHeight;
    // Moves the list only as far as needed: a row above the view goes to its top, one below to its
    // bottom, and a row already in full view leaves it alone.
    if (top < list->scrollOffset()) {
        list->SetScrollOffset(top - list->padding);
    } else if (bottom > list->scrollOffset() + list->viewportLength()) {
        list->SetScrollOffset(bottom + list->padding - list->viewportLength());
    }
}

void LeaderBoardScene::ChooseSpan(LEADERBOARD_TIME time) {
    if (leaderboardTime == time) {
        return;
    }
    leaderboardTime = time;
    // Both flags belong to the span just left; kept, they would report its failure on the new tab.
    requestFailed = false;
    awaitingDownload = false;
    AWSManager* aws = AWSManager::ExistingInstance();
    if (aws != nullptr && askForBoards && AWSManager::Configured()) {
        // Read before the download is started. Update compares it with the value after the end,
        // and an unchanged one means that the board did not arrive.
        downloadTimeAtRequest = TQStorage::GetString(AWSManager::DownloadTimeKey(Span(time)));
        switch (time) {
        case LEADERBOARD_TIME::ALLTIME:
            aws->DownloadQM7Leaderboard_AllTime();
            break;
        case LEADERBOARD_TIME::THISWEEK:
            aws->DownloadQM7Leaderboard_ThisWeek(true);
            break;
        case LEADERBOARD_TIME::LASTWEEK:
            aws->DownloadQM7Leaderboard_LastWeek(true);
            break;
        }
        // Asks whether a download is really running for the span, so a request that started
        // nothing is not waited for and not counted as failed.
        awaitingDownload = aws->Downloading(Span(time));
    }
    // Shows at once whatever board there is for the span; Update refreshes again when the download
    // ends.
    RefreshLeaderBoard();
}

// Needs no download, since one board holds the lists of all three types.
void LeaderBoardScene::ChooseType(LEADERBOARD_TYPE type) {
    if (leaderboardType == type) {
        return;
    }
    leaderboardType = type;
    RefreshLeaderBoard();
}

void LeaderBoardScene::BtnAllTimeClicked() {
    ChooseSpan(LEADERBOARD_TIME::ALLTIME);
}
void LeaderBoardScene::BtnThisWeekClicked() {
    ChooseSpan(LEADERBOARD_TIME::THISWEEK);
}
void LeaderBoardScene::BtnLastWeekClicked() {
    ChooseSpan(LEADERBOARD_TIME::LASTWEEK);
}
void LeaderBoardScene::BtnKudosClicked() {
    ChooseType(LEADERBOARD_TYPE::KUDOS);
}
void LeaderBoardScene::BtnScoreClicked() {
    ChooseType(LEADERBOARD_TYPE::SCORE);
}
void LeaderBoardScene::BtnStarsClicked() {
    ChooseType(LEADERBOARD_TYPE::STARS);
}

void LeaderBoardScene::BtnDismissClicked() {
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmMainMenu);
}

void LeaderBoardScene::BtnRankingClicked() {
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmRankingScene);
}

void LeaderBoardScene::BtnHelpClicked() {
    TQDialogManager::Instance()->PushDialog(kHelpDialog);
}

void LeaderBoardScene::RefreshLeaderBoard() {
    RefreshLeaderBoardByType();
}

// Rebuilds everything shown from the chosen span and type. The view has to be worked out before
// the rows, and the status line comes last because it reads the finished view.
void LeaderBoardScene::RefreshLeaderBoardByType() {
    btnAllTime->Selected(leaderboardTime == LEADERBOARD_TIME::ALLTIME);
    btnThisWeek->Selected(leaderboardTime == LEADERBOARD_TIME::THISWEEK);
    btnLastWeek->Selected(leaderboardTime == LEADERBOARD_TIME::LASTWEEK);
    btnKudos->Selected(leaderboardType == LEADERBOARD_TYPE::KUDOS);
    btnScore->Selected(leaderboardType == LEADERBOARD_TYPE::SCORE);
    btnStars->Selected(leaderboardType == LEADERBOARD_TYPE::STARS);
    // The count down concerns the current week, so it is hidden on the other tabs.
    thisWeekCountDown->gameObject()->SetActive(leaderboardTime == LEADERBOARD_TIME::THISWEEK);
    scoreStarEffect->gameObject()->SetActive(true);
    scoreStarText->text = TQLocalizationManager::Text(TimeKey(leaderboardTime)) + " " +
                          TQLocalizationManager::Text(TypeKey(leaderboardType));
    ShellUi::FitText(scoreStarText.Get(), kCaptionSize);

    Transform* content = lbListView->contentObject()->transform();
    for (std::size_t i = 0; i < content->childCount(); ++i) {
        GameObject* old = content->GetChild(i)->gameObject();
        // Hidden at once, because a destroyed row may stay among the children for a while and
        // would otherwise show beside the new ones.
        old->SetActive(false);
        Destroy(old);
    }
    // Turning the spinner on is also what makes Update watch the download.
    loadingSpin->gameObject()->SetActive(Downloading());

    view = BuildLeaderBoardView(Board(leaderboardTime), leaderboardType, CurrentPlayer(leaderboardTime));
    // The fixed row is always the player's, so me is true and the rename button shows even when
    // the place is unknown.
    myRecord->Setup(view.myRecord.pos, view.myRecord.value, view.myRecord.name, true, leaderboardType, 0);
    int index = 0;
    for (const LBRow& row : view.rows) {
        // Counts from 1, which gives the row its name and its place in the alternation of the two
        // backgrounds.
        ++index;
        LBItem* item =
            LBItem::Create(lbListView->contentObject(), "Row" + std::to_string(index), kWidth, false);
        item->Setup(row.pos, row.value, row.name, row.me, leaderboardType, index);
    }
    // Without a row of the player's the list starts at the top; otherwise ShowMyPos replaces this
    // offset at the end of the frame.
    lbListView->SetScrollOffset(0.0f);
    if (view.scrollTo > 0) {
        ShowMyPos(view.scrollTo);
    }
    RefreshStatus();
}

// The first case that applies wins: a running download hides the other messages, and a missing
// board comes before being offline with an old one. When none applies, the line is emptied, which
// removes the message before.
void LeaderBoardScene::RefreshStatus() {
    const std::optional<LeaderboardData>& board = Board(leaderboardTime);
    const bool have = board.has_value();
    // A failed request counts as offline until another span is chosen, which clears requestFailed.
    const bool offline = !AWSManager::Configured() || requestFailed;
    std::string line;
    if (Downloading()) {
        line = TQLocalizationManager::Text("LBTxtRefreshing");
    } else if (!have) {
        line = TQLocalizationManager::Text(offline ? "LBTxtNoBoardOffline" : "LBTxtNoBoard");
    } else if (offline) {
        line = TQLocalizationManager::Text("LBTxtOffline");
    } else if (board->top[static_cast<int>(By(leaderboardType))].empty()) {
        line = TQLocalizationManager::Text("LBTxtEmpty");
    } else if (view.scrollTo == 0 && view.myRecord.pos > 0) {
        line = TQLocalizationManager::Format(
            "LBTxtEstimated", {TQLocalizationManager::Number(board->Total(By(leaderboardType)))});
    }
    statusText->text = line;
    ShellUi::FitText(statusText.Get(), kStatusSize);
}

void LeaderBoardScene::RefreshCountDown() {
    // Also written while the label is hidden, so it is up to date when its tab is chosen.
    if (Text* label = thisWeekCountDown.Get()) {
        label->text =
            TQLocalizationManager::Text("LBWeeklyCountDown") + " " + WeeklyCountDownText(UtcClock::Now());
    }
}

// The coroutine gets the scene and the place as parameters, which are copied into its frame.
// Captures would live in the temporary lambda, which is gone by the time the coroutine resumes.
void LeaderBoardScene::ShowMyPos(int pos) {
    // The rows are stacked at the end of the frame; the offset is set once they are.
    StartCoroutine([](LeaderBoardScene* scene, int position) -> Routine {
        co_await WaitForEndOfFrame();
        // Fetched after the wait, since the list may have gone in the meantime.
        ScrollList* list = scene->lbListView.Get();
        if (list == nullptr) {
            co_return;
        }
        list->Rebuild();
        // Places equal row numbers here, so place 5 starts at the padding plus four times
        // cellHeight. The offset then brings the middle of the row to the middle of the view.
        const float rowTop = list->padding + static_cast<float>(position - 1) * cellHeight;
        list->SetScrollOffset(rowTop + LBItem::kHeight / 2.0f - list->viewportLength() / 2.0f);
    }(this, pos));
}

// ---- registration ----

namespace {

// What the boards are and how they are counted.
class HelpLeaderBoardDialog : public TQDialog {
protected:
    void Awake() override {
        BuildCard(TQLocalizationManager::Text("LBHelpTitle"), TQLocalizationManager::Text("LBHelpBody"),
                  {{"DLBtnOk", [this] { PopDialog(); }}});
    }
};

} // namespace

// Registers the screen together with the two dialogs it opens. The dialogs use the same names that
// are given to PushDialog, and each gets its own canvas with the dialogs' order.
void LeaderBoardScene::Register() {
    SceneManager::RegisterScene(ViewDirector::kLeaderBoardScene, [](Scene&) {
        Canvas* canvas = ShellUi::CreateCanvas("LeaderBoardSceneUI");
        ShellUi::Backdrop(canvas->gameObject());
        canvas->gameObject()->AddComponent<LeaderBoardScene>();
    });
    SceneManager::RegisterScene(kChangeNameDialog, [](Scene&) {
        ShellUi::CreateCanvas(kChangeNameDialog, ShellUi::kDialogOrder)
            ->gameObject()
            ->AddComponent<ChangeNameDialog>();
    });
    SceneManager::RegisterScene(kHelpDialog, [](Scene&) {
        ShellUi::CreateCanvas(kHelpDialog, ShellUi::kDialogOrder)
            ->gameObject()
            ->AddComponent<HelpLeaderBoardDialog>();
    });
}

} // namespace km
