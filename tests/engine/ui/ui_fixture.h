// A fresh engine with a canvas on a 720 x 1280 picture (scale 1), and helpers that play
// pointer gestures through Input and run frames, as the platform would.
#pragma once

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/render_list.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include "engine/core/engine_fixture.h"

namespace km::test {

class UiFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Input::Reset();
        UiSystem::Reset();
        RenderSystem::Install();
        Camera::Main().SetScreenSize(kDesignWidth, kDesignHeight);
        canvas = Canvas::Create();
        Frames(1);
    }
    void TearDown() override {
        Input::Reset();
        EngineFixture::TearDown();
    }

    // A child of the canvas (or of `parent`), placed by its top-left corner in reference pixels.
    static RectTransform* At(GameObject* object, float x, float y, float w, float h) {
        RectTransform* rt = RectTransform::Of(object);
        rt->Place({0.0f, 0.0f}, {x, y}, {w, h});
        return rt;
    }

    static void Click(float x, float y) { Click(x, y, x, y); }
    static void Click(float x0, float y0, float x1, float y1) {
        Input::InjectPointerDown(x0, y0);
        Frames(1);
        Input::InjectPointerUp(x1, y1);
        Frames(1);
    }
    // Press, move in `steps` frames to the end point, release.
    static void Drag(Vector2 from, Vector2 to, int steps = 4) {
        Input::InjectPointerDown(from.x, from.y);
        Frames(1);
        for (int i = 1; i <= steps; ++i) {
            const Vector2 p = Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps));
            Input::InjectPointerMove(p.x, p.y);
            Frames(1);
        }
        Input::InjectPointerUp(to.x, to.y);
        Frames(1);
    }
    static void Key(km::Key key, bool shift = false) {
        Input::InjectKey(key, shift);
        Frames(1);
    }

    GameObject* root() const { return canvas->gameObject(); }

    Canvas* canvas = nullptr;
};

} // namespace km::test
