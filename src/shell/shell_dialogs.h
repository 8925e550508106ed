// The shell's own dialogs on the dialog stack: the exit dialog (the back key and the window's
// close button), the message dialog and the continue dialog for a room left unfinished; and
// the room-complete dialog, which is not on the stack but the game scene's child state.
#pragma once

#include "shell/tq_dialog.h"

#include "engine/core/object_ref.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace km {

class Button;
class GameObject;
class Image;
class Text;

class ExitDialog : public TQDialog {
public:
    // True while the exit dialog is open.
    static inline bool showing = false;

    void BtnYesClicked();
    void BtnNoClicked();
    void ResetShowingFlag();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

class MessageDialog : public TQDialog {
public:
    static inline std::string msgDialogTitle;
    static inline std::string msgDialogMessage;
    static inline bool showOkButton = true;

    // Opens a message; without the OK button it cannot be closed by a tap on the background.
    static void ShowDialogWithMessage(const std::string& aTitle, const std::string& aMsg, bool showOKBtn);

protected:
    void Awake() override;
};

class ContinueDialog : public TQDialog {
public:
    void BtnYesClicked();
    void BtnNoClicked();

protected:
    void Awake() override;
};

// The language dialog: one button per language, named in its own language, the current one
// ticked. Choosing the current one closes the dialog; another is stored as the profile's
// language, its table is read, and every dialog closes so that what opens next speaks it
// (the labels already on screen take it at once).
class SettingsLanguageDialog : public TQDialog {
public:
    static constexpr std::array<const char*, 11> availableLangsName = {
        "English", "Deutsch", "Español", "Français", "Polski",  "Português",
        "Русский", "日本語",  "한국어",  "简体中文", "繁體中文"};

    void BtnLanguageSelected(int index);

protected:
    void Awake() override;
};

// What the room-complete dialog shows, filled by whoever books the room before the dialog
// is asked for (the profile has moved on to the next room by then).
struct CompletedRoomSummary {
    int stage = 1;
    std::string roomLabel;
    int score = 0;
    int stars = 0;
};

// What the dialog asks the cloud client about the week's board; installed by the app, left
// empty where there is no cloud client (the rank then stays hidden).
struct WeeklyRankSource {
    // The cached this-week board is of the current week.
    std::function<bool()> sameWeek;
    // The player's position on it now; 0 without a board or with an unreadable one.
    std::function<int()> position;
    std::function<long long(long long score, int stars)> kudos;
    // Starts the this-week board's download when it is due.
    std::function<void()> downloadIfDue;
};

// A better weekly rank to show: the new position and the places gained.
struct WeeklyRankGain {
    int position = 0;
    int gain = 0;
};

// Shown over the paused room once it is won: the room's score, its coins counted up on a bar
// whose star marks light as it passes them, then the earned stars popping one by one, a better
// weekly rank and a newly earned achievement, and the ways on (next room, maze, menu,
// leaderboard). A click or Enter while it counts shows the end at once; the buttons take input
// only once shown, and one choice ends the card.
class LevelCompleteDialog : public TQDialog {
public:
    static inline CompletedRoomSummary completedRoom;
    static inline WeeklyRankSource weeklyRank;
    // Seconds the bar takes from empty to full.
    static constexpr float animationSpeed = 3.0f;
    static constexpr float kStartDelaySeconds = 0.5f;
    static constexpr float kSecondsPerStar = 0.5f;
    static constexpr float kButtonsDelaySeconds = 0.3f;
    static constexpr float kNextStepsDelaySeconds = 0.2f;

    // Only a known position (above 0) of this week that a real position (above 0) beats counts
    // as better; an absent or unreadable board gives 0 and never does.
    static std::optional<WeeklyRankGain> BetterWeeklyRank(int knownPosition, bool sameWeek, int position);

    bool playAnimation = false;
    float currentProgress = 0.0f;
    float targetProgress = 0.0f;
    // Star marks on the bar lit so far, and big stars popped.
    int marksLit = 0;
    int starsPopped = 0;
    bool buttonsShown = false;
    // The weekly rank shown (0: none) and the achievement offered (-1: none).
    int rankShown = 0;
    int achievementShown = -1;

    ObjectRef<Text> coinText;
    ObjectRef<Image> progressBar;
    ObjectRef<Text> scoreText;
    std::array<ObjectRef<Text>, 3> starMarks;
    std::array<ObjectRef<Text>, 3> stars;
    ObjectRef<Button> rankPositionPanel;
    ObjectRef<Text> myWeeklyPos;
    ObjectRef<Text> myWeeklyKudos;
    ObjectRef<Text> myWeeklyInc;
    ObjectRef<Button> achievementLine;
    ObjectRef<GameObject> buttons;

    void StartAnimation() { playAnimation = true; }
    // The count and the stars to their end at once (a click or a key while they run).
    void FinishAnimation();
    void BtnContinueClicked();
    void BtnLevelSelectClicked();
    void BtnExitClicked();
    void BtnLeaderboardClicked();
    void BtnAchievementClicked();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Setup();
    void Count(float seconds);
    void PopupStars();
    void PopStar(int index);
    void ShowButtons();
    void ShowBtnContinue();
    void Leave(const char* state);
    bool finishing = false;
};

class ShellDialogs {
public:
    // The dialog scenes by their names ("ExitDialog", ...), the dim background and the
    // room-complete dialog's scene.
    static void Register();
    // Dialog names for the command line.
    static const char* const kDialogNames[5];
};

} // namespace km
