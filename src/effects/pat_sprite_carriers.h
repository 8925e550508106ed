// Effects whose only code is the sprites the rules hand them: the forming bomb (its sprite,
// its gem and a ring in its colour), two bombs mixing, and the coin jar bursting.
#pragma once

#include "engine/core/component.h"

namespace km {

class SpriteRenderer;

class PatBombForm : public Component {
public:
    SpriteRenderer* targetSprite = nullptr;
    SpriteRenderer* targetSpriteGem = nullptr;
    SpriteRenderer* ringSprite = nullptr;
};

class PatMixingBombs : public Component {
public:
    SpriteRenderer* sprite1 = nullptr;
    SpriteRenderer* sprite2 = nullptr;
};

class PatGenCoinJarBurstCoins : public Component {
public:
    SpriteRenderer* gp_tile = nullptr;
};

} // namespace km
