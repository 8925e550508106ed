/*
 * Exercises an event bus on which listeners subscribe by event name. Listeners append a text to
 * the vector behind g_calls, and Raise empties that vector, triggers the test's event and returns
 * what was called, so a comparison covers a single raise. The bus outlives the tests, and some
 * leave listeners subscribed that point to their own locals. The event name is therefore taken
 * from the running test and must not be raised by another one.
 */
#include "foundation/tq_event_manager.h"

#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace km {
namespace {

// Listeners have no access to the fixture, so they reach its list through this pointer. It is set
// only between SetUp and TearDown.
std::vector<std::string>* g_calls = nullptr;

// The object's name identifies it in the recorded calls; the event is kept because OnceOnly needs
// it to unsubscribe.
struct Subscriber {
    void OnEvent() { g_calls->push_back(name); }
    void OnOther() { g_calls->push_back(name + " other"); }
    // Unsubscribes while the event is being raised.
    void OnceOnly() {
        g_calls->push_back(name + " once");
        // This builds a new Listener value, which still finds the subscription because listeners
        // match by object and method.
        TQEventManager::StopListening(event, TQEventManager::Listener::Of(this, &Subscriber::OnceOnly));
    }
    std::string name;
    std::string event;
};

void FreeListener() {
    g_calls->push_back("free");
}

class TQEventManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls = &calls;
        // The bus lives for the whole run: every test uses its own event names.
        event = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override { g_calls = nullptr; }
    // The result is a copy, so a later raise does not alter it.
    std::vector<std::string> Raise() {
        calls.clear();
        TQEventManager::TriggerEvent(event);
        return calls;
    }

    std::vector<std::string> calls;
    std::string event;
};

using Calls = std::vector<std::string>;

TEST_F(TQEventManagerTest, UnknownEventDoesNothing) {
    EXPECT_TRUE(Raise().empty());
    TQEventManager::StopListening(event, TQEventManager::Listener::Of(&FreeListener));
    EXPECT_TRUE(Raise().empty());
}

// Subscribing the same listener twice gives two calls. One StopListening removes one subscription,
// the earliest: "a, b, a, free" becomes "b, a, free".
TEST_F(TQEventManagerTest, ListenersRunInOrderAndAreCountedPerSubscription) {
    Subscriber a{"a", event};
    Subscriber b{"b", event};
    const auto aEvent = TQEventManager::Listener::Of(&a, &Subscriber::OnEvent);
    TQEventManager::StartListening(event, aEvent);
    TQEventManager::StartListening(event, TQEventManager::Listener::Of(&b, &Subscriber::OnEvent));
    TQEventManager::StartListening(event, aEvent);
    TQEventManager::StartListening(event, TQEventManager::Listener::Of(&FreeListener));
    EXPECT_EQ(Raise(), (Calls{"a", "b", "a", "free"}));

    // Same method on another object, or another method on the same object, is another listener.
    TQEventManager::StopListening(event, TQEventManager::Listener::Of(&a, &Subscriber::OnOther));
    EXPECT_EQ(Raise().size(), 4u);
    TQEventManager::StopListening(event, aEvent);
    EXPECT_EQ(Raise(), (Calls{"b", "a", "free"}));
    TQEventManager::StopListening(event, TQEventManager::Listener::Of(&FreeListener));
    EXPECT_EQ(Raise(), (Calls{"b", "a"}));
}

TEST_F(TQEventManagerTest, StopListeningEverywhere) {
    Subscriber a{"a", event};
    const std::string second = event + "2";
    const auto listener = TQEventManager::Listener::Of(&a, &Subscriber::OnEvent);
    TQEventManager::StartListening(event, listener);
    TQEventManager::StartListening(second, listener);
    // Without an event name, the listener is removed from both events it was added to.
    TQEventManager::StopListening(listener);
    EXPECT_TRUE(Raise().empty());
    // The raise above left the list empty, so an entry found now could only come from the second
    // event.
    TQEventManager::TriggerEvent(second);
    EXPECT_TRUE(calls.empty());
}

// The removal happens while the bus is going through its listeners. b stands right behind a and
// must still be called in that raise, not skipped because the list became shorter.
TEST_F(TQEventManagerTest, SelfRemovalCountsFromTheNextRaise) {
    Subscriber a{"a", event};
    Subscriber b{"b", event};
    TQEventManager::StartListening(event, TQEventManager::Listener::Of(&a, &Subscriber::OnceOnly));
    TQEventManager::StartListening(event, TQEventManager::Listener::Of(&b, &Subscriber::OnEvent));
    EXPECT_EQ(Raise(), (Calls{"a once", "b"}));
    EXPECT_EQ(Raise(), (Calls{"b"}));
}

// Writes outside itself, so a call on a freed one shows up even without a memory checker.
struct ListeningComponent : Component {
    void OnEvent() { g_calls->push_back("component"); }
};

TEST_F(TQEventManagerTest, FreedComponentsAreSkippedAndDropped) {
    Application::ResetForTests();
    GameObject* object = GameObject::Create("listener");
    auto* component = object->AddComponent<ListeningComponent>();
    TQEventManager::StartListening(event,
                                   TQEventManager::Listener::Of(component, &ListeningComponent::OnEvent));
    EXPECT_EQ(Raise(), Calls{"component"});

    // Destroyed without unsubscribing; freed at the end of the frame.
    GameObject::Destroy(object);
    // Running a frame carries out the deferred destruction, after which the subscription refers to
    // a component that no longer exists.
    Application::RunFrame(1.0f / 60.0f);
    Subscriber b{"b", event};
    TQEventManager::StartListening(event, TQEventManager::Listener::Of(&b, &Subscriber::OnEvent));
    // b was subscribed after the dead component, so its call also shows that the raise carries on
    // past that entry.
    EXPECT_EQ(Raise(), Calls{"b"});
    Application::ResetForTests();
}

TEST(TQEventManagerNames, DialogEvents) {
    EXPECT_EQ(TQEventManager::eventPopAllDialogs, "eventPopAllDialogs");
    EXPECT_EQ(TQEventManager::eventPopOneDialog, "eventPopOneDialog");
}

} // namespace
} // namespace km
