// Player names as others see them: the client cleans the names on a downloaded board and the
// backend cleans every name it stores, with the same rule, so the two never disagree.
#pragma once

#include <cstddef>
#include <string>

namespace km {

// At most this many characters of a name are shown or stored.
constexpr std::size_t kMaxDisplayNameLength = 25;

// `name` as plain text: rich-text tags ("<...>") and control characters removed, bytes that do
// not start a whole UTF-8 character dropped, cut to kMaxDisplayNameLength characters.
std::string PlainDisplayName(const std::string& name);

// A name the player typed, as it is stored: ",", "|", line breaks, "<", ">" and "/" become
// spaces (they would break the stored lists and the rich text), spaces at both ends are trimmed,
// then PlainDisplayName. Empty when nothing is left.
std::string CleanDisplayName(const std::string& typed);

// True when `name` holds one of the blocked words anywhere, in any letter case and with control
// characters left out (so "Class" is refused for the word it contains). Check the whole typed
// name, before it is cut to length.
bool HasBlockedWord(const std::string& name);

} // namespace km
