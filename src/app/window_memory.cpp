/*
 * Carries the window's geometry between runs as four integer settings: one method copies stored
 * values into the options for opening a window, the other stores the current ones and saves.
 */
#include "app/window_memory.h"

#include "foundation/tq_storage.h"

namespace km {

void WindowMemory::Recall(SdlWindowOptions& options) {
    if (!TQStorage::HasKey(kWidth) || !TQStorage::HasKey(kHeight)) {
        return;
    }
    const int width = TQStorage::GetInt(kWidth, 0);
    const int height = TQStorage::GetInt(kHeight, 0);
    if (width < kMinSide || height < kMinSide || width > kMaxSide || height > kMaxSide) {
        return;
    }
    options.width = width;
    options.height = height;
    // The display may have changed since.
    options.shrinkToDisplay = true;
    // The place is used only as a pair, and only once the stored size has been accepted.
    if (TQStorage::HasKey(kX) && TQStorage::HasKey(kY)) {
        options.x = TQStorage::GetInt(kX, 0);
        options.y = TQStorage::GetInt(kY, 0);
    }
}

void WindowMemory::Remember(const WindowGeometry& geometry) {
    // A smaller window leaves the previously stored geometry untouched.
    if (geometry.width < kMinSide || geometry.height < kMinSide) {
        return;
    }
    TQStorage::SetInt(kX, geometry.x);
    TQStorage::SetInt(kY, geometry.y);
    TQStorage::SetInt(kWidth, geometry.width);
    TQStorage::SetInt(kHeight, geometry.height);
    TQStorage::Save();
}

} // namespace km
