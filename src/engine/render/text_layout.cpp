#include "engine/render/text_layout.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace km {
namespace {

// Average advance of a character as a share of the font size, for the estimate.
constexpr float kEstimatedAdvance = 0.55f;
constexpr float kEstimatedWideAdvance = 1.0f;
constexpr float kEstimatedLineHeight = 1.2f;

TextMeasurer* installed = nullptr;

constexpr std::uint32_t kReplacement = 0xFFFD;

// Length in bytes of the UTF-8 sequence starting with `lead` (1 for stray bytes).
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead < 0xF0 ? 3 : 1;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

// Bytes of the character at `at`: its sequence when every byte of it follows, else 1, so a broken
// sequence never swallows (or turns into) the space or line break after it.
std::size_t CharLength(std::string_view s, std::size_t at) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(s[at]));
    if (at + length > s.size()) {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) {
            return 1;
        }
    }
    return length;
}

std::uint32_t Decode(std::string_view s, std::size_t at, std::size_t length) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (length == 1 || at + length > s.size()) {
        return lead;
    }
    std::uint32_t cp = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    }
    // An overlong form is no character (it must not pass for a space or a line break).
    constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    return cp < kShortest[length] ? kReplacement : cp;
}

// Characters drawn about as wide as they are tall (CJK and Hangul), for the estimate.
bool IsWide(std::uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Korean letters: Korean puts spaces between words, so its words break like Latin ones.
bool IsHangul(std::uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) ||
           (cp >= 0xA960 && cp <= 0xA97F) || (cp >= 0xAC00 && cp <= 0xD7FF) || (cp >= 0xFFA0 && cp <= 0xFFDC);
}

// Chinese and Japanese are written without spaces: a line may break before and after any of
// their characters, unless the line-start and line-end rules below forbid it.
bool BreaksAnywhere(std::uint32_t cp) {
    if (IsHangul(cp)) {
        return false;
    }
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Characters that must not begin a line: closing brackets and quotes, stops and commas, the
// small kana, the prolonged sound mark and the iteration marks stay on the line before.
bool NoLineStart(std::uint32_t cp) {
    static constexpr std::u32string_view kClosing =
        U")]},.:;!?%\u00BB\u2019\u201D\u2026\u2025\u203C\u2047\u2048\u2049\u2030\u2103"
        U"\u3001\u3002\u3009\u300B\u300D\u300F\u3011\u3015\u3017\u3019\u301B\u301F\u3005\u303B"
        U"\u309B\u309C\u309D\u309E\u30A0\u30FB\u30FC\u30FD\u30FE\u301C"
        U"\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095\u3096"
        U"\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6"
        U"\uFF01\uFF05\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1E\uFF1F\uFF3D\uFF5D\uFF5E\uFF60"
        U"\uFF61\uFF63\uFF64\uFF65\uFF70\uFE50\uFE51\uFE52\uFE54\uFE55\uFE56\uFE57";
    return (cp >= 0x31F0 && cp <= 0x31FF) || (cp >= 0xFF67 && cp <= 0xFF6F) ||
           kClosing.find(static_cast<char32_t>(cp)) != std::u32string_view::npos;
}

// Characters that must not end a line: opening brackets and quotes go down with what follows.
bool NoLineEnd(std::uint32_t cp) {
    static constexpr std::u32string_view kOpening =
        U"([{\u00AB\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301A\u301D"
        U"\uFF08\uFF1C\uFF3B\uFF5B\uFF5F\uFF62";
    return kOpening.find(static_cast<char32_t>(cp)) != std::u32string_view::npos;
}

// Whether a line may break between two neighbouring characters of text with no space between.
bool MayBreakBetween(std::uint32_t before, std::uint32_t after) {
    if (NoLineStart(after) || NoLineEnd(before)) {
        return false;
    }
    return BreaksAnywhere(before) || BreaksAnywhere(after);
}

// Length in bytes of the UTF-8 sequence that ends just before `at`.
std::size_t PreviousLength(std::string_view s, std::size_t at) {
    std::size_t start = at;
    while (start > 0 && at - start < 4) {
        --start;
        if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) {
            break;
        }
    }
    return at - start;
}

bool ContainsHangul(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = CharLength(s, i);
        if (IsHangul(Decode(s, i, length))) {
            return true;
        }
        i += length;
    }
    return false;
}

enum class TokenKind { WORD, SPACE, NEWLINE };

struct Token {
    TokenKind kind;
    std::string text;
    std::size_t run;
    // A word that must stay on the line of the word before it (no break is allowed between
    // them; they are only apart because their styles differ).
    bool glued = false;
};

