/*
 * Builds a static scene that lays out the board art's sheet entries in a grid of six columns under
 * a title. The entry count fixes the number of rows, the rows fix the sheet's height, and the
 * camera and backdrop are fitted to that. Each cell is a parent object holding a back picture, one
 * child per art layer and a label, so layer and label offsets are relative to the cell. The
 * builder is handed to the scene manager during static initialization.
 */
#include "app/tile_sheet_scene.h"

#include "board/board_art.h"
#include "effects/effect_art.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/render/camera.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_renderer.h"

#include <cmath>

namespace km {

namespace {

constexpr int kColumns = 6;
// World units per sheet cell: one board cell for the picture, room below it for the name.
constexpr float kCellWidth = 1.7f;
constexpr float kCellHeight = 1.85f;
constexpr float kPictureSize = 1.15f;
constexpr float kLabelFontSize = 0.22f;
constexpr float kLabelWidth = 1.6f;
constexpr float kLabelY = -0.84f;
constexpr float kTitleFontSize = 0.42f;
// Added once to the width, which leaves 0.3 on either side of the centered columns, but twice to
// the height.
constexpr float kMargin = 0.6f;

void BuildSheet(Scene&) {
    // The renderers below refer to sprites by name, so both art sets are prepared before the first
    // one is created.
    BoardArt::EnsureSprites();
    EffectArt::EnsureSprites();
    const std::vector<BoardArt::SheetEntry> entries = BoardArt::SheetEntries();
    // Rounds up so that a partly filled last row still counts: 13 entries give (13 + 5) / 6 = 3
    // rows.
    const int rows = (static_cast<int>(entries.size()) + kColumns - 1) / kColumns;
    const float width = kColumns * kCellWidth + kMargin;
    const float height = rows * kCellHeight + 2 * kMargin + kTitleFontSize * 2;
    Camera& camera = Camera::Main();
    camera.Reset();
    camera.SetPosition(Vector2{0.0f, 0.0f});
    camera.ShowAtLeast(width, height);
    camera.backgroundColor = Color::FromBytes(8, 10, 24);

    GameObject* root = GameObject::Create("TileSheet");
    auto* backdrop = root->AddComponent<SpriteRenderer>(BoardArt::Backdrop(BoardArt::kDefaultBackdrop));
    const float aspect = static_cast<float>(camera.screenWidth()) / static_cast<float>(camera.screenHeight());
    // The smallest view of the screen's shape that holds the whole sheet. With 3 rows the sheet is
    // 10.8 by 7.59: at 16:9 the height decides (10.8 / 1.78 is only 6.08), on a square screen the
    // width does, giving 10.8.
    const float viewHeight = std::max(height, width / aspect);
    backdrop->size = Vector2{viewHeight * aspect, viewHeight};
    backdrop->sortingLayer = SortingLayers::Id(SortingLayers::kBackground);
    // The cells' back pictures share this sorting layer, so the very low order keeps the backdrop
    // behind them.
    backdrop->sortingOrder = -1000;

    const float top = height / 2;
    GameObject* title = GameObject::Create("Title", root);
    title->transform()->SetPosition({0.0f, top - kMargin, 0.0f});
    auto* titleText = title->AddComponent<TextRenderer>("Every tile kind, add-on and back tile");
    titleText->fontSize = kTitleFontSize;
    titleText->bold = true;
    titleText->sortingLayer = SortingLayers::Id(SortingLayers::kUI);

    // Center of the first column, chosen so that the grid is centered on x = 0: -5.1 + 0.85 =
    // -4.25, and the sixth column lands on 4.25.
    const float left = -kColumns * kCellWidth / 2 + kCellWidth / 2;
    const float firstRow = top - kMargin - kTitleFontSize * 2 - kCellHeight / 2 + 0.2f;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const BoardArt::SheetEntry& entry = entries[i];
        const float x = left + static_cast<float>(i % kColumns) * kCellWidth;
        // Whole-number division picks the row and the remainder picks the column: entry 7 goes to
        // column 1 of row 1, both counted from 0. Rows go downwards, hence the minus.
        const float y = firstRow - static_cast<float>(i / kColumns) * kCellHeight;
        GameObject* cell = GameObject::Create(entry.label, root);
        cell->transform()->SetPosition({x, y, 0.0f});
        auto* back = cell->AddComponent<SpriteRenderer>(BoardArt::kBackground1);
        back->size = Vector2{kPictureSize, kPictureSize};
        back->sortingLayer = SortingLayers::Id(SortingLayers::kBackground);
        int order = 0;
        for (const BoardArt::SheetLayer& layer : entry.layers) {
            GameObject* piece = GameObject::Create(layer.sprite, cell);
            // Layer offsets and sizes are fractions of the picture, so scaling both by the same
            // constant keeps the parts aligned if the picture size changes.
            piece->transform()->SetLocalPosition({layer.x * kPictureSize, layer.y * kPictureSize, 0.0f});
            piece->transform()->SetLocalRotationDegrees(layer.rotationDegrees);
            auto* sprite = piece->AddComponent<SpriteRenderer>(layer.sprite);
            sprite->size = Vector2{layer.size * kPictureSize, layer.size * kPictureSize};
            sprite->color.a = layer.alpha;
            sprite->sortingLayer = SortingLayers::Id(SortingLayers::kTiles);
            // Counts up within the cell, so later layers in the entry are drawn over earlier ones.
            sprite->sortingOrder = order++;
        }
        GameObject* label = GameObject::Create("Label", cell);
        label->transform()->SetLocalPosition({0.0f, kLabelY, 0.0f});
        auto* text = label->AddComponent<TextRenderer>(entry.label);
        text->fontSize = kLabelFontSize;
        text->boxSize = Vector2{kLabelWidth, kLabelFontSize * 2.6f};
        text->verticalAlign = TextVerticalAlign::TOP;
        text->color = Color::FromBytes(230, 232, 245);
        text->sortingLayer = SortingLayers::Id(SortingLayers::kUI);
    }
}

// Exists only for its initializer: the comma expression runs the registration and yields true.
const bool kRegistered = (TileSheetScene::Register(), true);

} // namespace

void TileSheetScene::Register() {
    SceneManager::RegisterScene(kName, BuildSheet);
}

} // namespace km
