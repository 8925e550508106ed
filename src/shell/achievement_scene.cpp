/*
 * Builds the achievement list screen, its rows and the details dialog, all fed from the shared
 * AchievementManager. Opening the scene first runs the unlock checks and saves, then draws the
 * summary and one row per achievement. A click on a row goes through the scene, which leaves the
 * number in a static field and pushes the dialog, whose Awake reads it. The helpers and the
 * manager count achievements from 0, while the rows' achievementId, the click and the dialog count
 * from 1, so each crossing adds or subtracts one.
 */
#include "shell/achievement_scene.h"

#include "board/board_art.h"
#include "board/game_constants.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/render/sprite_atlas.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/text.h"
#include "foundation/tq_storage.h"
#include "progress/achievement_manager.h"
#include "progress/achievement_type.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"
#include "shell/view_director.h"

#include <algorithm>
#include <cstdio>

namespace km {

namespace {

// Tops are measured down from the upper screen edge and Bottoms up from the lower one. The blocks
// must not run into each other: the heading takes 60 to 140, the summary 150 to 194, and the list
// starts at 210.
constexpr float kHeadingTop = 60.0f;
constexpr Vector2 kHeadingSize{640.0f, 80.0f};
constexpr float kSummaryTop = 150.0f;
constexpr Vector2 kSummarySize{640.0f, 44.0f};
constexpr float kListTop = 210.0f;
constexpr float kListBottom = 220.0f;
constexpr float kListWidth = 660.0f;
constexpr float kIconSize = 96.0f;
constexpr float kPad = 16.0f;
// Leaves a pad on both sides of the icon: 96 + 2 * 16 = 128.
constexpr float kTextLeft = kIconSize + 2 * kPad;
constexpr float kBarHeight = 14.0f;
constexpr float kBarWidth = 320.0f;
constexpr float kBackBottom = 110.0f;
constexpr const char* kDetailsDialog = "AchievementDetailsDialog";

// Not yet earned: the picture faded out, still readable on the dark plate.
const Color kLocked{1.0f, 1.0f, 1.0f, AchievementAvatar::kLockedAlpha};
const Color kEarnedGreen = Color::FromBytes(110, 220, 120);

// The tile that pictures what an achievement asks for.
SpriteId IconSprite(int id) {
    BoardArt::EnsureSprites();
    auto kind = [](TILE_TYPE type) {
        return SpriteAtlas::Find(BoardArt::KindSprite(static_cast<int>(type)));
    };
    if (id <= AC_COMPLETE_THE_500TH_LEVEL || id == AC_NOT_MOVING_INTO_A_DEAD_END) {
        return kind(TILE_TYPE::KEY);
    }
    if (id <= AC_UNLOCK_A_ROOM_UNDER_3_MINS || id == AC_SPEND_100_HOURS_ON_THIS_GAME ||
        id == AC_SPEND_5000_HOURS_ON_THIS_GAME || id >= AC_COMPLETE_A_LEVEL_WITHIN_12_HOURS) {
        return kind(TILE_TYPE::TRAFFICLIGHT);
    }
    struct Range {
        int last;
        TILE_TYPE type;
    };
    // Each entry covers the ids after the previous entry's last one, up to and including its own.
    // Entries must stay in ascending order, because one placed after a higher last id would never
    // be reached.
    static constexpr Range kRanges[] = {
        {AC_BLOW_UP_500000_MINI_BOMBS, TILE_TYPE::BOMBSMALL},
        {AC_BLOW_UP_200000_DIRECTIONAL_BOMBS, TILE_TYPE::BOMBHORIZONTAL},
        {AC_BLOW_UP_50000_LAVA_BOMBS, TILE_TYPE::BOMBCOLOR},
        {AC_BLOW_UP_200000_SEEKER_BOMBS, TILE_TYPE::BOMBRANDOM},
        {AC_BLAST_99999_TILES_WITH_EYE_OF_HORUS, TILE_TYPE::COLORDESTROYER},
        {AC_DESTRUCT_5000_CLOCKWORKS, TILE_TYPE::BLOCKCAKE},
        {AC_MIX_2_MINI_BOMBS_3000_TIMES, TILE_TYPE::BOMBSMALL},
        {AC_MIX_2_DIRECTIONAL_BOMBS_9000_TIMES, TILE_TYPE::BOMBVERTICAL},
        {AC_MIX_DIRECTIONAL_WITH_MINI_BOMBS_8000_TIMES, TILE_TYPE::BOMBHORIZONTAL},
        {AC_MIX_2_SEEKER_BOMBS_1234_TIMES, TILE_TYPE::BOMBRANDOM},
        {AC_MIX_2_LAVA_BOMBS_99_TIMES, TILE_TYPE::BOMBCOLOR},
        {AC_MIX_SEEKER_BOMBS_WITH_OTHERS_12345_TIMES, TILE_TYPE::BOMBRANDOM},
        {AC_MIX_LAVA_BOMBS_WITH_OTHERS_1111_TIMES, TILE_TYPE::BOMBCOLOR},
        {AC_DESTROY_8888_FROSTING_CRYSTALS, TILE_TYPE::ICEBOMB},
        {AC_DESTROY_66666_RUNE_STONES, TILE_TYPE::BLOCKMOVABLE},
    };
    for (const Range& range : kRanges) {
        if (id <= range.last) {
            return kind(range.type);
        }
    }
    switch (id) {
    case AC_CRACK_10000_ICE_CUBES:
    case AC_CRACK_60000_ICE_CUBES:
        return SpriteAtlas::Find(BoardArt::kFrozen1);
    case AC_REMOVE_50000_SPIDER_WEB:
    case AC_REMOVE_100000_SPIDER_WEB:
        return SpriteAtlas::Find(BoardArt::kWeb);
    case AC_OBTAIN_3_STARS_IN_ALL_ROOMS_ON_ONE_LEVEL:
        return SpriteAtlas::FindTile(3);
    case AC_OBTAIN_25K_SCORE_IN_ONE_ROOM:
    case AC_OBTAIN_50K_SCORE_IN_ONE_ROOM:
        return kind(TILE_TYPE::SUPERRUNE);
    case AC_HAS_2_FRIENDS_ON_FACEBOOK:
    case AC_HAS_5_FRIENDS_ON_FACEBOOK:
        return SpriteAtlas::FindTile(2);
    case AC_MISSING_FIVE_COINS_IN_ONE_ROOM:
        return kind(TILE_TYPE::COIN);
    case AC_DO_NOT_HIT_ANY_SPIDER:
        return kind(TILE_TYPE::LADYBUG);
    case AC_DROP_5000_RUNE_STONES_TO_BOTTOM:
        return kind(TILE_TYPE::BLOCKMOVABLE);
    case AC_DESTROY_ALL_FROSTING_CRYSTALS_BEFORE_THEY_MELT_DOWN:
        return kind(TILE_TYPE::ICEBOMB);
    case AC_ACHIEVE_30_CHAINS_BONUS:
    case AC_ACHIEVE_50_CHAINS_BONUS:
        return kind(TILE_TYPE::COLORCUBE);
    default:
        return SpriteAtlas::FindTile(6); // the stars
    }
}

// The status line: earned, the progress, or the stage that opens it.
std::string StatusText(int id) {
    // Earned is tested first, so an earned achievement shows as earned whatever its unlock state.
    const AchievementManager& manager = AchievementManager::Instance();
    if (manager.IsAchievementAcquired(id)) {
        return TQLocalizationManager::Text("ACTxtEarned");
    }
    if (!manager.IsAchievementUnlocked(id)) {
        return TQLocalizationManager::Format("ACUnlockedAtFloor",
                                             {std::to_string(AchievementManager::PrerequisiteStage(id))});
    }
    return AchievementAvatar::ProgressText(manager.GetAchievementProgress(id));
}

// The description, or the achievement's own text when it is still closed (the manager then
// gives the unlock line, which the status already shows).
std::string TitleText(int id) {
    const AchievementManager& manager = AchievementManager::Instance();
    if (manager.IsAchievementUnlocked(id)) {
        return manager.GetAchievementDescription(id);
    }
    // The text keys count from 1, so id 0 reads "ACDesc1".
    return TQLocalizationManager::Text("ACDesc" + std::to_string(id + 1));
}

// True just for achievements that are open but not yet earned, the same case in which StatusText
// shows a percentage.
bool ShowsBar(int id) {
    const AchievementManager& manager = AchievementManager::Instance();
    return !manager.IsAchievementAcquired(id) && manager.IsAchievementUnlocked(id);
}

} // namespace

SpriteId AchievementAvatar::Icon(int id) {
    return IconSprite(id);
}

// Takes a fraction, not a percentage: 0.5 gives "50.00%". Values outside 0 to 1 are clamped, so
// 1.7 gives "100.00%", and the longest result fits the buffer easily.
std::string AchievementAvatar::ProgressText(float progress) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f%%",
                  static_cast<double>(std::clamp(progress, 0.0f, 1.0f)) * 100.0);
    return buffer;
}

