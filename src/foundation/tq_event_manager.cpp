/*
 * Keeps an ordered list of listeners for each event name and raises an event by running a copy of
 * its list. Listeners are matched by object, type and method bytes, so a caller unsubscribes with
 * a freshly built equal one instead of a handle. Each thread that calls in gets its own manager,
 * so a subscription and the raise meant for it must happen on the same thread.
 */
#include "foundation/tq_event_manager.h"

#include <algorithm>

namespace km {

namespace {

void DropGone(std::vector<TQEventManager::Listener>& listeners) {
    std::erase_if(listeners, [](const TQEventManager::Listener& listener) { return listener.Gone(); });
}

// Gone listeners go first: a new object at a freed one's address must find its own entry.
void RemoveOne(std::vector<TQEventManager::Listener>& listeners, const TQEventManager::Listener& listener) {
    DropGone(listeners);
    const auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end()) {
        // Takes out the earliest match, so a listener added twice still runs once per raise.
        listeners.erase(found);
    }
}

} // namespace

TQEventManager::Listener TQEventManager::Listener::Of(void (*function)()) {
    static_assert(sizeof(function) <= kMethodBytes, "function pointer too large");
    Listener listener;
    listener.type = &typeid(function);
    // The array starts zeroed, so bytes the pointer does not fill compare equal between two
    // listeners for the same function.
    std::memcpy(listener.method.data(), &function, sizeof(function));
    listener.call = function;
    return listener;
}

TQEventManager& TQEventManager::Instance() {
    thread_local TQEventManager* instance = new TQEventManager();
    return *instance;
}

void TQEventManager::StartListening(std::string_view eventName, const Listener& listener) {
    auto& events = Instance().eventDictionary;
    auto found = events.find(eventName);
    if (found == events.end()) {
        found = events.emplace(std::string(eventName), std::vector<Listener>{}).first;
    }
    DropGone(found->second);
    found->second.push_back(listener);
}

void TQEventManager::StopListening(std::string_view eventName, const Listener& listener) {
    auto& events = Instance().eventDictionary;
    const auto found = events.find(eventName);
    if (found != events.end()) {
        RemoveOne(found->second, listener);
    }
}

void TQEventManager::StopListening(const Listener& listener) {
    for (auto& [name, listeners] : Instance().eventDictionary) {
        RemoveOne(listeners, listener);
    }
}

void TQEventManager::TriggerEvent(std::string_view eventName) {
    auto& events = Instance().eventDictionary;
    const auto found = events.find(eventName);
    if (found == events.end()) {
        return;
    }
    // A copy, so that listeners may subscribe or unsubscribe while they run.
    const std::vector<Listener> listeners = found->second;
    for (const Listener& listener : listeners) {
        // An engine object freed by an earlier listener in this loop is skipped, because the check
        // is made at the call.
        listener();
    }
    // The iterator is still valid if a listener subscribed to a new event: inserting into a map
    // moves no entries.
    DropGone(found->second);
}

} // namespace km
