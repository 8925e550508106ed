// The pictures of every tile kind, add-on and back tile, as cairo drawing functions: the one
// set the game's atlas, the designer's preview and the contact sheet all draw from, so they
// never disagree. Each picture fills a `size` x `size` box at the origin. Colour is never the
// only cue: a coloured kind carries its gem's shape too, every state its own mark.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace km {

class BoardIcons {
public:
    using Draw = std::function<void(cairo_t* cr, double size)>;
    // Pixels of a picture in the atlas: tiles and add-ons fill a cell (drawn at most about this
    // big on screen); marks drawn at a fraction of a cell get fewer.
    static constexpr int kCellPixels = 128;
    static constexpr int kMarkPixels = 64;
    struct Icon {
        std::string name;
        Draw draw;
        int pixels = kCellPixels;
    };

    // Moves shown on an ice bomb's badge, 1..kMaxCount, and the badge of a bomb that never goes off.
    static constexpr int kMaxCount = 9;
    static constexpr int kInfiniteCount = 0;
    // Frames of the ladybug's walk.
    static constexpr int kWalkFrames = 2;

    // Every picture, in a fixed order.
    static const std::vector<Icon>& All();
    // Draws the picture of that name; false when there is none.
    static bool DrawByName(cairo_t* cr, std::string_view name, double size);

    // Names. `colour` is a tile colour 1..6, or 0 for "any colour" (a neutral body).
    static std::string Gem(int colour);
    static std::string BombSmall(int colour);
    static std::string BombRow(int colour);
    static std::string BombColumn(int colour);
    static std::string BombRandom(int colour);
    static std::string LadyBug(int colour, int frame);
    static std::string ColorDestroyer(int colour);
    // The cube showing `colour`; 0: a face already cleared.
    static std::string ColorCube(int colour);
    // Quarter 1..4: bottom left, bottom right, top left, top right of the 2 x 2 cake.
    static std::string Cake(int quarter);
    static std::string Mine(int stage);
    static std::string TrafficLight(bool on);
    static std::string Count(int moves);
    static std::string Lock(int level);
    static std::string Block(int level);
    static std::string Frozen(int level);
    static std::string BackTile(int hitsLeft, bool golden);

    static constexpr const char* kBombColor = "kind_bomb_colour";
    static constexpr const char* kBombColorLocked = "kind_bomb_colour_locked";
    // The two chains of a locked colour bomb: the first goes with the first hit.
    static constexpr const char* kChain1 = "kind_chain_1";
    static constexpr const char* kChain2 = "kind_chain_2";
    static constexpr const char* kBombInactive = "kind_bomb_inactive";
    static constexpr const char* kCoin = "kind_coin";
    static constexpr const char* kCoinJar = "kind_coin_jar";
    static constexpr const char* kCrackable = "kind_crackable";
    static constexpr const char* kKey = "kind_key";
    static constexpr const char* kKeyGlow = "kind_key_glow";
    static constexpr const char* kShield = "kind_shield";
    static constexpr const char* kBlockMovable = "kind_block_movable";
    static constexpr const char* kSuperRune = "kind_rune";
    static constexpr const char* kIceBomb = "kind_ice_bomb";
    // A cake's laser emitter on its quarter's outer edge, pointing right (+x); lit and spent.
    static constexpr const char* kCakeLaserOn = "kind_cake_laser_on";
    static constexpr const char* kCakeLaserOff = "kind_cake_laser_off";
    static constexpr const char* kWeb = "board_web";
    // A soft white glow behind a bomb, tinted and pulsed by the board.
    static constexpr const char* kBombGlow = "kind_bomb_glow";
};

} // namespace km