std::vector<Token> Tokenize(const std::vector<RichTextRun>& runs) {
    std::vector<Token> tokens;
    // The last character of the word being read, while the text before is a word.
    std::uint32_t previous = 0;
    bool afterWord = false;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::string& text = runs[r].text;
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t length = CharLength(text, i);
            const std::uint32_t cp = Decode(text, i, length);
            TokenKind kind = TokenKind::WORD;
            if (cp == '\n') {
                kind = TokenKind::NEWLINE;
            } else if (cp == ' ' || cp == '\t') {
                kind = TokenKind::SPACE;
            }
            const bool sameRun = !tokens.empty() && tokens.back().run == r;
            bool joins = false;
            bool glued = false;
            if (kind == TokenKind::WORD) {
                const bool unbroken = afterWord && !MayBreakBetween(previous, cp);
                joins = unbroken && sameRun;
                glued = unbroken && !sameRun;
                previous = cp;
                afterWord = true;
            } else {
                joins = kind == TokenKind::SPACE && sameRun && tokens.back().kind == kind;
                afterWord = false;
            }
            if (joins) {
                tokens.back().text.append(text, i, length);
            } else {
                tokens.push_back(Token{kind, text.substr(i, length), r, glued});
            }
            i += length;
        }
    }
    return tokens;
}

} // namespace

TextSize TextMeasurer::Measure(std::string_view text, float sizePixels, float maxWidth, bool richText,
                               bool bold) {
    const TextLayoutResult layout = TextLayout::Layout(text, richText, sizePixels, Color::kWhite, bold,
                                                       maxWidth, 0.0f, TextAlign::LEFT, *this);
    return {layout.width, layout.height};
}

TextMeasurer& TextMeasurer::Current() {
    static EstimatedTextMeasurer estimate;
    return installed != nullptr ? *installed : estimate;
}

void TextMeasurer::Install(TextMeasurer* measurer) {
    installed = measurer;
}

namespace {

bool& PreferCjk() {
    static bool prefer = false;
    return prefer;
}

} // namespace

void TextMeasurer::SetPreferCjkFont(bool prefer) {
    PreferCjk() = prefer;
}

bool TextMeasurer::PreferCjkFont() {
    return PreferCjk();
}

float EstimatedTextMeasurer::TextWidth(std::string_view utf8, float sizePixels, bool bold) {
    float width = 0.0f;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = CharLength(utf8, i);
        width += IsWide(Decode(utf8, i, length)) ? kEstimatedWideAdvance : kEstimatedAdvance;
        i += length;
    }
    return width * sizePixels * (bold ? 1.05f : 1.0f);
}

float EstimatedTextMeasurer::LineHeight(float sizePixels) {
    return sizePixels * kEstimatedLineHeight;
}

TextLayoutResult TextLayout::Layout(std::string_view text, bool richText, float sizePixels, Color color,
                                    bool bold, float maxWidth, float boxWidth, TextAlign align,
                                    TextMeasurer& measurer) {
    std::vector<RichTextRun> runs;
    if (richText) {
        runs = RichText::Parse(text);
    } else {
        runs.push_back(RichTextRun{std::string(text), std::nullopt, std::nullopt, false});
    }
    return Layout(runs, sizePixels, color, bold, maxWidth, boxWidth, align, measurer);
}

