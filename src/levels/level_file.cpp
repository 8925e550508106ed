/*
 * Reads JSON level files into one LevelEntry per room and writes rooms back as JSON. Reading is a
 * single pass: a cursor walks over the text, the parsing methods return false at the first syntax
 * error, and Run then discards everything read so far and leaves one report. Faults in well-formed
 * JSON, such as a wrong number of cells, do not stop the pass; they are gathered and handed out
 * once the whole text has proved valid. The layers form a flat list in which every kLayers of them
 * make a room. Each layer becomes a comma-separated string that GameLayout decodes.
 */
#include "levels/level_file.h"

#include "levels/game_layout.h"

#include <cctype>
#include <charconv>

namespace km {

namespace {

constexpr int kLayers = GameConstants::kMaxLevelLayer;
constexpr int kCells = GameLayout::kLayerCells;

// The flat index and the layer inside the room count from 0, the room from 1: with five layers per
// room, index 7 gives "layer 7 (room 2, layer 2)".
std::string Where(std::string_view fileName, int layer) {
    return std::string(fileName) + ": layer " + std::to_string(layer) + " (room " +
           std::to_string(layer / kLayers + 1) + ", layer " + std::to_string(layer % kLayers) + ")";
}

// Follows the cell order of GameLayout::DecodeLayer, so that a report names the board cell. Cell
// 22 is 22 / 9 = 2 lines down with remainder 4, which gives column 4, row 12 - 2 = 10.
std::string CellName(int cell) {
    const int k = cell / GameConstants::kMaxCols;
    const int c = cell % GameConstants::kMaxCols;
    if (k == 0) {
        return "cell " + std::to_string(cell) + " (header column " + std::to_string(c) + ")";
    }
    return "cell " + std::to_string(cell) + " (column " + std::to_string(c) + ", row " +
           std::to_string(GameConstants::kMaxRows - k) + ")";
}

// The longest long long has 19 digits and a sign, so 24 bytes always suffice and ec needs no
// check.
void AppendNumber(std::string& out, long long value) {
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

// A strict JSON reader that keeps only what level files need: the "data" arrays of the
// "layers" objects. Everything else is checked for syntax and skipped. Far faster than building
// a document of every number, which matters at 70 rooms per file.
class LevelScanner {
public:
    // Only views and a reference are kept: the text, the file name and the content must outlive
    // the scanner.
    LevelScanner(std::string_view text, std::string_view fileName, LevelFileContent& content)
        : s(text), file(fileName), out(content) {}

    void Run() {
        Ws();
        // Even a root that is no object is read to its end, so that [1, 2] is reported as "not a
        // JSON object" and an unclosed [1, as a syntax error.
        if (!Peek('{')) {
            if (!SkipValue(0) || !AtEnd()) {
                return SyntaxError();
            }
            out.problems.push_back(std::string(file) + ": not a JSON object");
            return;
        }
        bool sawLayers = false;
        bool layersArray = false;
        ++p;
        Ws();
        if (Peek('}')) {
            ++p;
        } else {
            while (true) {
                std::string key;
                if (!String(&key) || !Colon()) {
                    return SyntaxError();
                }
                if (key == "layers") {
                    sawLayers = true;
                    if (Peek('[')) {
                        layersArray = true;
                        // A repeated "layers" member replaces the earlier one.
                        out.levelEntries.clear();
                        // The index of the next layer comes from this count. It has to return to 0
                        // together with levelEntries, or Layers could call back() on an empty
                        // list.
                        out.layerCount = 0;
                        pendingProblems.clear();
                        if (!Layers()) {
                            return SyntaxError();
                        }
                    } else {
                        // A later "layers" that is no array also cancels an earlier good one.
                        layersArray = false;
                        if (!SkipValue(1)) {
                            return SyntaxError();
                        }
                    }
                } else if (!SkipValue(1)) {
                    return SyntaxError();
                }
                Ws();
                if (Peek(',')) {
                    ++p;
                    Ws();
                    continue;
                }
                if (Peek('}')) {
                    ++p;
                    break;
                }
                return SyntaxError();
            }
        }
        if (!AtEnd()) {
            return SyntaxError();
        }
        if (!sawLayers || !layersArray) {
            out.levelEntries.clear();
            out.layerCount = 0;
            out.problems.push_back(std::string(file) + ": no \"layers\" array");
            return;
        }
        // Reached only when the whole text has been parsed, so a syntax error near the end does
        // not leave half a file marked as readable.
        out.readable = true;
        out.problems.insert(out.problems.end(), pendingProblems.begin(), pendingProblems.end());
    }

private:
    // SkipValue calls itself once per nesting level; the limit keeps a deeply nested text from
    // using up the call stack. Anything deeper is reported as a syntax error.
    static constexpr int kMaxDepth = 200;

    bool Peek(char c) const { return p < s.size() && s[p] == c; }
    void Ws() {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t')) {
            ++p;
        }
    }
    bool AtEnd() {
        Ws();
        return p == s.size();
    }
    bool Colon() {
        Ws();
        if (!Peek(':')) {
            return false;
        }
        ++p;
        Ws();
        return true;
    }
    // Drops the rooms and reports gathered so far and leaves one message. p stands where the
    // reading stopped; the line is one more than the line breaks before it, and the byte counts
    // from 0.
    void SyntaxError() {
        std::size_t line = 1;
        for (std::size_t i = 0; i < p && i < s.size(); ++i) {
            line += s[i] == '\n' ? 1 : 0;
        }
        out.readable = false;
        out.levelEntries.clear();
        out.layerCount = 0;
        out.problems.clear();
        out.problems.push_back(std::string(file) + ": not JSON (syntax error at line " +
                               std::to_string(line) + ", byte " + std::to_string(p) + ")");
    }

    bool Hex4() {
        for (int i = 0; i < 4; ++i, ++p) {
            if (p >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[p]))) {
                return false;
            }
        }
        return true;
    }

