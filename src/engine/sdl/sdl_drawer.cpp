/*
 * Paints a sorted render list through an SDL renderer: atlas sprites, rectangles, lines and text.
 * Each shape's method first turns world coordinates into pixels with the camera, so the steps
 * after that work in screen pixels. Draw brings the atlas texture up to date, then sets the clip
 * and paints item by item, and sweeps the text cache last. The vertex and index buffers are shared
 * scratch space, cleared before each use. The frame counter is the clock of the text cache. Clear
 * is a separate call that has to come before Draw, or it would cover the picture.
 */
#include "engine/sdl/sdl_drawer.h"

#include "engine/core/log.h"
#include "engine/render/procedural_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace km {
namespace {

// Unused text textures are freed after this many frames; the cache is swept this often.
constexpr std::uint64_t kTextTextureFrames = 300;
constexpr std::uint64_t kTextSweepInterval = 60;
// Segments per rounded corner.
constexpr int kCornerSegments = 6;
// Drop shadow offset as a share of the font size.
constexpr float kShadowOffset = 0.06f;
// Lines thinner than this are drawn as hairlines.
constexpr float kHairline = 1.5f;

Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color ToSdl(const Color& c) {
    return SDL_Color{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// Corner arcs of a rounded rectangle, clockwise on screen, starting at the top right.
std::vector<SDL_FPoint> RoundedRectPoints(float x, float y, float w, float h, float radius) {
    // Beyond half the shorter side the arcs would cross. A 40 by 10 rectangle with radius 8 gets
    // radius 5, which makes its short ends half circles.
    radius = std::clamp(radius, 0.0f, std::min(w, h) / 2.0f);
    std::vector<SDL_FPoint> points;
    const float pi = std::numbers::pi_v<float>;
    const SDL_FPoint centres[4] = {{x + w - radius, y + radius},
                                   {x + w - radius, y + h - radius},
                                   {x + radius, y + h - radius},
                                   {x + radius, y + radius}};
    // Screen y grows downwards, so growing angles turn clockwise: corner 0 runs from -90 degrees
    // (up) to 0 (right). Each corner adds both ends of its arc, 7 points, so the result has 28
    // points whatever the radius. The ring in DrawRect relies on that fixed count.
    for (int corner = 0; corner < 4; ++corner) {
        const float start = -pi / 2.0f + static_cast<float>(corner) * pi / 2.0f;
        for (int i = 0; i <= kCornerSegments; ++i) {
            const float a = start + (pi / 2.0f) * static_cast<float>(i) / kCornerSegments;
            points.push_back(
                {centres[corner].x + radius * std::cos(a), centres[corner].y + radius * std::sin(a)});
        }
    }
    return points;
}

} // namespace

SdlDrawer::SdlDrawer(SDL_Renderer* target, SdlText& fonts) : renderer(target), text(fonts) {}

// Uploads the atlas again when there is no texture yet, when the atlas asks for a build or when
// its version has moved on; otherwise it costs only these checks.
void SdlDrawer::EnsureAtlas() {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    if (atlasTexture && !atlas.NeedsBuild() && atlasVersion == atlas.Version()) {
        return;
    }
    const std::vector<std::uint32_t>& pixels = atlas.Pixels();
    atlasWidth = atlas.Width();
    atlasHeight = atlas.Height();
    atlasTexture.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                         atlasWidth, atlasHeight));
    // The empty texture makes the next Draw try again; until then DrawSprite skips its sprites.
    if (!atlasTexture) {
        TQDebug::LogError(SdlErrorText("SdlDrawer: cannot make the atlas texture"));
        return;
    }
    // The pitch is in bytes, four for each 32-bit pixel. SDL copies the pixels during this call,
    // so the atlas may release its own afterwards.
    SDL_UpdateTexture(atlasTexture.get(), nullptr, pixels.data(), atlasWidth * 4);
    SDL_SetTextureBlendMode(atlasTexture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(atlasTexture.get(), SDL_ScaleModeLinear);
    atlasVersion = atlas.Version();
    // The texture holds the picture now; a second copy would only take memory.
    atlas.ReleasePixels();
}

void SdlDrawer::Clear(const Camera& camera) {
    const SDL_Color c = ToSdl(camera.backgroundColor);
    // Alpha is fixed at 255, whatever the camera's colour holds, so the fill hides the previous
    // picture even with blending on.
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, 255);
    SDL_RenderFillRect(renderer, nullptr);
}

