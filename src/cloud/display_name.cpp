/*
 * Reduces names to plain text in two passes: tags and control bytes are filtered out, then what
 * remains is copied one UTF-8 sequence at a time up to the length limit. CleanDisplayName blanks
 * separators and trims before it hands over to that same filter. HasBlockedWord only reports and
 * is called by neither, so a caller has to ask for it separately.
 */
#include "cloud/display_name.h"

#include <cctype>

namespace km {

std::string PlainDisplayName(const std::string& name) {
    std::string plain;
    bool inTag = false;
    // A tag runs to a later '>': one look for the last one, not a search per '<' (a long run of
    // '<' would take quadratic time).
    const std::size_t lastClose = name.rfind('>');
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Only a '<' with a '>' somewhere after it opens a tag: "a<b>c" becomes "ac", while "a<b"
        // stays whole.
        if (c == '<' && lastClose != std::string::npos && lastClose > i) {
            inTag = true;
            continue;
        }
        if (inTag) {
            inTag = c != '>';
            continue;
        }
        // Bytes from 0x80 up pass here, since they belong to multi-byte characters.
        if (c >= 0x20 && c != 0x7f) {
            plain += static_cast<char>(c);
        }
    }
    // Cut at whole UTF-8 characters; a stray or cut-off sequence is dropped.
    std::string cut;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < plain.size() && characters < kMaxDisplayNameLength;) {
        const unsigned char lead = static_cast<unsigned char>(plain[i]);
        // The top bits of the first byte give the length: 0xC3 starts two bytes and 0xE2 three. A
        // continuation byte such as 0xA9 gives 0 and is skipped.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xe  ? 3
                                   : (lead >> 3) == 0x1e ? 4
                                                         : 0;
        if (length == 0 || i + length > plain.size()) {
            ++i;
            continue;
        }
        cut += plain.substr(i, length);
        i += length;
        ++characters;
    }
    return cut;
}

} // namespace km

namespace km {

std::string CleanDisplayName(const std::string& typed) {
    std::string text = typed;
    for (char& c : text) {
        if (c == ',' || c == '|' || c == '\n' || c == '\r' || c == '<' || c == '>' || c == '/') {
            c = ' ';
        }
    }
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    // For "  a,b " the comma is already a space, first is 2 and the last non-space is 4, so three
    // bytes remain: "a b".
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    return PlainDisplayName(text);
}

bool HasBlockedWord(const std::string& name) {
    static const char* const kBlocked[] = {"Ass",    "Asshole",  "Bitch",  "Cock",   "Cunt",    "Damn",
                                           "Dick",   "Dickhead", "Fuck",   "Fucker", "Fucking", "Fuckyou",
                                           "Piss",   "Pissoff",  "Pussy",  "Shit",   "Shitty",  "Suck",
                                           "Sucker", "Wank",     "Wanker", "Whore"};
    std::string upper = name;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const char* word : kBlocked) {
        std::string w = word;
        for (char& c : w) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (upper.find(w) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace km
