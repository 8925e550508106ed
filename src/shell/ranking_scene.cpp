/*
 * Shows the reward brackets of the weekly ranking and marks the one the player is in. Awake builds
 * the layout with both list texts empty and the card without height; Start then fills the lists,
 * measures them, sizes the card and places the player's own line below it. The position comes from
 * CurrentPosition, BracketOf turns it into a bracket, and Start turns that into a line number
 * which marks the same row in both columns. The columns are separate texts, so their lines must
 * match one to one.
 */
#include "shell/ranking_scene.h"

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "online/aws_manager.h"
#include "online/qm7_params.h"
#include "progress/player.h"
#include "shell/leader_board_scene.h"
#include "shell/shell_ui.h"
#include "shell/tq_localization_manager.h"
#include "shell/view_director.h"

#include <string>
#include <vector>

namespace km {

namespace {

constexpr float kTitleTop = 40.0f;
constexpr Vector2 kTitleSize{640.0f, 80.0f};
constexpr float kIntroTop = 136.0f;
constexpr Vector2 kIntroSize{620.0f, 190.0f};
constexpr float kCardTop = 344.0f;
constexpr float kCardWidth = 600.0f;
constexpr float kCardPadding = 28.0f;
constexpr float kHeaderHeight = 44.0f;
constexpr float kRewardWidth = 160.0f;
constexpr float kYourGap = 28.0f;
constexpr Vector2 kYourSize{620.0f, 90.0f};
constexpr float kBackBottom = 110.0f;
constexpr const char* kMarkOpen = "<color=#FFB040><b>";
constexpr const char* kMarkClose = "</b></color>";

// Empty lines in the middle are kept, so line numbers stay true, but a line break at the end adds
// no extra line: "a\nb\n" gives two lines and "a\n\nb" gives three.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// The lines joined again, the one at `marked` (among the lines) in the accent colour. The
// server's texts lose any "<" and ">" left in them, so they never mix with the marking.
std::string Marked(const std::vector<std::string>& lines, int marked) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // With `marked` at -1 no index matches, and the text comes back without a highlight.
        const bool mark = static_cast<int>(i) == marked;
        std::string line = lines[i];
        std::erase_if(line, [](char c) { return c == '<' || c == '>'; });
        text +=
            (mark ? kMarkOpen : "") + line + (mark ? kMarkClose : "") + (i + 1 < lines.size() ? "\n" : "");
    }
    return text;
}

// A bracket is out of use when its description contains the reserved marker. The index isn't
// checked here, so callers stay within 0 and kBrackets - 1.
bool InUse(int index) {
    return QM7_Params::Instance()->RK_DESC[static_cast<std::size_t>(index)].find(QM7_Params::kReserved) ==
           std::string::npos;
}

} // namespace

int RankingScene::BracketOf(int position) {
    if (position <= 0) {
        return -1;
    }
    const QM7_Params* params = QM7_Params::Instance();
    for (int i = 0; i < QM7_Params::kBrackets; ++i) {
        // HIGH is the better place and so the smaller number, and both ends belong to the bracket:
        // a range of HIGH 4 and LOW 10 takes positions 4 to 10. If ranges overlap, the first one
        // wins.
        if (InUse(i) && params->RK_RANGE_HIGH[i] <= position && position <= params->RK_RANGE_LOW[i]) {
            return i;
        }
    }
    return -1;
}

int RankingScene::CurrentPosition() {
    const Player* player = Player::Instance();
    // Without points or stars this week the player has no place, whatever position was stored
    // before. BracketOf turns the 0 into -1.
    if (player->thisWeekScore == 0 && player->thisWeekStar == 0) {
        return 0;
    }
    if (const AWSManager* aws = AWSManager::ExistingInstance()) {
        // The place is calculated only when this week's board is there; until then the position
        // stored with the player stands in for it.
        return aws->Board(LB_SPAN::THISWEEK) ? aws->CalculateThisWeekLBPosition()
                                             : player->thisWeekLBPosition;
    }
    // Pictures run without the cloud client: the saved board, searched the same way.
    if (const auto board = LeaderBoardScene::SavedBoard(LB_SPAN::THISWEEK)) {
        return board->Position(LB_BY::KUDOS, Kudos(player->thisWeekScore, player->thisWeekStar),
                               player->tqPlayerId);
    }
    return player->thisWeekLBPosition;
}