    // A string; its text (escapes decoded, \u kept raw) goes to `text` when given.
    bool String(std::string* text) {
        if (!Peek('"')) {
            return false;
        }
        ++p;
        while (p < s.size()) {
            const char c = s[p];
            if (c == '"') {
                ++p;
                return true;
            }
            // Without the cast, bytes of 0x80 and above would be negative where char is signed,
            // and UTF-8 text would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c == '\\') {
                ++p;
                if (p >= s.size()) {
                    return false;
                }
                const char e = s[p];
                if (e == 'u') {
                    ++p;
                    const std::size_t from = p;
                    if (!Hex4()) {
                        return false;
                    }
                    if (text) {
                        *text += "\\u";
                        text->append(s.substr(from, 4));
                    }
                    continue;
                }
                // The two strings are read in parallel: 'n' stands at index 5 in kEscapes, and
                // index 5 in kDecoded is the line feed.
                static constexpr std::string_view kEscapes = "\"\\/bfnrt";
                static constexpr std::string_view kDecoded = "\"\\/\b\f\n\r\t";
                const std::size_t which = kEscapes.find(e);
                if (which == std::string_view::npos) {
                    return false;
                }
                if (text) {
                    *text += kDecoded[which];
                }
                ++p;
                continue;
            }
            if (text) {
                *text += c;
            }
            ++p;
        }
        return false;
    }

    // A number; `integer` tells whether it has neither fraction nor exponent.
    bool Number(bool& integer) {
        const std::size_t from = p;
        if (Peek('-')) {
            ++p;
        }
        // A leading 0 ends the whole part. For 012 only the 0 is consumed, and the caller then
        // finds 1 where it wants a comma or a bracket, so the text is refused as JSON demands.
        if (Peek('0')) {
            ++p;
        } else if (p < s.size() && s[p] >= '1' && s[p] <= '9') {
            while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
                ++p;
            }
        } else {
            return false;
        }
        integer = true;
        if (Peek('.')) {
            integer = false;
            ++p;
            if (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p]))) {
                return false;
            }
            while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
                ++p;
            }
        }
        if (Peek('e') || Peek('E')) {
            integer = false;
            ++p;
            if (Peek('+') || Peek('-')) {
                ++p;
            }
            if (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p]))) {
                return false;
            }
            while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
                ++p;
            }
        }
        return p > from;
    }

    bool Literal(std::string_view word) {
        if (s.substr(p, word.size()) != word) {
            return false;
        }
        p += word.size();
        return true;
    }

    // Checks one value of any kind and leaves p right behind it. Objects and arrays share the loop
    // and differ only in the key before each value. Callers pass the depth the value has in the
    // document (the root 0, a member of the root 1, an entry of "layers" 2, its members 3, a cell
    // 4), so the limit counts from the root on every path.
    bool SkipValue(int depth) {
        if (depth > kMaxDepth) {
            return false;
        }
        Ws();
        if (p >= s.size()) {
            return false;
        }
        const char c = s[p];
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++p;
            Ws();
            if (Peek(close)) {
                ++p;
                return true;
            }
            while (true) {
                if (c == '{' && (!String(nullptr) || !Colon())) {
                    return false;
                }
                if (!SkipValue(depth + 1)) {
                    return false;
                }
                Ws();
                if (Peek(',')) {
                    ++p;
                    Ws();
                    continue;
                }
                if (Peek(close)) {
                    ++p;
                    return true;
                }
                return false;
            }
        }
        if (c == '"') {
            return String(nullptr);
        }
        if (c == 't') {
            return Literal("true");
        }
        if (c == 'f') {
            return Literal("false");
        }
        if (c == 'n') {
            return Literal("null");
        }
        // Whatever begins with another character must be a number, which also makes a stray ] or }
        // fail here, as in [1,].
        bool integer = false;
        return Number(integer);
    }

    bool Layers() {
        ++p; // '['
        Ws();
        if (Peek(']')) {
            ++p;
            return true;
        }
        while (true) {
            const int index = out.layerCount++;
            std::string levelStr;
            if (!Layer(index, levelStr)) {
                return false;
            }
            // Index 0 takes the first branch, so back() has an entry to work on. Index 7 with five
            // layers per room adds layer 2 to the second room.
            if (index % kLayers == 0) {
                out.levelEntries.emplace_back(std::move(levelStr));
            } else {
                out.levelEntries.back().AddLevelStr(std::move(levelStr), index % kLayers);
            }
            Ws();
            if (Peek(',')) {
                ++p;
                Ws();
                continue;
            }
            if (Peek(']')) {
                ++p;
                break;
            }
            return false;
        }
        // The unfinished room is kept, and its missing layers read as empty. With 12 layers and
        // five per room, layer 11 ends room 12 / 5 + 1 = 3 with only 2.
        if (out.layerCount % kLayers != 0) {
            pendingProblems.push_back(std::string(file) + ": layer " + std::to_string(out.layerCount - 1) +
                                      " ends room " + std::to_string(out.layerCount / kLayers + 1) +
                                      " with only " + std::to_string(out.layerCount % kLayers) + " of its " +
                                      std::to_string(kLayers) + " layers");
        }
        return true;
    }

    bool Layer(int index, std::string& levelStr) {
        Ws();
        if (!Peek('{')) {
            pendingProblems.push_back(Where(file, index) + ": is not an object");
            // The entry still counts as a layer with an empty string; dropping it would move the
            // later layers into the wrong places.
            return SkipValue(2);
        }
        ++p;
        Ws();
        bool hasData = false;
        if (Peek('}')) {
            ++p;
        } else {
            while (true) {
                std::string key;
                if (!String(&key) || !Colon()) {
                    return false;
                }
                if (key == "data" && Peek('[')) {
                    hasData = true;
                    levelStr.clear();
                    if (!Data(index, levelStr)) {
                        return false;
                    }
                } else {
                    if (key == "data") {
                        hasData = false;
                    }
                    if (!SkipValue(3)) {
                        return false;
                    }
                }
                Ws();
                if (Peek(',')) {
                    ++p;
                    Ws();
                    continue;
                }
                if (Peek('}')) {
                    ++p;
                    break;
                }
                return false;
            }
        }
        if (!hasData) {
            pendingProblems.push_back(Where(file, index) + ": has no \"data\" array");
        }
        return true;
    }

    // Rebuilds the layer as a comma-separated string and reports at most one problem: the first
    // bad cell, or else a wrong cell count. A cell that is not an integer leaves its place blank,
    // so the cells behind it keep their positions: [11, "x", 12] becomes "11, , 12", which
    // GameLayout reads as 11, 0, 12.
    bool Data(int index, std::string& levelStr) {
        ++p; // '['
        levelStr.reserve(kCells * 4);
        Ws();
        int cell = 0;
        bool reported = false;
        if (Peek(']')) {
            ++p;
        } else {
            while (true) {
                if (cell > 0) {
                    levelStr += ", ";
                }
                const std::size_t from = p;
                bool integer = false;
                const bool numeric =
                    p < s.size() && (s[p] == '-' || std::isdigit(static_cast<unsigned char>(s[p])));
                // Other kinds of value go through SkipValue and leave integer false; either way p
                // ends right behind the value, which raw relies on.
                if (numeric ? !Number(integer) : !SkipValue(4)) {
                    return false;
                }
                const std::string_view raw = s.substr(from, p - from);
                long long code = 0;
                const bool parsed =
                    integer && std::from_chars(raw.data(), raw.data() + raw.size(), code).ec == std::errc{};
                if (parsed) {
                    // An out-of-range code is copied too; GameLayout::ParseCode turns it into 0
                    // later.
                    levelStr.append(raw);
                    if (!reported && (code < 0 || code > kMaxTiledLayoutCode)) {
                        pendingProblems.push_back(Where(file, index) + ", " + CellName(cell) + ": code " +
                                                  std::string(raw) + " is outside the code table 0.." +
                                                  std::to_string(kMaxTiledLayoutCode));
                        reported = true;
                    }
                } else if (!reported) {
                    pendingProblems.push_back(Where(file, index) + ", " + CellName(cell) + ": " +
                                              std::string(raw) + " is not a whole number");
                    reported = true;
                }
                ++cell;
                Ws();
                if (Peek(',')) {
                    ++p;
                    Ws();
                    continue;
                }
                if (Peek(']')) {
                    ++p;
                    break;
                }
                return false;
            }
        }
        if (!reported && cell != kCells) {
            pendingProblems.push_back(Where(file, index) + ": \"data\" holds " + std::to_string(cell) +
                                      " numbers, not " + std::to_string(kCells));
        }
        return true;
    }

    std::string_view s;
    std::string_view file;
    LevelFileContent& out;
    std::size_t p = 0;
    // Reports on content wait here until the syntax is known to be good, because SyntaxError must
    // leave only its own message.
    std::vector<std::string> pendingProblems;
};

} // namespace

