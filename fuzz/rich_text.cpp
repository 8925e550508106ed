// Rich-text markup of log lines and UI texts. The runs keep every character that is not a
// recognised tag, so they join to the stripped text.
#include "engine/render/rich_text.h"
#include "fuzz/fuzz_target.h"

KEYMAZE_FUZZ_TARGET(rich_text) {
    using namespace km;
    const std::string_view markup = fuzz::Text(data, size);
    std::string joined;
    for (const RichTextRun& run : RichText::Parse(markup)) {
        joined += run.text;
    }
    fuzz::Check(joined == RichText::Strip(markup), "the runs do not join to the stripped text");
    return 0;
}
