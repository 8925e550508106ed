// The colour cube: an immovable six-sided tile that shows one colour at a time and turns to
// its next face in the computer's turn after every player move. Each colour can be cleared
// once (by a match, a colour bomb or a blast); a cleared face stays dark and leaves the cube
// colourless while it shows. With all six cleared the cube leaves the board.
#pragma once

#include "engine/core/vector.h"
#include "tiles/tile_plain.h"

#include <array>

namespace km {

class GameObject;

class TileColorCube : public TilePlain {
public:
    static constexpr int kFaces = 6;
    // Every colour bit 1..6 set.
    static constexpr int kAllCleared = 126;
    static constexpr float darkerRatio = 0.45f;
    static constexpr float kTurnSeconds = 0.5f;
    static constexpr float kLeaveSeconds = 1.5f;
    // Colour shown by each face: 0 red, 1 blue, 2 purple, 3 white, 4 yellow, 5 green.
    static constexpr std::array<int, kFaces> kFaceColour = {2, 4, 6, 1, 3, 5};
    // Face of each colour 1..6 (index colour - 1).
    static constexpr std::array<int, kFaces> kColourFace = {3, 0, 4, 1, 5, 2};
    // Pivot rotation per face (Euler degrees).
    static constexpr std::array<Vector3, kFaces> rotationVector = {Vector3{0, 0, 0},    Vector3{90, 0, 0},
                                                                   Vector3{90, 90, 0},  Vector3{0, 180, 90},
                                                                   Vector3{0, 270, 90}, Vector3{0, 270, 0}};

    GameObject* controlPt = nullptr;
    bool activated = false;

    int currentface() const { return face; }
    int mask() const { return clearedMask; }
    // Restoring a saved cube: the face shown and the cleared colours; the colour follows them.
    void SetState(int aMask, int aFace);
    bool IsFaceCleared() const { return baseSubType == -1; }

    void Reset() override;
    void TileDestroy() override;
    bool ExecuteStep(int step);
    void TileRotate();
    void TileRotateCompleted();
    void TileDestroyCompleted();
    void RefreshCubeFace();

private:
    void ShowFaceColour();
    int face = 0;
    int clearedMask = 0;
};

} // namespace km
