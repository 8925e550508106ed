/*
 * Cuts a text at each separator into copied parts, one more than there are separators.
 */
#include "engine/core/text_split.h"

namespace km {

std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        // After a trailing separator, start equals the size, which substr accepts, giving a last
        // empty part.
        start = end + 1;
    }
}

} // namespace km
