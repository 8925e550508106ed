// The background picture of one board cell, chosen by the cell so the board shows a pattern.
#pragma once

#include "engine/core/component.h"

#include <string_view>

namespace km {

class SpriteRenderer;

class BackgroundSprite : public Component {
public:
    static constexpr int kPictures = 24;

    SpriteRenderer* sr = nullptr;
    int pictureIndex = 0;

    // The picture of index 0..kPictures-1 (the row, and 12 more in odd columns).
    static std::string_view Picture(int index);

    void Setup(int x, int y);

protected:
    void Awake() override;
};

} // namespace km
