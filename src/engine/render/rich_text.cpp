/*
 * Turns marked-up text into styled runs, or into plain text. Both public methods go through Scan,
 * which walks the markup once, asks ParseTag about each '<' that has a '>' after it, and hands out
 * stretches of text together with the style in force. Parse collects those stretches as runs,
 * while Strip ignores the style and joins the text. Since they share the scanner, they agree on
 * what counts as a tag.
 */
#include "engine/render/rich_text.h"

#include <charconv>
#include <cmath>

namespace km {
namespace {

// The style in force at one point of the scan; an unset field means that no tag of that kind is
// open.
struct Style {
    std::optional<Color> color;
    std::optional<float> size;
    bool bold = false;
};

enum class TagKind { COLOR_OPEN, COLOR_CLOSE, SIZE_OPEN, SIZE_CLOSE, BOLD_OPEN, BOLD_CLOSE };

// Only COLOR_OPEN carries a meaningful color and only SIZE_OPEN a meaningful size; the other kinds
// leave them at filler values.
struct Tag {
    TagKind kind;
    Color color;
    float size = 0.0f;
};

struct NamedColor {
    std::string_view name;
    Color color;
};

constexpr NamedColor kNamedColors[] = {
    {"white", Color::kWhite},
    {"black", Color::kBlack},
    {"red", Color::kRed},
    {"green", Color::kGreen},
    {"blue", Color::kBlue},
    {"yellow", Color::kYellow},
    {"cyan", {0.0f, 1.0f, 1.0f, 1.0f}},
    {"magenta", {1.0f, 0.0f, 1.0f, 1.0f}},
    {"orange", {1.0f, 0.65f, 0.0f, 1.0f}},
    {"purple", {0.5f, 0.0f, 0.5f, 1.0f}},
    {"grey", {0.5f, 0.5f, 0.5f, 1.0f}},
    {"gray", {0.5f, 0.5f, 0.5f, 1.0f}},
    {"clear", Color::kClear},
};

// "#rrggbb", "#rrggbbaa" or one of the names above.
std::optional<Color> ParseColor(std::string_view value) {
    if (value.starts_with('#')) {
        // Seven characters are '#' and six digits, nine are '#' and eight; other lengths make the
        // whole tag plain text.
        if (value.size() != 7 && value.size() != 9) {
            return std::nullopt;
        }
        return Color::FromHex(value);
    }
    for (const NamedColor& named : kNamedColors) {
        if (named.name == value) {
            return named.color;
        }
    }
    return std::nullopt;
}

std::string_view Unquote(std::string_view v) {
    // The quotes must match, so a value such as "red' is left as it is. The length check keeps a
    // lone quote, which is both front and back, from being taken for a pair.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// The tag between '<' and '>' (exclusive), or nullopt when it is not one we know.
std::optional<Tag> ParseTag(std::string_view body) {
    if (body == "/color") {
        return Tag{TagKind::COLOR_CLOSE, {}, 0};
    }
    if (body == "/size") {
        return Tag{TagKind::SIZE_CLOSE, {}, 0};
    }
    if (body == "b") {
        return Tag{TagKind::BOLD_OPEN, {}, 0};
    }
    if (body == "/b") {
        return Tag{TagKind::BOLD_CLOSE, {}, 0};
    }
    constexpr std::string_view kColor = "color=";
    if (body.starts_with(kColor)) {
        if (auto c = ParseColor(Unquote(body.substr(kColor.size())))) {
            return Tag{TagKind::COLOR_OPEN, *c, 0};
        }
        return std::nullopt;
    }
    constexpr std::string_view kSize = "size=";
    if (body.starts_with(kSize)) {
        std::string_view v = Unquote(body.substr(kSize.size()));
        float size = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), size);
        // The number must fill the whole value: "12px" stops at 'p' and is refused, as is an empty
        // value. from_chars also accepts "inf" and "nan", which is why finiteness is tested
        // separately.
        if (ec != std::errc{} || end != v.data() + v.size() || !std::isfinite(size) || size <= 0) {
            return std::nullopt;
        }
        return Tag{TagKind::SIZE_OPEN, {}, size};
    }
    return std::nullopt;
}

template <typename OnText, typename OnTag> void Scan(std::string_view markup, OnText onText, OnTag onTag) {
    // Colours, sizes and bold are tracked apart, so tags of different kinds may overlap: in
    // "<b><color=red>x</b>y" the closing tag ends bold and y stays red. Within one kind a closing
    // tag brings back the enclosing value.
    std::vector<Color> colors;
    std::vector<float> sizes;
    int boldDepth = 0;
    Style style;
    std::size_t i = 0;
    // The first '>' after the current '<', found once and reused until the scan passes it: a
    // search per '<' would take quadratic time on a long run of '<'.
    std::size_t nextClose = 0;
    std::string pending;
    auto flush = [&] {
        if (!pending.empty()) {
            onText(pending, style);
            pending.clear();
        }
    };
    while (i < markup.size()) {
        if (markup[i] == '<') {
            if (nextClose != std::string_view::npos && nextClose <= i) {
                nextClose = markup.find('>', i + 1);
            }
            const std::size_t close = nextClose;
            if (close != std::string_view::npos) {
                // For "<<b>x" the first '<' gives the body "<b", which is no tag, so that '<'
                // becomes text. The second '<' reuses the same '>' and gives "b", which opens
                // bold.
                const std::string_view body = markup.substr(i + 1, close - i - 1);
                if (auto tag = ParseTag(body)) {
                    bool applied = true;
                    switch (tag->kind) {
                    case TagKind::COLOR_OPEN:
                        colors.push_back(tag->color);
                        break;
                    case TagKind::COLOR_CLOSE:
                        // With nothing open the tag is not applied, and its characters fall
                        // through to the plain text below.
                        applied = !colors.empty();
                        if (applied) {
                            colors.pop_back();
                        }
                        break;
                    case TagKind::SIZE_OPEN:
                        sizes.push_back(tag->size);
                        break;
                    case TagKind::SIZE_CLOSE:
                        applied = !sizes.empty();
                        if (applied) {
                            sizes.pop_back();
                        }
                        break;
                    case TagKind::BOLD_OPEN:
                        ++boldDepth;
                        break;
                    case TagKind::BOLD_CLOSE:
                        applied = boldDepth > 0;
                        if (applied) {
                            --boldDepth;
                        }
                        break;
                    }
                    if (applied) {
                        // The pending text was written under the old style, so it has to go out
                        // before the style changes.
                        flush();
                        style.color = colors.empty() ? std::nullopt : std::optional<Color>(colors.back());
                        style.size = sizes.empty() ? std::nullopt : std::optional<float>(sizes.back());
                        style.bold = boldDepth > 0;
                        onTag();
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        // Reached by ordinary characters and by a '<' that starts no usable tag. Only this one
        // character is taken, so a real tag further inside the rejected stretch is still found.
        pending.push_back(markup[i]);
        ++i;
    }
    // Text after the last tag has nothing else to push it out; tags left open at the end simply
    // lapse.
    flush();
}

} // namespace

std::vector<RichTextRun> RichText::Parse(std::string_view markup) {
    std::vector<RichTextRun> runs;
    Scan(
        markup,
        [&runs](const std::string& text, const Style& style) {
            // Tags that cancel out split the text without changing its style: "a<b></b>b" arrives
            // as "a" and "b" and ends up as the single run "ab".
            if (!runs.empty() && runs.back().color == style.color && runs.back().size == style.size &&
                runs.back().bold == style.bold) {
                runs.back().text += text;
                return;
            }
            runs.push_back(RichTextRun{text, style.color, style.size, style.bold});
        },
        [] {});
    return runs;
}

std::string RichText::Strip(std::string_view markup) {
    std::string out;
    Scan(
        markup, [&out](const std::string& text, const Style&) { out += text; }, [] {});
    return out;
}

} // namespace km
