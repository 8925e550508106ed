/*
 * Drives the engine frame by frame and compares the exact order of component callbacks, queries
 * and frame hooks with written lists. A Probe appends its calls to a list in the fixture, so calls
 * made directly by AddComponent, SetActive or SetEnabled and calls made later by Frames end up in
 * one sequence. Tests that look at only part of a run clear the log after their setup, then act,
 * run frames and compare. Destruction takes effect at the end of a frame, so checks for it need a
 * frame after the request. The last test runs in a process of its own and looks at the exit code.
 */
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "engine/core/prefabs.h"
#include "engine/core/scene_manager.h"
#include "engine/core/singleton_component.h"
#include "engine_fixture.h"

namespace km::test {
namespace {

// Writes "<name>.<Call>" for every lifecycle call into a shared list.
struct Probe : Component {
    Probe(std::vector<std::string>& out, std::string id) : log(out), name(std::move(id)) {}
    std::vector<std::string>& log;
    std::string name;
    int setting = 0;
    // Starts at -1 so that an Awake that never ran can be told from one that saw the default
    // setting of 0.
    int settingSeenInAwake = -1;
    // Runs after Update has been noted, so whatever it triggers stands behind this probe's own
    // Update in the log.
    std::function<void(Probe&)> onUpdate;

    void Note(const char* call) { log.push_back(name + "." + call); }
    void Awake() override {
        // A builder may change setting after AddComponent returns; the copy taken here shows
        // whether Awake waited for that.
        settingSeenInAwake = setting;
        Note("Awake");
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (onUpdate) {
            onUpdate(*this);
        }
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationFocus(bool focused) override { Note(focused ? "Focus(true)" : "Focus(false)"); }
    void OnApplicationQuit() override { Note("Quit"); }
};

using Log = std::vector<std::string>;

// The log outlives every Probe: the fixture's teardown still calls OnDisable/OnDestroy.
class LifecycleTest : public EngineFixture {
protected:
    Log log;
    Log unwatched; // for probes whose calls a test does not look at
};

// Destroy is asked for between frames, yet the third frame still gives p its Update and LateUpdate
// before OnDisable and OnDestroy. The full list therefore holds one Start but three pairs of
// Update and LateUpdate.
TEST_F(LifecycleTest, CallsComeInLifecycleOrder) {
    GameObject* o = GameObject::Create("o");
    auto* p = o->AddComponent<Probe>(log, "p");
    EXPECT_EQ(p->gameObject(), o);
    EXPECT_EQ(log, (Log{"p.Awake", "p.OnEnable"})) << "Awake and OnEnable run inside AddComponent";
    Frames(2);
    GameObject::Destroy(o);
    EXPECT_EQ(log.back(), "p.LateUpdate") << "destruction waits for the end of the frame";
    Frames(1);
    EXPECT_EQ(log, (Log{"p.Awake", "p.OnEnable", "p.Start", "p.Update", "p.LateUpdate", "p.Update",
                        "p.LateUpdate", "p.Update", "p.LateUpdate", "p.OnDisable", "p.OnDestroy"}));
}

// Destroying the parent marks the child at once, but both stay alive, can be found and keep their
// references true until the frame ends. After that the references to the objects, the component
// and the transform are all empty.
TEST_F(LifecycleTest, DestroyIsDeferredAndWeakReferencesNoticeIt) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent);
    auto* childProbe = child->AddComponent<Probe>(log, "child");
    ObjectRef<GameObject> parentRef(parent);
    ObjectRef<GameObject> childRef(child);
    ObjectRef<Probe> probeRef(childProbe);
    // A reference converted to the base type must follow the same component, so it has to go empty
    // together with probeRef.
    ObjectRef<Component> asComponent = probeRef;
    ObjectRef<Transform> transformRef(child->transform());

