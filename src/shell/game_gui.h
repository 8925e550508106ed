// The in-game display around the board, one per shown room: the top bar with the stage and room
// label, the stage's progress in rooms, the room score (counting up, with a jump on every gain),
// the coins with their bar and its three star marks; the bottom strip with the settings button
// and the move count; the message banner over the board, score pop-ups where matches were, the
// coin-missed sign and the screen's shadow. It is the room's RoomDisplay: Build installs it on
// the room and the room names what to show. It reads the room's values from the room itself, so
// the display always follows the room it is given.
#pragma once

#include "board/room_display.h"
#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/object_ref.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace km {

class BoardKeyboard;
class Button;
class GameLayer;
class GameObject;
class Image;
class MsgManager;
class PatImgShadowEffect;
class PopupTextPool;
class SpriteRenderer;
class Text;
class TQScoreCounter;

// A thin bar filled from the left; green while normal, red when not.
class GpProgressBar : public Component {
public:
    static constexpr Color kNormalColor = Color::FromBytes(76, 190, 80);
    static constexpr Color kAbnormalColor = Color::FromBytes(224, 68, 60);

    float m_progress = 0.0f;
    bool m_isNormal = true;
    Image* spriteBar = nullptr;
    Color normalColor = kNormalColor;
    Color abnormalColor = kAbnormalColor;

    float progress() const { return m_progress; }
    // Clamped to 0..1.
    void SetProgress(float value);
    bool isNormal() const { return m_isNormal; }
    void SetIsNormal(bool value);
};

// The coins of the room as "collected/obtainable"; with effect it counts up one coin per
// kStepSeconds to the room's count, jumping at each step.
class GpCoinCount : public Component {
public:
    static constexpr float kStepSeconds = 0.1f;
    static constexpr float kJumpScale = 1.35f;
    static constexpr float kJumpSeconds = 0.6f;

    int showValue = 0;
    Text* textDisplay = nullptr;
    ObjectRef<GameLayer> room;

    void UpdateDisplay(bool withEffect);
    std::string DisplayText() const;
};

class GpBtnSettings : public Component {
public:
    bool clickable = true;
    Button* button = nullptr;
    std::function<void()> onSettings;

    // A release over the button: the settings when the room is in progress.
    void Clicked();
};

class GameGUI : public Component, public RoomDisplay {
public:
    // Reference pixels of the 720 x 1280 design picture.
    static constexpr float kTopBarHeight = 192.0f;
    static constexpr float kBottomStripTop = 1180.0f;
    // The banner's middle: within the upper third of the board.
    static constexpr float kMessageCentreY = 330.0f;
    static constexpr float kScoreJumpScale = 1.3f;
    static constexpr float kScoreJumpSeconds = 0.6f;
    static constexpr float kShadowAlpha = 0.55f;
    static constexpr float kShadowFadeSeconds = 0.2f;
    static constexpr float kCoinMissedSeconds = 1.6f;
    // Compliments come at most this often, and only when no message is waiting.
    static constexpr float kComplimentInterval = 2.5f;
    static constexpr const char* kPauseDialog = "PauseDialog";
    static constexpr const char* kSettingsDialog = "SettingsDialog";

    // The display of `layer`, built into the scene being built and installed on the room (the
    // keyboard play with it).
    static GameGUI* Build(GameLayer& layer);
    // The pause dialog's scene.
    static void Register();
    // The display of the shown room, if any.
    static GameGUI* Instance();

    Text* levelText = nullptr;
    GpProgressBar* levelProgressBar = nullptr;
    Text* levelProgressText = nullptr;
    GpCoinCount* coinCounter = nullptr;
    GpProgressBar* coinProgressBar = nullptr;
    std::array<Text*, 3> starMarks{};
    GpBtnSettings* btnSettings = nullptr;
    TQScoreCounter* scoreCounter = nullptr;
    Text* movesText = nullptr;
    GameObject* coinGUI = nullptr;
    GameObject* coinMissed = nullptr;
    PatImgShadowEffect* imgShadowEffect = nullptr;
    MsgManager* msgManager = nullptr;
    PopupTextPool* popupTextPool = nullptr;
    BoardKeyboard* keyboard = nullptr;
    float estimatedMove = 0.0f;
    // Set before the first frame by a caller that plays a room of its own (the workbench's test
    // play): the top bar names that room and says this instead of the stage's rooms won.
    std::optional<std::string> roomTitle;
    std::optional<std::string> roomNote;

    GameLayer* room() const { return layer.Get(); }
    // "Stage 12 · Room 7b": the room's label from the profile when it plays the profile's room,
    // else the room's number.
    std::string LevelLabel() const;
    // Rooms of the stage already won, and all its rooms (0 when not known).
    std::pair<int, int> StageProgress() const;
    void Settings();
    Vector3 GetCoinGUIPos() const;
    bool isPaused() const { return paused; }
    // True from the room's end on; the counters then stop following the room.
    bool RoomEnded();

    // RoomDisplay.
    void PopupScore(int points, Vector2 cell, int subType, int chainCount, int comboCount) override;
    void RefreshCoinCounter(bool withEffect) override;
    void CoinMissed() override;
    void DisplayMessage(MSG_TYPE type, const std::string& textKey) override;
    void SetCompliment(COMPLIMENT compliment) override;
    void ScreenShadow(float seconds) override;
    std::optional<Vector3> CoinCounterPosition() const override;
    void Paused(bool flag) override;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void BuildTopBar(GameObject* root);
    void BuildBottomStrip(GameObject* root);
    void BuildShadow();
    void RefreshStars();
    void RefreshMoves();
    void UpdateShadowAndNotes();
    void Back();

    ObjectRef<GameLayer> layer;
    ObjectRef<SpriteRenderer> shadowRenderer;
    bool paused = false;
    int shownMoves = -1;
    // Set once the room has ended: booking clears the room's figures, and the bar behind the
    // completion card keeps showing what was won.
    bool finalFiguresHeld = false;
    int complimentTurn = 0;
    double lastComplimentTime = -1000.0;
    float coinMissedLeft = 0.0f;
};

} // namespace km
