// The process-wide bus of named events: parts of the game subscribe a callback to an event
// name and others raise it by name without knowing each other. Listeners run in the order
// they were added; changes to the listeners made while an event is raised count from the
// next raise. A listener on an engine object (component, game object) that has been freed is
// skipped and dropped, so a listener that forgot to unsubscribe cannot call into freed memory.
// Main thread only.
#pragma once

#include "engine/core/engine_object.h"

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace km {

class TQEventManager {
public:
    // A callback without arguments that knows what it calls: two listeners are equal when
    // they call the same method on the same object (or the same free function).
    class Listener {
    public:
        template <class T> static Listener Of(T* object, void (T::*method)()) {
            static_assert(sizeof(method) <= kMethodBytes, "member function pointer too large");
            Listener listener;
            listener.object = object;
            listener.type = &typeid(T);
            std::memcpy(listener.method.data(), &method, sizeof(method));
            listener.call = [object, method] { (object->*method)(); };
            if constexpr (std::is_base_of_v<EngineObject, T>) {
                listener.life = object->WeakToken();
                listener.watched = true;
            }
            return listener;
        }
        static Listener Of(void (*function)());

        // Does nothing once the listener's engine object has been freed.
        void operator()() const {
            if (!Gone()) {
                call();
            }
        }
        bool Gone() const { return watched && life.expired(); }
        bool operator==(const Listener& other) const {
            return object == other.object && *type == *other.type && method == other.method;
        }

    private:
        static constexpr std::size_t kMethodBytes = 2 * sizeof(void*);
        Listener() = default;
        const void* object = nullptr;
        const std::type_info* type = nullptr;
        std::array<unsigned char, kMethodBytes> method{};
        std::function<void()> call;
        std::weak_ptr<void> life;
        bool watched = false;
    };

    // Raised when the dialog background is removed.
    static inline const std::string eventPopAllDialogs = "eventPopAllDialogs";
    // Raised after the top dialog is popped.
    static inline const std::string eventPopOneDialog = "eventPopOneDialog";

    // Created on first use and kept for the whole run (never destroyed, so listeners that
    // unsubscribe while the program shuts down find it still there).
    static TQEventManager& Instance();

    // Adding the same listener twice makes it run twice.
    static void StartListening(std::string_view eventName, const Listener& listener);
    // Removes one occurrence; nothing when the event or the listener is unknown.
    static void StopListening(std::string_view eventName, const Listener& listener);
    // Removes one occurrence from every event.
    static void StopListening(const Listener& listener);
    // Nothing when nobody ever subscribed to the event.
    static void TriggerEvent(std::string_view eventName);

    void Init() {}

    TQEventManager(const TQEventManager&) = delete;
    TQEventManager& operator=(const TQEventManager&) = delete;

private:
    TQEventManager() = default;
    // Events are never removed, only their listeners.
    std::map<std::string, std::vector<Listener>, std::less<>> eventDictionary;
};

} // namespace km