    GameObject::Destroy(parent);
    GameObject::Destroy(parent); // twice is harmless
    EXPECT_TRUE(parentRef && childRef && probeRef);
    EXPECT_TRUE(child->destroyRequested()) << "children go with their parent";
    EXPECT_EQ(GameObject::Find("child"), child) << "still there until the end of the frame";
    Frames(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(probeRef.Get(), nullptr);
    EXPECT_FALSE(asComponent);
    EXPECT_FALSE(transformRef);
    EXPECT_EQ(GameObject::Find("child"), nullptr);
    EXPECT_EQ(log.back(), "child.OnDestroy");
}

// Two components are added and one is destroyed, so a count of 1 also shows that the object's
// transform is not among the counted ones. The lookup by type then has to skip the destroyed a and
// return b.
TEST_F(LifecycleTest, DestroyingAComponentKeepsItsObject) {
    GameObject* o = GameObject::Create("o");
    auto* a = o->AddComponent<Probe>(log, "a");
    o->AddComponent<Probe>(log, "b");
    Component::Destroy(a);
    Frames(1);
    EXPECT_EQ(o->componentCount(), 1u);
    EXPECT_EQ(o->GetComponent<Probe>()->name, "b");
}

TEST_F(LifecycleTest, DelayedDestroyUsesGameTime) {
    GameObject* o = GameObject::Create("o");
    ObjectRef<GameObject> ref(o);
    // With steps of 1/60 s, 29 frames make about 0.483 s, which is too early, and the 30th reaches
    // 0.5 s. The float step is rounded slightly up, so thirty of them do not fall short of the
    // delay.
    GameObject::Destroy(o, 0.5f);
    Frames(29);
    EXPECT_TRUE(ref);
    Frames(1);
    EXPECT_FALSE(ref);
}

// Start calls for a frame are made before its Update calls. Components added during an Update are
// awake and enabled at once but have missed that step, so they get neither Update nor LateUpdate
// in this frame. In the next one both are started before the older spawner gets its Update.
TEST_F(LifecycleTest, ComponentsAddedDuringUpdateStartNextFrame) {
    GameObject* o = GameObject::Create("o");
    auto* spawner = o->AddComponent<Probe>(log, "spawner");
    Frames(1);
    log.clear();
    spawner->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        GameObject::Create("new")->AddComponent<Probe>(log, "new");
        self.gameObject()->AddComponent<Probe>(log, "sibling");
    };
    Frames(2);
    EXPECT_EQ(log, (Log{"spawner.Update", "new.Awake", "new.OnEnable", "sibling.Awake", "sibling.OnEnable",
                        "spawner.LateUpdate", "new.Start", "sibling.Start", "spawner.Update", "new.Update",
                        "sibling.Update", "spawner.LateUpdate", "new.LateUpdate", "sibling.LateUpdate"}));
}

// The frame visits only components with work; what an Update changes still reaches the rest
// of the same frame by creation order, across many components (rows beyond one machine word).
TEST_F(LifecycleTest, EnablingAndDisablingDuringUpdateFollowCreationOrder) {
    std::vector<Probe*> probes;
    for (int i = 0; i < 150; ++i) {
        GameObject* o = GameObject::Create("o" + std::to_string(i));
        // The watched indexes lie far apart on purpose: 5 and 10 are close together, while 70, 100
        // and 140 fall into later groups of 64. The other probes write to a separate list, which
        // keeps the expected one short.
        const bool watched = i == 5 || i == 10 || i == 70 || i == 100 || i == 140;
        probes.push_back(o->AddComponent<Probe>(watched ? log : unwatched, "p" + std::to_string(i)));
    }
    // Starts all 150 probes, so that enabling p5 or p100 again later gives OnEnable without
    // another Start.
    Frames(1);
    probes[5]->SetEnabled(false);
    probes[100]->gameObject()->SetActive(false);
    GameObject* late = GameObject::Create("late");
    late->SetActive(false);
    // Added to an inactive object, so Awake is held back until the object is activated in the
    // middle of a later Update pass.
    auto* fresh = late->AddComponent<Probe>(log, "fresh");
    Frames(1);
    // Drops the OnDisable entries of p5 and p100 and the calls of the settling frame; the expected
    // list begins with the change itself.
    log.clear();
    probes[10]->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        probes[5]->SetEnabled(true);                // before: its Update waits a frame
        probes[70]->SetEnabled(false);              // after: not called this frame
        probes[100]->gameObject()->SetActive(true); // after: called this frame
        late->SetActive(true);                      // never started: Start next frame
    };
    Frames(2);
    // In the first frame the pass stands at p10, so p5 has missed its Update but still gets
    // LateUpdate, which is a separate pass after it. The disabled p70 gets neither, p100 gets
    // both, and fresh has to wait for its Start. The second frame then calls p5, p10, p100, p140
    // and fresh in creation order, after fresh.Start.
    EXPECT_EQ(log,
              (Log{"p10.Update",      "p5.OnEnable",     "p70.OnDisable",   "p100.OnEnable", "fresh.Awake",
                   "fresh.OnEnable",  "p100.Update",     "p140.Update",     "p5.LateUpdate", "p10.LateUpdate",
                   "p100.LateUpdate", "p140.LateUpdate", "fresh.Start",     "p5.Update",     "p10.Update",
                   "p100.Update",     "p140.Update",     "fresh.Update",    "p5.LateUpdate", "p10.LateUpdate",
                   "p100.LateUpdate", "p140.LateUpdate", "fresh.LateUpdate"}));
    EXPECT_TRUE(fresh->enabled());

