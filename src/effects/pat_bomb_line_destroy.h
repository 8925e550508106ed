// A line blast: every particle system under it but the one named "Stars" takes the colour of
// the bomb's tiles.
#pragma once

#include "engine/core/component.h"

namespace km {

class Room;

class PatBombLineDestroy : public Component {
public:
    static constexpr const char* kStarsName = "Stars";
    // Colours of the game scene by subtype (the board's subTypeColors); out of range: nothing.
    void SetColor(const Room* room, int subType);
};

} // namespace km
