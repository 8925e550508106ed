/*
 * Shows a workbench that generates rooms from chapter profiles, previews their layers, runs export
 * jobs and play-tests the room on show. BuildWorkbench creates cells and controls and hands them
 * to a LevelGeneratorScene, whose methods work on the one Workbench behind State(); it outlives
 * scene changes, so room, seed and job survive a play-test. Generate takes over the typed fields,
 * fills the room and has it drawn. BuildPlay sets up the game scene over the same layer strings
 * and leads back here. Update polls the job runner each frame and then settles what the next press
 * of the job button means.
 */
#include "app/level_generator_scene.h"

#include "board/board_art.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "board/game_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/text_input.h"
#include "levels/game_layout.h"
#include "levels/tools/level_export_jobs.h"
#include "levels/tools/level_generator.h"
#include "levels/tools/level_generator_profile.h"
#include "levels/tools/level_job_runner.h"
#include "levels/tools/level_preview.h"
#include "shell/game_gui.h"
#include "shell/shell_ui.h"
#include "shell/tq_localization_manager.h"
#include "shell/view_director.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>

namespace km {

namespace {

// World units are preview cells; the camera shows the 1280-pixel design height as this many.
constexpr float kCellPixels = 48.0f;
// With the design height of 1280 this is 640 / 48, about 13.33 cells from the middle of the screen
// to its edge.
constexpr float kHalfHeightCells = kDesignHeight / 2.0f / kCellPixels;
// Design pixels of the top and bottom panels around the preview.
constexpr float kPreviewTop = 222.0f;
// Slightly less than the cell pitch of 1, which leaves a gap of 0.04 between neighbours.
constexpr float kCellSize = 0.96f;
constexpr float kBadgeScale = 0.42f;
// Puts the badge flush with the cell's upper right corner: 0.29 plus half of the badge scale
// (0.21) is 0.50, half a cell.
constexpr float kBadgeOffset = 0.29f;
constexpr float kLabelFontSize = 0.26f;
constexpr float kDimAlpha = 0.22f;
// Only the newest lines are kept; RefreshJob cuts the log back to this number.
constexpr int kMaxLogLines = 200;
// Characters of the codes line that fit its two lines.
constexpr std::size_t kMaxCodesLine = 96;
constexpr std::uint64_t kFirstSeed = 1;
constexpr int kCakeCode = static_cast<int>(TILED_LAYOUT::CAKE);
constexpr int kFloorCode = static_cast<int>(TILED_LAYOUT::NORMAL);
// The path codes and the count codes below are used as ranges from first to last, so the
// TILED_LAYOUT values between the two ends must belong to the same group.
constexpr int kFirstPathCode = static_cast<int>(TILED_LAYOUT::PATH);
constexpr int kLastPathCode = static_cast<int>(TILED_LAYOUT::PATH_LEFT);
constexpr int kFirstCountCode = static_cast<int>(TILED_LAYOUT::NUMBER1);
constexpr int kLastCountCode = static_cast<int>(TILED_LAYOUT::NUMBER_INF);
constexpr const char* kPathSpritePrefix = "workbench_path_";
// A plain floor cell: lighter than a hole, darker than a back tile.
constexpr const char* kFloorSprite = "workbench_floor";

constexpr Color kPanel = ShellUi::kSurface;
constexpr Color kChosen = ShellUi::kAccent;
constexpr Color kNotChosen = ShellUi::kSurfaceRaised;

// What the workbench keeps for the whole run: the designer's choices, the room on show and the
// job runner (a job goes on while a room is play-tested).
struct Workbench {
    // Unset until Profiles() is first called. After a failed load it holds an empty set, so code
    // that picks a chapter has to check for an empty `chapters` first.
    std::optional<LevelProfileSet> profiles;
    std::string profileError;
    // Index into the profile set's chapters, not a stage number; ChangeProfile keeps it in range
    // by wrapping.
    int chapter = 0;
    int stage = 1;
    std::uint64_t seed = kFirstSeed;
    int layer = LevelGeneratorScene::kAllLayers;
    int job = 0;
    // The layer strings of the room on show. Empty means that nothing was generated yet; a
    // rejected room is kept here as well and can be played.
    LevelStrArray room;
    bool accepted = false;
    std::string verdict;
    std::vector<std::string> log;
    // Written by the play scene when the test room is won. Start moves it into the log on the way
    // back, so it appears once.
    std::string lastWin;
    // The designer's switch for this session: the rooms generated here, and by the jobs run from
    // here, must hold one of the newer kinds.
    bool forceNewTile = false;
    LevelJobRunner runner;
    // What the job button offered on the last frame drawn: a press acts on that, so a press on
    // Stop never starts the job again when it has just ended, and a press on Run starts one run.
    enum class JobButton { RUN, STOP, STOPPING };
    JobButton jobButton = JobButton::RUN;

