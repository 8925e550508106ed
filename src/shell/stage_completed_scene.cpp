/*
 * Shows the result of a finished stage, or the prizes won so far, and leads on to the level scene
 * or the main menu. The builder picks one of the two modes from ShellScreenFlags and MazeRoute,
 * fills the component's fields and creates the totals, stands and buttons to match. Start then
 * opens the input after a delay, Update animates the newest stand, and both button handlers go out
 * through Leave, which lets a single state change pass.
 */
#include "shell/stage_completed_scene.h"

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/render/sprite_atlas.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "progress/player.h"
#include "shell/level_scene.h"
#include "shell/shell_scenes.h"
#include "shell/shell_ui.h"
#include "shell/tq_localization_manager.h"
#include "shell/view_director.h"

#include <cmath>
#include <string>

namespace km {

namespace {

constexpr float kTitleTop = 70.0f;
constexpr Vector2 kTitleSize{660.0f, 90.0f};
constexpr float kTotalsTop = 184.0f;
constexpr Vector2 kTotalSize{200.0f, 116.0f};
constexpr float kTotalGap = 16.0f;
constexpr float kPrizeHeadingTop = 330.0f;
constexpr Vector2 kPrizeHeadingSize{640.0f, 56.0f};
constexpr float kGridTop = 400.0f;
constexpr int kGridColumns = 8;
constexpr float kPrizeSize = 64.0f;
constexpr float kPrizeGap = 12.0f;
constexpr float kButtonsBottom = 150.0f;
constexpr Vector2 kSideButtonSize{300.0f, 92.0f};
constexpr float kPulseSpeed = 3.0f;

Text* TotalBox(GameObject* parent, const char* name, int index, const std::string& caption,
               const std::string& value) {
    Image* box = Image::Create(parent, name, ShellUi::kSurface);
    box->cornerRadius = ShellUi::kCornerRadius;
    box->raycastTarget = false;
    // Index 1 sits in the middle, so the three boxes stand at x -216, 0 and 216. Another box would
    // need a new centring.
    const float x = (static_cast<float>(index) - 1.0f) * (kTotalSize.x + kTotalGap);
    RectTransform::Of(box->gameObject())->Place({0.5f, 0.0f}, {x, kTotalsTop}, kTotalSize);
    // The caption's colour BEC6E4 is ShellUi::kTextDim (190, 198, 228) written in hex, so change
    // the two together. The size tags override the kFontBody passed below.
    Text* label = ShellUi::PlainLabel(box->gameObject(), "Value",
                                      "<size=24><color=#BEC6E4>" + caption + "</color></size>\n<size=40>" +
                                          value + "</size>",
                                      ShellUi::kFontBody, ShellUi::kText, true);
    RectTransform::Of(label->gameObject())->Stretch(8.0f);
    return label;
}

void BuildStageCompletedScene(Scene&) {
    Canvas* canvas = ShellUi::CreateCanvas("StageCompletedSceneUI");
    GameObject* root = canvas->gameObject();
    ShellUi::Backdrop(root);
    auto* scene = GameObject::Create("StageCompletedScene")->AddComponent<StageCompletedScene>();
    Player& player = *Player::Instance();

    // A show room from the menu, or the screen after a stage (the profile already on the next).
    scene->onlyShowRoom = ShellScreenFlags::onlyShowRoom || MazeRoute::lastCompletedStage.stage <= 0;
    // The request holds for one opening only; left set, it would turn the screen after the next
    // stage into a show room too.
    ShellScreenFlags::onlyShowRoom = false;
    MazeRoute::stageCompletedUnseen = false;
    // The profile's current stage is still being played and does not count: currentStage 5 means 4
    // finished stages.
    scene->finishedStages =
        scene->onlyShowRoom ? player.currentStage - 1 : MazeRoute::lastCompletedStage.stage;
    scene->newestPrize = StageCompletedScene::NewestPrize(scene->finishedStages);
    scene->summary = MazeRoute::lastCompletedStage;

    using TQL = TQLocalizationManager;
    const std::string titleText = scene->onlyShowRoom
                                      ? TQL::Text("SCTitle")
                                      : TQL::Format("SCLCDesc2", {TQL::Number(scene->summary.stage)});
    Text* title =
        ShellUi::PlainLabel(root, "Title", titleText, ShellUi::kFontHeading, ShellUi::kAccent, true);
    RectTransform::Of(title->gameObject())->Place({0.5f, 0.0f}, {0.0f, kTitleTop}, kTitleSize);
    ShellUi::FitText(title, kTitleSize);

    if (scene->onlyShowRoom) {
        TotalBox(root, "Stages", 0, TQL::Text("SCStages"), TQL::Number(scene->finishedStages));
        TotalBox(root, "Stars", 1, TQL::Text("SCStars"), TQL::Number(player.totalStar));
        TotalBox(root, "Score", 2, TQL::Text("SCScore"), TQL::Number(player.totalScore));
    } else {
        // These are the figures of the stage just finished, while the show room above takes the
        // totals from the player's profile.
        const StageSummary& s = scene->summary;
        TotalBox(root, "Rooms", 0, TQL::Text("SCRooms"),
                 TQL::Format("SCRoomsValue", {TQL::Number(s.roomsPlayed), TQL::Number(s.rooms)}));
        TotalBox(root, "Stars", 1, TQL::Text("SCStars"), TQL::Number(s.stars));
        TotalBox(root, "Score", 2, TQL::Text("SCScore"), TQL::Number(s.score));
    }

    Text* heading =
        ShellUi::Label(root, "PrizeHeading", scene->finishedStages > 0 ? "SCPrizeRoom" : "SCNoPrize",
                       ShellUi::kFontBody, ShellUi::kTextDim);
    RectTransform::Of(heading->gameObject())
        ->Place({0.5f, 0.0f}, {0.0f, kPrizeHeadingTop}, kPrizeHeadingSize);
    ShellUi::FitText(heading, kPrizeHeadingSize);

    // The stands: one per prize, lit once its stage is finished.
    const float gridWidth = kGridColumns * (kPrizeSize + kPrizeGap) - kPrizeGap;
    for (int slot = 1; slot <= StageCompletedScene::kMaxItemOnStage; ++slot) {
        // Slots count from 1 but columns and rows from 0. Slot 58 gives column 1, row 7, and so
        // the centre (-190, 964); the last row holds just slots 57 and 58.
        const int column = (slot - 1) % kGridColumns;
        const int row = (slot - 1) / kGridColumns;
        const bool shown = StageCompletedScene::StandShown(slot, scene->finishedStages);
        // A show room has no newest prize to point out, so the accent colour appears only after a
        // stage.
        const bool newest = slot == scene->newestPrize && !scene->onlyShowRoom;
        const Vector2 centre{
            static_cast<float>(column) * (kPrizeSize + kPrizeGap) + kPrizeSize / 2.0f - gridWidth / 2.0f,
            kGridTop + static_cast<float>(row) * (kPrizeSize + kPrizeGap) + kPrizeSize / 2.0f};
        Image* stand = Image::Create(root, "Stand" + std::to_string(slot),
                                     newest  ? ShellUi::kAccent
                                     : shown ? ShellUi::kSurfaceRaised
                                             : ShellUi::kSurface);
        stand->cornerRadius = 14.0f;
        stand->raycastTarget = false;
        RectTransform* rt = RectTransform::Of(stand->gameObject());
        rt->Place({0.5f, 0.0f}, centre, {kPrizeSize + 8.0f, kPrizeSize + 8.0f});
        // The position computed above is the stand's centre, so the pivot has to be the middle. It
        // also makes the pulse in Update grow evenly to all sides.
        rt->pivot = {0.5f, 0.5f};
        if (shown) {
            // The six tile pictures repeat along the slots, so slot 7 shows picture 1 again. The
            // number on top is the slot, not the stage: after stage 59 the newest prize reads 1.
            Image* prize = Image::Create(stand->gameObject(), "Prize", Color::kWhite,
                                         SpriteAtlas::FindTile((slot - 1) % 6 + 1));
            prize->raycastTarget = false;
            RectTransform::Of(prize->gameObject())->Stretch(8.0f);
            Text* number = ShellUi::PlainLabel(prize->gameObject(), "Stage", std::to_string(slot),
                                               ShellUi::kFontSmall, Color::kWhite, true);
            number->shadowColor = Color::FromBytes(0, 0, 0, 200);
            RectTransform::Of(number->gameObject())->Stretch();
        }
        // Unlit stands are added as well, because Update finds slot n at index n - 1.
        scene->prizeStands.push_back(stand->gameObject());
    }

    using ShellUi::ButtonStyle;
    if (scene->onlyShowRoom) {
        Button* back = ShellUi::MenuButton(root, "BtnMainMenu", "CMBtnBack", ButtonStyle::PRIMARY,
                                           [scene] { scene->BtnMainMenuClicked(); });
        RectTransform* bt = RectTransform::Of(back->gameObject());
        bt->Place({0.5f, 1.0f}, {0.0f, -kButtonsBottom}, ShellUi::kButtonSize);
        bt->pivot = {0.5f, 0.5f};
        scene->buttons.push_back(back);
    } else {
        Button* next = ShellUi::MenuButton(root, "BtnNextStage", "SCBtnNextStage", ButtonStyle::PRIMARY,
                                           [scene] { scene->BtnNextStageClicked(); });
        Button* menu = ShellUi::MenuButton(root, "BtnMainMenu", "LCBtnMainMenu", ButtonStyle::SECONDARY,
                                           [scene] { scene->BtnMainMenuClicked(); });
        RectTransform* nt = RectTransform::Of(next->gameObject());
        // With a width of 300 and centres at 165 and -165, the two buttons leave a gap of 30
        // between them.
        nt->Place({0.5f, 1.0f}, {165.0f, -kButtonsBottom}, kSideButtonSize);
        nt->pivot = {0.5f, 0.5f};
        RectTransform* mt = RectTransform::Of(menu->gameObject());
        mt->Place({0.5f, 1.0f}, {-165.0f, -kButtonsBottom}, kSideButtonSize);
        mt->pivot = {0.5f, 0.5f};
        ShellUi::FitText(next->label(), kSideButtonSize - Vector2{24.0f, 12.0f});
        ShellUi::FitText(menu->label(), kSideButtonSize - Vector2{24.0f, 12.0f});
        scene->buttons.push_back(next);
        scene->buttons.push_back(menu);
    }
    // Start's delayed call enables them again, so a button has to be in this list to become
    // usable.
    for (const ObjectRef<Button>& button : scene->buttons) {
        button->interactable = false;
    }
    // The back key does not pass through a button, so disabling those does not stop it; the check
    // in Leave does.
    root->AddComponent<BackKeyTarget>()->onBack = [scene] { scene->BtnMainMenuClicked(); };
    root->AddComponent<FocusOnStart>()->target = scene->buttons.front().Get();
}

} // namespace

// Maps 1..58 to itself and then starts over: 58 gives 58, 59 gives 1 and 116 gives 58. The
// remainder 0 has to become 58, since 0 is kept for "no prize".
int StageCompletedScene::NewestPrize(int finishedStages) {
    if (finishedStages <= 0) {
        return 0;
    }
    const int m = finishedStages % kMaxItemOnStage;
    return m == 0 ? kMaxItemOnStage : m;
}

// Compares with the full count and not with the newest slot, so the stands stay lit once the
// prizes repeat: after 60 stages the newest slot is 2, yet all 58 are shown.
bool StageCompletedScene::StandShown(int slot, int finishedStages) {
    return finishedStages > 0 && slot >= 1 && slot <= finishedStages;
}

void StageCompletedScene::Awake() {
    // Clears a time scale that the scene before may have left changed. It reads none of the fields
    // the builder fills in.
    Time::SetTimeScale(1.0f);
}

void StageCompletedScene::Start() {
    acceptInputControl = false;
    Invoke("EnableInputControl", kInputDelaySeconds, [this] {
        acceptInputControl = true;
        for (const ObjectRef<Button>& button : buttons) {
            // The references are checked again because a button may be gone by the time the delay
            // ends.
            if (Button* b = button.Get()) {
                b->interactable = true;
            }
        }
    });
}

void StageCompletedScene::Update() {
    // The upper bound guards the index below if the list of stands is ever shorter than the slot
    // number.
    if (onlyShowRoom || newestPrize <= 0 || newestPrize > static_cast<int>(prizeStands.size())) {
        return;
    }
    if (GameObject* stand = prizeStands[static_cast<std::size_t>(newestPrize - 1)].Get()) {
        // The scale swings between 0.92 and 1.08, one full beat taking 2 pi / 3, about 2.1
        // seconds.
        const float pulse = 1.0f + 0.08f * std::sin(static_cast<float>(Time::time()) * kPulseSpeed);
        stand->transform()->SetLocalScale({pulse, pulse, 1.0f});
    }
}

void StageCompletedScene::Leave(const char* state) {
    // Refuses input during the opening delay and after the first accepted press. Nothing resets
    // leaving, so a second press cannot ask for another state while the change is under way.
    if (!acceptInputControl || leaving) {
        return;
    }
    leaving = true;
    ViewDirector::Instance()->ChangeState(state);
}

void StageCompletedScene::BtnNextStageClicked() {
    // Repeats the test in Leave so that a press which Leave will refuse does not set the flag for
    // the level scene.
    if (acceptInputControl && !leaving) {
        LevelScene::showNewLevelUnlocked = true;
    }
    Leave(ViewDirector::fsmLevelScene);
}

void StageCompletedScene::BtnMainMenuClicked() {
    Leave(ViewDirector::fsmMainMenu);
}

void StageCompletedScene::Register() {
    SceneManager::RegisterScene(ViewDirector::kStageCompletedScene, BuildStageCompletedScene);
}

} // namespace km
