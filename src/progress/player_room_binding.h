// Joins a board's room link (PlayerRoomLink, which the board reads and reports through) to the
// profile: before a room starts, the profile's stage, room and room in progress go into the link
// with hooks back to the profile; the achievements are told when the room starts and, as it
// ends, its time, score and facts; the won room is booked as one commit (Player::LevelCompleted).
// The hooks act on the link the board hands them, its own. Main thread only.
#pragma once

#include "board/player_room_link.h"
#include "progress/player.h"

namespace km {

class PlayerRoomBinding {
public:
    // The facts of the room's end that the achievements look at.
    using RoomEnd = RoomEndFacts;

    // Copies the profile's room into `link` and sets its roomStarted, roomEnded, levelCompleted
    // and savePlayer hooks.
    static void FillLink(const Player& player, PlayerRoomLink& link);
    // What the board changed in the room in progress, back into the profile.
    static void TakeLink(Player& player, const PlayerRoomLink& link);
    // The room-end achievements (room time, room score, missed coins, ladybugs, ice bombs).
    static void ReportRoomEnd(const PlayerRoomLink& link, const RoomEnd& end);
    // A room played elsewhere (autoplay): reports its end, books it, and clears the link's room
    // values as the profile cleared its own. The link's levelStars become the booked stars.
    static BookedRoom BookRoom(Player& player, PlayerRoomLink& link, const RoomEnd& end);
};

} // namespace km