void SdlDrawer::Draw(const RenderList& list, const Camera& camera) {
    // Counted up before anything is drawn, because Glyphs stamps the textures it hands out with
    // this number.
    ++frame;
    stats = SdlDrawStats{};
    EnsureAtlas();
    // This mode covers fills, lines and geometry without a texture. The atlas and the text
    // textures carry their own modes.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // Later items are painted over earlier ones, so the order from Sorted is the stacking order.
    for (const DrawItem* item : list.Sorted()) {
        SetClip(*item);
        const CoordinateSpace space = item->order.space;
        if (const auto* sprite = std::get_if<SpriteDraw>(&item->shape)) {
            DrawSprite(*sprite, space, camera);
        } else if (const auto* rect = std::get_if<RectDraw>(&item->shape)) {
            DrawRect(*rect, space, camera);
        } else if (const auto* line = std::get_if<LineDraw>(&item->shape)) {
            DrawLine(*line, space, camera);
        } else if (const auto* textDraw = std::get_if<TextDraw>(&item->shape)) {
            DrawText(*textDraw, space, camera);
        }
    }
    // The renderer keeps its clip between calls; left on, it would also cut the next Clear.
    if (clipOn) {
        SDL_RenderSetClipRect(renderer, nullptr);
        clipOn = false;
    }
    // Sweeping after the loop means that every text texture used in this frame already has its new
    // stamp.
    if (frame % kTextSweepInterval == 0) {
        EvictTextTextures();
    }
}

// clipOn and currentClip mirror the clip set in the renderer, so neighbouring items with an equal
// clip need no SDL call. This holds only while nothing else changes the renderer's clip during
// Draw.
void SdlDrawer::SetClip(const DrawItem& item) {
    if (!item.order.clip) {
        if (clipOn) {
            SDL_RenderSetClipRect(renderer, nullptr);
            clipOn = false;
        }
        return;
    }
    const Rect& clip = *item.order.clip;
    if (clipOn && clip == currentClip) {
        return;
    }
    // SDL clips in whole pixels: the corner is rounded down and the size up, so x 10.4 and width
    // 20.2 become 10 and 21. Negative sizes count as 0.
    const SDL_Rect r{static_cast<int>(std::floor(clip.x)), static_cast<int>(std::floor(clip.y)),
                     static_cast<int>(std::ceil(std::max(clip.width, 0.0f))),
                     static_cast<int>(std::ceil(std::max(clip.height, 0.0f)))};
    SDL_RenderSetClipRect(renderer, &r);
    clipOn = true;
    currentClip = clip;
}

