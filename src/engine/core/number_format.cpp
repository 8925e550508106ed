/*
 * Writes a signed 64-bit integer as decimal text with a separator between groups of three digits.
 * FormatNumber gets the digits of the magnitude, asks ThousandsSeparator for the language's
 * separator and copies the digits across, adding the separator between groups. The separators are
 * views of constants with static storage, so the result of ThousandsSeparator stays valid after
 * the call.
 */
#include "engine/core/number_format.h"

#include <array>
#include <cctype>

namespace km {

namespace {

constexpr std::string_view kComma = ",";
constexpr std::string_view kDot = ".";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0"; // U+00A0

// Languages that group with a dot; the ones after them with a space; all others use a comma.
constexpr std::array<std::string_view, 17> kDotLanguages{"de", "es", "it", "pt", "nl", "tr", "da", "id", "el",
                                                         "ro", "hr", "sl", "sr", "vi", "is", "ca", "gl"};
constexpr std::array<std::string_view, 18> kSpaceLanguages{"fr", "ru", "pl", "cs", "sk", "uk",
                                                           "fi", "sv", "nb", "no", "nn", "hu",
                                                           "bg", "lt", "lv", "et", "kk", "be"};

// Stops at the first character that is not a letter, so "pt-BR" and "PT_br" both give "pt". An
// empty code gives an empty string, which matches no table and ends up with the comma.
std::string LanguagePart(std::string_view code) {
    std::string lang;
    for (char ch : code) {
        if (!std::isalpha(static_cast<unsigned char>(ch))) {
            break;
        }
        lang.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    }
    return lang;
}

} // namespace

std::string_view ThousandsSeparator(std::string_view languageCode) {
    const std::string lang = LanguagePart(languageCode);
    for (std::string_view l : kDotLanguages) {
        if (l == lang) {
            return kDot;
        }
    }
    for (std::string_view l : kSpaceLanguages) {
        if (l == lang) {
            return kNoBreakSpace;
        }
    }
    return kComma;
}

std::string FormatNumber(std::int64_t value, std::string_view languageCode) {
    // Unsigned magnitude, so the most negative value has one too.
    const bool negative = value < 0;
    // Complement plus one negates in unsigned arithmetic, where nothing can overflow: -5 is 2^64 -
    // 5, its complement is 4, and adding one gives 5.
    std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    const std::string_view separator = ThousandsSeparator(languageCode);
    std::string out;
    if (negative) {
        out.push_back('-');
    }
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For "1234567" the digits left are 6 at i = 1 and 3 at i = 4, giving 1,234,567. Without i
        // > 0, "123456" would start with a separator.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out.append(separator);
        }
        out.push_back(digits[i]);
    }
    return out;
}

} // namespace km