// Builds the row as a tree under one button and stores the parts that change with progress. Title
// and status start empty, and Refresh at the end fills them in.
AchievementAvatar* AchievementAvatar::Create(GameObject* parent, int id) {
    Button* face = Button::Create(parent, "Achievement" + std::to_string(id + 1), {}, ShellUi::kSurface);
    if (Image* plate = face->GetComponent<Image>()) {
        plate->cornerRadius = ShellUi::kCornerRadius;
    }
    RectTransform::Of(face->gameObject())->sizeDelta = {kListWidth, kHeight};
    auto* avatar = face->gameObject()->AddComponent<AchievementAvatar>();
    // Stored counting from 1, so Refresh subtracts one before asking the manager.
    avatar->achievementId = id + 1;
    avatar->button = face;

    Image* disc = Image::Create(face->gameObject(), "IconPlate", ShellUi::kSurfaceRaised);
    disc->cornerRadius = kIconSize / 2.0f;
    // The disc is decoration, so it leaves the pointer to the row's button. The icon, texts and
    // bar do the same.
    disc->raycastTarget = false;
    RectTransform::Of(disc->gameObject())->Place({0.0f, 0.5f}, {kPad, 0.0f}, {kIconSize, kIconSize});
    Image* icon = Image::Create(disc->gameObject(), "Icon", Color::kWhite, IconSprite(id));
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    RectTransform::Of(icon->gameObject())->Stretch(8.0f);
    avatar->icon = icon;
    Text* tick =
        ShellUi::PlainLabel(disc->gameObject(), "Tick", "\u2713", ShellUi::kFontHeading, kEarnedGreen, true);
    RectTransform* tickRect = RectTransform::Of(tick->gameObject());
    tickRect->Place({1.0f, 1.0f}, {-6.0f, -10.0f}, {44.0f, 44.0f});
    avatar->tick = tick;

    // 660 - 128 - 16 = 516. Refresh fits the title to this same width and to the height of 68 used
    // below, so change both places together.
    const float textWidth = kListWidth - kTextLeft - kPad;
    Text* title =
        ShellUi::PlainLabel(face->gameObject(), "Title", {}, ShellUi::kFontBody, ShellUi::kText, true);
    title->align = TextAlign::LEFT;
    title->raycastTarget = false;
    RectTransform::Of(title->gameObject())->Place({0.0f, 0.0f}, {kTextLeft, 12.0f}, {textWidth, 68.0f});
    avatar->title = title;
    Text* status =
        ShellUi::PlainLabel(face->gameObject(), "Status", {}, ShellUi::kFontSmall, ShellUi::kTextDim);
    status->align = TextAlign::LEFT;
    status->raycastTarget = false;
    RectTransform::Of(status->gameObject())->Place({0.0f, 0.0f}, {kTextLeft, 84.0f}, {textWidth, 34.0f});
    avatar->status = status;
    Image* barBack = Image::Create(face->gameObject(), "BarBack", ShellUi::kBackdrop);
    barBack->cornerRadius = kBarHeight / 2.0f;
    barBack->raycastTarget = false;
    // The bar's middle, 94 + 7 = 101, matches the middle of the status line, 84 + 17.
    RectTransform::Of(barBack->gameObject())->Place({1.0f, 0.0f}, {-kPad, 94.0f}, {kBarWidth, kBarHeight});
    // The bar is a child of its background, so switching the background off hides both.
    Image* bar = Image::Create(barBack->gameObject(), "Bar", ShellUi::kAccent);
    bar->fillMethod = ImageFill::HORIZONTAL;
    bar->raycastTarget = false;
    RectTransform::Of(bar->gameObject())->Stretch();
    avatar->barBack = barBack;
    avatar->bar = bar;

    // The scene is looked up at click time rather than captured, and a click does nothing when
    // none is found.
    face->onClick.AddListener([id] {
        if (auto* scene = FindObjectOfType<AchievementScene>()) {
            scene->AvatarClicked(id + 1);
        }
    });
    // Must come after the assignments above, since Refresh uses the stored parts without checking
    // them.
    avatar->Refresh();
    return avatar;
}

