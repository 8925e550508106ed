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

} // namespace km

namespace km {

// A typed name as the game keeps it: ",", "|", line breaks, "<", ">" and "/" become spaces, the
// ends are trimmed and the rest cut to kMaxDisplayNameLength characters (empty when nothing is
// left).
std::string CleanDisplayName(const std::string& typed);

// Whether `name` contains one of the blocked words, as a substring and ignoring case (so a name
// such as "Class" is refused too).
bool HasBlockedWord(const std::string& name);

} // namespace km
