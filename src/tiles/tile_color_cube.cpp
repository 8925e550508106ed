/*
 * The cube keeps a bit mask of cleared colours and the index of the face it shows, and derives
 * baseSubType from both: the face's colour, or -1 once that colour is cleared. A hit sets the bit
 * of the colour shown, and the sixth bit starts the cube's departure. Turning takes two calls,
 * ExecuteStep to arm it and then TileRotate.
 */
#include "tiles/tile_color_cube.h"

#include "board/board_effects.h"
#include "board/game_layer.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"

namespace km {

void TileColorCube::Reset() {
    TilePlain::Reset();
    if (!controlPt) {
        if (Transform* t = transform()->Find("OffsetPt/controlPt")) {
            controlPt = t->gameObject();
        }
    }
    activated = false;
    clearedMask = 0;
    face = 0;
    // The starting colour decides the face: colour 4 gives kColourFace[3] = 1, and kFaceColour[1]
    // is 4 again. Any other value falls back to face 0.
    if (baseSubType >= 1 && baseSubType <= kFaces) {
        face = kColourFace[static_cast<std::size_t>(baseSubType - 1)];
    }
    RefreshCubeFace();
}

void TileColorCube::SetState(int aMask, int aFace) {
    // Bit 0 is dropped because colours start at 1: a mask of 127 becomes 126.
    clearedMask = aMask & kAllCleared;
    // Adding kFaces before the second remainder brings negative values into range: -1 becomes 5,
    // and 7 becomes 1.
    face = ((aFace % kFaces) + kFaces) % kFaces;
    ShowFaceColour();
    RefreshCubeFace();
}

void TileColorCube::ShowFaceColour() {
    const int colour = kFaceColour[static_cast<std::size_t>(face)];
    baseSubType = (clearedMask & (1 << colour)) ? -1 : colour;
    RefreshUI();
}

void TileColorCube::RefreshCubeFace() {
    // The 3D faces are optional content; without them the cube shows its face's colour as a
    // tint, darkened once that colour is cleared.
    const Room* layer = room();
    if (!gp_tile || !layer || layer->subTypeColors.empty()) {
        return;
    }
    const int colour = kFaceColour[static_cast<std::size_t>(face)];
    if (colour >= static_cast<int>(layer->subTypeColors.size())) {
        return;
    }
    Color tint = layer->subTypeColors[static_cast<std::size_t>(colour)];
    if (clearedMask & (1 << colour)) {
        tint = tint * Color{darkerRatio, darkerRatio, darkerRatio, 1.0f};
    }
    gp_tile->color = tint;
}

void TileColorCube::TileDestroy() {
    moving = false;
    // A face already cleared takes no further hit, and the shift below must not see -1. The busy
    // flag is reset first, so the cube does not stay stuck.
    if (baseSubType == -1) {
        return;
    }
    clearedMask |= 1 << baseSubType;
    baseSubType = -1;
    RefreshUI();
    RefreshCubeFace();
    if (clearedMask == kAllCleared) {
        BoardEffects::Spawn("Prefabs/Particles/PatColorCubeDestroy", transform()->position());
        moving = true;
        HideTile();
        Invoke("TileDestroyCompleted", kLeaveSeconds, [this] { TileDestroyCompleted(); });
    } else {
        BoardEffects::Spawn("Prefabs/Particles/PatColorCubeFaceDestroy", transform()->position());
    }
}

// Only arms the cube. TileRotate uses the flag up, so each arming gives at most one turn.
bool TileColorCube::ExecuteStep(int /*step*/) {
    activated = true;
    return false;
}

void TileColorCube::TileRotate() {
    if (!activated) {
        return;
    }
    activated = false;
    face = (face + 1) % kFaces;
    ShowFaceColour();
    RefreshCubeFace();
    moving = true;
    Invoke("TileRotateCompleted", kTurnSeconds, [this] { TileRotateCompleted(); });
}

void TileColorCube::TileRotateCompleted() {
    moving = false;
}

void TileColorCube::TileDestroyCompleted() {
    // Its back tile stays: the cell refills and play breaks it.
    AniCB_Destroy();
}

} // namespace km
