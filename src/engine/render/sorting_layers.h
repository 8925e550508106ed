// Named sorting layers, drawn in the order they were registered (later on top). The game's
// layers are there from the start; more can be appended. Ids are the draw order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace km {

class SortingLayers {
public:
    // The layers every scene has, back to front.
    static constexpr std::string_view kBackground = "Background";
    static constexpr std::string_view kDefault = "Default";
    static constexpr std::string_view kTiles = "Tiles";
    static constexpr std::string_view kEffects = "Effects";
    static constexpr std::string_view kUI = "UI";

    // Appends a layer on top of the others; returns its id (the existing id if known).
    static int Register(std::string_view name);
    // Id of a layer; the "Default" layer and one log line for an unknown name.
    static int Id(std::string_view name);
    static bool Contains(std::string_view name);
    static const std::string& Name(int id);
    static const std::vector<std::string>& Names();
    static int DefaultId() { return 1; }

private:
    static std::vector<std::string>& Layers();
};

} // namespace km
