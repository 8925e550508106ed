/*
 * Checks the path from anchors, offsets, pivots and canvas scale to screen rectangles, and on to
 * the items submitted for drawing. Tests change elements or the screen size, run a frame so that
 * the layout and the render list are renewed, and then read screenRect() or RenderList::Main().
 * Unless a test sets another screen size, the canvas is 720 x 1280 at scale 1, so canvas units and
 * screen pixels agree. Anchors and positions run from the top left with y down.
 */
#include "engine/render/rich_text.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

#include "engine/ui/ui_fixture.h"

#include <cmath>

namespace km::test {
namespace {

TEST(CanvasScale, FollowsTheScreenAgainstTheReference) {
    struct Case {
        Vector2 screen;
        float match;
        float expected;
    };
    const Vector2 reference{720, 1280};
    // Match 0 takes the width ratio, 1 the height ratio, and values between blend them
    // geometrically: 1440 x 1280 has the ratios 2 and 1, and at 0.5 gives the square root of 2 *
    // 1.
    const Case cases[] = {
        {{720, 1280}, 0.5f, 1.0f},  {{360, 640}, 0.5f, 0.5f},   {{1080, 1920}, 0.0f, 1.5f},
        {{1440, 1280}, 0.0f, 2.0f}, {{1440, 1280}, 1.0f, 1.0f}, {{1440, 1280}, 0.5f, std::sqrt(2.0f)},
        {{0, 1280}, 0.5f, 1.0f}, // no picture yet: no scaling rather than zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
        EXPECT_NEAR(Canvas::ScaleFactorFor(c.screen, reference, c.match), c.expected, 1e-4f);
    }
}

class LayoutTest : public UiFixture {};

TEST_F(LayoutTest, AnchoredElementsReflowWhenTheWindowChanges) {
    // Top-right corner badge, a bottom bar stretched across, a centred panel with a child
    // filling it with a margin.
    Image* badge = Image::Create(root(), "Badge");
    // Anchor {1, 0} is the top right corner, and the negative x moves the badge inwards, so its
    // right edge ends up 20 units from the screen's.
    RectTransform::Of(badge->gameObject())->Place({1, 0}, {-20, 20}, {100, 50});
    Image* bar = Image::Create(root(), "Bar");
    RectTransform* barRect = RectTransform::Of(bar->gameObject());
    barRect->SetAnchors({0, 1}, {1, 1});
    barRect->pivot = {0.5f, 1.0f};
    // On the stretched axis the size is relative to the parent: -40 makes the bar 40 narrower, 20
    // on each side thanks to the centred pivot. On the other axis both anchors coincide, so 120 is
    // the plain height.
    barRect->sizeDelta = {-40, 120};
    barRect->SetAnchoredPosition({0, -10});
    Image* panel = Image::Create(root(), "Panel");
    RectTransform::Of(panel->gameObject())->sizeDelta = {400, 300};
    Image* inner = Image::Create(panel->gameObject(), "Inner");
    RectTransform::Of(inner->gameObject())->Stretch(25);

    struct Case {
        int w, h;
        float scale;
    };
    // The last size is slightly off a clean multiple: its ratios are about 2.0014 and 2.0016. That
    // is why the scale gets a tolerance of 2e-3 and the checks below use the canvas's own factor
    // instead of the table's.
    const Case cases[] = {{720, 1280, 1.0f}, {360, 640, 0.5f}, {1080, 1920, 1.5f}, {1441, 2562, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Camera::Main().SetScreenSize(c.w, c.h);
        Frames(1);
        const float W = static_cast<float>(c.w);
        const float H = static_cast<float>(c.h);
        const float s = canvas->scaleFactor();
        EXPECT_NEAR(s, c.scale, 2e-3f);
        const Rect b = RectTransform::Of(badge->gameObject())->screenRect();
        EXPECT_NEAR(b.xMax(), W - 20 * s, 0.01f);
        EXPECT_NEAR(b.y, 20 * s, 0.01f);
        EXPECT_NEAR(b.width, 100 * s, 0.01f);
        const Rect r = barRect->screenRect();
        EXPECT_NEAR(r.x, 20 * s, 0.01f);
        EXPECT_NEAR(r.width, W - 40 * s, 0.01f);
        EXPECT_NEAR(r.yMax(), H - 10 * s, 0.01f);
        EXPECT_NEAR(r.height, 120 * s, 0.01f);
        const Rect p = RectTransform::Of(panel->gameObject())->screenRect();
        EXPECT_NEAR(p.center().x, W / 2, 0.01f);
        EXPECT_NEAR(p.center().y, H / 2, 0.01f);
        const Rect i = RectTransform::Of(inner->gameObject())->screenRect();
        EXPECT_NEAR(i.x - p.x, 25 * s, 0.01f);
        EXPECT_NEAR(p.xMax() - i.xMax(), 25 * s, 0.01f);
        EXPECT_NEAR(i.height, (300 - 50) * s, 0.01f);
    }
}

TEST_F(LayoutTest, ScaleShrinksAnElementAndItsChildrenAboutThePivot) {
    Image* panel = Image::Create(root(), "Panel");
    RectTransform::Of(panel->gameObject())->sizeDelta = {400, 200};
    Image* child = Image::Create(panel->gameObject(), "Child");
    RectTransform::Of(child->gameObject())->Place({0, 0}, {10, 10}, {100, 50});
    // The panel shrinks around its centre at (360, 640), from 400 x 200 to 200 x 100. The child's
    // offset of 10 is halved along with its size, so it starts 5 inside the panel.
    panel->transform()->SetLocalScale({0.5f, 0.5f, 1.0f});
    Frames(1);
    const Rect p = RectTransform::Of(panel->gameObject())->screenRect();
    EXPECT_EQ(p, Rect(360 - 100, 640 - 50, 200, 100));
    const Rect c = RectTransform::Of(child->gameObject())->screenRect();
    EXPECT_EQ(c, Rect(p.x + 5, p.y + 5, 50, 25));
}

TEST_F(LayoutTest, OffsetsRoundTripAndOverlargeMarginsGiveAnEmptyElement) {
    Image* a = Image::Create(root(), "A");
    RectTransform* rt = RectTransform::Of(a->gameObject());
    rt->SetAnchors({0.25f, 0.5f}, {0.75f, 1.0f});
    // An off-centre pivot changes the anchored position behind the offsets, yet the offsets read
    // back and the final rectangle must not depend on it.
    rt->pivot = {0.2f, 0.7f};
    rt->SetOffsets({10, 20}, {-30, -40});
    EXPECT_NEAR(rt->offsetMin().x, 10, 1e-4f);
    EXPECT_NEAR(rt->offsetMin().y, 20, 1e-4f);
    EXPECT_NEAR(rt->offsetMax().x, -30, 1e-4f);
    EXPECT_NEAR(rt->offsetMax().y, -40, 1e-4f);
    Frames(1);
    // The anchors span x 180..540 and y 640..1280, and the offsets are added to those edges,
    // giving 190..510 and 660..1240.
    EXPECT_EQ(rt->screenRect(), Rect::MinMax(180 + 10, 640 + 20, 540 - 30, 1280 - 40));

    // 720 - 2 * 1000 is negative, and so is the height, so both sizes have to stop at 0 rather
    // than turn the rectangle inside out.
    rt->Stretch(1000); // margins wider than the canvas
    Frames(1);
    EXPECT_EQ(rt->screenRect().width, 0.0f);
    EXPECT_EQ(rt->screenRect().height, 0.0f);
}

TEST_F(LayoutTest, GroupsMultiplyOpacityIntoWhatIsDrawn) {
    auto* outer = root()->AddComponent<CanvasGroup>();
    outer->alpha = 0.5f;
    Image* panel = Image::Create(root(), "Panel", Color(1, 1, 1, 0.8f));
    // A group also fades the image on its own object, so the panel is drawn with 0.8 * 0.5 * 0.5 =
    // 0.2.
    panel->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Frames(1);
    ASSERT_EQ(RenderList::Main().Size(), 1u);
    const DrawItem& item = RenderList::Main().Items()[0];
    EXPECT_EQ(item.order.space, CoordinateSpace::SCREEN);
    EXPECT_NEAR(std::get<RectDraw>(item.shape).color.a, 0.8f * 0.25f, 1e-5f);

    outer->alpha = 0.0f; // fully faded: nothing is drawn
    Frames(1);
    EXPECT_TRUE(RenderList::Main().Empty());
}

TEST_F(LayoutTest, TextSizesScaleWithTheCanvas) {
    Text* label = Text::Create(root(), "Label", "a<size=20>b</size><size='x'>c</size>", 30);
    RectTransform::Of(label->gameObject())->sizeDelta = {300, 100};
    // Half the design size gives scale 0.5, so the base size goes from 30 to 15. The size inside
    // the tag is absolute and has to be rewritten in the text as well, from 20 to 10.
    Camera::Main().SetScreenSize(kDesignWidth / 2, kDesignHeight / 2);
    Frames(1);
    ASSERT_EQ(RenderList::Main().Size(), 1u);
    const auto& draw = std::get<TextDraw>(RenderList::Main().Items()[0].shape);
    EXPECT_FLOAT_EQ(draw.fontSize, 15.0f);
    const std::vector<RichTextRun> runs = RichText::Parse(draw.text);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[1].text, "b");
    // The fallback of 0 makes a run that lost its size fail the comparison instead of throwing.
    EXPECT_FLOAT_EQ(runs[1].size.value_or(0.0f), 10.0f);
    EXPECT_NE(draw.text.find("<size='x'>"), std::string::npos); // malformed tags stay as written
}

TEST_F(LayoutTest, RadialFillCoversTheSweptShareOfTheImage) {
    Image* dial = Image::Create(root(), "Dial", Color::kRed);
    RectTransform::Of(dial->gameObject())->sizeDelta = {200, 200};
    dial->fillMethod = ImageFill::RADIAL;
    // Sums the rectangles that make up the dial. The sum equals the covered area only while the
    // pieces do not overlap, so double drawing would show up as too large a share.
    auto coveredArea = [] {
        float area = 0.0f;
        for (const DrawItem& item : RenderList::Main().Items()) {
            const auto& r = std::get<RectDraw>(item.shape);
            area += r.size.x * r.size.y;
        }
        return area;
    };
    for (float amount : {0.1f, 0.25f, 0.4f, 0.5f, 0.875f}) {
        SCOPED_TRACE(amount);
        dial->fillAmount = amount;
        Frames(1);
        // Upright rectangles can only approximate a slanted edge, hence the tolerance: 0.02 of
        // 40000 is 800 square pixels. An amount of 0.1 should cover about 4000.
        EXPECT_NEAR(coveredArea() / (200.0f * 200.0f), amount, 0.02f);
    }
    dial->fillAmount = 0.0f;
    Frames(1);
    EXPECT_TRUE(RenderList::Main().Empty());
}

} // namespace
} // namespace km::test
