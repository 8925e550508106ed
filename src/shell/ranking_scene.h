// The ranking screen: the weekly rank brackets and their rewards as the server parameters set
// them, with the player's bracket of this week marked. Back leads to the leaderboard.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"

namespace km {

class Text;

class RankingScene : public Component {
public:
    ObjectRef<Text> RankRewardDesc;
    ObjectRef<Text> RandRewardNum;
    ObjectRef<Text> yourBracket;

    // The index of the bracket in use that holds `position` (1 = first), or -1 (no position yet,
    // or none of the brackets holds it).
    static int BracketOf(int position);
    // The player's estimated place this week, 0 while the player has none.
    static int CurrentPosition();

    void BtnDismissClicked();
    static void Register();

protected:
    void Awake() override;
    void Start() override;
};

} // namespace km
