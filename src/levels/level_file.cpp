#include "levels/level_file.h"

#include "levels/game_layout.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace km {

namespace {

constexpr int kLayers = GameConstants::kMaxLevelLayer;
constexpr int kCells = GameLayout::kLayerCells;

std::string Where(std::string_view fileName, int layer) {
    return std::string(fileName) + ": layer " + std::to_string(layer) + " (room " +
           std::to_string(layer / kLayers + 1) + ", layer " + std::to_string(layer % kLayers) + ")";
}

std::string CellName(int cell) {
    const int k = cell / GameConstants::kMaxCols;
    const int c = cell % GameConstants::kMaxCols;
    if (k == 0) {
        return "cell " + std::to_string(cell) + " (header column " + std::to_string(c) + ")";
    }
    return "cell " + std::to_string(cell) + " (column " + std::to_string(c) + ", row " +
           std::to_string(GameConstants::kMaxRows - k) + ")";
}

void AppendNumber(std::string& out, long long value) {
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

// One layer's data as a layer string; reports the first fault of the layer.
std::string ReadLayerData(const nlohmann::json& layer, int index, std::string_view fileName,
                          std::vector<std::string>& problems) {
    std::string levelStr;
    if (!layer.is_object()) {
        problems.push_back(Where(fileName, index) + ": is not an object");
        return levelStr;
    }
    const auto data = layer.find("data");
    if (data == layer.end() || !data->is_array()) {
        problems.push_back(Where(fileName, index) + ": has no \"data\" array");
        return levelStr;
    }
    levelStr.reserve(data->size() * 4);
    bool reported = false;
    int cell = 0;
    for (const nlohmann::json& value : *data) {
        if (cell > 0) {
            levelStr += ", ";
        }
        if (value.is_number_integer()) {
            const long long code = value.get<long long>();
            AppendNumber(levelStr, code);
            if (!reported && (code < 0 || code > kMaxTiledLayoutCode)) {
                problems.push_back(Where(fileName, index) + ", " + CellName(cell) + ": code " +
                                   std::to_string(code) + " is outside the code table 0.." +
                                   std::to_string(kMaxTiledLayoutCode));
                reported = true;
            }
        } else if (!reported) {
            problems.push_back(Where(fileName, index) + ", " + CellName(cell) + ": " + value.dump() +
                               " is not a whole number");
            reported = true;
        }
        ++cell;
    }
    if (!reported && cell != kCells) {
        problems.push_back(Where(fileName, index) + ": \"data\" holds " + std::to_string(cell) +
                           " numbers, not " + std::to_string(kCells));
    }
    return levelStr;
}

} // namespace

LevelFileContent LevelFile::Read(std::string_view text, std::string_view fileName) {
    LevelFileContent content;
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        content.problems.push_back(std::string(fileName) + ": not JSON (" + e.what() + ")");
        return content;
    }
    if (!document.is_object()) {
        content.problems.push_back(std::string(fileName) + ": not a JSON object");
        return content;
    }
    const auto layers = document.find("layers");
    if (layers == document.end() || !layers->is_array()) {
        content.problems.push_back(std::string(fileName) + ": no \"layers\" array");
        return content;
    }
    content.readable = true;
    content.layerCount = static_cast<int>(layers->size());
    int index = 0;
    for (const nlohmann::json& layer : *layers) {
        std::string levelStr = ReadLayerData(layer, index, fileName, content.problems);
        if (index % kLayers == 0) {
            content.levelEntries.emplace_back(std::move(levelStr));
        } else {
            content.levelEntries.back().AddLevelStr(std::move(levelStr), index % kLayers);
        }
        ++index;
    }
    if (index % kLayers != 0) {
        content.problems.push_back(std::string(fileName) + ": layer " + std::to_string(index - 1) +
                                   " ends room " + std::to_string(index / kLayers + 1) + " with only " +
                                   std::to_string(index % kLayers) + " of its " + std::to_string(kLayers) +
                                   " layers");
    }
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
            out += written == layerTotal ? "        }],\n" : "        },\n";
        }
    }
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
