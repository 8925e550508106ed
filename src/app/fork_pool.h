// Runs numbered tasks in forked worker processes (the engine keeps process-wide state, so rooms
// cannot share one process) and hands each task's one-line answer back to the calling process,
// in the order they finish. With one job the tasks run in this process, in order.
#pragma once

#include <functional>
#include <string>

namespace km {

// `work(i)` runs in a worker and returns a line without newlines; `done(i, line)` runs here.
// Returns false when a worker stopped before its tasks were done (their answers are missing).
bool RunInForks(int taskCount, int jobs, const std::function<std::string(int)>& work,
                const std::function<void(int, const std::string&)>& done);

} // namespace km
