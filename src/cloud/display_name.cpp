#include "cloud/display_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace km {

namespace {

constexpr std::array<std::string_view, 22> kBlockedWords = {
    "Ass",    "Asshole", "Bitch",   "Cock",    "Cunt",   "Damn",    "Dick",  "Dickhead",
    "Fuck",   "Fucker",  "Fucking", "Fuckyou", "Piss",   "Pissoff", "Pussy", "Shit",
    "Shitty", "Suck",    "Sucker",  "Wank",    "Wanker", "Whore"};

// Letters in upper case; control characters left out, as the stored name leaves them out.
std::string Upper(std::string_view text) {
    std::string upper;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f) {
            upper += static_cast<char>(std::toupper(u));
        }
    }
    return upper;
}

} // namespace

std::string CleanDisplayName(const std::string& typed) {
    std::string spaced = typed;
    for (char& c : spaced) {
        if (c == ',' || c == '|' || c == '\n' || c == '\r' || c == '<' || c == '>' || c == '/') {
            c = ' ';
        }
    }
    const std::size_t first = spaced.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = spaced.find_last_not_of(' ');
    std::string plain = PlainDisplayName(spaced.substr(first, last - first + 1));
    // Cutting at 25 characters may leave a space at the end.
    while (!plain.empty() && plain.back() == ' ') {
        plain.pop_back();
    }
    return plain;
}

bool HasBlockedWord(const std::string& name) {
    const std::string upper = Upper(name);
    return std::any_of(kBlockedWords.begin(), kBlockedWords.end(), [&upper](std::string_view word) {
        return upper.find(Upper(word)) != std::string::npos;
    });
}

std::string PlainDisplayName(const std::string& name) {
    std::string plain;
    bool inTag = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '<' && name.find('>', i) != std::string::npos) {
            inTag = true;
            continue;
        }
        if (inTag) {
            inTag = c != '>';
            continue;
        }
        if (c >= 0x20 && c != 0x7f) {
            plain += static_cast<char>(c);
        }
    }
    // Cut at whole UTF-8 characters; a stray or cut-off sequence is dropped.
    std::string cut;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < plain.size() && characters < kMaxDisplayNameLength;) {
        const unsigned char lead = static_cast<unsigned char>(plain[i]);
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