LevelFileContent LevelFile::Read(std::string_view text, std::string_view fileName) {
    LevelFileContent content;
    LevelScanner(text, fileName, content).Run();
    return content;
}

std::string LevelFile::JoinLayer(const int* codes, int count) {
    std::string out;
    out.reserve(static_cast<std::size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            out += ", ";
        }
        AppendNumber(out, codes[i]);
    }
    return out;
}

// Writes kLayers layers for every room whatever it holds, because the reader finds the rooms by
// counting layers: a missing one becomes an empty "data" array, and strings past kLayers are left
// out. The strings go in unchecked, so each has to be empty or a list of comma-separated numbers
// for the result to be JSON.
std::string LevelFile::Write(const std::vector<LevelStrArray>& rooms) {
    const std::string rowsText = std::to_string(GameConstants::kMaxRows + 1);
    std::string out;
    out.reserve(rooms.size() * kLayers * 700 + 1024);
    out += "{\n";
    out += " \"height\": " + rowsText + ",\n";
    out += " \"layers\": [\n";
    const std::size_t layerTotal = rooms.size() * kLayers;
    std::size_t written = 0;
    for (std::size_t r = 0; r < rooms.size(); ++r) {
        for (int k = 0; k < kLayers; ++k) {
            // A named string instead of a literal lets the conditional yield a reference, so no
            // layer is copied.
            const std::string empty;
            const std::string& data = k < static_cast<int>(rooms[r].size()) ? rooms[r][k] : empty;
            out += "        {\n";
            out += "         \"data\": [" + data + "],\n";
            out += "         \"height\": " + rowsText + ",\n";
            out += "         \"name\": \"Level " + std::to_string(r + 1) + " Layer " + std::to_string(k + 1) +
                   "\",\n";
            out += "         \"opacity\": 1,\n";
            out += "         \"properties\":\n";
            out += "            {\n";
            out += "             \"GameMode\": \"PUZZLE\",\n";
            out += "             \"ReqMove\": \"100\"\n";
            out += "            },\n";
            out += "         \"type\": \"tilelayer\",\n";
            out += "         \"visible\": false,\n";
            out += "         \"width\": " + std::to_string(GameConstants::kMaxCols) + ",\n";
            out += "         \"x\": 0,\n";
            out += "         \"y\": 0\n";
            ++written;
            // The last layer also closes the array: with two rooms of five layers that is the
            // tenth.
            out += written == layerTotal ? "        }],\n" : "        },\n";
        }
    }
    // With no room the loop above did not run, so the bracket opened for "layers" is closed here.
    if (layerTotal == 0) {
        out += "        ],\n";
    }
    out += " \"nextobjectid\": 1,\n";
    out += " \"orientation\": \"orthogonal\",\n";
    out += " \"properties\": {},\n";
    out += " \"renderorder\": \"right-down\",\n";
    out += " \"tileheight\": 40,\n";
    out += " \"tilesets\": [\n";
    out += "        {\n";
    out += "         \"firstgid\": 1,\n";
    out += "         \"image\": \"tile_layout.png\",\n";
    out += "         \"imageheight\": 360,\n";
    out += "         \"imagewidth\": 400,\n";
    out += "         \"margin\": 0,\n";
    out += "         \"name\": \"LayoutSmithy\",\n";
    out += "         \"properties\": {},\n";
    out += "         \"spacing\": 0,\n";
    out += "         \"tileheight\": 40,\n";
    out += "         \"tilewidth\": 40\n";
    out += "        }],\n";
    out += " \"tilewidth\": 40,\n";
    out += " \"version\": 1,\n";
    out += " \"width\": " + std::to_string(GameConstants::kMaxCols) + "\n";
    out += "}\n";
    return out;
}

} // namespace km
