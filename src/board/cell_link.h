// A tile's tie to the world cell it stands in, kept by the world (GameWorld), so that a change
// of the tile's colour, kind or busy flag reaches the world's packed board at once. A tile in
// no world has no tie and its changes go nowhere. Either side may go first: a tile destroyed
// while standing in a world leaves the world's tables, a world destroyed cuts its ties.
#pragma once

#include <cstdint>

namespace km {

class GameWorld;

struct CellLink {
    GameWorld* world = nullptr;
    std::int8_t x = 0;
    std::int8_t y = 0;

    CellLink() = default;
    CellLink(const CellLink&) = delete;
    CellLink& operator=(const CellLink&) = delete;
    ~CellLink();

    // The tile's colour, kind, movability or busy flag changed: the world refreshes the cell.
    void Changed() const;
};

// The busy flag of a tile: reads as a bool, and a change is passed to the tile's cell.
class BusyFlag {
public:
    BusyFlag(const CellLink* link, bool value) : link_(link), value_(value) {}
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag& other) { return *this = static_cast<bool>(other); }
    BusyFlag& operator=(bool value) {
        if (value != value_) {
            value_ = value;
            if (link_->world) {
                link_->Changed();
            }
        }
        return *this;
    }
    operator bool() const { return value_; }

private:
    const CellLink* link_;
    bool value_;
};

} // namespace km
