// Leaderboards for pictures of the leaderboard and ranking screens: three boards written to the
// data folder as a download would leave them, built around the profile's own figures so the
// player is placed in this week's and last week's top lists and estimated on the all-time board.
#pragma once

namespace km {

class Player;

namespace SampleLeaderboards {

// Names the player, gives last week figures and writes the three board files.
void Write(Player& player);

} // namespace SampleLeaderboards
} // namespace km
