/*
 * Holds completion callbacks until Finish, then runs them in the order added.
 */
#include "engine/core/async_operation.h"

namespace km {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> fn) {
    if (!fn) {
        return;
    }
    if (done_) {
        fn(*this);
        return;
    }
    completed_.push_back(std::move(fn));
}

void AsyncOperation::Finish() {
    if (done_) {
        return;
    }
    progress_ = 1.0f;
    done_ = true;
    // Moved out first; a callback registering another finds done_ set and runs it at once.
    auto callbacks = std::move(completed_);
    completed_.clear();
    for (auto& fn : callbacks) {
        fn(*this);
    }
}

} // namespace km