void RankingScene::Awake() {
    Time::SetTimeScale(1.0f);
    GameObject* root = gameObject();
    Text* heading = ShellUi::Label(root, "Title", "RKTitle", ShellUi::kFontTitle, ShellUi::kAccent, true);
    RectTransform::Of(heading->gameObject())->Place({0.5f, 0.0f}, {0.0f, kTitleTop}, kTitleSize);
    ShellUi::FitText(heading, kTitleSize);
    Text* intro = ShellUi::Label(root, "Intro", "RKBody", ShellUi::kFontBody, ShellUi::kTextDim);
    RectTransform::Of(intro->gameObject())->Place({0.5f, 0.0f}, {0.0f, kIntroTop}, kIntroSize);
    ShellUi::FitText(intro, kIntroSize);

    Image* card = Image::Create(root, "Brackets", ShellUi::kSurface);
    card->cornerRadius = ShellUi::kCornerRadius;
    card->raycastTarget = false;
    GameObject* c = card->gameObject();
    const float inner = kCardWidth - 2 * kCardPadding;
    Text* placeHeader =
        ShellUi::Label(c, "PlaceHeader", "RKTxtPlace", ShellUi::kFontSmall, ShellUi::kTextDim, true);
    placeHeader->align = TextAlign::LEFT;
    RectTransform::Of(placeHeader->gameObject())
        ->Place({0.0f, 0.0f}, {kCardPadding, kCardPadding}, {inner - kRewardWidth, kHeaderHeight});
    // The pivot goes to the same corner as the anchor, so the offsets measure from the card's
    // corner to the label's corner. The right column does the same from the other side.
    RectTransform::Of(placeHeader->gameObject())->pivot = {0.0f, 0.0f};
    Text* rewardHeader =
        ShellUi::Label(c, "RewardHeader", "RKTxtReward", ShellUi::kFontSmall, ShellUi::kTextDim, true);
    rewardHeader->align = TextAlign::RIGHT;
    RectTransform::Of(rewardHeader->gameObject())
        ->Place({1.0f, 0.0f}, {-kCardPadding, kCardPadding}, {kRewardWidth, kHeaderHeight});
    RectTransform::Of(rewardHeader->gameObject())->pivot = {1.0f, 0.0f};

    Text* desc = ShellUi::PlainLabel(c, "RankRewardDesc", {}, ShellUi::kFontButton, ShellUi::kText);
    desc->align = TextAlign::LEFT;
    desc->verticalAlign = TextVerticalAlign::TOP;
    // Without wrapping each entry takes exactly one line. A wrapped description would push the
    // rows below it out of step with the rewards.
    desc->wrap = false;
    RankRewardDesc = desc;
    Text* num = ShellUi::PlainLabel(c, "RandRewardNum", {}, ShellUi::kFontButton, ShellUi::kText, true);
    num->align = TextAlign::RIGHT;
    num->verticalAlign = TextVerticalAlign::TOP;
    num->wrap = false;
    RandRewardNum = num;
    // The height is 0 for now, since it depends on the lists that Start fills in. The pivot at the
    // top edge lets the card grow downwards.
    RectTransform::Of(card->gameObject())->Place({0.5f, 0.0f}, {0.0f, kCardTop}, {kCardWidth, 0.0f});
    RectTransform::Of(card->gameObject())->pivot = {0.5f, 0.0f};

    Text* yours = ShellUi::PlainLabel(root, "YourBracket", {}, ShellUi::kFontBody, ShellUi::kText, true);
    yourBracket = yours;

    // The button and the Back key share this one handler, so both leave the same way.
    auto back = [this] { BtnDismissClicked(); };
    Button* backButton =
        ShellUi::MenuButton(root, "BtnBack", "CMBtnBack", ShellUi::ButtonStyle::PRIMARY, back);
    RectTransform* backRect = RectTransform::Of(backButton->gameObject());
    backRect->Place({0.5f, 1.0f}, {0.0f, -kBackBottom}, ShellUi::kButtonSize);
    backRect->pivot = {0.5f, 0.5f};
    root->AddComponent<BackKeyTarget>()->onBack = back;
    root->AddComponent<FocusOnStart>()->target = backButton;
}