void SdlDrawer::DrawSprite(const SpriteDraw& sprite, CoordinateSpace space, const Camera& camera) {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    if (!atlasTexture || sprite.sprite < 0 || sprite.sprite >= atlas.SpriteCount() ||
        sprite.color.a <= 0.0f) {
        return;
    }
    const SpriteInfo& info = atlas.Info(sprite.sprite);
    // Outside WORLD space, position and size are already pixels and slice borders keep their atlas
    // size. In the world the borders grow with the zoom: at twice kTileSpriteSize pixels per unit
    // they are drawn twice as wide.
    Vector2 centre = sprite.position;
    Vector2 size = sprite.size;
    float sliceScale = 1.0f;
    if (space == CoordinateSpace::WORLD) {
        centre = camera.WorldToScreenPoint(sprite.position);
        size = sprite.size * camera.PixelsPerUnit();
        sliceScale = camera.PixelsPerUnit() / static_cast<float>(ProceduralArt::kTileSpriteSize);
    }
    // The sign of a size means mirroring and is used further down for the flips; the rectangle
    // itself needs positive sides.
    const float w = std::abs(size.x);
    const float h = std::abs(size.y);
    if (w <= 0.0f || h <= 0.0f) {
        return;
    }
    const SDL_Color c = ToSdl(sprite.color);
    // All sprites share this one texture, and its tint, alpha and blend mode stay set after a
    // draw. They have to be set for every sprite, or the previous one's would carry over.
    SDL_SetTextureColorMod(atlasTexture.get(), c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(atlasTexture.get(), c.a);
    SDL_SetTextureBlendMode(atlasTexture.get(),
                            sprite.blend == BlendMode::ADDITIVE ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    ++stats.sprites;

    SDL_FRect dst{centre.x - w / 2.0f, centre.y - h / 2.0f, w, h};
    // Sliced pieces take neither rotation nor flip. With a fill method, a sliced sprite is drawn
    // as one stretched picture instead.
    if (info.IsSliced() && sprite.fillMethod == FillMethod::NONE) {
        DrawSliced(info, dst, sliceScale);
        return;
    }
    // Asked for with the full width, before a fill shortens it.
    const AtlasRegion region = info.RegionFor(w);
    SDL_Rect src{region.x, region.y, region.width, region.height};
    // The pivot is measured from the top left of dst and marks the centre of the whole sprite, so
    // a partly filled bar turns about the same point as a full one.
    SDL_FPoint pivot{w / 2.0f, h / 2.0f};
    const float amount = std::clamp(sprite.fillAmount, 0.0f, 1.0f);
    if (sprite.fillMethod == FillMethod::HORIZONTAL) {
        if (amount <= 0.0f) {
            return;
        }
        // Source and target are cut by the same share, so the picture is cropped and not squeezed:
        // at 0.25 a 20 pixel region drawn 80 wide shows 5 source pixels over 20. At least one
        // source pixel is kept for very small amounts.
        src.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(src.w) * amount)));
        dst.w = w * amount;
    } else if (sprite.fillMethod == FillMethod::VERTICAL) {
        if (amount <= 0.0f) {
            return;
        }
        // The fill rises from the bottom, so the top is cut off. With h 40 and amount 0.25, dst
        // moves down by 30 and is 10 high; the pivot goes from 20 to -10, which is still the
        // centre of the full sprite.
        const int keep = std::max(1, static_cast<int>(std::lround(static_cast<float>(src.h) * amount)));
        src.y += src.h - keep;
        src.h = keep;
        dst.y += h * (1.0f - amount);
        dst.h = h * amount;
        pivot.y -= h * (1.0f - amount);
    }
    int flip = SDL_FLIP_NONE;
    // A flip flag and a negative size cancel each other out.
    if (sprite.flipX != (size.x < 0.0f)) {
        flip |= SDL_FLIP_HORIZONTAL;
    }
    if (sprite.flipY != (size.y < 0.0f)) {
        flip |= SDL_FLIP_VERTICAL;
    }
    if (sprite.rotationDegrees == 0.0f && flip == SDL_FLIP_NONE) {
        SDL_RenderCopyF(renderer, atlasTexture.get(), &src, &dst);
    } else {
        // SDL turns clockwise on screen; ours is counter-clockwise.
        SDL_RenderCopyExF(renderer, atlasTexture.get(), &src, &dst,
                          -static_cast<double>(sprite.rotationDegrees), &pivot,
                          static_cast<SDL_RendererFlip>(flip));
    }
}

void SdlDrawer::DrawSliced(const SpriteInfo& info, const SDL_FRect& dst, float scale) {
    float left = static_cast<float>(info.sliceLeft) * scale;
    float right = static_cast<float>(info.sliceRight) * scale;
    float top = static_cast<float>(info.sliceTop) * scale;
    float bottom = static_cast<float>(info.sliceBottom) * scale;
    // Borders never overlap: a piece smaller than its corners shrinks them.
    if (left + right > dst.w) {
        // With borders of 12 and 12 on a width of 16, the factor is 2/3: both become 8 and the
        // middle column vanishes.
        const float f = dst.w / (left + right);
        left *= f;
        right *= f;
    }
    if (top + bottom > dst.h) {
        const float f = dst.h / (top + bottom);
        top *= f;
        bottom *= f;
    }
    // Four cut lines on each axis give nine pieces. The source lines are in atlas pixels, the
    // target lines use the scaled borders. Corners therefore keep their shape unless shrunk, edges
    // stretch along one axis and the middle stretches along both.
    const int sx[4] = {info.x, info.x + info.sliceLeft, info.x + info.width - info.sliceRight,
                       info.x + info.width};
    const int sy[4] = {info.y, info.y + info.sliceTop, info.y + info.height - info.sliceBottom,
                       info.y + info.height};
    const float dx[4] = {dst.x, dst.x + left, dst.x + dst.w - right, dst.x + dst.w};
    const float dy[4] = {dst.y, dst.y + top, dst.y + dst.h - bottom, dst.y + dst.h};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            const SDL_FRect piece{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            // A border of 0 or a middle squeezed to nothing gives empty pieces.
            if (src.w <= 0 || src.h <= 0 || piece.w <= 0.0f || piece.h <= 0.0f) {
                continue;
            }
            SDL_RenderCopyF(renderer, atlasTexture.get(), &src, &piece);
        }
    }
}

