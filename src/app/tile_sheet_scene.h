// The "TileSheet" scene: a contact sheet of every tile kind, add-on and back tile with its
// name, drawn with the game's own art on the board's background, for the README and review
// (`keymaze screenshot --scene TileSheet --out sheet.png`).
#pragma once

namespace km {

class TileSheetScene {
public:
    static constexpr const char* kName = "TileSheet";
    // Registers the scene with the SceneManager (done once at start-up; again is harmless).
    static void Register();
};

} // namespace km
