// `keymaze maze --stage S`: the maze of a stage drawn as text with its room labels, as the
// level select would show it: the maze stored in the data folder when it belongs to the stage,
// else the stage's generated maze. Nothing is written.
#include "app/command_registry.h"
#include "progress/maze_manager.h"

#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace km {
namespace {

// Stages past the last level file replay drawn files, so the maze goes on.
constexpr int kMaxStageOption = 1000000;

constexpr const char* kLegend =
    R"(The maze is drawn with its top row first; each room shows its label (floor and row
letter a..d, as in 12b). IN is the entrance, OUT the exit; -- and | are corridors.
Below the drawing: the rooms on the way from the entrance to the exit (the main path) and the
dead ends. Exit status 0, or 2 for bad options.)";

using Cell = std::pair<int, int>;

// What Draw hands back to Run. mainPath runs from the entrance to the exit but names neither of
// them; deadEnds follows the cell order of the map, by x and then by y.
struct Drawing {
    std::string text;
    std::vector<std::string> mainPath;
    std::vector<std::string> deadEnds;
};

// Needs mazeLevelNum filled beforehand, since the labels and the search for the entrance read it.
// The corridors are turned into two indexes: links answers whether two cells are joined, next
// lists the neighbours of a cell for the walk and the dead ends.
Drawing Draw(const MazeManager& maze) {
    std::set<std::pair<Cell, Cell>> links;
    std::map<Cell, std::vector<Cell>> next;
    int maxX = 0;
    for (const MazeCorridor& c : maze.mazePaths) {
        const Cell a{c.x1, c.y1};
        const Cell b{c.x2, c.y2};
        // The smaller cell goes first, so a corridor stored as (2,1) to (1,1) and a query for
        // (1,1) to (2,1) give the same key.
        links.insert({std::min(a, b), std::max(a, b)});
        next[a].push_back(b);
        next[b].push_back(a);
        maxX = std::max({maxX, c.x1, c.x2});
    }
    auto label = [&](int x, int y) -> std::string {
        const int number = maze.mazeLevelNum[x][y];
        if (number == MazeManager::kNoRoom) {
            return "";
        }
        if (number == MazeManager::kEntranceLevelNum) {
            return "IN";
        }
        if (number == maze.mazeExitLevelNum) {
            return "OUT";
        }
        return MazeManager::CellLabel(x, y);
    };
    // Three characters hold OUT; a longer label widens every column, which keeps the columns
    // aligned.
    std::size_t width = 3;
    for (int x = 0; x <= maxX; ++x) {
        for (int y = 0; y < MazeManager::kMazeHeight; ++y) {
            width = std::max(width, label(x, y).size());
        }
    }
    // A cell outside the maze is simply not found, so asking for x + 1 at the last column is
    // harmless here, while indexing mazeLevelNum with it would not be.
    auto linked = [&](Cell a, Cell b) { return links.count({std::min(a, b), std::max(a, b)}) != 0; };

    Drawing drawing;
    std::ostringstream out;
    for (int y = MazeManager::kMazeHeight - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x <= maxX; ++x) {
            std::string cell = label(x, y);
            cell.resize(width, ' ');
            row += cell;
            row += linked({x, y}, {x + 1, y}) ? "--" : "  ";
        }
        // Trailing blanks are cut. On a blank row find_last_not_of gives npos, and npos + 1 wraps
        // to 0, so an empty line is printed.
        out << row.substr(0, row.find_last_not_of(' ') + 1) << "\n";
        if (y > 0) {
            std::string between;
            for (int x = 0; x <= maxX; ++x) {
                std::string cell(width, ' ');
                if (linked({x, y}, {x, y - 1})) {
                    // The bar stands under the first letter of the label. With width 3 each column
                    // takes 5 characters, so the bar for x = 2 is at offset 10.
                    cell[0] = '|';
                }
                between += cell + "  ";
            }
            out << between.substr(0, between.find_last_not_of(' ') + 1) << "\n";
        }
    }
    drawing.text = out.str();

    // The main path: the way from the entrance to the exit through the tree.
    Cell entrance{-1, -1};
    Cell exit{-1, -1};
    if (!maze.mazePaths.empty()) {
        // The exit is read as the second end of the last corridor, so this depends on the order of
        // mazePaths.
        exit = {maze.mazePaths.back().x2, maze.mazePaths.back().y2};
    }
    for (const auto& [cell, around] : next) {
        if (maze.mazeLevelNum[cell.first][cell.second] == MazeManager::kEntranceLevelNum) {
            entrance = cell;
        }
    }
    // The entrance is its own predecessor: that marks it visited and ends the walk back. In a tree
    // there is one way to each cell, so the depth-first order does not affect the path found.
    std::map<Cell, Cell> cameFrom{{entrance, entrance}};
    std::vector<Cell> open{entrance};
    while (!open.empty()) {
        const Cell cell = open.back();
        open.pop_back();
        for (const Cell& n : next[cell]) {
            if (cameFrom.emplace(n, cell).second) {
                open.push_back(n);
            }
        }
    }
    if (cameFrom.count(exit) != 0) {
        std::vector<std::string> way;
        // Starting at the predecessor of the exit leaves the exit out. For cells E, A, B, X the
        // loop collects B, A, and the reverse copy below gives A, B. An entrance joined directly
        // to the exit gives an empty path.
        for (Cell at = cameFrom[exit]; at != entrance; at = cameFrom[at]) {
            way.push_back(MazeManager::CellLabel(at.first, at.second));
        }
        drawing.mainPath.assign(way.rbegin(), way.rend());
    }
    for (const auto& [cell, around] : next) {
        // A single neighbour means a dead end; the entrance and exit can have just one too, so
        // they are excluded.
        if (around.size() == 1 && cell != entrance && cell != exit) {
            drawing.deadEnds.push_back(MazeManager::CellLabel(cell.first, cell.second));
        }
    }
    return drawing;
}

std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += text.empty() ? item : " " + item;
    }
    return text.empty() ? "(none)" : text;
}

int Run(int stage) {
    MazeManager maze;
    const bool stored = maze.LoadMazePath(stage);
    if (!stored) {
        maze.Generate(stage);
    }
    // Must come after loading or generating and before Draw, which takes its labels from these
    // numbers.
    maze.GenerateMazeLevelNum();
    const Drawing drawing = Draw(maze);
    std::cout << "Stage " << stage << ": " << MazeManager::GetTotalRooms(stage) << " rooms, "
              << maze.mazeShortestPath << " on the main path, " << drawing.deadEnds.size() << " dead end(s) ("
              << (stored ? "the stored maze" : "generated") << ")\n\n"
              << drawing.text << "\nMain path: " << Join(drawing.mainPath)
              << "\nDead ends: " << Join(drawing.deadEnds) << "\n";
    return 0;
}

const CommandRegistrar kMaze{
    {"maze", "Draw the maze of rooms of a stage, rooms labelled", [](CLI::App& cmd, const GlobalOptions&) {
         // CLI11 writes the parsed value through a reference after this setup function has
         // returned; the returned body shares ownership and so keeps the number alive.
         auto stage = std::make_shared<int>(1);
         cmd.add_option("--stage", *stage, "Stage number (from 1)")
             ->required()
             ->check(CLI::Range(1, kMaxStageOption));
         cmd.footer(kLegend);
         return [stage] { return Run(*stage); };
     }}};

} // namespace
} // namespace km
