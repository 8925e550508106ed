// The board's fixed vocabulary: geometry, the fixed-number table, the debug switches, the
// shared enumerations and the room layout codes. Every value here is fixed: enumeration
// numbers are stored in saved boards and level files and compared numerically.
#pragma once

namespace km {

struct GameConstants {
    // Board geometry: column x from the left, row y from the bottom.
    static constexpr int kMaxCols = 9;
    static constexpr int kMaxRows = 12;

    static constexpr int kMaxTileSubType = 6;
    // Coins carry a subtype of their own so that they match only each other.
    static constexpr int kCoinSubType = 10;
    // A crackable tile never matches and breaks beside a match.
    static constexpr int kBlockCrackableSubType = 99;

    static constexpr int kMaxStage = 1000;
    // Play goes on past kMaxStage on drawn level files; a stored stage above this is not ours.
    static constexpr int kMaxPlayableStage = 1000000;
    static constexpr int kMaxRoomPerLevel = 70;
    static constexpr int kMaxLevelPerStage = 100;
    static constexpr int kMaxLevelLayer = 5;

    static constexpr int kTileScore = 3;
    static constexpr float kAwardStar1 = 0.3333f;
    static constexpr float kAwardStar2 = 0.6666f;
    static constexpr float kAwardStar3 = 1.0f;

    // Seconds unless noted.
    static constexpr float kTileSwapSpeed = 0.1f;
    static constexpr float kTileDestroyDuration = 0.15f;
    static constexpr float kTileMinDropSpeed = 0.08f; // per cell
    static constexpr float kTileMaxDropSpeed = 0.05f; // per cell
    static constexpr float kTileAdjustDropSpeed = 0.005f;
    static constexpr float kTileChainIncDropSpeed = 0.005f;
    static constexpr float kTileDelayMatrixFactor = 0.6f;
    static constexpr float kBombInitEffectDuration = 0.3f;
    static constexpr float kBombColorInitEffectDuration = 1.2f;
    static constexpr float kMatchFormBombEffectDuration = 0.3f;
    static constexpr float kLineBombBurstDelay = 0.7f;
    static constexpr float kNormalAffectShowing = 0.8f;
    static constexpr float kBomb_H_X_ExtraDelay = 0.8f;
    static constexpr int kColorBombMaxDestroyCount = 999;

    // Starting chances in percent of a room whose layout header enables the kind.
    static constexpr float kDropLadyBugChance = 20.0f;
    static constexpr float kGenerateSnakeChance = 10.0f;
    static constexpr float kDropIceBombChance = 1.7f;
    static constexpr float kDropBlockMovableChance = 6.0f;
    static constexpr float kDropChanceDying = 0.85f;
    static constexpr float kDropSpecialTilesThreshold = 0.6f;
    static constexpr int kMaxLadyBugGen = 3;
    static constexpr int kMaxSnakeGen = 1;
    static constexpr int kMaxIceBombGen = 1;
    static constexpr int kMaxBlockMovableGen = 5;

    static constexpr float kKudosRatio = 0.00001f;

    // Debug switches: all off in the product.
    static constexpr bool DEBUG = false;
    static constexpr bool DEBUG_STILL_SHOW_UNDER_RELEASE = false;
    static constexpr int DEBUG_UNLOCK_ROOM_LEVEL = 0;
    static constexpr bool DEBUG_SHOW_FULL_SNAKE = false;
    static constexpr int DEBUG_QUICK_TEST_LEVEL = 0;
    static constexpr int DEBUG_QUICK_TEST_ROOM = 0;
    static constexpr bool DEBUG_AUTO_LEVEL_ROOM_PROGRESS = false;
    static constexpr bool DEBUG_AUTO_PLAY = false;
    static constexpr int DEBUG_AUTO_PLAY_START_LEVEL = 0;
    static constexpr int DEBUG_NO_MOVE_AUTO_PLAY_TIME = 50;
    static constexpr float DEBUG_AUTO_PLAY_TIMESCALE = 10.0f;
    static constexpr float DEBUG_AUTO_PLAY_RANDOM_MOVE = 5.0f;
    static constexpr bool DEBUG_RETEST_GENERATED_LEVEL = false;
    static constexpr bool DEBUG_TEST_GOOGLE_SIGNIN = false;