    // Rows close up once components leave; the order and the calls stay the same.
    for (int i = 0; i < 150; i += 3) {
        // Indexes 0, 3, 6 up to 147 go, which is 50 objects, and each watched probe stays. The
        // survivors therefore move closer together while their relative order must hold.
        if (i != 5 && i != 10 && i != 70 && i != 100 && i != 140) {
            GameObject::Destroy(probes[i]->gameObject());
        }
    }
    // The destroyed objects leave at the end of this frame, so the next one is the first to run
    // without them.
    Frames(1);
    log.clear();
    probes[70]->SetEnabled(true);
    Frames(1);
    // p70 is enabled between frames, so its OnEnable comes first. It was started long ago and
    // takes its old place between p10 and p100, with no second Start.
    EXPECT_EQ(log, (Log{"p70.OnEnable", "p5.Update", "p10.Update", "p70.Update", "p100.Update", "p140.Update",
                        "fresh.Update", "p5.LateUpdate", "p10.LateUpdate", "p70.LateUpdate",
                        "p100.LateUpdate", "p140.LateUpdate", "fresh.LateUpdate"}));
}

// A component added under an inactive parent stays silent, even though its own object is active by
// itself. Activating the parent runs Awake and OnEnable at once, without waiting for a frame.
TEST_F(LifecycleTest, ActivationDrivesEnableDisableAndDefersAwake) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent);
    parent->SetActive(false);
    auto* p = child->AddComponent<Probe>(log, "p");
    EXPECT_TRUE(log.empty()) << "no Awake on an inactive object";
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    Frames(1);
    EXPECT_TRUE(log.empty());

    parent->SetActive(true);
    EXPECT_EQ(log, (Log{"p.Awake", "p.OnEnable"}));
    p->SetEnabled(false);
    // Repeats the state already set; the list holds only one OnDisable for the two calls.
    p->SetEnabled(false);
    // The component is disabled during this frame, so even its Start is held back until it is
    // enabled again.
    Frames(1);
    p->SetEnabled(true);
    Frames(1);
    child->SetActive(false);
    EXPECT_EQ(log, (Log{"p.Awake", "p.OnEnable", "p.OnDisable", "p.OnEnable", "p.Start", "p.Update",
                        "p.LateUpdate", "p.OnDisable"}));
}

// Inside a builder AddComponent does not wake the component, so values set afterwards are in place
// when Awake runs. Once the builder returns, the root's component gets Awake and OnEnable before
// the child's.
TEST_F(LifecycleTest, BuilderComponentsAwakeAfterTheBuilder) {
    Prefabs::Register("Prefabs/Probe", [&](GameObject& root) {
        auto* p = root.AddComponent<Probe>(log, "root");
        // Set after AddComponent; if Awake ran inside that call, it would have seen 0 instead of
        // 7.
        p->setting = 7;
        GameObject* child = GameObject::Create("child", &root);
        child->AddComponent<Probe>(log, "child");
        log.push_back("builder done");
    });
    GameObject* o = Prefabs::Instantiate("Prefabs/Probe");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetComponent<Probe>()->settingSeenInAwake, 7);
    EXPECT_EQ(log, (Log{"builder done", "root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"}));
}

// Pause, focus and quit calls arrive directly, with no frame run in between. Repeating a state or
// quitting twice adds nothing, and b on its inactive object hears none of them.
TEST_F(LifecycleTest, ApplicationEventsReachActiveComponents) {
    GameObject::Create("a")->AddComponent<Probe>(log, "a");
    GameObject* inactive = GameObject::Create("b");
    inactive->AddComponent<Probe>(log, "b");
    inactive->SetActive(false);
    log.clear();
    Application::SetPaused(true);
    Application::SetPaused(true); // no change, no call
    Application::SetFocus(false);
    Application::SetPaused(false);
    Application::Quit();
    Application::Quit();
    EXPECT_EQ(log, (Log{"a.Pause(true)", "a.Focus(false)", "a.Pause(false)", "a.Quit"}));
    EXPECT_TRUE(Application::isQuitting());
}

