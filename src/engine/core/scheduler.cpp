/*
 * Keeps a per-thread list of delayed calls and runs those that have come due. Add stamps each
 * entry with a rising sequence number and a due time on the chosen clock; RunDueCalls gathers the
 * due entries into a heap, fires them in order and then purges the dead ones. Cancelling only
 * marks an entry, so entry pointers stay valid while calls are running. Reset is the exception: it
 * frees the entries at once and raises a generation counter, which a running RunDueCalls checks
 * before it touches an entry again.
 */
#include "engine/core/scheduler.h"

#include "engine/core/engine_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace km {

namespace {

struct Entry {
    std::uint64_t seq = 0;
    const EngineObject* owner = nullptr;
    std::weak_ptr<void> token;
    std::string name;
    double due = 0.0;
    double interval = 0.0;
    bool repeating = false;
    TimeMode mode = TimeMode::GAME;
    Scheduler::Call fn;
    bool cancelled = false;
    std::int64_t lastFiredFrame = -1;

    // An empty weak_ptr counts as expired, so the owner test is needed: without it every
    // owner-less call would look dead.
    bool OwnerGone() const { return owner && token.expired(); }
    bool Live() const { return !cancelled && !OwnerGone(); }
};

struct SchedulerState {
    // Held by pointer because a running call may schedule others: the vector can then reallocate,
    // yet the Entry pointers in the heap of RunDueCalls still hold.
    std::vector<std::unique_ptr<Entry>> entries;
    std::uint64_t nextSeq = 1;
    std::size_t generation = 0; // bumped by Reset
};

SchedulerState& State() {
    thread_local SchedulerState s;
    return s;
}

double Now(TimeMode mode) {
    return mode == TimeMode::REAL ? Time::realtimeSinceStartup() : Time::time();
}

void Add(EngineObject* owner, std::string name, float delay, float interval, bool repeating,
         Scheduler::Call fn, TimeMode mode) {
    if (!fn) {
        return;
    }
    auto e = std::make_unique<Entry>();
    SchedulerState& s = State();
    e->seq = s.nextSeq++;
    e->owner = owner;
    if (owner) {
        e->token = owner->WeakToken();
    }
    e->name = std::move(name);
    e->due = Now(mode) + std::max(0.0f, delay);
    e->interval = interval;
    e->repeating = repeating;
    e->mode = mode;
    e->fn = std::move(fn);
    s.entries.push_back(std::move(e));
}

void Purge() {
    auto& entries = State().entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const auto& e) { return !e->Live(); }),
                  entries.end());
}

} // namespace

void Scheduler::Invoke(EngineObject* owner, std::string name, float delaySeconds, Call fn, TimeMode mode) {
    Add(owner, std::move(name), delaySeconds, 0.0f, false, std::move(fn), mode);
}

void Scheduler::InvokeRepeating(EngineObject* owner, std::string name, float delaySeconds,
                                float intervalSeconds, Call fn, TimeMode mode) {
    Add(owner, std::move(name), delaySeconds, intervalSeconds, true, std::move(fn), mode);
}

void Scheduler::CancelInvoke(const EngineObject* owner, std::string_view name) {
    for (auto& e : State().entries) {
        if (e->owner == owner && e->name == name) {
            e->cancelled = true;
        }
    }
}

void Scheduler::CancelInvoke(const EngineObject* owner) {
    for (auto& e : State().entries) {
        if (e->owner == owner) {
            e->cancelled = true;
        }
    }
}

// Owners are matched by address, so Live() is needed here: it leaves out cancelled entries that
// are not purged yet, and those of a freed owner whose address a new object may now have.
bool Scheduler::IsInvoking(const EngineObject* owner, std::string_view name) {
    const auto& entries = State().entries;
    return std::any_of(entries.begin(), entries.end(),
                       [&](const auto& e) { return e->owner == owner && e->name == name && e->Live(); });
}

bool Scheduler::IsInvoking(const EngineObject* owner) {
    const auto& entries = State().entries;
    return std::any_of(entries.begin(), entries.end(),
                       [&](const auto& e) { return e->owner == owner && e->Live(); });
}

void Scheduler::RunDueCalls() {
    SchedulerState& s = State();
    // Calls scheduled while this runs wait for the next frame.
    const std::uint64_t seqLimit = s.nextSeq;
    const std::int64_t frame = Time::frameCount();
    // Both clocks are read once, so a slow call does not make further real-time calls due within
    // the same pass.
    const double nowGame = Now(TimeMode::GAME);
    const double nowReal = Now(TimeMode::REAL);
    auto now = [&](const Entry& e) { return e.mode == TimeMode::REAL ? nowReal : nowGame; };
    auto due = [&](const Entry& e) {
        // The frame test holds back a repeating call with an interval <= 0: its due time is set to
        // now when it fires, so without the test it would go back into the heap for ever.
        return e.seq < seqLimit && e.Live() && !(e.lastFiredFrame == frame && e.interval <= 0.0) &&
               e.due <= now(e);
    };

    // Due calls in a min-heap by (due time, schedule order); a repeating call that is still
    // due after firing goes back in, so missed repeats interleave with the others correctly.
    struct Item {
        double due;
        std::uint64_t seq;
        Entry* entry;
    };
    // The standard heap functions keep the greatest element on top, so the comparison is turned
    // round to bring up the earliest due time, and the lower seq on a tie.
    auto later = [](const Item& a, const Item& b) {
        return a.due > b.due || (a.due == b.due && a.seq > b.seq);
    };
    std::vector<Item> heap;
    for (auto& e : s.entries) {
        if (due(*e)) {
            heap.push_back({e->due, e->seq, e.get()});
        }
    }
    std::make_heap(heap.begin(), heap.end(), later);
    // Entries stay allocated until Purge below, unless a call resets the scheduler.
    const std::size_t generation = s.generation;
    while (!heap.empty() && generation == s.generation) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const Item item = heap.back();
        heap.pop_back();
        Entry* next = item.entry;
        if (next->due != item.due || !due(*next)) {
            continue; // cancelled meanwhile
        }
        // The entry may be cancelled, or dropped by a reset, while the call runs.
        Call fn = next->fn;
        const std::string name = next->name;
        if (next->repeating) {
            next->lastFiredFrame = frame;
            // The next due time counts from the last due time, not from now, so repeats do not
            // drift. With due 1.0, interval 0.5 and now 2.2, the call fires for 1.0, 1.5 and 2.0
            // in this pass and is left at 2.5.
            next->due = next->interval > 0.0 ? next->due + next->interval : now(*next);
        } else {
            // Marked before the call runs, so IsInvoking is already false inside it unless the
            // call schedules itself again.
            next->cancelled = true;
        }
        try {
            fn();
        } catch (const std::exception& e) {
            TQDebug::LogProblem("Invoke \"" + name + "\" threw: " + e.what());
        }
        // The generation must be tested first: after a reset, next points to a freed entry.
        if (generation == s.generation && next->repeating && due(*next)) {
            heap.push_back({next->due, next->seq, next});
            std::push_heap(heap.begin(), heap.end(), later);
        }
    }
    Purge();
}

std::size_t Scheduler::PendingCount() {
    const auto& entries = State().entries;
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e->Live(); }));
}

void Scheduler::Reset() {
    ++State().generation;
    State().entries.clear();
}

} // namespace km
