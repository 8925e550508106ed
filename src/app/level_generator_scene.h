// The level designer's workbench ("LevelGeneratorScene"): generates a room from a chosen
// chapter profile, stage and seed, shows it layer by layer with its header row, plays it at
// once ("LevelGeneratorPlay", which books, saves and uploads nothing and leads back here) and
// runs the batch jobs into the data folder on a worker thread, with their progress on screen.
// Mouse and keyboard: every control is a button or field (Tab and the arrows move between
// them), with letter keys for the common ones (G, N, P, J, K, A and 0-4). The chosen settings,
// the room and a running job stay for the whole run, across the test plays.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "levels/level_entry.h"

#include <string>
#include <vector>

namespace km {

class Image;
class LevelJobRunner;
class SpriteRenderer;
class Text;
class TextInput;
class TextRenderer;

class LevelGeneratorScene : public Component {
public:
    static constexpr const char* kPlayScene = "LevelGeneratorPlay";
    // Moves written into the layers of exported and played rooms.
    static constexpr int reqMove = 100;
    // Preview cells: the board's 12 rows, a gap, and the header in row 13.
    static constexpr int kPreviewRows = 14;
    static constexpr int kHeaderRow = 13;
    static constexpr int kLayers = 5;
    static constexpr int kAllLayers = -1;

    static LevelGeneratorScene* Instance();
    // Registers the workbench (replacing the shell's placeholder) and its play scene.
    static void Register();

    void Generate();
    // A new seed (the next one), then Generate.
    void GenerateNext();
    void PlayThisLayout();
    // Shows one layer 0..4, or kAllLayers.
    void ShowLayer(int layer);
    void ChangeProfile(int step);
    void ChangeJob(int step);
    // What the job button offered on the last frame: Run starts the chosen job (a further press
    // is ignored until the button offers Stop), Stop stops the running one and never starts one.
    void RunOrStopJob();
    // The session's switch: rooms generated from here on, here and by the jobs, must hold one of
    // the newer kinds. Generates the room again.
    void ToggleNewKinds();
    static bool newKindsForced();
    void Back();
    static int CalculateEstimatedMove(const LevelStrArray&) { return reqMove; }

    // The room on show: its five layer strings, and what the verifier said of it.
    static const LevelStrArray& levelStrArray();
    static bool roomAccepted();
    // The data folder, where the jobs write.
    static std::string exportFolder();
    // The runner of the workbench's jobs (one for the whole run).
    static LevelJobRunner& jobRunner();

    ObjectRef<Text> profileLabel;
    ObjectRef<Text> roomLabel;
    ObjectRef<Text> layerLabel;
    ObjectRef<Text> jobLabel;
    ObjectRef<Text> jobStatus;
    ObjectRef<Text> runLabel;
    ObjectRef<Image> jobBar;
    ObjectRef<TextInput> stageInput;
    ObjectRef<TextInput> seedInput;
    std::vector<ObjectRef<Image>> layerButtons;
    ObjectRef<Image> newKindsButton;
    ObjectRef<Text> newKindsLabel;
    // [layer][column][row]: the preview cells, and their labels for codes without a picture.
    std::vector<ObjectRef<SpriteRenderer>> sr;
    std::vector<ObjectRef<TextRenderer>> srLabel;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    void ReadFields();
    void DrawLayout();
    void DrawHeader();
    void DrawCell(int layer, int col, int row, int code, int cakeQuarter);
    void RefreshLabels();
    void RefreshJob();
    void HandleShortcuts();
};

} // namespace km
