// A tile falling into cell (fromX, fromY) re-enters the board at (toX, toY).
#pragma once

namespace km {

struct TeleportData {
    TeleportData(int aFromX, int aFromY, int aToX, int aToY)
        : fromX(aFromX), fromY(aFromY), toX(aToX), toY(aToY) {}
    int fromX;
    int fromY;
    int toX;
    int toY;
    bool operator==(const TeleportData&) const = default;
};

} // namespace km
