/*
 * Runs numbered tasks in this process or spread over forked workers, each of which writes its
 * answers as index, tab, text and newline into a pipe of its own. The parent polls the pipes, cuts
 * the bytes into lines and hands each valid answer on as it arrives. Afterwards it reaps the
 * workers, runs the tasks of stripes that got no worker and reports whether an answer is missing.
 */
#include "app/fork_pool.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <vector>

namespace km {

namespace {

// A pipe may take only part of the text in one write, so this goes on from `done` until all of it
// is out; an error or a zero return gives up with false.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool RunInForks(int taskCount, int jobs, const std::function<std::string(int)>& work,
                const std::function<void(int, const std::string&)>& done) {
    if (jobs <= 1 || taskCount <= 1) {
        for (int i = 0; i < taskCount; ++i) {
            done(i, work(i));
        }
        return true;
    }
    jobs = std::min(jobs, taskCount);
    struct Worker {
        pid_t pid = -1;
        int fd = -1;
        std::string buffer;
    };
    std::vector<Worker> workers;
    // Output still buffered at the fork would be copied into the children and could appear twice.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    for (int w = 0; w < jobs; ++w) {
        int fds[2];
        if (pipe(fds) != 0) {
            break;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            break;
        }
        if (pid == 0) {
            close(fds[0]);
            // Worker w takes every jobs-th task from w on: with 7 tasks and 3 jobs, worker 0 runs
            // 0, 3 and 6, worker 1 runs 1 and 4, and worker 2 runs 2 and 5.
            for (int i = w; i < taskCount; i += jobs) {
                if (!WriteAll(fds[1], std::to_string(i) + '\t' + work(i) + '\n')) {
                    _exit(1);
                }
            }
            close(fds[1]);
            // _exit skips the static destructors and exit handlers, which belong to the parent.
            _exit(0);
        }
        // The parent must drop its copy of the write end, or read would never report the end of
        // the data.
        close(fds[1]);
        workers.push_back(Worker{pid, fds[0], {}});
    }
    if (static_cast<int>(workers.size()) < jobs) {
        // No worker for some stripes: those tasks run here once the workers are done.
        std::cerr << "could not start " << jobs << " worker processes; the rest run in this one\n";
    }
    std::vector<bool> answered(static_cast<std::size_t>(taskCount), false);
    std::vector<pollfd> polls;
    for (const Worker& w : workers) {
        polls.push_back(pollfd{w.fd, POLLIN, 0});
    }
    std::size_t open = workers.size();
    while (open > 0) {
        if (poll(polls.data(), polls.size(), -1) < 0) {
            break;
        }
        for (std::size_t k = 0; k < polls.size(); ++k) {
            if (polls[k].fd < 0 || !(polls[k].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            char chunk[4096];
            const ssize_t n = read(polls[k].fd, chunk, sizeof chunk);
            if (n <= 0) {
                close(polls[k].fd);
                // poll skips negative descriptors; the entry stays so that polls[k] and workers[k]
                // keep matching.
                polls[k].fd = -1;
                open -= 1;
                continue;
            }
            Worker& w = workers[k];
            w.buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t nl;
            // A read may stop in the middle of a line; the rest waits in the buffer for its
            // newline.
            while ((nl = w.buffer.find('\n')) != std::string::npos) {
                const std::string line = w.buffer.substr(0, nl);
                w.buffer.erase(0, nl + 1);
                const std::size_t tab = line.find('\t');
                int index = -1;
                try {
                    index = std::stoi(line.substr(0, tab));
                } catch (const std::exception&) {
                    continue;
                }
                if (tab == std::string::npos || index < 0 || index >= taskCount) {
                    continue;
                }
                answered[static_cast<std::size_t>(index)] = true;
                done(index, line.substr(tab + 1));
            }
        }
    }
    bool all = true;
    for (const Worker& w : workers) {
        int status = 0;
        waitpid(w.pid, &status, 0);
    }
    const int started = static_cast<int>(workers.size());
    for (int i = 0; i < taskCount; ++i) {
        if (answered[static_cast<std::size_t>(i)]) {
            continue;
        }
        // i % jobs is the number of the task's worker. With 3 jobs of which 2 started, tasks 2 and
        // 5 run here, while a gap in stripe 0 or 1 makes the result false.
        if (i % jobs >= started) {
            done(i, work(i));
        } else {
            all = false;
        }
    }
    return all;
}

} // namespace km
