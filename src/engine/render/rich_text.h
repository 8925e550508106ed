// Rich-text markup as the log and the UI write it: "<color=red>", "<color=#rrggbb[aa]>",
// "</color>", "<size=N>", "</size>", "<b>", "</b>". Tags nest; a tag that is unknown or
// malformed, or a closing tag with nothing open, stays in the text as written.
#pragma once

#include "engine/core/color.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace km {

// A stretch of text drawn in one style. Unset fields take the text item's own values.
struct RichTextRun {
    std::string text;
    std::optional<Color> color;
    // Font size in the item's units (pixels for screen text, world units for world text).
    std::optional<float> size;
    bool bold = false;

    friend bool operator==(const RichTextRun&, const RichTextRun&) = default;
};

class RichText {
public:
    // Runs in order; neighbours of the same style are merged and empty runs dropped.
    static std::vector<RichTextRun> Parse(std::string_view markup);
    // The text with every recognised tag removed.
    static std::string Strip(std::string_view markup);
};

} // namespace km
