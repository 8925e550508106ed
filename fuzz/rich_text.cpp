// Rich-text markup of log lines and UI texts. The runs keep every character that is not a
// recognised tag, so they join to the stripped text; wrapped at any width, the lines still hold
// every character but the spaces and line breaks between them.
#include "engine/render/rich_text.h"
#include "engine/render/text_layout.h"
#include "fuzz/fuzz_target.h"

#include <algorithm>

KEYMAZE_FUZZ_TARGET(rich_text) {
    using namespace km;
    const std::string_view markup = fuzz::Text(data, size);
    std::string joined;
    for (const RichTextRun& run : RichText::Parse(markup)) {
        joined += run.text;
    }
    fuzz::Check(joined == RichText::Strip(markup), "the runs do not join to the stripped text");

    const auto visible = [](std::string text) {
        text.erase(std::remove_if(text.begin(), text.end(),
                                  [](char c) { return c == ' ' || c == '\t' || c == '\n'; }),
                   text.end());
        return text;
    };
    EstimatedTextMeasurer measurer;
    for (const float width : {0.0f, 1.0f, 37.0f, 200.0f}) {
        std::string laid;
        for (const TextPiece& piece : TextLayout::Layout(markup, true, 10.0f, Color::kWhite, false, width,
                                                         0.0f, TextAlign::LEFT, measurer)
                                          .pieces) {
            laid += piece.text;
        }
        fuzz::Check(visible(laid) == visible(joined), "wrapping lost or added a character");
    }
    return 0;
}