// Reads the whole state from the manager again, so it can be repeated after progress changes. The
// row's parts must already have been set by Create.
void AchievementAvatar::Refresh() {
    const int id = achievementId - 1;
    const bool earned = AchievementManager::Instance().IsAchievementAcquired(id);
    icon->color = earned ? Color::kWhite : kLocked;
    tick->gameObject()->SetActive(earned);
    title->text = TitleText(id);
    // The fit depends on the text, so it follows the assignment.
    ShellUi::FitText(title.Get(), {kListWidth - kTextLeft - kPad, 68.0f});
    status->text = StatusText(id);
    status->color = earned ? kEarnedGreen : ShellUi::kTextDim;
    const bool showBar = ShowsBar(id);
    barBack->gameObject()->SetActive(showBar);
    // A hidden bar is emptied too, so no old fill is left behind.
    bar->fillAmount = showBar ? AchievementManager::Instance().GetAchievementProgress(id) : 0.0f;
}

// ---- the scene ----

void AchievementScene::Awake() {
    // Puts time back to normal speed, whatever scale was in force before this scene.
    Time::SetTimeScale(1.0f);
    // The checks come before the list is drawn, so it shows what they earned.
    AchievementManager& manager = AchievementManager::Instance();
    manager.UnlockNewAchievements();
    manager.Save();
    TQStorage::Save();

    GameObject* root = gameObject();
    Text* heading = ShellUi::Label(root, "Title", "ACTitle", ShellUi::kFontTitle, ShellUi::kAccent, true);
    RectTransform::Of(heading->gameObject())->Place({0.5f, 0.0f}, {0.0f, kHeadingTop}, kHeadingSize);
    ShellUi::FitText(heading, kHeadingSize);
    // Counts the first AC_TOTAL flags, so the container must hold at least that many. Counting
    // after the unlock checks includes achievements earned just now.
    const auto earned =
        std::count(manager.achievementUnlocked.begin(), manager.achievementUnlocked.begin() + AC_TOTAL, true);
    Text* line = ShellUi::PlainLabel(
        root, "Summary",
        TQLocalizationManager::Format(
            "ACTxtSummary", {TQLocalizationManager::Number(earned), TQLocalizationManager::Number(AC_TOTAL)}),
        ShellUi::kFontBody, ShellUi::kTextDim);
    RectTransform::Of(line->gameObject())->Place({0.5f, 0.0f}, {0.0f, kSummaryTop}, kSummarySize);
    summary = line;

    ScrollList* scroll = ScrollList::Create(root, "AchievementList", ScrollAxis::VERTICAL, Color{0, 0, 0, 0});
    RectTransform* rt = RectTransform::Of(scroll->gameObject());
    // The list is wider than a row by its padding on both sides, which leaves the full 660 for the
    // rows.
    const float half = kListWidth / 2.0f + scroll->padding;
    // Anchored to the top and bottom edges, the list grows with the screen height. Y runs
    // downward, so the lower offset is negative.
    rt->SetAnchors({0.5f, 0.0f}, {0.5f, 1.0f});
    rt->SetOffsets({-half, kListTop}, {half, -kListBottom});
    scroll->spacing = 12.0f;
    // Rows appear in id order, and each reads its state while it is created.
    for (int id = 0; id < AC_TOTAL; ++id) {
        AchievementAvatar::Create(scroll->contentObject(), id);
    }
    list = scroll;

    // The button and the back key share this action, so both leave the scene the same way.
    auto back = [this] { BtnBackClicked(); };
    Button* backButton =
        ShellUi::MenuButton(root, "BtnBack", "CMBtnBack", ShellUi::ButtonStyle::PRIMARY, back);
    RectTransform* backRect = RectTransform::Of(backButton->gameObject());
    backRect->Place({0.5f, 1.0f}, {0.0f, -kBackBottom}, ShellUi::kButtonSize);
    // Set after Place so that the centre pivot is the one that stays. The bottom distance then
    // refers to the button's middle.
    backRect->pivot = {0.5f, 0.5f};
    root->AddComponent<BackKeyTarget>()->onBack = back;
    root->AddComponent<FocusOnStart>()->target = backButton;
}