    // Loads the profiles on first use. A failure is remembered as an empty set plus
    // `profileError`, so the folder is not read again on later calls and the labels can show the
    // reason.
    const LevelProfileSet& Profiles() {
        if (!profiles) {
            try {
                profiles = LevelProfileSet::Load(LevelProfileSet::DefaultFolder());
            } catch (const std::exception& e) {
                profileError = e.what();
                profiles = LevelProfileSet{};
            }
        }
        return *profiles;
    }
};

// The function's static is built on the first call and then lives for the whole run, so references
// handed out by the accessors stay valid across scene changes.
Workbench& State() {
    static Workbench workbench;
    return workbench;
}

// The workbench component now in use, or null; set in Awake and cleared in OnDestroy.
LevelGeneratorScene* gInstance = nullptr;

// Text made only of blanks gives an empty string. `b` needs no test of its own, because a first
// non-blank character implies a last one.
std::string Trimmed(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    const std::size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// The layer's codes in the decoder's cell order (index 0..8: header, then the board from the
// top row down).
std::vector<int> Codes(const std::string& layer) {
    // Cells start at 0, so a string with fewer codes than kLayerCells leaves the rest empty, and
    // codes beyond that number are not read. "0,0,7" gives 0, 0, 7 and then zeros.
    std::vector<int> codes(GameLayout::kLayerCells, 0);
    std::size_t start = 0;
    for (int i = 0; i < GameLayout::kLayerCells; ++i) {
        const std::size_t comma = layer.find(',', start);
        codes[static_cast<std::size_t>(i)] = GameLayout::ParseCode(std::string_view(layer).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return codes;
}

// Board rows count from the bottom, the codes from the top, with one header row in front. Row
// kMaxRows - 1 therefore starts at index kMaxCols, just after the header, and row 0 starts at
// kMaxRows * kMaxCols.
int BoardIndex(int col, int row) {
    return (GameConstants::kMaxRows - row) * GameConstants::kMaxCols + col;
}

// Turns a name such as "SOME_TILE" into "some tile"; a code without a name is shown as its number.
// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF.
std::string CodeName(int code) {
    std::string name = TiledLayoutName(code);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return name.empty() ? std::to_string(code) : name;
}

// The conveyor path cells: a water-blue band, the start cells with their arrow.
void EnsureWorkbenchSprites() {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    // The sprites are added together in one pass, so finding the first path sprite is enough to
    // know that the set is there. It keeps a rebuilt scene from adding them again.
    if (atlas.Contains(std::string(kPathSpritePrefix) + std::to_string(kFirstPathCode))) {
        return;
    }
    atlas.Add(kFloorSprite, BoardIcons::kMarkPixels, BoardIcons::kMarkPixels,
              [](cairo_t* cr, double w, double h) {
                  cairo_rectangle(cr, w * 0.06, h * 0.06, w * 0.88, h * 0.88);
                  cairo_set_source_rgb(cr, 0.27, 0.32, 0.52);
                  cairo_fill_preserve(cr);
                  cairo_set_source_rgb(cr, 0.40, 0.46, 0.70);
                  cairo_set_line_width(cr, w * 0.04);
                  cairo_stroke(cr);
              });
    for (int code = kFirstPathCode; code <= kLastPathCode; ++code) {
        // The drawing function captures `code` by value, so each sprite keeps its own direction
        // even if it is drawn after the loop has moved on.
        atlas.Add(
            std::string(kPathSpritePrefix) + std::to_string(code), BoardIcons::kMarkPixels,
            BoardIcons::kMarkPixels, [code](cairo_t* cr, double w, double h) {
                cairo_rectangle(cr, w * 0.06, h * 0.06, w * 0.88, h * 0.88);
                cairo_set_source_rgba(cr, 0.15, 0.55, 0.85, 0.75);
                cairo_fill(cr);
                cairo_set_source_rgb(cr, 0.0, 0.2, 0.5);
                const double cx = w / 2;
                const double cy = h / 2;
                // The first path code has no direction, so it gets a dot in the middle instead of
                // an arrow.
                if (code == kFirstPathCode) {
                    cairo_arc(cr, cx, cy, w * 0.08, 0, 2 * M_PI);
                    cairo_fill(cr);
                    return;
                }
                // Up, down, right, left; y grows downwards in the picture.
                const double dx = code == 54 ? 1 : code == 55 ? -1 : 0;
                // The literals 52 to 55 have to stay in step with the path values of TILED_LAYOUT.
                // Another code in the range would give dx = dy = 0 and an arrow without length.
                const double dy = code == 52 ? -1 : code == 53 ? 1 : 0;
                const double len = w * 0.3;
                cairo_set_line_width(cr, w * 0.08);
                cairo_move_to(cr, cx - dx * len, cy - dy * len);
                cairo_line_to(cr, cx + dx * len, cy + dy * len);
                cairo_stroke(cr);
                // The arrow head: its tip lies 1.5 len (0.45 w) from the centre and its two base
                // corners 0.6 len (0.18 w) along the arrow and as far to either side. (-dy, dx) is
                // the direction at right angles, so one formula serves all four arrows.
                cairo_move_to(cr, cx + dx * len * 1.5, cy + dy * len * 1.5);
                cairo_line_to(cr, cx + dx * len * 0.6 - dy * len * 0.6, cy + dy * len * 0.6 + dx * len * 0.6);
                cairo_line_to(cr, cx + dx * len * 0.6 + dy * len * 0.6, cy + dy * len * 0.6 - dx * len * 0.6);
                cairo_close_path(cr);
                cairo_fill(cr);
            });
    }
}

// Maps a preview cell to world units, with column and row 0 at the lower left. The top row sits
// half a cell under the top panel: 13.33 - 222 / 48 - 0.5 is about 8.21. With 9 columns x runs
// from -4 to 4. With 14 rows the preview ends at 222 + 14 * 48 = 894 pixels, just above the bottom
// panel at 900.
Vector3 CellPosition(int col, int row) {
    const float topRowY = kHalfHeightCells - kPreviewTop / kCellPixels - 0.5f;
    return {static_cast<float>(col) - (GameConstants::kMaxCols - 1) / 2.0f,
            topRowY - static_cast<float>(LevelGeneratorScene::kPreviewRows - 1 - row), 0.0f};
}

// A button at (x, y) (design pixels from the top left) of `size`, labelled with `key`'s text.
Button* PlaceButton(GameObject* root, const std::string& name, const std::string& key, bool primary,
                    Vector2 at, Vector2 size, std::function<void()> onClick) {
    Button* button = ShellUi::MenuButton(
        root, name, key, primary ? ShellUi::ButtonStyle::PRIMARY : ShellUi::ButtonStyle::SECONDARY,
        std::move(onClick));
    RectTransform::Of(button->gameObject())->Place({0.0f, 0.0f}, at, size);
    // The label is fitted into the button less 8 pixels on the left and right and 4 above and
    // below, so a longer translation stays inside the face.
    if (Text* label = button->label()) {
        label->fontSize = ShellUi::kFontBody;
        ShellUi::FitText(label, size - Vector2{16.0f, 8.0f});
    }
    return button;
}

// A button whose label is a symbol or a number, not a text of the tables.
Button* SymbolButton(GameObject* root, const std::string& name, const std::string& label, Vector2 at,
                     Vector2 size, std::function<void()> onClick) {
    // The label goes in as given and is not looked up as a key. A caller that wants a translated
    // text, as the new-kinds button does, has to translate it first.
    Button* button = Button::Create(root, name, label, kNotChosen, ShellUi::kFontBody);
    RectTransform::Of(button->gameObject())->Place({0.0f, 0.0f}, at, size);
    if (Image* face = button->GetComponent<Image>()) {
        face->cornerRadius = ShellUi::kCornerRadius / 2;
    }
    button->onClick.AddListener(std::move(onClick));
    return button;
}

// Creates an empty label that stays on one line; the Refresh methods fill in the text later. A
// caller that needs several lines turns `wrap` on again, as the layer codes do.
Text* PlaceText(GameObject* root, const std::string& name, Vector2 at, Vector2 size, float fontSize,
                Color color = ShellUi::kText, TextAlign align = TextAlign::LEFT) {
    Text* text = ShellUi::PlainLabel(root, name, {}, fontSize, color);
    RectTransform::Of(text->gameObject())->Place({0.0f, 0.0f}, at, size);
    text->align = align;
    text->wrap = false;
    return text;
}

TextInput* PlaceInput(GameObject* root, const std::string& name, Vector2 at, Vector2 size) {
    TextInput* input = TextInput::Create(root, name, {}, ShellUi::kFontBody);
    input->contentType = InputContent::INTEGER;
    // The largest number of 19 digits is just under 10^19 and so below 2^64, about 1.8 * 10^19:
    // whatever digits fit the field also fit the 64-bit seed.
    input->characterLimit = 19;
    RectTransform::Of(input->gameObject())->Place({0.0f, 0.0f}, at, size);
    return input;
}

// Goes through the ViewDirector's black cutscene when a director exists; without one the scene is
// loaded directly.
void LoadScene(const std::string& name) {
    if (ViewDirector* director = ViewDirector::ExistingInstance()) {
        director->fsmLoadScene(name, ViewDirector::CUTSCENE::BLACK);
    } else {
        SceneManager::LoadScene(name);
    }
}

// Scene builder for the workbench. The sprites are registered first because the cells below refer
// to them by name. The component's handles are filled in here and used from Start on, so a new
// control has to be stored on `scene` before a Refresh method can reach it.
void BuildWorkbench(Scene&) {
    BoardArt::EnsureSprites();
    EnsureWorkbenchSprites();
    Camera& camera = Camera::Main();
    // The main camera is shared between scenes, so settings left by the previous one are cleared
    // before the workbench sets its own.
    camera.Reset();
    camera.SetPosition(Vector2{0.0f, 0.0f});
    camera.SetOrthographicSize(kHalfHeightCells);
    camera.backgroundColor = ShellUi::kBackdrop;

    GameObject* object = GameObject::Create(ViewDirector::kLevelGeneratorScene);
    auto* scene = object->AddComponent<LevelGeneratorScene>();
    // The preview: 5 layers x 9 columns x 14 rows, each layer drawn over the one before.
    GameObject* gameLayer = GameObject::Create("gameLayer", object);
    for (int row = 0; row < LevelGeneratorScene::kPreviewRows; ++row) {
        // Rows above the board get no background except the header row, which leaves a visible gap
        // between the header and the board.
        if (row >= GameConstants::kMaxRows && row != LevelGeneratorScene::kHeaderRow) {
            continue;
        }
        for (int col = 0; col < GameConstants::kMaxCols; ++col) {
            GameObject* cell = GameObject::Create("Grid", gameLayer);
            cell->transform()->SetPosition(CellPosition(col, row));
            auto* back = cell->AddComponent<SpriteRenderer>(BoardArt::kBackground0);
            back->size = Vector2{kCellSize, kCellSize};
            // The header's slots in the accent colour, so they never pass for board cells.
            back->color = row == LevelGeneratorScene::kHeaderRow ? ShellUi::kAccent : Color::kWhite;
            back->color.a = kDimAlpha;
            back->sortingLayer = SortingLayers::Id(SortingLayers::kBackground);
        }
    }
    // The nesting of layer, column and row fixes the order of `sr` and `srLabel`, and DrawCell
    // computes its index from it. Changing the order of the loops here means changing that formula
    // too.
    for (int layer = 0; layer < LevelGeneratorScene::kLayers; ++layer) {
        for (int col = 0; col < GameConstants::kMaxCols; ++col) {
            for (int row = 0; row < LevelGeneratorScene::kPreviewRows; ++row) {
                GameObject* cell = GameObject::Create("Cell", gameLayer);
                cell->transform()->SetPosition(CellPosition(col, row));
                auto* sprite = cell->AddComponent<SpriteRenderer>();
                sprite->sortingLayer = SortingLayers::Id(SortingLayers::kTiles);
                // The layer number is the drawing order, so layer 4 covers layer 0 where both have
                // a picture.
                sprite->sortingOrder = layer;
                scene->sr.emplace_back(sprite);
                GameObject* label = GameObject::Create("Label", cell);
                auto* text = label->AddComponent<TextRenderer>("");
                text->fontSize = kLabelFontSize;
                text->boxSize = Vector2{kCellSize, kCellSize};
                // Labels go on the UI sorting layer, so a tile picture of a higher layer does not
                // hide the name written for a lower one.
                text->sortingLayer = SortingLayers::Id(SortingLayers::kUI);
                text->sortingOrder = layer;
                scene->srLabel.emplace_back(text);
            }
        }
    }

    Canvas* canvas = ShellUi::CreateCanvas("LevelGeneratorUI");
    GameObject* root = canvas->gameObject();
    Image* top = Image::Create(root, "TopPanel", kPanel);
    RectTransform::Of(top->gameObject())->Place({0.0f, 0.0f}, {0.0f, 0.0f}, {kDesignWidth, 222.0f});
    // The panel is only a backdrop and takes no clicks; the same goes for the bottom panel and the
    // job bar.
    top->raycastTarget = false;
    Image* bottom = Image::Create(root, "BottomPanel", kPanel);
    RectTransform::Of(bottom->gameObject())->Place({0.0f, 0.0f}, {0.0f, 900.0f}, {kDesignWidth, 380.0f});
    bottom->raycastTarget = false;

    Text* title = ShellUi::Label(root, "Title", "GNTitle", ShellUi::kFontHeading, ShellUi::kAccent, true);
    RectTransform::Of(title->gameObject())->Place({0.0f, 0.0f}, {0.0f, 14.0f}, {kDesignWidth, 64.0f});

    SymbolButton(root, "BtnProfilePrev", "<", {16.0f, 90.0f}, {64.0f, 56.0f},
                 [scene] { scene->ChangeProfile(-1); });
    scene->profileLabel = PlaceText(root, "Profile", {88.0f, 90.0f}, {544.0f, 56.0f}, ShellUi::kFontSmall,
                                    ShellUi::kText, TextAlign::CENTER);
    SymbolButton(root, "BtnProfileNext", ">", {640.0f, 90.0f}, {64.0f, 56.0f},
                 [scene] { scene->ChangeProfile(1); });

    Text* stageCaption =
        ShellUi::Label(root, "StageCaption", "GNTxtStage", ShellUi::kFontSmall, ShellUi::kTextDim);
    RectTransform::Of(stageCaption->gameObject())->Place({0.0f, 0.0f}, {16.0f, 156.0f}, {96.0f, 56.0f});
    scene->stageInput = PlaceInput(root, "Stage", {112.0f, 156.0f}, {130.0f, 56.0f});
    Text* seedCaption =
        ShellUi::Label(root, "SeedCaption", "GNTxtSeed", ShellUi::kFontSmall, ShellUi::kTextDim);
    RectTransform::Of(seedCaption->gameObject())->Place({0.0f, 0.0f}, {250.0f, 156.0f}, {90.0f, 56.0f});
    scene->seedInput = PlaceInput(root, "Seed", {340.0f, 156.0f}, {150.0f, 56.0f});
    // Submitting either field generates at once; Generate reads both fields itself, so the
    // submitted text is not needed here.
    for (TextInput* input : {scene->stageInput.Get(), scene->seedInput.Get()}) {
        input->onSubmit.AddListener([scene](const std::string&) { scene->Generate(); });
    }
    PlaceButton(root, "BtnNewSeed", "GNBtnNewSeed", false, {502.0f, 156.0f}, {202.0f, 56.0f},
                [scene] { scene->GenerateNext(); });

    scene->roomLabel = PlaceText(root, "Room", {16.0f, 906.0f}, {688.0f, 32.0f}, ShellUi::kFontSmall);
    scene->layerLabel = PlaceText(root, "LayerCodes", {16.0f, 938.0f}, {688.0f, 62.0f}, ShellUi::kFontSmall,
                                  ShellUi::kTextDim);
    scene->layerLabel->wrap = true;
    scene->layerLabel->verticalAlign = TextVerticalAlign::TOP;
    const std::vector<std::string> layerNames = {"All", "0", "1", "2", "3", "4"};
    for (std::size_t i = 0; i < layerNames.size(); ++i) {
        // Turns the position in the list into a layer number: "All" at 0 becomes -1, which has to
        // equal kAllLayers, and "0" at 1 becomes layer 0.
        const int layer = static_cast<int>(i) - 1;
        Button* button = SymbolButton(root, "BtnLayer" + layerNames[i], layerNames[i],
                                      {16.0f + static_cast<float>(i) * 88.0f, 1006.0f}, {80.0f, 52.0f},
                                      [scene, layer] { scene->ShowLayer(layer); });
        // Stored in the order of the names, because RefreshLabels finds the chosen button by the
        // same shift of one.
        scene->layerButtons.emplace_back(button->GetComponent<Image>());
    }
    Button* newKinds = SymbolButton(root, "BtnNewKinds", TQLocalizationManager::Text("GNBtnNewKinds"),
                                    {548.0f, 1006.0f}, {156.0f, 52.0f}, [scene] { scene->ToggleNewKinds(); });
    // Face and label are both kept, since RefreshLabels shows the switch by colour and by a tick
    // in the text.
    scene->newKindsButton = newKinds->GetComponent<Image>();
    scene->newKindsLabel = newKinds->label();
    if (Text* label = newKinds->label()) {
        label->fontSize = ShellUi::kFontSmall;
    }
    Button* generate = PlaceButton(root, "BtnGenerate", "GNBtnGenerate", true, {16.0f, 1068.0f},
                                   {220.0f, 60.0f}, [scene] { scene->Generate(); });
    PlaceButton(root, "BtnPlay", "GNBtnPlay", true, {248.0f, 1068.0f}, {270.0f, 60.0f},
                [scene] { scene->PlayThisLayout(); });
    PlaceButton(root, "BtnBack", "CMBtnBack", false, {530.0f, 1068.0f}, {174.0f, 60.0f},
                [scene] { scene->Back(); });

    SymbolButton(root, "BtnJobPrev", "<", {16.0f, 1140.0f}, {56.0f, 52.0f},
                 [scene] { scene->ChangeJob(-1); });
    scene->jobLabel = PlaceText(root, "Job", {80.0f, 1140.0f}, {380.0f, 52.0f}, ShellUi::kFontSmall,
                                ShellUi::kText, TextAlign::CENTER);
    SymbolButton(root, "BtnJobNext", ">", {468.0f, 1140.0f}, {56.0f, 52.0f},
                 [scene] { scene->ChangeJob(1); });
    Button* run = PlaceButton(root, "BtnRunJob", "GNBtnRunJob", false, {532.0f, 1140.0f}, {172.0f, 52.0f},
                              [scene] { scene->RunOrStopJob(); });
    scene->runLabel = run->label();

    Image* track = Image::Create(root, "JobTrack", ShellUi::kBackdrop);
    RectTransform::Of(track->gameObject())->Place({0.0f, 0.0f}, {16.0f, 1244.0f}, {688.0f, 10.0f});
    track->raycastTarget = false;
    // Created after the track and placed on the same rectangle, so the filled part is drawn over
    // it. RefreshJob sets the fill between 0 and 1.
    Image* bar = Image::Create(root, "JobBar", ShellUi::kAccent);
    RectTransform::Of(bar->gameObject())->Place({0.0f, 0.0f}, {16.0f, 1244.0f}, {688.0f, 10.0f});
    bar->fillMethod = ImageFill::HORIZONTAL;
    bar->fillAmount = 0.0f;
    bar->raycastTarget = false;
    scene->jobBar = bar;
    scene->jobStatus = PlaceText(root, "JobStatus", {16.0f, 1202.0f}, {688.0f, 34.0f}, ShellUi::kFontSmall,
                                 ShellUi::kTextDim);

    root->AddComponent<BackKeyTarget>()->onBack = [scene] { scene->Back(); };
    // Starting on a button rather than a text field also leaves the letter shortcuts working at
    // once, as HandleShortcuts ignores them while a field has the focus.
    root->AddComponent<FocusOnStart>()->target = generate;
}

// The room played from the workbench: the game scene's board and HUD over the room's layer
// strings, with hooks that book nothing and lead back to the workbench.
class WorkbenchPlay : public Component {
public:
    // Test plays built so far; a play scene that goes after a newer one was built leaves the
    // hand-over to it (a restart may build the new scene before the old one goes).
    static inline int builtPlays = 0;
    // This scene's number, given by BuildPlay from the raised `builtPlays`; the newest play is the
    // one whose number equals the counter.
    int play = 0;

protected:
    void OnDestroy() override {
        // If a restart builds play 2 before play 1 is destroyed, play 1 finds 1 != 2 and leaves
        // the flag on for its successor; play 2 switches it off when it goes.
        if (play == builtPlays) {
            // The next room of the game reads its level file again.
            GameParams::Instance().test_design_layout = false;
        }
    }
};

// Scene builder for a test play. It makes sure there is a room, points GameParams at the room's
// strings, has GameScene build the board under a temporary room link, and then replaces the title
// and the hooks that would touch the profile. GameParams must be set before GameScene::Build, the
// hooks after it.
void BuildPlay(Scene& scene) {
    Workbench& bench = State();
    if (bench.room.empty()) {
        // Shown straight away (a picture of it): the room the workbench would show first.
        const LevelProfileSet& profiles = bench.Profiles();
        if (!profiles.chapters.empty()) {
            RandomGenerator random(bench.seed);
            LevelGenerator generator(profiles.chapters[static_cast<std::size_t>(bench.chapter)].profile,
                                     random);
            generator.targetGenerateLevel = bench.stage;
            generator.verifier.forceNewTile = bench.forceNewTile;
            // The generator's answer only says whether the room was accepted; the strings are
            // taken over either way, as in Generate.
            bench.accepted = generator.GenerateSingleLevel();
            bench.room = generator.levelStrArray;
        }
    }
    GameParams& params = GameParams::Instance();
    // Set for as long as the test play lasts; WorkbenchPlay::OnDestroy switches it off again.
    params.test_design_layout = true;
    params.test_design_layout_levelStrArray = bench.room;
    params.layoutDifficulity = LevelGeneratorScene::reqMove;

    // A room link of its own: the profile's room in progress stays as it is.
    PlayerRoomLink& next = GameScene::NextRoom();
    // NextRoom gives a reference to a shared link, so its value is saved here and put back right
    // after Build. In between it holds a default link with only the stage filled in.
    const PlayerRoomLink kept = next;
    next = PlayerRoomLink{};
    next.currentStage = bench.stage;
    // Made before the HUD so that Escape leads back here rather than to the pause dialog.
    GameObject* back = GameObject::Create(LevelGeneratorScene::kPlayScene, scene);
    back->AddComponent<WorkbenchPlay>()->play = ++WorkbenchPlay::builtPlays;
    back->AddComponent<BackKeyTarget>()->onBack = [] { LoadScene(ViewDirector::kLevelGeneratorScene); };
    GameLayer* layer = GameScene::Build(scene, true);
    next = kept;
    GameGUI* gui = GameGUI::Build(*layer);
    // The top bar names the room under test, not the profile's progress through its stage.
    gui->roomTitle =
        TQLocalizationManager::Format("GNTxtRoom", {std::to_string(bench.stage), std::to_string(bench.seed)});
    gui->roomNote = TQLocalizationManager::Text("GNTxtTestPlay");
    // These hooks are cleared on the finished layer, so whatever Build put there is dropped and
    // finishing or leaving the test room calls none of them.
    layer->player.levelCompleted = nullptr;
    layer->player.roomStarted = nullptr;
    layer->player.roomEnded = nullptr;
    layer->player.savePlayer = nullptr;
    layer->player.saveGameState = nullptr;
    // Loads the play scene again; State().room is unchanged, so a restart gives the same room.
    layer->player.requestNewGame = [] { LoadScene(LevelGeneratorScene::kPlayScene); };
    layer->player.requestLevelCompleteDialog = [] {
        const GameLayer* won = GameLayer::Instance();
        // The result is stored as text before the scene changes, because the layer with the step
        // and score counts belongs to the scene being left. Without a layer both numbers read 0.
        State().lastWin =
            TQLocalizationManager::Format("GNTxtWon", {std::to_string(won ? won->player.levelMovedStep : 0),
                                                       std::to_string(won ? won->player.levelScore : 0)});
        LoadScene(ViewDirector::kLevelGeneratorScene);
    };

    // One order above the scene's canvas, so the button back to the workbench lies over the game's
    // HUD.
    Canvas* canvas = ShellUi::CreateCanvas("WorkbenchPlayUI", ShellUi::kSceneCanvasOrder + 1);
    Button* toBench =
        PlaceButton(canvas->gameObject(), "BtnWorkbench", "GNBtnWorkbench", false, {250.0f, 1196.0f},
                    {220.0f, 64.0f}, [] { LoadScene(ViewDirector::kLevelGeneratorScene); });
    (void)toBench;
}

} // namespace

LevelGeneratorScene* LevelGeneratorScene::Instance() {
    return gInstance;
}

// Makes both scenes known by name; LoadScene finds the workbench and its test play through these
// entries.
void LevelGeneratorScene::Register() {
    SceneManager::RegisterScene(ViewDirector::kLevelGeneratorScene, BuildWorkbench);
    SceneManager::RegisterScene(kPlayScene, BuildPlay);
}

// A reference into the shared state: it shows the next room as soon as one is generated, so a
// caller that wants to keep this room has to copy it.
const LevelStrArray& LevelGeneratorScene::levelStrArray() {
    return State().room;
}

bool LevelGeneratorScene::roomAccepted() {
    return State().accepted;
}

LevelJobRunner& LevelGeneratorScene::jobRunner() {
    return State().runner;
}

// The same folder RunOrStopJob gives to a job; the status line names it when the job is done, so
// the two have to stay equal.
std::string LevelGeneratorScene::exportFolder() {
    return Paths::DataFolder().string();
}

void LevelGeneratorScene::Awake() {
    gInstance = this;
    // The time scale is global, so a value left by the scene before would otherwise go on here.
    Time::SetTimeScale(1.0f);
}

// Fills the fields from the state before anything is generated, because Generate reads them back.
// On the first visit a room is generated; on the way back from a test play the room kept in the
// state is only drawn again, with its verdict.
void LevelGeneratorScene::Start() {
    Workbench& bench = State();
    const LevelProfileSet& profiles = bench.Profiles();
    if (TextInput* input = stageInput.Get()) {
        input->SetText(std::to_string(bench.stage));
    }
    if (TextInput* input = seedInput.Get()) {
        input->SetText(std::to_string(bench.seed));
    }
    if (bench.room.empty() && !profiles.chapters.empty()) {
        Generate();
    } else {
        DrawLayout();
        DrawHeader();
        RefreshLabels();
    }
    if (!bench.lastWin.empty()) {
        // Added before RefreshJob, which shows the last log line in the status.
        bench.log.push_back(bench.lastWin);
        bench.lastWin.clear();
    }
    RefreshJob();
}

void LevelGeneratorScene::OnDestroy() {
    // Update asks for typed text on each frame, so the request has to be withdrawn when the scene
    // goes.
    Input::SetTextEntryWanted(false);
    // If a newer workbench has already registered itself, its pointer is left alone.
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

void LevelGeneratorScene::OnApplicationQuit() {
    // The job's thread must not outlive what it reads.
    State().runner.Stop();
    State().runner.Wait();
}

// Takes over the typed stage and seed and writes the values in force back into the fields. Text
// that ParseSeed rejects, or an empty field, leaves the old value, which then reappears in the
// field.
void LevelGeneratorScene::ReadFields() {
    Workbench& bench = State();
    auto number = [](const TextInput* input) -> std::optional<std::uint64_t> {
        if (!input) {
            return std::nullopt;
        }
        return ParseSeed(Trimmed(input->text()));
    };
    if (const auto stage = number(stageInput.Get())) {
        // Clamped as a 64-bit number before the cast, so 5000000000 becomes kMaxStage instead of
        // overflowing an int; 0 becomes 1.
        bench.stage = static_cast<int>(
            std::clamp<std::uint64_t>(*stage, 1, static_cast<std::uint64_t>(GameConstants::kMaxStage)));
    }
    if (const auto seed = number(seedInput.Get())) {
        bench.seed = *seed;
    }
    if (TextInput* input = stageInput.Get()) {
        input->SetText(std::to_string(bench.stage));
    }
    if (TextInput* input = seedInput.Get()) {
        input->SetText(std::to_string(bench.seed));
    }
}

// Generates a room for the chosen chapter, stage and seed and shows it. The fields are read first,
// so code that changes the stage or seed must also write it into its field before calling this, or
// the old text wins.
void LevelGeneratorScene::Generate() {
    Workbench& bench = State();
    ReadFields();
    const LevelProfileSet& profiles = bench.Profiles();
    if (profiles.chapters.empty()) {
        bench.verdict = "no profiles: " + bench.profileError;
        RefreshLabels();
        return;
    }
    // A fresh random generator is made for each room, so draws made for earlier rooms do not shift
    // this one.
    RandomGenerator random(bench.seed);
    LevelGenerator generator(profiles.chapters[static_cast<std::size_t>(bench.chapter)].profile, random);
    generator.targetGenerateLevel = bench.stage;
    generator.verifier.forceNewTile = bench.forceNewTile;
    bench.accepted = generator.GenerateSingleLevel();
    // Taken over even when the verifier refused the room: the designer can look at it and play it,
    // and the verdict says why it failed.
    bench.room = generator.levelStrArray;
    bench.verdict = bench.accepted ? TQLocalizationManager::Text("GNTxtAccepted")
                                   : TQLocalizationManager::Format(
                                         "GNTxtRejected", {std::string(generator.verifier.FailedMessage())});
    DrawLayout();
    DrawHeader();
    RefreshLabels();
}

// Reads the fields first so that a seed just typed is the one counted up. The new seed goes back
// into its field, since Generate reads the field again: typing 41 and pressing this gives 42.
void LevelGeneratorScene::GenerateNext() {
    ReadFields();
    ++State().seed;
    if (TextInput* input = seedInput.Get()) {
        input->SetText(std::to_string(State().seed));
    }
    Generate();
}

// Plays the room on show as it is. The fields are not read, so a stage or seed typed since the
// last Generate has no effect on the test play.
void LevelGeneratorScene::PlayThisLayout() {
    if (State().room.empty()) {
        return;
    }
    LoadScene(kPlayScene);
}

// Out-of-range layers are clamped to the nearest valid one. Both draw methods are needed because
// DrawLayout leaves out the header rows.
void LevelGeneratorScene::ShowLayer(int layer) {
    State().layer = std::clamp(layer, kAllLayers, kLayers - 1);
    DrawLayout();
    DrawHeader();
    RefreshLabels();
}

void LevelGeneratorScene::ChangeProfile(int step) {
    Workbench& bench = State();
    const int count = static_cast<int>(bench.Profiles().chapters.size());
    if (count == 0) {
        return;
    }
    // Wraps in both directions. C++ keeps the sign in %, so the count is added before the second
    // %: with 5 chapters, going back from 0 gives (-1 + 5) % 5 = 4.
    bench.chapter = ((bench.chapter + step) % count + count) % count;
    // A new chapter starts at its first stage, which is what its profile was made for.
    bench.stage = bench.profiles->chapters[static_cast<std::size_t>(bench.chapter)].firstStage;
    // Written into the field because Generate would otherwise read the former chapter's stage back
    // from it.
    if (TextInput* input = stageInput.Get()) {
        input->SetText(std::to_string(bench.stage));
    }
    Generate();
}

// Wraps like ChangeProfile but has no test for an empty list: LevelExportJobs::All() must hold at
// least one job. Only the choice for the next run changes; a job already running goes on.
void LevelGeneratorScene::ChangeJob(int step) {
    Workbench& bench = State();
    const int count = static_cast<int>(LevelExportJobs::All().size());
    bench.job = ((bench.job + step) % count + count) % count;
    RefreshJob();
}

// Acts on what the button offered, not on what the runner does at this moment. A stop leaves the
// state at STOPPING, which ignores further presses until Update sees that the runner has ended. A
// start reads the fields, copies the choices into a context and empties the log for the new job.
void LevelGeneratorScene::RunOrStopJob() {
    Workbench& bench = State();
    switch (bench.jobButton) {
    case Workbench::JobButton::STOP:
        // The job may have ended since: then there is nothing to stop, and nothing starts.
        bench.runner.Stop();
        bench.jobButton = Workbench::JobButton::STOPPING;
        return;
    case Workbench::JobButton::STOPPING:
        return;
    case Workbench::JobButton::RUN:
        break;
    }
    if (bench.runner.Running()) {
        // A second press before the button turned into Stop.
        return;
    }
    ReadFields();
    const LevelExportJob& job = LevelExportJobs::All()[static_cast<std::size_t>(bench.job)];
    // The values are copied at the moment of the press, so a stage, seed or switch changed later
    // does not reach the running job.
    LevelJobContext context;
    context.outDir = Paths::DataFolder();
    context.stage = bench.stage;
    context.seed = bench.seed;
    context.forceNewTile = bench.forceNewTile;
    bench.log.clear();
    TQDebug::Log(std::string("LevelGeneratorScene: ") + job.name + " into " + context.outDir.string());
    bench.runner.Start(job, context);
    RefreshJob();
}

// Generates again from the same chapter and seed, so the room on show always matches the state of
// the switch.
void LevelGeneratorScene::ToggleNewKinds() {
    State().forceNewTile = !State().forceNewTile;
    Generate();
}

bool LevelGeneratorScene::newKindsForced() {
    return State().forceNewTile;
}

// Leaves for the main menu through the ViewDirector; without one this does nothing.
void LevelGeneratorScene::Back() {
    if (ViewDirector* director = ViewDirector::ExistingInstance()) {
        director->ChangeState(ViewDirector::fsmMainMenu);
    }
}

// Shows one code in one preview cell: nothing for 0, a picture where there is one, else the code's
// name as text. Cells are reused from room to room, so each call first undoes what the last one
// set.
void LevelGeneratorScene::DrawCell(int layer, int col, int row, int code, int cakeQuarter) {
    // Must match the order in which BuildWorkbench filled the lists. With 9 columns and 14 rows,
    // layer 1, column 2, row 3 is (1 * 9 + 2) * 14 + 3 = 157.
    const std::size_t i =
        static_cast<std::size_t>((layer * GameConstants::kMaxCols + col) * kPreviewRows + row);
    SpriteRenderer* sprite = i < sr.size() ? sr[i].Get() : nullptr;
    TextRenderer* label = i < srLabel.size() ? srLabel[i].Get() : nullptr;
    if (!sprite || !label) {
        return;
    }
    sprite->sprite = kNoSprite;
    sprite->color = Color::kWhite;
    sprite->size = Vector2{kCellSize, kCellSize};
    // A count badge drawn here earlier had moved the sprite into the corner, so the position is
    // reset along with the size.
    sprite->transform()->SetLocalPosition(CellPosition(col, row));
    label->text.clear();
    if (code == 0) {
        return;
    }
    std::string picture;
    if (code == kFloorCode) {
        picture = kFloorSprite;
    } else if (code >= kFirstPathCode && code <= kLastPathCode) {
        picture = kPathSpritePrefix + std::to_string(code);
    } else {
        picture = LevelPreview::PictureName(code, cakeQuarter);
    }
    // No picture for this code: its name is written instead, with a shorter word for the snake
    // header.
    if (picture.empty()) {
        label->text = code == static_cast<int>(TILED_LAYOUT::HEADER_USE_SNAKE) ? "snakes" : CodeName(code);
        return;
    }
    sprite->SetSprite(picture);
    if (code >= kFirstCountCode && code <= kLastCountCode) {
        // A count-down sits in the corner of the tile it counts for.
        sprite->size = Vector2{kBadgeScale, kBadgeScale};
        sprite->transform()->SetLocalPosition(CellPosition(col, row) +
                                              Vector3{kBadgeOffset, kBadgeOffset, 0.0f});
    }
}

// Draws the board rows of all layers. A layer that is hidden or missing from the room goes through
// the same loop with zeros, which is what clears its cells.
void LevelGeneratorScene::DrawLayout() {
    const Workbench& bench = State();
    for (int layer = 0; layer < kLayers; ++layer) {
        const bool shown = bench.layer == kAllLayers || bench.layer == layer;
        const std::vector<int> codes = layer < static_cast<int>(bench.room.size()) && shown
                                           ? Codes(bench.room[static_cast<std::size_t>(layer)])
                                           : std::vector<int>(GameLayout::kLayerCells, 0);
        for (int col = 0; col < GameConstants::kMaxCols; ++col) {
            for (int row = 0; row < kPreviewRows; ++row) {
                if (row >= GameConstants::kMaxRows) {
                    continue; // the header rows: DrawHeader
                }
                const int index = BoardIndex(col, row);
                const int code = codes[static_cast<std::size_t>(index)];
                int quarter = 1;
                if (code == kCakeCode) {
                    // A cake's quarter from the cake cells left of and below it.
                    int left = 0;
                    int below = 0;
                    // Counts the unbroken run of cake cells to the left. The test on the column
                    // comes first, so the lookup never slips into the row above.
                    while (col - left - 1 >= 0 &&
                           codes[static_cast<std::size_t>(index - left - 1)] == kCakeCode) {
                        ++left;
                    }
                    // Codes run from the top row down, so a cell further below has a higher index,
                    // by kMaxCols for each row.
                    while (row - below - 1 >= 0 &&
                           codes[static_cast<std::size_t>(index + (below + 1) * GameConstants::kMaxCols)] ==
                               kCakeCode) {
                        ++below;
                    }
                    // Whether each run is odd or even gives the quarter: 1 lower left, 2 lower
                    // right, 3 upper left, 4 upper right. With 3 cake cells to the left and 2
                    // below, 1 + 1 + 0 = 2. Cakes standing side by side are split into blocks of
                    // two by two this way.
                    quarter = 1 + left % 2 + 2 * (below % 2);
                }
                DrawCell(layer, col, row, code, quarter);
            }
        }
    }
}

// Draws the header row, which DrawLayout skips. With all layers on show only layer 0 gets its
// codes and the others are drawn as zeros, so their texts do not pile up in the same cells.
void LevelGeneratorScene::DrawHeader() {
    const Workbench& bench = State();
    for (int layer = 0; layer < kLayers; ++layer) {
        // Layer 0's header row; a single layer on show shows its own.
        const bool shown = bench.layer == kAllLayers ? layer == 0 : bench.layer == layer;
        const std::vector<int> codes = layer < static_cast<int>(bench.room.size()) && shown
                                           ? Codes(bench.room[static_cast<std::size_t>(layer)])
                                           : std::vector<int>(GameLayout::kLayerCells, 0);
        for (int col = 0; col < GameConstants::kMaxCols; ++col) {
            DrawCell(layer, col, GameConstants::kMaxRows, 0, 1);
            // The header is the first kMaxCols codes of a layer, so the column is the index.
            DrawCell(layer, col, kHeaderRow, codes[static_cast<std::size_t>(col)], 1);
        }
    }
}

// Rewrites the profile, room and layer lines and the button colours from the state. It changes
// nothing in the room, so it can be called after any change; each label is tested, since its
// handle may be empty.
void LevelGeneratorScene::RefreshLabels() {
    Workbench& bench = State();
    const LevelProfileSet& profiles = bench.Profiles();
    if (Text* label = profileLabel.Get()) {
        if (profiles.chapters.empty()) {
            label->text = "no profiles: " + bench.profileError;
        } else {
            const LevelChapter& chapter = profiles.chapters[static_cast<std::size_t>(bench.chapter)];
            label->text = chapter.name + "  (" + std::to_string(chapter.firstStage) + "-" +
                          std::to_string(chapter.lastStage) + ")";
        }
    }
    if (Text* label = roomLabel.Get()) {
        std::string line = TQLocalizationManager::Format(
            "GNTxtRoom", {std::to_string(bench.stage), std::to_string(bench.seed)});
        if (!bench.room.empty()) {
            // The strings are parsed into a GameLayout only to learn the room's columns and rows
            // for the line.
            const GameLayout layout(bench.room);
            line += " · " + std::to_string(layout.layoutCols) + " x " + std::to_string(layout.layoutRows) +
                    " · " + bench.verdict;
        }
        label->text = line;
    }
    if (Text* label = layerLabel.Get()) {
        // The codes of the layers on show, most used first.
        std::map<int, int> used;
        for (int layer = 0; layer < kLayers && layer < static_cast<int>(bench.room.size()); ++layer) {
            if (bench.layer != kAllLayers && bench.layer != layer) {
                continue;
            }
            const std::vector<int> codes = Codes(bench.room[static_cast<std::size_t>(layer)]);
            // Starts after the first kMaxCols codes, so the header is not counted among the tiles.
            for (std::size_t i = GameConstants::kMaxCols; i < codes.size(); ++i) {
                if (codes[i] != 0) {
                    ++used[codes[i]];
                }
            }
        }
        std::vector<std::pair<int, int>> counts(used.begin(), used.end());
        // The map delivers the codes in rising order and the stable sort keeps that order between
        // equal counts, so the line does not change from one refresh to the next.
        std::stable_sort(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        std::string line = bench.layer == kAllLayers
                               ? TQLocalizationManager::Text("GNTxtAllLayers")
                               : TQLocalizationManager::Format("GNTxtLayer", {std::to_string(bench.layer)});
        line += ":";
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const std::string item = " " + CodeName(counts[i].first) + " " + std::to_string(counts[i].second);
            // The first item that would go over the limit ends the line, and the number of kinds
            // left out is added: with 12 kinds of which 8 fit, it ends in "+4".
            if (line.size() + item.size() > kMaxCodesLine) {
                line += " +" + std::to_string(counts.size() - i);
                break;
            }
            line += item + (i + 1 < counts.size() ? "," : "");
        }
        label->text = line;
    }
    for (std::size_t i = 0; i < layerButtons.size(); ++i) {
        if (Image* face = layerButtons[i].Get()) {
            // The first button stands for all layers, so button i belongs to layer i - 1, as in
            // BuildWorkbench.
            face->color = static_cast<int>(i) - 1 == bench.layer ? kChosen : kNotChosen;
        }
    }
    if (Image* face = newKindsButton.Get()) {
        face->color = bench.forceNewTile ? kChosen : kNotChosen;
    }
    if (Text* label = newKindsLabel.Get()) {
        // The tick says it as well as the colour.
        label->text = (bench.forceNewTile ? "\u2713 " : "") + TQLocalizationManager::Text("GNBtnNewKinds");
        // The font size is set back before each fit, so a size reduced for the longer text with
        // the tick does not stay when the tick goes.
        label->fontSize = ShellUi::kFontSmall;
        ShellUi::FitText(label, {140.0f, 44.0f});
    }
}

// Brings the job part of the screen up to date: takes new lines from the runner, trims the log,
// then sets name, button text, bar and status. Update calls it each frame, so a job's progress
// shows without the job touching the screen.
void LevelGeneratorScene::RefreshJob() {
    Workbench& bench = State();
    for (std::string& line : bench.runner.TakeLines()) {
        TQDebug::Log(line);
        bench.log.push_back(std::move(line));
    }
    if (bench.log.size() > static_cast<std::size_t>(kMaxLogLines)) {
        // Drops the oldest lines: of 230 lines the first 30 go.
        bench.log.erase(bench.log.begin(), bench.log.end() - kMaxLogLines);
    }
    const LevelExportJob& chosen = LevelExportJobs::All()[static_cast<std::size_t>(bench.job)];
    if (Text* label = jobLabel.Get()) {
        label->text = chosen.name;
    }
    const bool running = bench.runner.Running();
    if (Text* label = runLabel.Get()) {
        label->text = TQLocalizationManager::Text(running ? "GNBtnStopJob" : "GNBtnRunJob");
    }
    const int done = bench.runner.Done();
    const int total = bench.runner.Total();
    if (Image* bar = jobBar.Get()) {
        // Before a job has set a total there is nothing to divide by, and the bar stays empty.
        bar->fillAmount = total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f;
    }
    std::string status;
    const std::string last = bench.log.empty() ? std::string() : " · " + bench.log.back();
    if (running) {
        status =
            TQLocalizationManager::Format(
                "GNTxtJobRunning", {bench.runner.JobName(), std::to_string(done), std::to_string(total)}) +
            last;
    } else if (const auto finished = bench.runner.Finished()) {
        status = *finished == LevelJobRunner::kStopped
                     ? TQLocalizationManager::Format("GNTxtJobStopped", {bench.runner.JobName()})
                 : finished->empty()
                     ? TQLocalizationManager::Format("GNTxtJobDone", {bench.runner.JobName(), exportFolder()})
                     : TQLocalizationManager::Format("GNTxtJobFailed", {bench.runner.JobName(), *finished});
    } else {
        status = std::string(chosen.description) + last;
    }
    if (Text* label = jobStatus.Get()) {
        label->text = status;
    }
}

// Runs the letter and digit shortcuts from the text typed in this frame. Several characters in one
// frame are handled in order.
void LevelGeneratorScene::HandleShortcuts() {
    // Letters typed into the stage and seed fields are theirs.
    if (dynamic_cast<TextInput*>(Input::focus()) != nullptr) {
        return;
    }
    for (const char c : Input::textEntered()) {
        switch (c) {
        case 'g':
        case 'G':
            Generate();
            break;
        case 'n':
        case 'N':
            GenerateNext();
            break;
        case 'p':
        case 'P':
            PlayThisLayout();
            // The scene is about to change, so characters typed after the P are dropped.
            return;
        case 'j':
        case 'J':
            RunOrStopJob();
            break;
        case 'k':
        case 'K':
            ToggleNewKinds();
            break;
        case 'a':
        case 'A':
            ShowLayer(kAllLayers);
            break;
        default:
            // Digits choose single layers: with five layers 0 to 4 work and higher digits do
            // nothing.
            if (c >= '0' && c < '0' + kLayers) {
                ShowLayer(c - '0');
            }
            break;
        }
    }
}

// The order matters: shortcuts act on the job button as it was last drawn, RefreshJob then draws
// the present state, and only after that is the button's meaning moved on.
void LevelGeneratorScene::Update() {
    // The letter keys arrive as typed text, which the window sends only while it is wanted.
    Input::SetTextEntryWanted(true);
    HandleShortcuts();
    RefreshJob();
    Workbench& bench = State();
    // An ended job returns the button to RUN from either other state. While a job runs only RUN
    // turns into STOP, so STOPPING stays in force until the job has really ended.
    if (!bench.runner.Running()) {
        bench.jobButton = Workbench::JobButton::RUN;
    } else if (bench.jobButton == Workbench::JobButton::RUN) {
        bench.jobButton = Workbench::JobButton::STOP;
    }
}

} // namespace km
