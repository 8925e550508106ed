// Kudos, the figure the boards rank players by: the integer part of 0.00001 x score x stars.
// The backend builds its boards and the game places the player on them with this one function,
// so a player never sits one kudos off their own row.
#pragma once

namespace km {

// Score and stars as a kudos count, in whole numbers (no rounding of a scaled float, which
// gives one too many near every multiple of 100000 once the product passes 2^24); a product
// beyond 64 bits counts as the largest one.
long long Kudos(long long score, long long stars);

} // namespace km