void SdlDrawer::FillPolygon(const std::vector<SDL_FPoint>& points, Color top, Color bottom, float topY,
                            float bottomY) {
    if (points.size() < 3) {
        return;
    }
    vertices.clear();
    indices.clear();
    // Colours are set at the vertices by height and SDL blends between them. From topY 100 to
    // bottomY 200, a vertex at 125 is a quarter of the way to the bottom colour. A span of 0 would
    // divide by zero, so it takes the top colour throughout.
    const float span = bottomY - topY;
    auto colourAt = [&](float y) {
        const float t = span > 0.0f ? std::clamp((y - topY) / span, 0.0f, 1.0f) : 0.0f;
        return ToSdl(Color::Lerp(top, bottom, t));
    };
    // A fan around the centre: the shapes drawn here are convex.
    SDL_FPoint centre{0.0f, 0.0f};
    for (const SDL_FPoint& p : points) {
        centre.x += p.x;
        centre.y += p.y;
    }
    centre.x /= static_cast<float>(points.size());
    centre.y /= static_cast<float>(points.size());
    vertices.push_back(SDL_Vertex{centre, colourAt(centre.y), {0.0f, 0.0f}});
    for (const SDL_FPoint& p : points) {
        vertices.push_back(SDL_Vertex{p, colourAt(p.y), {0.0f, 0.0f}});
    }
    const int n = static_cast<int>(points.size());
    // Vertex 0 is the centre and point i is vertex 1 + i. The modulo closes the fan: with four
    // points the last triangle is 0, 4, 1.
    for (int i = 0; i < n; ++i) {
        indices.push_back(0);
        indices.push_back(1 + i);
        indices.push_back(1 + (i + 1) % n);
    }
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

void SdlDrawer::DrawRect(const RectDraw& rect, CoordinateSpace space, const Camera& camera) {
    Vector2 centre = rect.position;
    Vector2 size = rect.size;
    float radius = rect.cornerRadius;
    float lineWidth = rect.lineWidth;
    // Corner radius and line width are world lengths here too, so they scale along with the size.
    if (space == CoordinateSpace::WORLD) {
        const float ppu = camera.PixelsPerUnit();
        centre = camera.WorldToScreenPoint(rect.position);
        size = rect.size * ppu;
        radius *= ppu;
        lineWidth *= ppu;
    }
    const float w = std::abs(size.x);
    const float h = std::abs(size.y);
    if (w <= 0.0f || h <= 0.0f) {
        return;
    }
    ++stats.rects;
    const float x = centre.x - w / 2.0f;
    const float y = centre.y - h / 2.0f;
    if (rect.filled) {
        // A plain rectangle in one colour needs no geometry.
        if (radius <= 0.0f && !rect.bottomColor) {
            const SDL_Color c = ToSdl(rect.color);
            SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
            const SDL_FRect r{x, y, w, h};
            SDL_RenderFillRectF(renderer, &r);
            return;
        }
        std::vector<SDL_FPoint> points;
        if (radius > 0.0f) {
            points = RoundedRectPoints(x, y, w, h, radius);
        } else {
            points = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        }
        // Without a bottom colour both ends of the gradient are equal, which gives an even fill.
        FillPolygon(points, rect.color, rect.bottomColor.value_or(rect.color), y, y + h);
        return;
    }
    lineWidth = std::clamp(lineWidth, 1.0f, std::min(w, h) / 2.0f);
    if (radius <= 0.0f) {
        const SDL_Color c = ToSdl(rect.color);
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        // The upright sides leave out the corners that the top and bottom bars already cover.
        // Overlapping bars would blend a translucent colour twice there.
        const SDL_FRect sides[4] = {{x, y, w, lineWidth},
                                    {x, y + h - lineWidth, w, lineWidth},
                                    {x, y + lineWidth, lineWidth, h - 2 * lineWidth},
                                    {x + w - lineWidth, y + lineWidth, lineWidth, h - 2 * lineWidth}};
        SDL_RenderFillRectsF(renderer, sides, 4);
        return;
    }
    // A ring between the outer rounded rectangle and one inset by the line width.
    const std::vector<SDL_FPoint> outer = RoundedRectPoints(x, y, w, h, radius);
    // Taking the line width off the radius keeps both arcs on the same centre, so the line is
    // equally thick around the corner: radius 10 and width 3 give an inner radius of 7. A line
    // thicker than the radius leaves square inner corners.
    const std::vector<SDL_FPoint> inner =
        RoundedRectPoints(x + lineWidth, y + lineWidth, w - 2 * lineWidth, h - 2 * lineWidth,
                          std::max(radius - lineWidth, 0.0f));
    vertices.clear();
    indices.clear();
    const SDL_Color c = ToSdl(rect.color);
    // Both outlines have the same number of points in the same order, so they can be paired by
    // index: outer point i is vertex 2i and its inner partner 2i + 1.
    for (std::size_t i = 0; i < outer.size(); ++i) {
        vertices.push_back(SDL_Vertex{outer[i], c, {0.0f, 0.0f}});
        vertices.push_back(SDL_Vertex{inner[i], c, {0.0f, 0.0f}});
    }
    const int n = static_cast<int>(outer.size());
    // Each step joins two neighbouring pairs into a quad of two triangles. With 28 pairs, the last
    // step has a = 54 and b = 0, which closes the ring.
    for (int i = 0; i < n; ++i) {
        const int a = 2 * i;
        const int b = 2 * ((i + 1) % n);
        indices.insert(indices.end(), {a, a + 1, b, b, a + 1, b + 1});
    }
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

void SdlDrawer::DrawLine(const LineDraw& line, CoordinateSpace space, const Camera& camera) {
    Vector2 from = line.from;
    Vector2 to = line.to;
    float width = line.width;
    if (space == CoordinateSpace::WORLD) {
        from = camera.WorldToScreenPoint(line.from);
        to = camera.WorldToScreenPoint(line.to);
        width *= camera.PixelsPerUnit();
    }
    ++stats.lines;
    const SDL_Color c = ToSdl(line.color);
    // The test is on the width in pixels, so zoom decides: 0.02 units at 50 pixels per unit is 1
    // pixel and becomes a hairline, at 100 it is 2 and becomes a quad.
    if (width < kHairline) {
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        SDL_RenderDrawLineF(renderer, from.x, from.y, to.x, to.y);
        return;
    }
    const Vector2 along = (to - from).Normalized();
    // Ends that coincide give no direction to widen across.
    if (along.SqrMagnitude() == 0.0f) {
        return;
    }
    // Half the width goes to each side, so the line stays centred on its end points: a level line
    // of width 4 reaches 2 pixels up and 2 down.
    const Vector2 side = Vector2{-along.y, along.x} * (width / 2.0f);
    vertices.clear();
    const Vector2 corners[4] = {from + side, to + side, to - side, from - side};
    for (const Vector2& p : corners) {
        vertices.push_back(SDL_Vertex{{p.x, p.y}, c, {0.0f, 0.0f}});
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const int quad[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), 4, quad, 6);
}

// Finds the texture of a text run in the cache, or renders and stores it on first use. Colour is
// not part of the key, since DrawTextPieces tints the texture when drawing, so one texture serves
// every colour. The cache owns the result. A failure returns null and stores nothing, so the next
// draw tries again.
SdlDrawer::TextTexture* SdlDrawer::Glyphs(const FontSegment& segment, int pixelSize) {
    std::string key = segment.text;
    // The separator keeps the numbers apart: without it, font 1 at size 12 and font 11 at size 2
    // would both end in 112.
    key.push_back('\x1f');
    key += std::to_string(segment.font);
    key.push_back('\x1f');
    key += std::to_string(pixelSize);
    auto it = textTextures.find(key);
    if (it == textTextures.end()) {
        SdlSurfacePtr surface = text.Render(segment, pixelSize);
        if (!surface) {
            return nullptr;
        }
        TextTexture made;
        made.texture.reset(SDL_CreateTextureFromSurface(renderer, surface.get()));
        if (!made.texture) {
            TQDebug::LogWarning(SdlErrorText("SdlDrawer: cannot make a text texture"));
            return nullptr;
        }
        SDL_SetTextureBlendMode(made.texture.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(made.texture.get(), SDL_ScaleModeLinear);
        made.width = surface->w;
        made.height = surface->h;
        ++stats.textTexturesMade;
        it = textTextures.emplace(std::move(key), std::move(made)).first;
    }
    // Stamped on every use, new or found, which is what keeps a texture from being evicted.
    it->second.lastUsed = frame;
    return &it->second;
}

void SdlDrawer::DrawTextPieces(const TextLayoutResult& layout, float left, float top, const Color* tint,
                               float offsetX, float offsetY) {
    for (const TextPiece& piece : layout.pieces) {
        const float pieceSize = piece.sizePixels;
        const int pixelSize = SdlText::PixelSize(pieceSize);
        // Glyphs exist in whole pixel sizes only, and the stretch makes up the difference: a piece
        // of 20.5 pixels drawn from size 20 is stretched by 1.025.
        const float stretch = pieceSize / static_cast<float>(pixelSize);
        // A tint replaces the colours of all pieces; DrawText uses it to paint the shadow in one
        // colour.
        const Color colour = tint != nullptr ? *tint : piece.color;
        if (colour.a <= 0.0f) {
            continue;
        }
        const SDL_Color c = ToSdl(colour);
        float x = left + piece.x + offsetX;
        const float y = top + piece.lineTop + piece.lineHeight - text.LineHeight(pieceSize) + offsetY;
        for (const FontSegment& segment : text.Segment(piece.text, piece.bold)) {
            TextTexture* glyphs = Glyphs(segment, pixelSize);
            // Worked out even when there is no texture, so that the text after a failed run keeps
            // its place.
            const float advance = static_cast<float>(text.SegmentWidth(segment, pixelSize)) * stretch;
            if (glyphs != nullptr) {
                SDL_SetTextureColorMod(glyphs->texture.get(), c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(glyphs->texture.get(), c.a);
                // Only the drawn position is rounded to whole pixels. The running x keeps its
                // fraction, so rounding errors do not add up along the line.
                const SDL_FRect dst{std::round(x), std::round(y), static_cast<float>(glyphs->width) * stretch,
                                    static_cast<float>(glyphs->height) * stretch};
                SDL_RenderCopyF(renderer, glyphs->texture.get(), nullptr, &dst);
            }
            x += advance;
        }
    }
}

void SdlDrawer::DrawText(const TextDraw& draw, CoordinateSpace space, const Camera& camera) {
    if (draw.text.empty() || draw.color.a <= 0.0f) {
        return;
    }
    ++stats.texts;
    Vector2 centre = draw.position;
    float scale = 1.0f;
    if (space == CoordinateSpace::WORLD) {
        centre = camera.WorldToScreenPoint(draw.position);
        scale = camera.PixelsPerUnit();
    }
    // Laid out in pixels at the size it is drawn at, so measuring and drawing agree.
    const float boxWidth = std::abs(draw.size.x);
    const float boxHeight = std::abs(draw.size.y);
    TextLayoutResult layout =
        TextLayout::Layout(draw.text, draw.richText, draw.fontSize * scale, draw.color, draw.bold,
                           boxWidth * scale, boxWidth * scale, draw.align, text);
    // The item's alpha fades runs with their own colours too.
    for (TextPiece& piece : layout.pieces) {
        // Pieces in the item's own colour already carry its alpha, and multiplying again would
        // fade them twice. At item alpha 0.5, an opaque red run drops to 0.5 and the plain text
        // stays at 0.5.
        if (!(piece.color == draw.color)) {
            piece.color.a *= draw.color.a;
        }
    }
    // A box side of 0 takes the size of the laid-out text, which centres the text on its position
    // along that axis.
    const float w = boxWidth > 0.0f ? boxWidth * scale : layout.width;
    const float h = boxHeight > 0.0f ? boxHeight * scale : layout.height;
    const float left = centre.x - w / 2.0f;
    float top = centre.y - h / 2.0f;
    // In a box 100 high, text 40 high moves down by 30 for MIDDLE and 60 for BOTTOM. Text taller
    // than its box gives a negative shift, so MIDDLE lets it stick out equally at both ends.
    if (draw.verticalAlign == TextVerticalAlign::MIDDLE) {
        top += (h - layout.height) / 2.0f;
    } else if (draw.verticalAlign == TextVerticalAlign::BOTTOM) {
        top += h - layout.height;
    }
    // Painted first so that the text lies on top, and faded with the item's alpha so that both
    // disappear together.
    if (draw.shadowColor) {
        const Color shadow = draw.shadowColor->WithAlpha(draw.shadowColor->a * draw.color.a);
        // Small text would get a shadow offset of less than a pixel: 10 pixels give 0.6, raised to
        // 1, while 50 pixels give 3.
        const float offset = std::max(1.0f, draw.fontSize * scale * kShadowOffset);
        DrawTextPieces(layout, left, top, &shadow, offset, offset);
    }
    DrawTextPieces(layout, left, top, nullptr, 0.0f, 0.0f);
}

void SdlDrawer::EvictTextTextures() {
    for (auto it = textTextures.begin(); it != textTextures.end();) {
        // A texture last used in frame 60 survives the sweep at 360, since 360 is not below 360,
        // and goes at 420.
        if (it->second.lastUsed + kTextTextureFrames < frame) {
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            it = textTextures.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace km
