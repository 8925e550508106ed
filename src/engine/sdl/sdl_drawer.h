// Draws a RenderList onto an SDL_Renderer (window or software): sprites from the atlas as one
// texture, rectangles, lines and texts, in the list's draw order, inside the renderer's current
// viewport (the game's picture). The drawer owns its textures; the renderer and the fonts are
// the caller's and must outlive it.
#pragma once

#include "engine/render/camera.h"
#include "engine/render/render_list.h"
#include "engine/sdl/sdl_handles.h"
#include "engine/sdl/sdl_text.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace km {

struct SdlDrawStats {
    int sprites = 0;
    int rects = 0;
    int lines = 0;
    int texts = 0;
    int textTexturesMade = 0;
};

class SdlDrawer {
public:
    SdlDrawer(SDL_Renderer* renderer, SdlText& text);
    SdlDrawer(const SdlDrawer&) = delete;
    SdlDrawer& operator=(const SdlDrawer&) = delete;

    // Fills the viewport with the camera's background colour.
    void Clear(const Camera& camera);
    // Draws every item; WORLD items through `camera`, whose screen size should be the
    // viewport's. Text textures unused for a while are freed here.
    void Draw(const RenderList& list, const Camera& camera);
    const SdlDrawStats& LastStats() const { return stats; }

private:
    struct TextTexture {
        SdlTexturePtr texture;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };

    void EnsureAtlas();
    void SetClip(const DrawItem& item);
    void DrawSprite(const SpriteDraw& sprite, CoordinateSpace space, const Camera& camera);
    // `borderScale`: pixels drawn per pixel of the sprite's borders.
    void DrawSliced(const SpriteInfo& info, const SDL_FRect& dst, float borderScale);
    void DrawRect(const RectDraw& rect, CoordinateSpace space, const Camera& camera);
    void DrawLine(const LineDraw& line, CoordinateSpace space, const Camera& camera);
    void DrawText(const TextDraw& text, CoordinateSpace space, const Camera& camera);
    // `tint` set: every piece in that colour (the shadow).
    void DrawTextPieces(const TextLayoutResult& layout, float left, float top, const Color* tint,
                        float offsetX, float offsetY);
    TextTexture* Glyphs(const FontSegment& segment, int pixelSize);
    void FillPolygon(const std::vector<SDL_FPoint>& points, Color top, Color bottom, float topY,
                     float bottomY);
    void EvictTextTextures();

    SDL_Renderer* renderer;
    SdlText& text;
    SdlTexturePtr atlasTexture;
    std::uint64_t atlasVersion = 0;
    int atlasWidth = 1;
    int atlasHeight = 1;
    std::unordered_map<std::string, TextTexture> textTextures;
    std::uint64_t frame = 0;
    bool clipOn = false;
    Rect currentClip;
    SdlDrawStats stats;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

} // namespace km
