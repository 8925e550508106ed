// Clips its descendants to its own rectangle (they neither draw nor take the pointer outside).
#pragma once

#include "engine/core/component.h"

namespace km {

class RectMask : public Component {};

} // namespace km
