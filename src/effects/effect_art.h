// The sprites of the board's effects, drawn with cairo into the atlas on first use: drops,
// shards, rock chunks, web strands, a lightning bolt, beams and streaks, a comet, a coin, the
// river piece and the snake's pieces. All but the coin, river and snake are white so that a
// draw colour tints them. (The falling ladybug uses the board's own ladybug pictures.)
#pragma once

#include <string>

namespace km {

class EffectArt {
public:
    static constexpr const char* kDrop = "fx_drop";
    static constexpr const char* kShard = "fx_shard";
    static constexpr const char* kChunk = "fx_chunk";
    static constexpr const char* kStrand = "fx_strand";
    // A jagged bolt along x, from the left edge to the right edge.
    static constexpr const char* kBolt = "fx_bolt";
    // A soft beam along y, from the top edge down.
    static constexpr const char* kBeam = "fx_beam";
    // A soft streak along x, brightest at its centre.
    static constexpr const char* kStreak = "fx_streak";
    // A comet heading up: a bright head with a tail below.
    static constexpr const char* kComet = "fx_comet";
    static constexpr const char* kCoin = "fx_coin";
    static constexpr const char* kRay = "fx_ray";
    // A river piece: water flowing down the cell (turned per direction).
    static constexpr const char* kRiver = "river_piece";
    static constexpr const char* kSnakeHead = "snake_head";
    static constexpr const char* kSnakeBody = "snake_body";
    static constexpr const char* kSnakeTail = "snake_tail";
    static constexpr const char* kSnakeCorner = "snake_corner";

    static void EnsureSprites();
};

} // namespace km
