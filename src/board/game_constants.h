// The board's constants live with the level files' in rules/, below both; board and tile code
// keeps its old include.
#pragma once

#include "rules/game_constants.h"
