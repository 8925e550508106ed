// Decides whether a room layout is playable and fair enough to ship: decodes the five layer
// strings and checks the numbered rules in order; the first rule that fails rejects the room
// and is logged with its message. Each check decodes afresh and changes nothing outside the
// verifier, so rooms can be checked one after another or in parallel. Rule 12 is ours: tiles
// whose colour the board's fill must keep (coins, fixed colours) may not already match.
#pragma once

#include "engine/core/vector.h"
#include "levels/game_layout.h"
#include "levels/level_entry.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace km {

class LevelVerifier {
public:
    // The rules in the order they are checked; kRuleIds[i] names rule i.
    enum RULE : int {
        RULE_NORMAL_TILES = 0, // 1
        RULE_REACHABLE,        // 2
        RULE_BLOCKMOVABLE_BOTTOM,
        RULE_CAKE_ADDON,       // 4a
        RULE_CAKE_RIVER,       // 4b
        RULE_CAKE_WHOLE,       // 4c
        RULE_TRAFFICLIGHT,     // 5
        RULE_BACKTILES,        // 6
        RULE_COINS,            // 7
        RULE_COLORDESTROYER,   // 8
        RULE_SHIELD,           // 9
        RULE_SUPERRUNE_BOTTOM, // 10
        RULE_MINE_TOP,         // 11
        RULE_FIXED_MATCH,      // 12
        RULE_NEW_TILES,        // test
        RULE_COUNT,
    };
    static constexpr std::array<std::string_view, RULE_COUNT> kRuleIds = {
        "1", "2", "3", "4a", "4b", "4c", "5", "6", "7", "8", "9", "10", "11", "12", "test"};
    static constexpr std::array<std::string_view, RULE_COUNT> kRuleMessages = {
        "1. 40 or more normal tiles",
        "2. 36 or more movable tiles that reaching the top with shortest path",
        "3. BlockMovable can't be on the bottom row",
        "4. Cake should well formed and no cover add-on components",
        "4. Cake should well formed and no river",
        "4. Cake should well formed and no cover add-on components",
        "5. No single flowers on board",
        "6. Must have 20 back tiles",
        "7. GoldenBackTiles+coinJars must generate more than 10 coins on each layout",
        "8. make sure there is room for matching next to color destroyer",
        "9. For sheild, all surrounding 8 tiles cannot be a hole or shield",
        "10. SuperRune can't be on the bottom row",
        "11. Mine cannot at the top 5 lines",
        "12. fixed tiles form a ready-made match",
        "TEST. make sure contain new tiles for testing",
    };

    // Set by the owner of this verifier (a job, the workbench) when its rooms must hold one of
    // the newer kinds; each verifier has its own, so a job on a worker thread never changes what
    // another one accepts.
    bool forceNewTile = false;

    // Decodes the layer strings and checks every rule; true when the room passes.
    bool Verify(const LevelStrArray& levelStrArray);
    // Checks an already decoded room.
    bool VerifyLayout(const GameLayout& layout);

    // Rule 12 alone: coins or fixed colours already form a line of three or a 2 x 2 square.
    static bool FixedTilesMatch(const GameLayout& layout);

    // The rule that rejected the last room, nothing when it passed.
    std::optional<RULE> failedRule;
    std::string_view FailedMessage() const {
        return failedRule ? kRuleMessages[*failedRule] : std::string_view{};
    }
    // Cells of the reachability grid that new tiles reach from the top.
    int shortestPathCount = 0;

    std::optional<GameLayout> gameLayout;
    int width = 0;
    int height = 0;
    std::vector<Vector2> checkPtList;

private:
    std::optional<RULE> CheckRules(const GameLayout& layout);
    bool HasSth(const GameLayout& layout, int x, int y) const;
    bool IsHoldOrShield(const GameLayout& layout, int x, int y) const;
    int CountReachable(const GameLayout& layout) const;
    bool CakesWhole(const GameLayout& layout);
};

} // namespace km
