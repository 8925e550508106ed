/*
 * Shows a stage's maze as a sideways-scrolling map with a list of the same rooms below it, and
 * sends the player into the room picked. BuildLevelScene lays out the fixed controls and hands
 * them to the LevelScene component; Start loads the stage's scores and maze, and PrintMaze then
 * fills the map and the list from them. Both views hang on selectedLevel: clicks and key focus go
 * through Select, which marks the room in the two views and scrolls them. BtnGOClicked acts on
 * that selection by completing the stage, offering to continue a room, or entering a new one.
 */
#include "shell/level_scene.h"

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/text.h"
#include "progress/player.h"
#include "shell/shell_scenes.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"
#include "shell/view_director.h"

#include <algorithm>
#include <cmath>

namespace km {

namespace {

constexpr float kTitleTop = 56.0f;
constexpr Vector2 kTitleSize{640.0f, 76.0f};
constexpr float kProgressTop = 136.0f;
constexpr Vector2 kProgressSize{640.0f, 40.0f};
constexpr float kMapTop = 196.0f;
// Four rows of cells plus 20 pixels above and below; CellCentre adds the same 20, so the two must
// change together.
constexpr float kMapHeight = 4.0f * LevelScene::kCellSize + 40.0f;
constexpr float kTile = 92.0f;
// The player's ring around a room: the widest thing a room shows.
constexpr float kRingSize = 2.0f * LevelScene::kRoomReach;
constexpr float kCorridorWidth = 22.0f;
// Follows from the map's place and height, so a change of the cell size moves the list along with
// it.
constexpr float kListTop = kMapTop + kMapHeight + 24.0f;
constexpr float kListHeight = 340.0f;
constexpr float kRowHeight = 60.0f;
// Height of the buttons' top edge above the bottom of the screen: they are 88 high and centred at
// 164 - 44 = 120, so they span 76 to 164.
constexpr float kButtonsBottom = 164.0f;
constexpr Vector2 kBannerSize{560.0f, 64.0f};
constexpr float kPulseSpeed = 4.0f;

// The label colour of the map's rooms, a warm parchment.
constexpr Color kRoomLabel = Color::FromBytes(240, 208, 152);
constexpr Color kUnknownRoom = Color::FromBytes(64, 64, 64);
constexpr Color kPlayedRoom = ShellUi::kSurfaceRaised;
constexpr Color kCorridor = Color::FromBytes(40, 54, 110);
// A dead end: a rubble-brown block with a cross, darker than any room.
constexpr Color kDeadEndWall = Color::FromBytes(62, 48, 44);
constexpr Color kDeadEndMark = Color::FromBytes(150, 110, 96);
constexpr float kDeadEndSize = 64.0f;
constexpr std::array<Color, 2> kListColours{ShellUi::kSurface, Color::FromBytes(44, 58, 112)};

// Always three glyphs, filled ones first: 2 gives two filled and one hollow. A value above 3 still
// gives three filled, one below 0 three hollow.
std::string Stars(int stars) {
    std::string text;
    for (int i = 0; i < 3; ++i) {
        text += i < stars ? "\u2605" : "\u2606";
    }
    return text;
}

// Centre of a cell in the map's content: row 3 at the top.
Vector2 CellCentre(MazeView::Cell cell) {
    // Column centres fall on whole multiples of the cell size (column 0 at one cell, column 2 at
    // three), which MapScrollOffset relies on. Rows are flipped because y grows downwards here:
    // row 3 is centred half a cell plus 20 from the top, row 0 three and a half cells plus 20.
    return {(static_cast<float>(cell.first) + 1.0f) * LevelScene::kCellSize,
            (3.0f - static_cast<float>(cell.second) + 0.5f) * LevelScene::kCellSize + 20.0f};
}

// The position is measured from the parent's top left corner, and the middle pivot makes it the
// object's centre, so things of different sizes given one centre lie concentric.
void PlaceCentred(GameObject* object, Vector2 centre, Vector2 size) {
    RectTransform* rt = RectTransform::Of(object);
    rt->Place({0.0f, 0.0f}, centre, size);
    rt->pivot = {0.5f, 0.5f};
}

ViewDirector* Director() {
    return ViewDirector::Instance();
}

void BuildLevelScene(Scene&) {
    Canvas* canvas = ShellUi::CreateCanvas("LevelSceneUI");
    GameObject* root = canvas->gameObject();
    ShellUi::Backdrop(root);
    // The references filled in below are what Start and PrintMaze work through; without the map or
    // the list PrintMaze draws nothing.
    auto* scene = GameObject::Create("LevelScene")->AddComponent<LevelScene>();

    Text* title =
        ShellUi::PlainLabel(root, "LevelNumText", {}, ShellUi::kFontHeading, ShellUi::kAccent, true);
    RectTransform::Of(title->gameObject())->Place({0.5f, 0.0f}, {0.0f, kTitleTop}, kTitleSize);
    scene->txtLevelNum = title;
    Text* progress = ShellUi::PlainLabel(root, "ProgressText", {}, ShellUi::kFontBody, ShellUi::kTextDim);
    RectTransform::Of(progress->gameObject())->Place({0.5f, 0.0f}, {0.0f, kProgressTop}, kProgressSize);
    scene->txtProgress = progress;

    ScrollList* map =
        ScrollList::Create(root, "MazeScrollView", ScrollAxis::HORIZONTAL, Color::FromBytes(0, 0, 0, 70));
    // PrintMaze puts each room, corridor and dead end at its own cell centre, so the view must not
    // line its children up itself.
    map->autoLayout = false;
    RectTransform* mapRect = RectTransform::Of(map->gameObject());
    // Stretched across the whole width of the screen with a fixed height, so the viewport length
    // that Select passes on depends on the screen.
    mapRect->SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    mapRect->pivot = {0.5f, 0.0f};
    mapRect->SetAnchoredPosition({0.0f, kMapTop});
    mapRect->sizeDelta = {0.0f, kMapHeight};
    scene->map = map;

    ScrollList* list =
        ScrollList::Create(root, "MazeListView", ScrollAxis::VERTICAL, Color::FromBytes(0, 0, 0, 50));
    list->spacing = 4.0f;
    RectTransform* listRect = RectTransform::Of(list->gameObject());
    listRect->Place({0.5f, 0.0f}, {0.0f, kListTop}, {640.0f, kListHeight});
    scene->list = list;

    using ShellUi::ButtonStyle;
    Button* play = ShellUi::MenuButton(root, "BtnGO", "LSBtnGo", ButtonStyle::PRIMARY,
                                       [scene] { scene->BtnGOClicked(); });
    Button* back = ShellUi::MenuButton(root, "BtnBack", "CMBtnBack", ButtonStyle::SECONDARY,
                                       [scene] { scene->BtnBackClicked(); });
    for (Button* button : {play, back}) {
        RectTransform::Of(button->gameObject())->sizeDelta = {300.0f, 88.0f};
    }
    RectTransform::Of(play->gameObject())
        ->Place({0.5f, 1.0f}, {165.0f, -kButtonsBottom + 44.0f}, {300.0f, 88.0f});
    RectTransform::Of(back->gameObject())
        ->Place({0.5f, 1.0f}, {-165.0f, -kButtonsBottom + 44.0f}, {300.0f, 88.0f});
    for (Button* button : {play, back}) {
        RectTransform::Of(button->gameObject())->pivot = {0.5f, 0.5f};
    }
    // The back key takes the same path as the back button.
    root->AddComponent<BackKeyTarget>()->onBack = [scene] { scene->BtnBackClicked(); };

    Image* banner = Image::Create(root, "NewLevelUnlocked", ShellUi::kAccent);
    banner->cornerRadius = ShellUi::kCornerRadius;
    banner->raycastTarget = false;
    RectTransform::Of(banner->gameObject())
        ->Place({0.5f, 1.0f}, {0.0f, -kButtonsBottom - 110.0f}, kBannerSize);
    Text* bannerText = ShellUi::Label(banner->gameObject(), "Text", "LSNewStage", ShellUi::kFontBody,
                                      ShellUi::kAccentText, true);
    RectTransform::Of(bannerText->gameObject())->Stretch(6.0f);
    // Hidden from the outset; Start turns it on when showNewLevelUnlocked is set.
    banner->gameObject()->SetActive(false);
    scene->newLevelUnlocked = banner->gameObject();
}

} // namespace

// The last visible column is centred at its index plus one cells, so two cells stay free to its
// right, room for a dead end in the next column. With highest column 4 the width is 7 cells, or
// kMinMapWidth if that is more.
float LevelScene::MapWidth(int highestVisibleColumn) {
    return std::max((static_cast<float>(highestVisibleColumn) + 3.0f) * kCellSize, kMinMapWidth);
}

// Centres the room, keeps the offset within the content, then moves it back if the left edge would
// cut through a column of rooms. With a viewport of 6 cells and a room centred at 6 cells, the
// offset is 3 cells, right on a column's centre, and becomes 2.5.
float LevelScene::MapScrollOffset(float roomCentre, float viewportLength, float contentLength) {
    // Never below 0, even when the content is shorter than the viewport; std::clamp needs its
    // upper bound to be no less than its lower one.
    const float most = std::max(0.0f, contentLength - viewportLength);
    float offset = std::clamp(roomCentre - viewportLength / 2.0f, 0.0f, most);
    // Rooms stand at whole cells: the nearest one to the left edge, and whether the edge cuts it.
    const float nearest = std::round(offset / kCellSize);
    // The step only ever goes left: rounding puts the offset within half a cell of the nearest
    // column, so the result cannot pass the limit set above. Nearest 0 is left alone, as no column
    // is centred there.
    if (nearest >= 1.0f && std::abs(offset - nearest * kCellSize) < kRoomReach) {
        // Back to the gap before it, or to the map's own edge for the first column (the entrance).
        offset = nearest == 1.0f ? 0.0f : nearest * kCellSize - kCellSize / 2.0f;
    }
    return offset;
}

void LevelScene::Awake() {
    Instance = this;
    // A time scale set by an earlier scene would otherwise carry on into this one.
    Time::SetTimeScale(1.0f);
}

void LevelScene::OnDestroy() {
    // If another scene has already put itself in Instance, this one's end must not clear it.
    if (Instance == this) {
        Instance = nullptr;
    }
}

// The order matters: PrintMaze reads both the cached scores and the loaded maze, and it also
// chooses selectedLevel, which the scrolling and the focus below use. Player::Instance() must
// exist by now.
void LevelScene::Start() {
    Player& player = *Player::Instance();
    if (Text* title = txtLevelNum.Get()) {
        title->text =
            TQLocalizationManager::Format("LSFloorNum", {TQLocalizationManager::Number(player.currentStage)});
    }
    player.LoadStageInfoToCache(player.currentStage);
    MazeManager::Instance().LoadLevel(player.currentStage);
    PrintMaze();
    if (selectedLevel > 0) {
        // PrintMaze marks the selection without scrolling; this second call brings it into view in
        // both the map and the list.
        Select(selectedLevel, true, true);
    }
    if (showNewLevelUnlocked) {
        // Cleared as it is used, so one unlocked stage shows the banner once.
        showNewLevelUnlocked = false;
        if (GameObject* banner = newLevelUnlocked.Get()) {
            banner->SetActive(true);
        }
    }
    // The selected room takes the keyboard focus, so Enter plays it at once.
    for (const MazeBtn& tile : mazeButtons) {
        if (tile.level == selectedLevel && tile.button) {
            Input::SetFocus(tile.button.Get());
            // Noted as already seen, so that Update does not take this focus for a move by the
            // keys.
            lastFocus = tile.button.Get();
        }
    }
}

// Rebuilds both views from the player's cached scores and the maze. The map is filled back to
// front, since later children cover earlier ones: corridors, dead ends, then for each room its
// ring, selection frame and button. The same pass over the rooms gathers the list's rows and the
// default selection.
void LevelScene::PrintMaze() {
    Player& player = *Player::Instance();
    const MazeManager& maze = MazeManager::Instance();
    const MazeView view{maze, player.cachedStageScore};
    ScrollList* mapList = map.Get();
    ScrollList* roomList = list.Get();
    if (mapList == nullptr || roomList == nullptr) {
        return;
    }
    for (GameObject* content : {mapList->contentObject(), roomList->contentObject()}) {
        Transform* parent = content->transform();
        // Walking by index counts on Destroy leaving the children in place during the loop; if
        // they left at once, every second one would be skipped.
        for (std::size_t i = 0; i < parent->childCount(); ++i) {
            GameObject::Destroy(parent->GetChild(i)->gameObject());
        }
    }
    // The old entries refer to the objects just destroyed.
    mazeButtons.clear();
    listCells.clear();

    // Columns are walked from left to right, so the last one stored is the furthest visible; it
    // stays 0 when no cell is visible.
    int highest = 0;
    for (int x = 0; x < MazeManager::kMazeWidth; ++x) {
        for (int y = 0; y < MazeManager::kMazeHeight; ++y) {
            if (view.CellVisible({x, y})) {
                highest = x;
            }
        }
    }
    const float width = MapWidth(highest);
    mapList->SetContentLength(width);
    GameObject* content = mapList->contentObject();

    // Corridors first, under the rooms: only those open to the explored part.
    for (const MazeCorridor& c : maze.mazePaths) {
        const MazeView::Cell a{c.x1, c.y1};
        const MazeView::Cell b{c.x2, c.y2};
        if (!view.OpenTo(a, b)) {
            continue;
        }
        const Vector2 from = CellCentre(a);
        const Vector2 to = CellCentre(b);
        const bool across = c.y1 == c.y2;
        Image* bar = Image::Create(content, "Corridor", kCorridor);
        bar->raycastTarget = false;
        // The extra width lets the bar run 11 pixels past both centres, so corridors that meet at
        // a right angle fill the corner between them. Cells a distance d apart get a bar d + 22
        // long and 22 thick.
        const Vector2 size = across ? Vector2{std::abs(to.x - from.x) + kCorridorWidth, kCorridorWidth}
                                    : Vector2{kCorridorWidth, std::abs(to.y - from.y) + kCorridorWidth};
        PlaceCentred(bar->gameObject(), {(from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f}, size);
    }

    // Dead ends: a stub of corridor from the room into a walled-off cell.
    deadEnds = MazeRoute::DeadEnds(view, player.currentStage);
    for (const MapDeadEnd& end : deadEnds) {
        const Vector2 from = CellCentre(end.room);
        const Vector2 to = CellCentre(end.cell);
        const bool across = end.cell.second == end.room.second;
        Image* stub = Image::Create(content, "DeadEndPath", kCorridor);
        stub->raycastTarget = false;
        // No extra length here: the stub stops at the centre of the dead-end cell, where the block
        // drawn after it covers the end.
        const Vector2 size = across ? Vector2{std::abs(to.x - from.x), kCorridorWidth}
                                    : Vector2{kCorridorWidth, std::abs(to.y - from.y)};
        PlaceCentred(stub->gameObject(), {(from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f}, size);
        Image* wall = Image::Create(content, "mapDeadEnd", kDeadEndWall);
        wall->cornerRadius = 10.0f;
        wall->raycastTarget = false;
        PlaceCentred(wall->gameObject(), to, {kDeadEndSize, kDeadEndSize});
        Text* mark = ShellUi::PlainLabel(wall->gameObject(), "Mark", "\u2715", ShellUi::kFontHeading,
                                         kDeadEndMark, true);
        RectTransform::Of(mark->gameObject())->Stretch();
    }

    // gameLevel counts from 0 and the maze's rooms from 1, so gameLevel 4 is room 5. The cached
    // scores are likewise indexed by room number less one.
    const int playerRoom = player.gameLevel + 1;
    std::vector<int> unplayed;
    bool exitShown = false;
    // Zero stands for no choice yet. The loop overwrites it with each unplayed room or exit it
    // meets, so the last in scan order wins: unplayed rooms 7 in column 2 and 9 in column 3 leave
    // 9.
    selectedLevel = 0;
    for (int x = 0; x < MazeManager::kMazeWidth; ++x) {
        // Columns go from left to right and each from its top row down, which is also the order of
        // the rooms within each part of the list.
        for (int y = MazeManager::kMazeHeight - 1; y >= 0; --y) {
            const int n = maze.mazeLevelNum[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
            if (n == MazeManager::kNoRoom || !view.CellShown({x, y})) {
                continue;
            }
            const bool isExit = n == maze.mazeExitLevelNum;
            const bool isEntrance = n == MazeManager::kEntranceLevelNum;
            // The entrance and the exit are not looked up in the cache and count as 0.
            const int score =
                isEntrance || isExit ? 0 : player.cachedStageScore[static_cast<std::size_t>(n - 1)];
            const int stars =
                isEntrance || isExit ? 0 : player.cachedStageStar[static_cast<std::size_t>(n - 1)];
            MazeBtn tile;
            tile.level = n;
            tile.cell = {x, y};
            // A room without a positive score counts as unplayed; it is drawn grey and without
            // stars.
            tile.unknownRoom = !isEntrance && !isExit && score <= 0;
            const Vector2 centre = CellCentre({x, y});
            // The ring goes in before the frame and the button so that it shows only around them.
            if (n == playerRoom && !isExit) {
                Image* ring = Image::Create(content, "PlayerMarker", ShellUi::kAccent);
                ring->cornerRadius = ShellUi::kCornerRadius + 8.0f;
                ring->raycastTarget = false;
                PlaceCentred(ring->gameObject(), centre, {kRingSize, kRingSize});
                playerMarker = ring->gameObject();
            }
            Image* selection = Image::Create(content, "Selection", ShellUi::kText);
            selection->cornerRadius = ShellUi::kCornerRadius + 4.0f;
            selection->raycastTarget = false;
            // Ten pixels larger than the button above it, so 5 show on each side when Select
            // switches it on.
            PlaceCentred(selection->gameObject(), centre, {kTile + 10.0f, kTile + 10.0f});
            selection->gameObject()->SetActive(false);
            tile.selection = selection;

            const Color face = isExit ? ShellUi::kAccent : tile.unknownRoom ? kUnknownRoom : kPlayedRoom;
            Button* button = Button::Create(content, "Room" + std::to_string(n), {}, face);
            if (Image* image = button->GetComponent<Image>()) {
                image->cornerRadius = ShellUi::kCornerRadius;
            }
            PlaceCentred(button->gameObject(), centre, {kTile, kTile});
            std::string caption;
            if (isEntrance) {
                caption = TQLocalizationManager::Text("LSEntrance");
            } else if (isExit) {
                caption = "\u2691\n<size=20>" + TQLocalizationManager::Text("LSExit") + "</size>";
            } else {
                caption = MazeManager::CellLabel(x, y);
                if (!tile.unknownRoom) {
                    caption += "\n<size=18><color=#FFB040>" + Stars(stars) + "</color></size>";
                }
            }
            Text* label = ShellUi::PlainLabel(button->gameObject(), "Label", caption,
                                              isEntrance ? ShellUi::kFontSmall - 4.0f : ShellUi::kFontBody,
                                              isExit ? ShellUi::kAccentText : kRoomLabel, true);
            RectTransform::Of(label->gameObject())->Stretch(4.0f);
            // The tile less the 4 pixel margin on each side, so 84 by 84; a long entrance or exit
            // word has to be fitted into that.
            ShellUi::FitText(label, {kTile - 8.0f, kTile - 8.0f});
            // Only the list scrolls: the room clicked is already in view on the map. The number is
            // captured by value, since the handler outlives this loop.
            button->onClick.AddListener([this, n] { BtnClicked(n, true, false); });
            tile.button = button;
            mazeButtons.push_back(tile);

            // Played rooms enter the list at once, while unplayed ones and the exit wait so that
            // they come after. Played 3 and 5, unplayed 4 and a visible exit give the rows 3, 5,
            // 4, exit, with backgrounds 0, 1, 0, 1.
            if (isExit) {
                exitShown = true;
                selectedLevel = n;
            } else if (!isEntrance && score <= 0) {
                selectedLevel = n;
                unplayed.push_back(n);
            } else if (!isEntrance) {
                listCells.push_back({n, static_cast<int>(listCells.size()) % 2, {}, {}});
            }
        }
    }
    for (int n : unplayed) {
        listCells.push_back({n, static_cast<int>(listCells.size()) % 2, {}, {}});
    }
    if (exitShown) {
        listCells.push_back({maze.mazeExitLevelNum, static_cast<int>(listCells.size()) % 2, {}, {}});
    }
    // The room in progress is the natural pick when the maze shows it.
    const bool inProgressShown = std::any_of(mazeButtons.begin(), mazeButtons.end(), [&](const MazeBtn& t) {
        return t.level == playerRoom && t.level != MazeManager::kEntranceLevelNum;
    });
    // With a saved board the room in progress beats the choice made by the scan. Without one it is
    // taken only if the scan found neither an unplayed room nor an exit.
    if (inProgressShown && (!player.levelBoardString.empty() || selectedLevel == 0)) {
        selectedLevel = playerRoom;
    }

    GameObject* rows = roomList->contentObject();
    for (MazeListCell& cell : listCells) {
        const bool isExit = cell.level == maze.mazeExitLevelNum;
        const int slot = std::max(cell.level - 1, 0);
        const int score = isExit ? 0 : player.cachedStageScore[static_cast<std::size_t>(slot)];
        const int stars = isExit ? 0 : player.cachedStageStar[static_cast<std::size_t>(slot)];
        Button* row =
            Button::Create(rows, "Row" + std::to_string(cell.level), {},
                           kListColours[static_cast<std::size_t>(cell.bgIdx) % kListColours.size()]);
        if (Image* image = row->GetComponent<Image>()) {
            image->cornerRadius = 12.0f;
        }
        // Select works out scroll offsets from this height and the list's spacing, so rows of
        // another height would be scrolled to the wrong place.
        RectTransform::Of(row->gameObject())->sizeDelta.y = kRowHeight;
        Image* stripe = Image::Create(row->gameObject(), "Selection", ShellUi::kAccent);
        stripe->raycastTarget = false;
        RectTransform* st = RectTransform::Of(stripe->gameObject());
        st->SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
        st->pivot = {0.0f, 0.5f};
        // The negative height makes the stripe 12 pixels shorter than the row it is stretched
        // over: 48 in a row of 60.
        st->sizeDelta = {10.0f, -12.0f};
        st->SetAnchoredPosition({6.0f, 0.0f});
        stripe->gameObject()->SetActive(false);
        cell.selection = stripe;
        const std::string name =
            isExit ? TQLocalizationManager::Text("LSExit")
                   : TQLocalizationManager::Format("LSRoomNum", {maze.GetMazeRoomNum(cell.level)});
        Text* label =
            ShellUi::PlainLabel(row->gameObject(), "Label", name, ShellUi::kFontBody, ShellUi::kText, true);
        label->align = TextAlign::LEFT;
        RectTransform* lt = RectTransform::Of(label->gameObject());
        lt->Stretch();
        // The insets form three columns that meet without overlapping: in a row 640 wide the name
        // runs from 28 to 280, the stars from 280 to 440 and the score from 440 to 620.
        lt->SetOffsets({28.0f, 0.0f}, {-360.0f, 0.0f});
        Text* starText =
            ShellUi::PlainLabel(row->gameObject(), "Stars", stars > 0 ? Stars(stars) : std::string(),
                                ShellUi::kFontBody, ShellUi::kAccent);
        RectTransform* sr = RectTransform::Of(starText->gameObject());
        sr->Stretch();
        sr->SetOffsets({280.0f, 0.0f}, {-200.0f, 0.0f});
        Text* scoreText = ShellUi::PlainLabel(
            row->gameObject(), "Score", score > 0 ? TQLocalizationManager::Number(score) : std::string(),
            ShellUi::kFontBody, ShellUi::kTextDim);
        scoreText->align = TextAlign::RIGHT;
        RectTransform* sc = RectTransform::Of(scoreText->gameObject());
        sc->Stretch();
        sc->SetOffsets({440.0f, 0.0f}, {-20.0f, 0.0f});
        // A copy for the handler: cell refers into listCells, which the next PrintMaze clears.
        const int level = cell.level;
        // The reverse of a click on the map: the row is in view already, so only the map scrolls.
        row->onClick.AddListener([this, level] { BtnClicked(level, false, true); });
        cell.button = row;
    }
    roomList->Rebuild();

    if (Text* line = txtProgress.Get()) {
        int played = 0;
        int stars = 0;
        // Counts the stage's rooms whether or not the map shows them yet, stopping at the smaller
        // of the two limits. Scores 500, 0, 300 with stars 2, 0, 3 give 2 rooms played and 5
        // stars.
        for (int slot = 0; slot < GameConstants::GetTotalRooms(player.currentStage) &&
                           slot < GameConstants::kMaxLevelPerStage;
             ++slot) {
            if (player.cachedStageScore[static_cast<std::size_t>(slot)] > 0) {
                ++played;
                stars += player.cachedStageStar[static_cast<std::size_t>(slot)];
            }
        }
        line->text = TQLocalizationManager::Format(
            "LSProgress", {TQLocalizationManager::Number(played),
                           TQLocalizationManager::Number(GameConstants::GetTotalRooms(player.currentStage)),
                           TQLocalizationManager::Number(stars)});
    }
    // Only sets the marks; Start does the scrolling afterwards.
    Select(selectedLevel, false, false);
}

// The first click on a room selects it and a second one plays it. The map and the list each pass
// one flag as true; with both true the call would only ever select.
void LevelScene::BtnClicked(int room, bool scrollList, bool scrollMap) {
    if (!(scrollList && scrollMap) && room == selectedLevel) {
        BtnGOClicked();
        return;
    }
    Select(room, scrollList, scrollMap);
}

// Marks the room in both views and unmarks the others, then scrolls the views asked for. A room
// that is missing from a view leaves it unmarked and unscrolled. The keyboard focus is not
// touched.
void LevelScene::Select(int room, bool scrollList, bool scrollMap) {
    selectedLevel = room;
    for (const MazeBtn& tile : mazeButtons) {
        if (Image* marker = tile.selection.Get()) {
            marker->gameObject()->SetActive(tile.level == room);
        }
    }
    int index = -1;
    for (std::size_t i = 0; i < listCells.size(); ++i) {
        if (Image* stripe = listCells[i].selection.Get()) {
            stripe->gameObject()->SetActive(listCells[i].level == room);
        }
        if (listCells[i].level == room) {
            index = static_cast<int>(i);
        }
    }
    // Row 5 starts at 5 * 64 = 320, which gives 320 - 170 + 60 = 210, so its lower edge lands on
    // the middle line of the 340 high list. The entrance has no row, so index stays -1 and the
    // list keeps its place.
    if (scrollList && index >= 0 && list) {
        // The row in the middle of the list where the list allows.
        list->SetScrollOffset(static_cast<float>(index) * (kRowHeight + list->spacing) - kListHeight / 2.0f +
                              kRowHeight);
    }
    if (scrollMap && map) {
        for (const MazeBtn& tile : mazeButtons) {
            if (tile.level == room) {
                map->SetScrollOffset(
                    MapScrollOffset(CellCentre(tile.cell).x, map->viewportLength(), map->contentLength()));
            }
        }
    }
}

// Finds the room whose map tile or list row holds the focus, or -1 for other controls such as the
// play button. Null is ruled out first, because an entry whose button is gone would compare equal
// to it.
int LevelScene::RoomOfFocus(const FocusTarget* focus) const {
    if (focus == nullptr) {
        return -1;
    }
    for (const MazeBtn& tile : mazeButtons) {
        if (tile.button.Get() == focus) {
            return tile.level;
        }
    }
    for (const MazeListCell& cell : listCells) {
        if (cell.button.Get() == focus) {
            return cell.level;
        }
    }
    return -1;
}

void LevelScene::Update() {
    // The keys move the focus from room to room; the focused room is the selected one, so Enter
    // (a click on it) plays it.
    // A click focuses its button too; only the keys select that way, so a first click still only
    // selects.
    FocusTarget* focus = Input::focus();
    const auto& events = Input::FrameEvents();
    const bool byKey = std::any_of(events.begin(), events.end(),
                                   [](const InputEvent& e) { return e.type == InputEventType::KEY_DOWN; });
    // Taking note of a focus set by a click keeps a later key press from being read as a move to
    // that same button.
    if (focus != lastFocus && !byKey) {
        lastFocus = focus;
    }
    if (focus != lastFocus) {
        lastFocus = focus;
        const int room = RoomOfFocus(focus);
        // Moving to a control that is no room gives -1 and keeps the selection. Both views scroll,
        // since the keys can reach rooms out of sight.
        if (room >= 0 && room != selectedLevel) {
            Select(room, true, true);
        }
    }
    if (GameObject* marker = playerMarker.Get()) {
        // The ring swings between 0.94 and 1.06 of its size, about once every 1.6 seconds at speed
        // 4.
        const float pulse = 1.0f + 0.06f * std::sin(static_cast<float>(Time::time()) * kPulseSpeed);
        marker->transform()->SetLocalScale({pulse, pulse, 1.0f});
    }
}

void LevelScene::BtnGOClicked() {
    // One choice per visit: a double tap must not book a room or the stage twice.
    if (acting || !TQDialogManager::Instance()->IsEmpty()) {
        return;
    }
    Player& player = *Player::Instance();
    MazeManager& maze = MazeManager::Instance();
    const int room = selectedLevel;
    // The exit is handled before the room checks because it completes the stage and has no room to
    // enter.
    if (room == maze.mazeExitLevelNum) {
        acting = true;
        MazeRoute::CompleteStage(player);
        ShellScreenFlags::onlyShowRoom = false;
        Director()->ChangeState(ViewDirector::fsmStageCompletedScene);
        return;
    }
    if (room <= MazeManager::kEntranceLevelNum) {
        return;
    }
    // The room holds a saved board, so the dialog is opened instead of starting afresh. acting
    // stays false, which lets the button work again once the dialog is closed; while it is open,
    // the check at the top holds further clicks off.
    if (room == player.gameLevel + 1 && !player.levelBoardString.empty()) {
        TQDialogManager::Instance()->PushDialog("ContinueDialog");
        return;
    }
    // The new room is entered before the save, so that the save includes it, and before
    // StateBeforeRoom, which reads the player's room number.
    acting = true;
    player.ResetGameLevel();
    MazeRoute::EnterRoom(player, room - 1);
    player.SavePlayer();
    Director()->ChangeState(StateBeforeRoom(ViewDirector::fsmGameScene));
}

// Gives the state to go to on the way into a room: the help screen when a stage 1 room has a
// tutorial page, otherwise roomState unchanged. It looks at the player's current room, so the room
// must be entered first.
const char* LevelScene::StateBeforeRoom(const char* roomState) {
    const Player& player = *Player::Instance();
    const int page = player.currentStage == 1
                         ? MazeRoute::TutorialPageOf(MazeManager::Instance(), player.gameLevelRoomNum)
                         : 0;
    if (page <= 0) {
        return roomState;
    }
    // The help screen leads on into the room once the page is read.
    ShellScreenFlags::showPage = page;
    return ViewDirector::fsmHelpScene;
}

void LevelScene::BtnBackClicked() {
    Director()->ChangeState(ViewDirector::fsmMainMenu);
}

// Ties the scene's name to its builder; this has to happen before the level scene is first loaded.
void LevelScene::Register() {
    SceneManager::RegisterScene(ViewDirector::kLevelScene, BuildLevelScene);
}

} // namespace km
