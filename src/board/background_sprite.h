// The background picture of one board cell, chosen by the cell so the board shows a pattern.
#pragma once

#include "engine/core/component.h"

#include <string>
#include <vector>

namespace km {

class SpriteRenderer;

class BackgroundSprite : public Component {
public:
    static constexpr int kPictures = 24;

    SpriteRenderer* sr = nullptr;
    std::vector<std::string> bgSprites;
    int pictureIndex = 0;

    void Setup(int x, int y);

protected:
    void Awake() override;
};

} // namespace km