void RankingScene::Start() {
    const QM7_Params* params = QM7_Params::Instance();
    const std::vector<std::string> descs = Lines(params->GetRankRewardListDesc());
    const std::vector<std::string> nums = Lines(params->GetRankRewardListNum());
    const int bracket = BracketOf(CurrentPosition());
    // The bracket's place among the lines shown (the reserved ones are left out).
    int marked = -1;
    for (int i = 0, line = 0; i < QM7_Params::kBrackets; ++i) {
        if (!InUse(i)) {
            continue;
        }
        if (i == bracket) {
            marked = line;
        }
        ++line;
    }
    RankRewardDesc->text = Marked(descs, marked);
    RandRewardNum->text = Marked(nums, marked);

    const float inner = kCardWidth - 2 * kCardPadding;
    const float listTop = kCardPadding + kHeaderHeight;
    // Measured after the texts are set, and the taller column decides, so both fit in the card.
    const float listHeight = std::max(RankRewardDesc->PreferredSize().y, RandRewardNum->PreferredSize().y);
    RectTransform::Of(RankRewardDesc->gameObject())
        ->Place({0.0f, 0.0f}, {kCardPadding, listTop}, {inner - kRewardWidth, listHeight});
    RectTransform::Of(RankRewardDesc->gameObject())->pivot = {0.0f, 0.0f};
    RectTransform::Of(RandRewardNum->gameObject())
        ->Place({1.0f, 0.0f}, {-kCardPadding, listTop}, {kRewardWidth, listHeight});
    RectTransform::Of(RandRewardNum->gameObject())->pivot = {1.0f, 0.0f};
    // Padding, header, list and padding again: a list of 300 gives 28 + 44 + 300 + 28 = 400, and
    // the player's line then starts at 344 + 400 + 28 = 772.
    const float cardHeight = listTop + listHeight + kCardPadding;
    // The card is reached as the description's parent, so that label has to stay a direct child of
    // the card.
    RectTransform* card = RectTransform::Of(RankRewardDesc->transform()->parent()->gameObject());
    card->sizeDelta.y = cardHeight;

    const int position = CurrentPosition();
    // BracketOf returns only brackets in use, so a bracket of 0 or more means `marked` was set as
    // well. The lookup also needs a line in `descs` for every bracket in use.
    yourBracket->text =
        bracket >= 0
            ? TQLocalizationManager::Format("RKTxtYourPlace", {TQLocalizationManager::Number(position),
                                                               descs[static_cast<std::size_t>(marked)]})
            : TQLocalizationManager::Text("RKTxtNoPlace");
    RectTransform::Of(yourBracket->gameObject())
        ->Place({0.5f, 0.0f}, {0.0f, kCardTop + cardHeight + kYourGap}, kYourSize);
    RectTransform::Of(yourBracket->gameObject())->pivot = {0.5f, 0.0f};
    // Fitted last, because the size depends on the final text and the translated sentence varies
    // in length.
    ShellUi::FitText(yourBracket.Get(), kYourSize);
}

void RankingScene::BtnDismissClicked() {
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmLeaderBoardScene);
}

void RankingScene::Register() {
    SceneManager::RegisterScene(ViewDirector::kRankingScene, [](Scene&) {
        Canvas* canvas = ShellUi::CreateCanvas("RankingSceneUI");
        // The backdrop is added before the component that builds the rest, so that it lies behind
        // the labels and the card.
        ShellUi::Backdrop(canvas->gameObject());
        canvas->gameObject()->AddComponent<RankingScene>();
    });
}

} // namespace km