TextLayoutResult TextLayout::Layout(const std::vector<RichTextRun>& runs, float sizePixels, Color color,
                                    bool bold, float maxWidth, float boxWidth, TextAlign align,
                                    TextMeasurer& measurer) {
    struct Line {
        std::vector<TextPiece> pieces;
        float width = 0.0f;
        float height = 0.0f;
        bool hasWord = false;
    };
    std::vector<Line> lines(1);
    const float baseLineHeight = measurer.LineHeight(sizePixels);

    auto styleOf = [&](std::size_t run, float& size, bool& isBold, Color& c) {
        size = runs[run].size.value_or(sizePixels);
        isBold = bold || runs[run].bold;
        c = runs[run].color.value_or(color);
    };
    auto place = [&](Line& line, const Token& token, float width) {
        float size;
        bool isBold;
        Color c;
        styleOf(token.run, size, isBold, c);
        line.height = std::max(line.height, measurer.LineHeight(size));
        if (!line.pieces.empty()) {
            TextPiece& last = line.pieces.back();
            if (last.sizePixels == size && last.bold == isBold && last.color == c) {
                last.text += token.text;
                last.width += width;
                line.width += width;
                return;
            }
        }
        TextPiece piece;
        piece.text = token.text;
        piece.x = line.width;
        piece.width = width;
        piece.sizePixels = size;
        piece.bold = isBold;
        piece.color = c;
        line.pieces.push_back(std::move(piece));
        line.width += width;
    };
    auto trimTrailingSpaces = [](Line& line) {
        while (!line.pieces.empty()) {
            TextPiece& last = line.pieces.back();
            const std::size_t keep = last.text.find_last_not_of(" \t");
            if (keep == std::string::npos) {
                line.width -= last.width;
                line.pieces.pop_back();
                continue;
            }
            // Widths are measured again from the text once the lines are done.
            last.text.resize(keep + 1);
            break;
        }
    };

    const std::vector<Token> tokens = Tokenize(runs);
    auto widthOf = [&](const Token& token) {
        float size;
        bool isBold;
        Color c;
        styleOf(token.run, size, isBold, c);
        return measurer.TextWidth(token.text, size, isBold);
    };
    auto newLine = [&]() -> Line& {
        trimTrailingSpaces(lines.back());
        lines.emplace_back();
        return lines.back();
    };
    // A Korean word wider than a whole line is the one place Korean breaks inside a word:
    // between syllables, as late as each line allows.
    auto placeSplit = [&](const Token& token, bool wordGoesOn) {
        std::size_t i = 0;
        while (i < token.text.size()) {
            const std::size_t length = CharLength(token.text, i);
            Token piece{token.kind, token.text.substr(i, length), token.run, false};
            const float width = widthOf(piece);
            Line* line = &lines.back();
            const bool afterStart = i > 0 || wordGoesOn;
            const bool mayBreak = afterStart && !NoLineStart(Decode(token.text, i, length)) &&
                                  (i == 0 || !NoLineEnd(Decode(token.text, i - PreviousLength(token.text, i),
                                                               PreviousLength(token.text, i))));
            if (mayBreak && line->hasWord && line->width + width > maxWidth) {
                line = &newLine();
            }
            line->hasWord = true;
            place(*line, piece, width);
            i += length;
        }
    };

    for (std::size_t t = 0; t < tokens.size(); ++t) {
        const Token& token = tokens[t];
        if (token.kind == TokenKind::NEWLINE) {
            Line& line = lines.back();
            float size;
            bool isBold;
            Color c;
            styleOf(token.run, size, isBold, c);
            line.height = std::max(line.height, measurer.LineHeight(size));
            lines.emplace_back();
            continue;
        }
        const float width = widthOf(token);
        if (token.kind == TokenKind::SPACE || token.glued) {
            // Spaces never wrap: trailing ones are trimmed when the next word moves down. A glued
            // word went down (or not) with the word it belongs to.
            if (token.kind == TokenKind::WORD) {
                lines.back().hasWord = true;
            }
            place(lines.back(), token, width);
            continue;
        }
        // The word and the pieces glued to it wrap as one.
        float unitWidth = width;
        bool hangul = ContainsHangul(token.text);
        for (std::size_t g = t + 1; g < tokens.size() && tokens[g].glued; ++g) {
            unitWidth += widthOf(tokens[g]);
            hangul = hangul || ContainsHangul(tokens[g].text);
        }
        Line* line = &lines.back();
        if (maxWidth > 0.0f && line->hasWord && line->width + unitWidth > maxWidth) {
            line = &newLine();
        }
        if (maxWidth > 0.0f && hangul && unitWidth > maxWidth) {
            placeSplit(token, false);
            for (; t + 1 < tokens.size() && tokens[t + 1].glued; ++t) {
                placeSplit(tokens[t + 1], true);
            }
            continue;
        }
        line->hasWord = true;
        place(*line, token, width);
    }

    TextLayoutResult result;
    for (Line& line : lines) {
        if (line.height == 0.0f) {
            line.height = baseLineHeight;
        }
        // Width from the pieces' own measure (trimming may have changed it).
        float width = 0.0f;
        for (const TextPiece& piece : line.pieces) {
            width = std::max(width, piece.x + measurer.TextWidth(piece.text, piece.sizePixels, piece.bold));
        }
        line.width = width;
        result.width = std::max(result.width, line.width);
    }
    const float alignWidth = boxWidth > 0.0f ? boxWidth : result.width;
    float top = 0.0f;
    for (Line& line : lines) {
        float offset = 0.0f;
        if (align == TextAlign::CENTER) {
            offset = (alignWidth - line.width) / 2.0f;
        } else if (align == TextAlign::RIGHT) {
            offset = alignWidth - line.width;
        }
        for (TextPiece& piece : line.pieces) {
            piece.x += offset;
            piece.width = measurer.TextWidth(piece.text, piece.sizePixels, piece.bold);
            piece.lineTop = top;
            piece.lineHeight = line.height;
            result.pieces.push_back(std::move(piece));
        }
        top += line.height;
    }
    result.height = top;
    result.lineCount = static_cast<int>(lines.size());
    return result;
}

} // namespace km
