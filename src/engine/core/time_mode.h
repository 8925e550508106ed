// Which clock a delay runs on: game time (scaled by Time::timeScale, stands still at 0) or
// real time (Time::realtimeSinceStartup).
#pragma once

namespace km {

enum class TimeMode { GAME = 0, REAL = 1 };

} // namespace km