    // Rooms written for a stage.
    static constexpr int GetTotalRooms(int stage) {
        const int rooms = 2 * stage + 28;
        return rooms < kMaxRoomPerLevel ? rooms : kMaxRoomPerLevel;
    }
};

// The kind of a tile. 8..11 name add-ons that a covered tile reports; no tile is created with them.
enum class TILE_TYPE : int {
    UNDEFINED = 0,
    NORMAL = 1,
    BOMBSMALL = 2,
    BOMBHORIZONTAL = 3,
    BOMBVERTICAL = 4,
    BOMBRANDOM = 5,
    BOMBCOLOR = 6,
    BOMBCOLORLOCKED = 7,
    LOCK = 8,
    BLOCK = 9,
    FROZEN = 10,
    BLOCKWEB = 11,
    COIN = 12,
    GENCOINJAR = 13,
    MINE = 14,
    SHIELD = 15,
    TRAFFICLIGHT = 16,
    BLOCKMOVABLE = 17,
    COLORCUBE = 18,
    SUPERRUNE = 19,
    BLOCKCAKE = 20,
    ICEBOMB = 21,
    LADYBUG = 22,
    BOMBINACTIVE = 23,
    COLORDESTROYER = 24,
    KEY = 25,
};

// Why a tile is being destroyed.
enum class TILE_DELETE_EFFECT : int {
    MATCH = 0,
    BYBOMB = 1,
    MATCHFORMBOMB = 2,
    BYCOLORBOMB = 3,
    BYSOURROUND = 4,
};

// Shape of a match.
enum class CHAIN_TYPE : int {
    Horizontal = 0,
    Vertical = 1,
    TypeL = 2,
    TypeT = 3,
    Square = 4,
};

// The pair of bomb kinds swapped together.
enum class BOMB_COMBINATION : int {
    UNDEFINED = 0,
    LINE_LINE = 1,
    LINE_SMALL = 2,
    LINE_RANDOM = 3,
    LINE_COLOR = 4,
    SMALL_SMALL = 5,
    SMALL_RANDOM = 6,
    SMALL_COLOR = 7,
    RANDOM_RANDOM = 8,
    RANDOM_COLOR = 9,
    COLOR_COLOR = 10,
};

// Layers of the board's object grid.
enum class WORLD_OBJECT : int {
    BACKTILE = 0,
    AFFECTAREA = 1,
    TILE = 2,
    ROPE = 3,
};

// Add-ons that can cover a tile.
enum class TILE_ADDON_COMPONENT : int {
    LOCK = 0,
    BLOCK = 1,
    BLOCKWEB = 2,
    FROZEN = 3,
};

// Cell codes of a room layout as stored in level files (0..70; unnamed values read as nothing).
enum class TILED_LAYOUT : int {
    EMPTY = 0,
    HEADER_USE_SNAKE = 1,
    HEADER_BLOCKMOVABLE = 2,
    HEADER_ICEBOMB = 3,
    HEADER_LADEBUG = 4,
    NORMAL = 11,
    BACKTILE1 = 12,
    BACKTILE2 = 13,
    BACKTILE1_GOLDEN = 14,
    BACKTILE2_GOLDEN = 15,
    NORMALTILE_WHITE = 21,
    NORMALTILE_RED = 22,
    NORMALTILE_YELLOW = 23,
    NORMALTILE_BLUE = 24,
    NORMALTILE_GREEN = 25,
    NORMALTILE_PURPLE = 26,
    COIN = 27,
    GENCOINJAR = 28,
    CAKE = 29,
    LADYBUG = 30,
    BLOCK1 = 31,
    BLOCK2 = 32,
    BLOCK3 = 33,
    LOCK1 = 34,
    LOCK2 = 35,
    TRAFFICLIGHT = 36,
    BLOCKMOVABLE = 37,
    ICEBOMB = 38,
    FROZEN1 = 39,
    FROZEN2 = 40,
    BOMBINACTIVE = 41,
    BOMBSMALL = 42,
    BOMBHORIZONTAL = 43,
    BOMBVERTICAL = 44,
    BOMBRANDOM = 45,
    BOMBCOLOR = 46,
    COLORDESTROYER = 47,
    BLOCKWEB = 49,
    KEY = 50,
    PATH = 51,
    PATH_UP = 52,
    PATH_DOWN = 53,
    PATH_RIGHT = 54,
    PATH_LEFT = 55,
    COLORCUBE = 56,
    SHIELD = 57,
    MINE = 58,
    BOMBCOLORLOCKED = 59,
    SUPERRUNE = 60,
    NUMBER1 = 61,
    NUMBER2 = 62,
    NUMBER3 = 63,
    NUMBER4 = 64,
    NUMBER5 = 65,
    NUMBER6 = 66,
    NUMBER7 = 67,
    NUMBER8 = 68,
    NUMBER9 = 69,
    NUMBER_INF = 70,
};

// Highest code a layout cell may hold.
inline constexpr int kMaxTiledLayoutCode = 70;

// Names for log lines and tools; "" for unnamed codes.
inline const char* TiledLayoutName(int code) {
    switch (code) {
    case 0:
        return "EMPTY";
    case 1:
        return "HEADER_USE_SNAKE";
    case 2:
        return "HEADER_BLOCKMOVABLE";
    case 3:
        return "HEADER_ICEBOMB";
    case 4:
        return "HEADER_LADEBUG";
    case 11:
        return "NORMAL";
    case 12:
        return "BACKTILE1";
    case 13:
        return "BACKTILE2";
    case 14:
        return "BACKTILE1_GOLDEN";
    case 15:
        return "BACKTILE2_GOLDEN";
    case 21:
        return "NORMALTILE_WHITE";
    case 22:
        return "NORMALTILE_RED";
    case 23:
        return "NORMALTILE_YELLOW";
    case 24:
        return "NORMALTILE_BLUE";
    case 25:
        return "NORMALTILE_GREEN";
    case 26:
        return "NORMALTILE_PURPLE";
    case 27:
        return "COIN";
    case 28:
        return "GENCOINJAR";
    case 29:
        return "CAKE";
    case 30:
        return "LADYBUG";
    case 31:
        return "BLOCK1";
    case 32:
        return "BLOCK2";
    case 33:
        return "BLOCK3";
    case 34:
        return "LOCK1";
    case 35:
        return "LOCK2";
    case 36:
        return "TRAFFICLIGHT";
    case 37:
        return "BLOCKMOVABLE";
    case 38:
        return "ICEBOMB";
    case 39:
        return "FROZEN1";
    case 40:
        return "FROZEN2";
    case 41:
        return "BOMBINACTIVE";
    case 42:
        return "BOMBSMALL";
    case 43:
        return "BOMBHORIZONTAL";
    case 44:
        return "BOMBVERTICAL";
    case 45:
        return "BOMBRANDOM";
    case 46:
        return "BOMBCOLOR";
    case 47:
        return "COLORDESTROYER";
    case 49:
        return "BLOCKWEB";
    case 50:
        return "KEY";
    case 51:
        return "PATH";
    case 52:
        return "PATH_UP";
    case 53:
        return "PATH_DOWN";
    case 54:
        return "PATH_RIGHT";
    case 55:
        return "PATH_LEFT";
    case 56:
        return "COLORCUBE";
    case 57:
        return "SHIELD";
    case 58:
        return "MINE";
    case 59:
        return "BOMBCOLORLOCKED";
    case 60:
        return "SUPERRUNE";
    case 61:
        return "NUMBER1";
    case 62:
        return "NUMBER2";
    case 63:
        return "NUMBER3";
    case 64:
        return "NUMBER4";
    case 65:
        return "NUMBER5";
    case 66:
        return "NUMBER6";
    case 67:
        return "NUMBER7";
    case 68:
        return "NUMBER8";
    case 69:
        return "NUMBER9";
    case 70:
        return "NUMBER_INF";
    default:
        return "";
    }
}

inline const char* TileTypeName(int type) {
    switch (type) {
    case 0:
        return "UNDEFINED";
    case 1:
        return "NORMAL";
    case 2:
        return "BOMBSMALL";
    case 3:
        return "BOMBHORIZONTAL";
    case 4:
        return "BOMBVERTICAL";
    case 5:
        return "BOMBRANDOM";
    case 6:
        return "BOMBCOLOR";
    case 7:
        return "BOMBCOLORLOCKED";
    case 8:
        return "LOCK";
    case 9:
        return "BLOCK";
    case 10:
        return "FROZEN";
    case 11:
        return "BLOCKWEB";
    case 12:
        return "COIN";
    case 13:
        return "GENCOINJAR";
    case 14:
        return "MINE";
    case 15:
        return "SHIELD";
    case 16:
        return "TRAFFICLIGHT";
    case 17:
        return "BLOCKMOVABLE";
    case 18:
        return "COLORCUBE";
    case 19:
        return "SUPERRUNE";
    case 20:
        return "BLOCKCAKE";
    case 21:
        return "ICEBOMB";
    case 22:
        return "LADYBUG";
    case 23:
        return "BOMBINACTIVE";
    case 24:
        return "COLORDESTROYER";
    case 25:
        return "KEY";
    default:
        return "";
    }
}

} // namespace km
