// Whole numbers with the thousands separator of the player's language: "1,234,567" (en and
// languages without a rule of their own), "1.234.567" (de, es, it, pt, nl, tr, da, id, ...),
// "1 234 567" with a no-break space U+00A0 (fr, ru, pl, cs, sv, fi, uk, ...; the plain
// no-break space keeps the number on one line and is in every font we ship).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace km {

// `languageCode` is a code such as "en", "de" or "pt-BR" (only the language part counts,
// case-insensitive).
std::string FormatNumber(std::int64_t value, std::string_view languageCode);
// The separator FormatNumber uses for that language (UTF-8).
std::string_view ThousandsSeparator(std::string_view languageCode);

} // namespace km
