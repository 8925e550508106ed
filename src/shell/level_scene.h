// The maze map of the current stage: the explored rooms as tiles on their corridors in a map
// that scrolls sideways, the player's room marked with a pulsing ring, the exit flagged, and
// below it the rooms as a compact list with their stars and scores. A room is picked by a tap
// (a second tap plays it), by the arrow keys (Enter plays) or from the list; a room whose board
// is in progress asks first through the continue dialog; the exit completes the stage. What is
// seen and what comes next are the maze's own rules (MazeView, MazeRoute); the scene only
// draws them and passes the choice on through the director.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "progress/maze_route.h"

#include <string>
#include <vector>

namespace km {

class Button;
class FocusTarget;
class GameObject;
class Image;
class ScrollList;
class Text;

// One room on the map.
struct MazeBtn {
    int level = 0; // room number: 0 the entrance, 99 the exit
    MazeView::Cell cell;
    bool unknownRoom = false; // shown but not played yet
    ObjectRef<Button> button;
    ObjectRef<Image> selection;
};

// One row of the room list.
struct MazeListCell {
    int level = 0;
    int bgIdx = 0;
    ObjectRef<Button> button;
    ObjectRef<Image> selection;
};

class LevelScene : public Component {
public:
    static inline LevelScene* Instance = nullptr;
    // Set when a stage was just completed: the new stage's banner shows once.
    static inline bool showNewLevelUnlocked = false;

    static constexpr float kCellSize = 115.0f;
    static constexpr float kMinMapWidth = 800.0f;
    // Half the width a room takes on the map with its player ring.
    static constexpr float kRoomReach = 57.0f;

    int selectedLevel = 0;
    ObjectRef<ScrollList> map;
    ObjectRef<ScrollList> list;
    ObjectRef<Text> txtLevelNum;
    ObjectRef<Text> txtProgress;
    ObjectRef<GameObject> newLevelUnlocked;
    ObjectRef<GameObject> playerMarker;
    std::vector<MazeBtn> mazeButtons;
    std::vector<MazeListCell> listCells;
    std::vector<MapDeadEnd> deadEnds;

    // Rebuilds the map and the list from the profile and the stored maze.
    void PrintMaze();
    // A tap on a room: the selected room again plays it (unless both scroll flags are set,
    // which only selects); another one becomes the selected room and is scrolled into view.
    void BtnClicked(int room, bool scrollList, bool scrollMap);
    // Plays the selected room (the continue dialog first when its board is in progress), or
    // completes the stage when the exit is selected.
    void BtnGOClicked();
    void BtnBackClicked();
    // The state that plays the profile's room in progress: `roomState` ("fsmGameScene", or
    // "fsmNewGame" from inside a room), or first the help page of a first-stage room that has one.
    static const char* StateBeforeRoom(const char* roomState);
    // Width of the map's content for the highest column holding a visible room.
    static float MapWidth(int highestVisibleColumn);
    // Scroll offset that shows the room centred at `roomCentre` (content pixels): in the middle of
    // the view where the map allows, moved back so that the view's left edge never cuts a room in
    // two (the first column's entrance shows whole, or the map's edge is shown).
    static float MapScrollOffset(float roomCentre, float viewportLength, float contentLength);

    static void Register();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Select(int room, bool scrollList, bool scrollMap);
    int RoomOfFocus(const FocusTarget* focus) const;
    FocusTarget* lastFocus = nullptr;
    bool acting = false;
};

} // namespace km
