// The leaderboard screen: the three spans (all time, this week, last week) times the three
// rankings (kudos, score, stars) of the boards the cloud client keeps. Each view lists the
// board's top players and places the player among them, or estimates the player's position
// from the board's distribution when the player is not in the top list. A fixed row always
// shows the player and opens the name dialog. Downloading, offline and empty boards are said
// in a status line. Main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "online/aws_manager.h"
#include "online/leaderboard_data.h"

#include <array>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace km {

class Button;
class FocusTarget;
class GameObject;
class Image;
class ScrollList;
class Text;

enum class LEADERBOARD_TIME { ALLTIME = 0, THISWEEK = 1, LASTWEEK = 2 };
enum class LEADERBOARD_TYPE { KUDOS = 0, SCORE = 1, STARS = 2 };

// One row as the list shows it; position -1 is "---".
struct LBRow {
    int pos = -1;
    long long value = 0;
    std::string name;
    bool me = false;
};

// What one view of a board shows: the list's rows, the player's fixed row and the position to
// bring into view (0: none).
struct LBView {
    std::vector<LBRow> rows;
    LBRow myRecord;
    int scrollTo = 0;
};

// The player as a view needs them: the span's figures, the id the board's entries carry and the
// name shown ("YOU" when empty).
struct LBPlayer {
    long long score = 0;
    int stars = 0;
    std::string id;
    std::string name;
};

// The player's value in a ranking: kudos of the figures, the score or the stars.
long long LBValue(LEADERBOARD_TYPE type, long long score, int stars);

// Builds a view of `board` (nothing but the player's "---" row when there is no board): an
// empty top list puts the player first; a player whose value reaches the top list is placed in
// it by value (ties go to the player, the player's old entry is left out, the list keeps
// "TopPlayer" rows); otherwise the top list is shown as it is and the player's position is
// estimated from the board's distribution ("---" while the span's score and stars are 0).
LBView BuildLeaderBoardView(const std::optional<LeaderboardData>& board, LEADERBOARD_TYPE type,
                            const LBPlayer& player);

// "2d 5h 7m": the time left until the next Monday 00:00 UTC strictly after today's date (on a
// Monday, the Monday a week later).
std::string WeeklyCountDownText(std::time_t now);

// One row: position, name, value and the ranking's icon; the player's own fixed row carries the
// change-name button.
class LBItem : public Component {
public:
    static constexpr float kHeight = 64.0f;

    ObjectRef<Image> bgSprite;
    std::vector<Color> bgSpriteColor;
    ObjectRef<Text> textPos;
    ObjectRef<Text> textScore;
    ObjectRef<Text> textName;
    ObjectRef<GameObject> iconKudos;
    ObjectRef<GameObject> iconScore;
    ObjectRef<GameObject> iconStar;
    ObjectRef<Button> changeName;
    LBRow row;

    // A row under `parent`, `width` wide; `fixed` rows (the player's own, outside the list) get
    // the change-name button.
    static LBItem* Create(GameObject* parent, const std::string& name, float width, bool fixed);
    // `index` is the row's place in the list (from 1), which picks its background.
    void Setup(int pos, long long score, const std::string& name, bool me, LEADERBOARD_TYPE lbType,
               int index);
    void BtnChangeNameClicked();
};

// One tab: its button, label and the bar that marks the selected one.
class LeaderBoardGroupButton : public Component {
public:
    ObjectRef<Button> btnImage;
    ObjectRef<Text> text;
    ObjectRef<Image> highlight;
    bool selected = false;

    static LeaderBoardGroupButton* Create(GameObject* parent, const std::string& name, const std::string& key,
                                          std::function<void()> onClick);
    void Selected(bool val);
};

class LeaderBoardScene : public Component {
public:
    static constexpr const char* kChangeNameDialog = "ChangeNameDialog";
    static constexpr const char* kHelpDialog = "HelpLeaderBoardDialog";
    static constexpr const char* kYou = "YOU";
    // Reference pixels from one row's top to the next.
    static constexpr float cellHeight = LBItem::kHeight + 6.0f;

    // Whether a chosen tab asks the cloud client for its board (pictures show the saved ones).
    static inline bool askForBoards = true;

    // The scene that is loaded, if any.
    static LeaderBoardScene* Instance() { return instance; }

    ObjectRef<ScrollList> lbListView;
    ObjectRef<LBItem> myRecord;
    ObjectRef<LeaderBoardGroupButton> btnAllTime, btnThisWeek, btnLastWeek, btnScore, btnStars, btnKudos;
    ObjectRef<Text> scoreStarText;
    ObjectRef<Image> scoreStarEffect;
    ObjectRef<Text> thisWeekCountDown;
    ObjectRef<Image> loadingSpin;
    ObjectRef<Text> statusText;
    ObjectRef<Button> btnDismiss;
    LEADERBOARD_TIME leaderboardTime = LEADERBOARD_TIME::THISWEEK;
    LEADERBOARD_TYPE leaderboardType = LEADERBOARD_TYPE::KUDOS;
    // What the list shows now.
    LBView view;

    void BtnAllTimeClicked();
    void BtnThisWeekClicked();
    void BtnLastWeekClicked();
    void BtnKudosClicked();
    void BtnScoreClicked();
    void BtnStarsClicked();
    void BtnDismissClicked();
    void BtnRankingClicked();
    void BtnHelpClicked();
    // Rebuilds the rows of the current view (after a tab, a download or a name change).
    void RefreshLeaderBoard();
    void RefreshLeaderBoardByType();
    void RefreshCountDown();
    // Scrolls the list so that the row of `pos` is in the middle of it.
    void ShowMyPos(int pos);

    // The span's board: the cloud client's, else the one saved in the data folder when the scene
    // started (pictures run without the client).
    const std::optional<LeaderboardData>& Board(LEADERBOARD_TIME time) const;
    // The board saved in the data folder for `span`, read and checked; nothing when there is none
    // or it does not read.
    static std::optional<LeaderboardData> SavedBoard(LB_SPAN span);

    static void Register();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ChooseSpan(LEADERBOARD_TIME time);
    void ChooseType(LEADERBOARD_TYPE type);
    void RefreshStatus();
    // Keeps a row that the keys focused in view.
    void FollowFocus();
    bool Downloading() const;

    static inline LeaderBoardScene* instance = nullptr;
    std::array<std::optional<LeaderboardData>, 3> savedBoards;
    // The span's download time when its download was asked for: unchanged at the end means the
    // board did not come.
    std::string downloadTimeAtRequest;
    bool awaitingDownload = false;
    bool requestFailed = false;
    FocusTarget* lastFocus = nullptr;
    float spinTurn = 0.0f;
};

} // namespace km
