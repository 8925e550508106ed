// Fades and locks a subtree: its opacity multiplies into every element below it, and with
// `interactable` false none of them takes pointer or keyboard input. With `blocksRaycasts`
// false the subtree is transparent to the pointer (taps go to what lies below).
#pragma once

#include "engine/core/component.h"

namespace km {

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

} // namespace km
