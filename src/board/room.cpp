/*
 * Defines Room's constructor and destructor where GameLayout is complete, as unique_ptr requires.
 */
#include "board/room.h"

#include "levels/game_layout.h"

namespace km {

Room::Room() = default;

Room::~Room() = default;

} // namespace km
