#include "engine/render/text_layout.h"

#include <algorithm>
#include <cstdint>

namespace km {
namespace {

// Average advance of a character as a share of the font size, for the estimate.
constexpr float kEstimatedAdvance = 0.55f;
constexpr float kEstimatedWideAdvance = 1.0f;
constexpr float kEstimatedLineHeight = 1.2f;

TextMeasurer* installed = nullptr;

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

std::uint32_t Decode(std::string_view s, std::size_t at, std::size_t length) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (length == 1 || at + length > s.size()) {
        return lead;
    }
    std::uint32_t cp = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    }
    return cp;
}

// Scripts written without spaces: a line may break after any of their characters.
bool BreaksAnywhere(std::uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x2FFFF);
}

enum class TokenKind { WORD, SPACE, NEWLINE };

struct Token {
    TokenKind kind;
    std::string text;
    std::size_t run;
};

std::vector<Token> Tokenize(const std::vector<RichTextRun>& runs) {
    std::vector<Token> tokens;
    bool previousBreaksAnywhere = false;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::string& text = runs[r].text;
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t length =
                std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
            const std::uint32_t cp = Decode(text, i, length);
            TokenKind kind = TokenKind::WORD;
            if (cp == '\n') {
                kind = TokenKind::NEWLINE;
            } else if (cp == ' ' || cp == '\t') {
                kind = TokenKind::SPACE;
            }
            const bool breaks = kind == TokenKind::WORD && BreaksAnywhere(cp);
            const bool joins = !tokens.empty() && tokens.back().run == r && tokens.back().kind == kind &&
                               kind != TokenKind::NEWLINE && !breaks && !previousBreaksAnywhere;
            if (joins) {
                tokens.back().text.append(text, i, length);
            } else {
                tokens.push_back(Token{kind, text.substr(i, length), r});
            }
            previousBreaksAnywhere = breaks;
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
        const std::size_t length =
            std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        width += BreaksAnywhere(Decode(utf8, i, length)) ? kEstimatedWideAdvance : kEstimatedAdvance;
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

    for (const Token& token : Tokenize(runs)) {
        Line& line = lines.back();
        if (token.kind == TokenKind::NEWLINE) {
            float size;
            bool isBold;
            Color c;
            styleOf(token.run, size, isBold, c);
            line.height = std::max(line.height, measurer.LineHeight(size));
            lines.emplace_back();
            continue;
        }
        float size;
        bool isBold;
        Color c;
        styleOf(token.run, size, isBold, c);
        const float width = measurer.TextWidth(token.text, size, isBold);
        if (token.kind == TokenKind::SPACE) {
            // Spaces never wrap: trailing ones are trimmed when the next word moves down.
            place(line, token, width);
            continue;
        }
        if (maxWidth > 0.0f && line.hasWord && line.width + width > maxWidth) {
            trimTrailingSpaces(line);
            lines.emplace_back();
            Line& next = lines.back();
            next.hasWord = true;
            place(next, token, width);
            continue;
        }
        line.hasWord = true;
        place(line, token, width);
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