TEST_F(LifecycleTest, ComponentQueries) {
    struct A : Component {};
    struct B : A {};
    struct C : Component {};
    GameObject* root = GameObject::Create("root");
    GameObject* mid = GameObject::Create("mid", root);
    GameObject* leaf = GameObject::Create("leaf", mid);
    auto* a = root->AddComponent<A>();
    auto* b = leaf->AddComponent<B>();
    auto* c = mid->AddComponent<C>();
    EXPECT_EQ(root->GetComponent<A>(), a);
    EXPECT_EQ(root->GetComponent<C>(), nullptr);
    EXPECT_EQ(leaf->GetComponent<A>(), b) << "a derived type counts";
    // The search covers the object itself as well as its descendants and lists the root's match
    // before the deeper one. The C on mid does not match A and is left out.
    EXPECT_EQ(root->GetComponentsInChildren<A>(), (std::vector<A*>{a, b}));
    EXPECT_EQ(leaf->GetComponentInParent<C>(), c);
    EXPECT_EQ(c->GetComponentInChildren<B>(), b);
    // Deactivating mid hides leaf and its B too, though leaf itself was not switched off. The
    // searches below find b again only when inactive objects are asked for.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<B>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<B>(true), b);
    EXPECT_EQ(FindObjectOfType<B>(), nullptr);
    EXPECT_EQ(FindObjectOfType<B>(true), b);
}

TEST_F(LifecycleTest, ThrowingCallbacksAreLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("update broke"); }
    };
    // Created before the probe, so its exception comes first and the probe's calls show that the
    // frame went on.
    GameObject::Create("t")->AddComponent<Thrower>();
    GameObject::Create("p")->AddComponent<Probe>(log, "p");
    LogCapture capture;
    Frames(1);
    EXPECT_EQ(log.back(), "p.LateUpdate");
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("update broke"), std::string::npos);
}

// Hooks of one phase run by their order value, so b with order 1 comes after a although it was
// added first. The phases themselves surround the component calls: input before Start, then tweens
// after LateUpdate and render last.
TEST_F(LifecycleTest, FrameHooksRunInPhaseOrder) {
    GameObject::Create("p")->AddComponent<Probe>(log, "p");
    Application::AddFrameHook(FramePhase::RENDER, "test.render", [&] { log.push_back("render"); });
    Application::AddFrameHook(
        FramePhase::TWEENS, "test.tweens.b", [&] { log.push_back("tweens b"); }, 1);
    Application::AddFrameHook(FramePhase::TWEENS, "test.tweens.a", [&] { log.push_back("tweens a"); });
    Application::AddFrameHook(FramePhase::TWEENS, "test.tweens.throws",
                              [] { throw std::runtime_error("hook"); });
    Application::AddFrameHook(FramePhase::INPUT, "test.input", [&] { log.push_back("input"); });
    // Adding a hook under a name already in use replaces the earlier one, so only "input replaced"
    // may appear.
    Application::AddFrameHook(FramePhase::INPUT, "test.input", [&] { log.push_back("input replaced"); });
    log.clear();
    LogCapture capture;
    Frames(1);
    // The hooks write to this test's log by reference, so they are taken out before the fixture
    // goes away.
    for (const char* name :
         {"test.render", "test.tweens.a", "test.tweens.b", "test.tweens.throws", "test.input"}) {
        Application::RemoveFrameHook(name);
    }
    EXPECT_FALSE(Application::HasFrameHook("test.input"));
    EXPECT_EQ(capture.lines.size(), 1u) << "a throwing hook is one log line";
    EXPECT_EQ(log, (Log{"input replaced", "p.Start", "p.Update", "p.LateUpdate", "tweens a", "tweens b",
                        "render"}));
}

struct KeptToTheEnd : SingletonComponent<KeptToTheEnd> {};

// A singleton the scenes still hold when the program exits goes with the static destructors.
// Those once freed the component registry first, and the singleton's destructor then wrote into
// it (a heap use after free at the exit of every `profile show`). A fresh process, so the
// statics are made in the order a program makes them.
TEST(LifecycleAtExit, ASingletonStillHeldAtExitGoesSafely) {
    // In this style the child process runs the test binary anew up to this point instead of
    // carrying on from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit runs the static destructors inside the child, so a crash in one of them ends it by
    // a signal or another code and the check for 0 fails.
    EXPECT_EXIT(
        {
            KeptToTheEnd::Instance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace km::test