void AchievementScene::BtnBackClicked() {
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmMainMenu);
}

void AchievementScene::AvatarClicked(int achievementId) {
    // The dialog is pushed by name alone, so the number travels in a static field and must be set
    // before the push.
    AchievementDetailsDialog::achievementId = achievementId;
    TQDialogManager::Instance()->PushDialog(kDetailsDialog);
}

void AchievementDetailsDialog::Awake() {
    // An out-of-range number still gives a valid id: 0 becomes 1 and then id 0, and anything above
    // AC_TOTAL becomes the last one.
    const int id = std::clamp(achievementId, 1, static_cast<int>(AC_TOTAL)) - 1;
    const AchievementManager& manager = AchievementManager::Instance();
    // The title is the description; the body says how far it is (or where it opens).
    BuildCard(TitleText(id), "<color=#FFB040>" + StatusText(id) + "</color>",
              {{"DLBtnOk", [this] { PopDialog(); }}});
    Image* card = DialogBaseImage.Get();
    // Without a card image the dialog keeps its text and button and simply gets no picture.
    if (!card) {
        return;
    }
    // The picture on top: everything on the card moves down to make room.
    constexpr float kPicture = 120.0f;
    constexpr float kPictureTop = 32.0f;
    // Each child moves down by 120 + 32 = 152. The loop runs before the picture is created,
    // otherwise the picture would be moved as well.
    for (std::size_t i = 0; i < card->transform()->childCount(); ++i) {
        RectTransform* child = RectTransform::Of(card->transform()->GetChild(i)->gameObject());
        child->SetAnchoredPosition(child->anchoredPosition() + Vector2{0.0f, kPicture + kPictureTop});
    }
    // The card grows by the same 152, so the moved content keeps its distance from the lower edge.
    RectTransform::Of(card->gameObject())->sizeDelta.y += kPicture + kPictureTop;
    Image* icon = Image::Create(card->gameObject(), "Icon", Color::kWhite, IconSprite(id));
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    // Faded until earned, matching the icon in the list row.
    icon->color = manager.IsAchievementAcquired(id) ? Color::kWhite : kLocked;
    RectTransform::Of(icon->gameObject())->Place({0.5f, 0.0f}, {0.0f, kPictureTop}, {kPicture, kPicture});
}

// Ties each scene name to the code that builds it. The dialog is registered under the same
// constant that AvatarClicked pushes, so the two cannot drift apart.
void AchievementScene::Register() {
    SceneManager::RegisterScene(ViewDirector::kAchievementScene, [](Scene&) {
        Canvas* canvas = ShellUi::CreateCanvas("AchievementSceneUI");
        // The backdrop is added before the scene component, so it precedes everything Awake
        // creates on this canvas.
        ShellUi::Backdrop(canvas->gameObject());
        canvas->gameObject()->AddComponent<AchievementScene>();
    });
    SceneManager::RegisterScene(kDetailsDialog, [](Scene&) {
        ShellUi::CreateCanvas(kDetailsDialog, ShellUi::kDialogOrder)
            ->gameObject()
            ->AddComponent<AchievementDetailsDialog>();
    });
}

} // namespace km
