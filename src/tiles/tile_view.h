// The look of one tile on a shown board. Just before each frame is drawn it sets the tile's
// picture from its kind, colour and state (mine stage, light, cube face, cake quarter, the
// ladybug's walk) and adds the marks a picture alone cannot carry (the ice bomb's count, the
// cake's lasers, the cube's colours still to clear) and the board's idle life: a gentle pulse
// and glow on bombs, the key's glow and turning rays. It only reads the tile: its timing comes
// from the clock and the effects' own draws, never from the rules' generator, so a room plays
// the same shown or not. Templates add it only when the board is drawn.
#pragma once

#include "board/game_constants.h"
#include "engine/render/renderer.h"

#include <vector>

namespace km {

class Tile;

class TileView : public Renderer {
public:
    // Seconds of one bomb pulse, and how much it grows at its height.
    static constexpr float kPulseSeconds = 1.6f;
    static constexpr float kPulseScale = 0.045f;
    // Frames per second of the ladybug's walk, and how long an idle shuffle of its legs lasts.
    static constexpr float kWalkFramesPerSecond = 8.0f;
    static constexpr float kShuffleSeconds = 0.5f;
    // Degrees per second of the key's rays.
    static constexpr float kRayDegreesPerSecond = 20.0f;

    // Brings every shown tile's picture up to date (the frame's render phase calls it).
    static void RefreshAll();
    void Refresh();

    void Submit(RenderList& list, const Camera& camera) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static std::vector<TileView*>& Listed();
    void Unlist();
    void AddSprite(RenderList& list, const char* name, Vector2 offset, float size, Color color, int order,
                   float rotationDegrees = 0.0f) const;

    struct PictureKey {
        TILE_TYPE type = TILE_TYPE::UNDEFINED;
        int colour = -1;
        int state = -1;
        bool operator==(const PictureKey&) const = default;
    };

    Tile* tile = nullptr;
    // What the picture shows now, and the sprite it was set to (a rule may set another).
    PictureKey shownKey;
    SpriteId shownSprite = kNoSprite;
    // Phase of the idle motion, so neighbouring bombs do not pulse in step.
    float phase = 0.0f;
    float nextShuffle = 0.0f;
    Vector2 lastPosition;
    float walkUntil = 0.0f;
    bool listed = false;
};

} // namespace km
