#include "engine/ui/image.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace km {

namespace {

// A radial fill is drawn as thin axis-aligned slices of its partial quarter; this many
// screen pixels per slice keeps the edge smooth at any size.
constexpr float kRadialSlicePixels = 2.0f;
constexpr int kMaxRadialSlices = 96;

} // namespace

Image* Image::Create(GameObject* parent, std::string name, Color color, SpriteId sprite) {
    GameObject* object = GameObject::Create(std::move(name), parent);
    RectTransform::Of(object);
    Image* image = object->AddComponent<Image>();
    image->color = color;
    image->sprite = sprite;
    return image;
}

void Image::Awake() {
    RectTransform::Of(gameObject());
}

void Image::Submit(RenderList& list, const UiNode& node, const Canvas& /*canvas*/, const DrawOrder& order) {
    Rect r = node.rect;
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    const Color c = DrawColor(node);
    if (r.width <= 0.0f || r.height <= 0.0f || c.a <= 0.0f ||
        (fillMethod != ImageFill::NONE && amount <= 0.0f)) {
        return;
    }
    if (preserveAspect && sprite != kNoSprite) {
        const SpriteInfo& info = SpriteAtlas::Instance().Info(sprite);
        if (info.width > 0 && info.height > 0) {
            const float k = std::min(r.width / info.width, r.height / info.height);
            const Vector2 size{info.width * k, info.height * k};
            r = Rect(r.center().x - size.x * 0.5f, r.center().y - size.y * 0.5f, size.x, size.y);
        }
    }
    if (fillMethod == ImageFill::RADIAL && amount < 1.0f) {
        SubmitRadial(list, r, c, order);
        return;
    }
    if (sprite != kNoSprite) {
        SpriteDraw d;
        d.sprite = sprite;
        d.position = r.center();
        d.size = r.size();
        d.color = c;
        d.fillMethod = fillMethod == ImageFill::HORIZONTAL ? FillMethod::HORIZONTAL
                       : fillMethod == ImageFill::VERTICAL ? FillMethod::VERTICAL
                                                           : FillMethod::NONE;
        d.fillAmount = amount;
        list.AddSprite(d, order);
        return;
    }
    // A colour panel: the filled part is just a smaller rectangle.
    if (fillMethod == ImageFill::HORIZONTAL) {
        r.width *= amount;
    } else if (fillMethod == ImageFill::VERTICAL) {
        const float h = r.height * amount;
        r.y += r.height - h;
        r.height = h;
    }
    RectDraw d;
    d.position = r.center();
    d.size = r.size();
    d.color = c;
    d.cornerRadius =
        std::min(cornerRadius * node.rectTransform->pixelScale().y, std::min(r.width, r.height) * 0.5f);
    list.AddRect(d, order);
}

void Image::SubmitRadial(RenderList& list, const Rect& r, Color c, const DrawOrder& order) const {
    // Clockwise from twelve o'clock: quarters top-right, bottom-right, bottom-left, top-left.
    const float cx = r.center().x;
    const float cy = r.center().y;
    const float hw = r.width * 0.5f;
    const float hh = r.height * 0.5f;
    const Rect quarters[4] = {
        {cx, r.y, hw, hh},
        {cx, cy, hw, hh},
        {r.x, cy, hw, hh},
        {r.x, r.y, hw, hh},
    };
    auto emit = [&](const Rect& exact) {
        // Whole-pixel edges: neighbouring slices share them, so no seams show between them.
        const Rect piece = Rect::MinMax(std::round(exact.x), std::round(exact.y), std::round(exact.xMax()),
                                        std::round(exact.yMax()));
        if (piece.width <= 0.0f || piece.height <= 0.0f) {
            return;
        }
        if (sprite == kNoSprite) {
            Rect shown = order.clip ? piece.Intersection(*order.clip) : piece;
            if (shown.width <= 0.0f || shown.height <= 0.0f) {
                return;
            }
            RectDraw d;
            d.position = shown.center();
            d.size = shown.size();
            d.color = c;
            list.AddRect(d, order);
            return;
        }
        DrawOrder clipped = order;
        clipped.clip = order.clip ? piece.Intersection(*order.clip) : piece;
        if (clipped.clip->width <= 0.0f || clipped.clip->height <= 0.0f) {
            return;
        }
        SpriteDraw d;
        d.sprite = sprite;
        d.position = r.center();
        d.size = r.size();
        d.color = c;
        list.AddSprite(d, clipped);
    };

    const float sweep = std::clamp(fillAmount, 0.0f, 1.0f) * 4.0f; // in quarters
    const int full = static_cast<int>(sweep);
    for (int q = 0; q < full && q < 4; ++q) {
        emit(quarters[q]);
    }
    if (full >= 4) {
        return;
    }
    const float phi = (sweep - static_cast<float>(full)) * static_cast<float>(std::numbers::pi) * 0.5f;
    if (phi <= 0.0f) {
        return;
    }
    const float tanPhi = std::tan(phi);
    // Quarters 0 and 2 are cut into horizontal slices (distance from the centre along y),
    // quarters 1 and 3 into vertical ones (along x).
    const bool horizontal = full % 2 == 0;
    const float depth = horizontal ? hh : hw;
    const float reach = horizontal ? hw : hh;
    const int slices =
        std::clamp(static_cast<int>(std::ceil(depth / kRadialSlicePixels)), 1, kMaxRadialSlices);
    for (int i = 0; i < slices; ++i) {
        const float d0 = depth * static_cast<float>(i) / static_cast<float>(slices);
        const float d1 = depth * static_cast<float>(i + 1) / static_cast<float>(slices);
        const float extent = std::min(reach, (d0 + d1) * 0.5f * tanPhi);
        switch (full) {
        case 0: // from twelve towards three: right of the centre, above it
            emit(Rect::MinMax(cx, cy - d1, cx + extent, cy - d0));
            break;
        case 1: // from three towards six: below the centre, right of it
            emit(Rect::MinMax(cx + d0, cy, cx + d1, cy + extent));
            break;
        case 2: // from six towards nine: left of the centre, below it
            emit(Rect::MinMax(cx - extent, cy + d0, cx, cy + d1));
            break;
        default: // from nine towards twelve: above the centre, left of it
            emit(Rect::MinMax(cx - d1, cy - extent, cx - d0, cy));
            break;
        }
    }
}

} // namespace km
