/*
 * Checks how scenes are loaded, replaced, unloaded and searched, and what outlives them. The
 * fixture registers three scenes with the same layout, so names, paths and log lines differ only
 * by scene. Requests made during a frame are queued and carried out in order at its end, which is
 * why the tests run a frame before they look at the result. Objects in the persistent scene,
 * singletons among them, stay when a single load replaces the others.
 */
#include "engine/core/object_ref.h"
#include "engine/core/scene_manager.h"
#include "engine/core/singleton_component.h"
#include "engine_fixture.h"

namespace km::test {
namespace {

struct Marker : Component {
    // Without a list the component stays silent.
    explicit Marker(std::vector<std::string>* out = nullptr) : log(out) {}
    std::vector<std::string>* log;
    void Awake() override {
        if (log) {
            // Naming the scene here shows that the object already belongs to the scene under
            // construction when it wakes.
            log->push_back(gameObject()->name + " awake in " + gameObject()->scene()->name());
        }
    }
    void OnDestroy() override {
        if (log) {
            log->push_back(gameObject()->name + " destroyed");
        }
    }
};

struct Director : SingletonComponent<Director> {
    int requests = 0;
};

class SceneManagerTest : public EngineFixture {
protected:
    void SetUp() override {
        // The base resets the engine, so it has to run before the scenes are registered.
        EngineFixture::SetUp();
        for (const char* name : {"MainMenu", "Game", "Overlay"}) {
            // The builder is kept and runs again for each load of its scene. It holds the fixture
            // through this and writes to its log, so the fixture must outlive any load.
            SceneManager::RegisterScene(name, [this, name](Scene& scene) {
                // The scene can already be found by its name while its builder is still running.
                EXPECT_EQ(&scene, SceneManager::GetSceneByName(name));
                GameObject* root = GameObject::Create(std::string(name) + "Root");
                GameObject* panel = GameObject::Create("Panel", root);
                panel->AddComponent<Marker>(&log);
                // Gives each scene one inactive object, which the searches by name and path rely
                // on.
                GameObject::Create("Hidden", root)->SetActive(false);
            });
        }
    }
    std::vector<std::string> log;
};

TEST_F(SceneManagerTest, SingleLoadReplacesAtTheEndOfTheFrame) {
    ASSERT_TRUE(SceneManager::LoadScene("MainMenu"));
    EXPECT_EQ(SceneManager::sceneCount(), 0) << "nothing happens before the end of the frame";
    Frames(1);
    ASSERT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "MainMenu");
    EXPECT_EQ(log, (std::vector<std::string>{"Panel awake in MainMenu"}));
    ObjectRef<GameObject> menuRoot(GameObject::Find("MainMenuRoot"));
    ASSERT_TRUE(menuRoot);

    SceneManager::LoadScene("Game");
    Frames(1);
    EXPECT_FALSE(menuRoot);
    ASSERT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Game");
    // "Panel destroyed" comes before the Game panel wakes: the old scene is gone before the new
    // one is built.
    EXPECT_EQ(
        log, (std::vector<std::string>{"Panel awake in MainMenu", "Panel destroyed", "Panel awake in Game"}));

    // Loading the scene that is loaded gives a fresh one.
    ObjectRef<GameObject> gameRoot(GameObject::Find("GameRoot"));
    // A request for the current scene is not skipped; the old root dies and another object takes
    // its name.
    SceneManager::LoadScene("Game");
    Frames(1);
    EXPECT_FALSE(gameRoot);
    EXPECT_NE(GameObject::Find("GameRoot"), nullptr);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
}

// MainMenu is the only loaded scene when its unload is asked for, and the last scene may not go.
// The queued load of Game makes the request valid, because it is carried out first and MainMenu is
// no longer the last one by then.
TEST_F(SceneManagerTest, UnloadMayFollowALoadAskedForInTheSameFrame) {
    SceneManager::LoadScene("MainMenu");
    Frames(1);
    SceneManager::LoadScene("Game", LoadSceneMode::ADDITIVE);
    auto unload = SceneManager::UnloadSceneAsync("MainMenu");
    ASSERT_NE(unload, nullptr);
    Frames(1);
    EXPECT_TRUE(unload->isDone());
    ASSERT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Game") << "the next loaded scene becomes active";
}

TEST_F(SceneManagerTest, AdditiveLoadAndUnload) {
    std::vector<std::string> events;
    const int loadedId = SceneManager::AddSceneLoadedListener([&](Scene& s, LoadSceneMode mode) {
        events.push_back("loaded " + s.name() + (mode == LoadSceneMode::ADDITIVE ? " additive" : " single"));
    });
    const int unloadedId = SceneManager::AddSceneUnloadedListener(
        [&](const std::string& name) { events.push_back("unloaded " + name); });
    // Both loads are queued in one frame and run in order: the single one sets the active scene,
    // the additive one joins it.
    SceneManager::LoadScene("Game");
    SceneManager::LoadScene("Overlay", LoadSceneMode::ADDITIVE);
    Frames(1);
    ASSERT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Game") << "an additive load leaves the active scene";
    EXPECT_NE(GameObject::Find("OverlayRoot"), nullptr);

    auto unload = SceneManager::UnloadSceneAsync("Overlay");
    ASSERT_NE(unload, nullptr);
    // The operation is returned at once, but the scene leaves only at the end of the frame.
    EXPECT_FALSE(unload->isDone());
    Frames(1);
    EXPECT_TRUE(unload->isDone());
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(GameObject::Find("OverlayRoot"), nullptr);
    // A refused unload gives null instead of an operation, and the event list below shows no entry
    // for it.
    EXPECT_EQ(SceneManager::UnloadSceneAsync("Game"), nullptr) << "the last scene stays";
    EXPECT_EQ(SceneManager::UnloadSceneAsync("Overlay"), nullptr) << "not loaded";
    EXPECT_EQ(events, (std::vector<std::string>{"loaded Game single", "loaded Overlay additive",
                                                "unloaded Overlay"}));
    // The listeners write to a local list, so they must be removed before the test returns.
    SceneManager::RemoveListener(loadedId);
    SceneManager::RemoveListener(unloadedId);
}

TEST_F(SceneManagerTest, BackgroundLoadReportsProgressAndHoldsActivation) {
    SceneManager::LoadScene("MainMenu");
    Frames(1);
    auto op = SceneManager::LoadSceneAsync("Game");
    ASSERT_NE(op, nullptr);
    // Loading may go on, but the switch to the new scene waits until this is set to true.
    op->allowSceneActivation = false;
    int completed = 0;
    op->OnCompleted([&](AsyncOperation& done) {
        EXPECT_EQ(done.progress(), 1.0f);
        ++completed;
    });
    SceneManager::LoadScene("Overlay", LoadSceneMode::ADDITIVE); // queued behind the held load

    std::vector<float> progress;
    // Runs three frames longer than the load needs, to show that progress stays put while it is
    // held.
    for (int i = 0; i < SceneManager::kAsyncLoadFrames + 3; ++i) {
        Frames(1);
        progress.push_back(op->progress());
    }
    EXPECT_FLOAT_EQ(progress[0], 0.3f);
    EXPECT_FLOAT_EQ(progress[1], 0.6f);
    for (std::size_t i = 2; i < progress.size(); ++i) {
        // Progress grows by 0.3 a frame and stops at 0.9; the last tenth belongs to the
        // activation, and 1.0 is seen only in the completion callback.
        EXPECT_FLOAT_EQ(progress[i], 0.9f);
    }
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "MainMenu") << "held: the old scene stays";
    // Overlay was asked for without any hold of its own, yet it must wait, since requests do not
    // overtake each other.
    EXPECT_EQ(SceneManager::GetSceneByName("Overlay"), nullptr);
    EXPECT_EQ(GameObject::Find("GameRoot"), nullptr) << "nothing of the new scene exists before activation";

    op->allowSceneActivation = true;
    // One frame is enough for both: Game replaces MainMenu, and the additive Overlay behind it is
    // loaded as well.
    Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Game");
    EXPECT_NE(SceneManager::GetSceneByName("Overlay"), nullptr);
    EXPECT_EQ(SceneManager::GetSceneByName("MainMenu"), nullptr);
    int late = 0;
    op->OnCompleted([&](AsyncOperation&) { ++late; });
    EXPECT_EQ(late, 1) << "a callback added after completion runs at once";
}

TEST_F(SceneManagerTest, DontDestroyOnLoadSurvivesSingleLoads) {
    SceneManager::LoadScene("MainMenu");
    Frames(1);
    GameObject* keeper = GameObject::Create("Keeper");
    GameObject* child = GameObject::Create("KeeperChild", keeper);
    child->AddComponent<Marker>(&log);
    // Only roots belong directly to a scene, so moving the child means moving Keeper with it, and
    // both are there after the single load.
    SceneManager::DontDestroyOnLoad(child); // takes its whole root along
    EXPECT_EQ(keeper->scene(), &SceneManager::PersistentScene());
    SceneManager::LoadScene("Game");
    Frames(1);
    EXPECT_EQ(GameObject::Find("Keeper/KeeperChild"), child);
    EXPECT_EQ(SceneManager::sceneCount(), 1) << "the persistent scene is not counted";
}

// A bare name is searched at any depth, scene by scene in load order, while a name with slashes is
// followed from a root; a leading slash makes no difference. Inactive objects are found only when
// asked for, by either form.
TEST_F(SceneManagerTest, FindByNameAndPath) {
    SceneManager::LoadScene("Game");
    SceneManager::LoadScene("Overlay", LoadSceneMode::ADDITIVE);
    Frames(1);
    GameObject* gamePanel = SceneManager::GetSceneByName("Game")->FindObject("Panel");
    ASSERT_NE(gamePanel, nullptr);
    struct Case {
        const char* query;
        bool includeInactive;
        // Both scenes hold a Panel and a Hidden, so the name of the parent tells which of them was
        // found.
        const char* expectedParent; // nullptr: not found
    };
    const Case cases[] = {
        {"Panel", false, "GameRoot"}, // first loaded scene first
        {"OverlayRoot/Panel", false, "OverlayRoot"},
        {"/OverlayRoot/Panel", false, "OverlayRoot"},
        {"Hidden", false, nullptr},
        {"Hidden", true, "GameRoot"},
        {"GameRoot/Hidden", false, nullptr},
        {"GameRoot/Hidden", true, "GameRoot"},
        {"GameRoot/Missing", true, nullptr},
        {"Nothing", true, nullptr},
    };
    for (const Case& tc : cases) {
        GameObject* found = SceneManager::FindObject(tc.query, tc.includeInactive);
        if (!tc.expectedParent) {
            EXPECT_EQ(found, nullptr) << tc.query;
        } else {
            ASSERT_NE(found, nullptr) << tc.query;
            EXPECT_EQ(found->transform()->parent()->gameObject()->name, tc.expectedParent) << tc.query;
        }
    }
}

TEST_F(SceneManagerTest, UnknownScenesAreRefusedWithOneLogLine) {
    LogCapture capture;
    EXPECT_FALSE(SceneManager::LoadScene("Nope"));
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nope"), nullptr);
    // One line from each of the two refused calls.
    EXPECT_EQ(capture.lines.size(), 2u);
    Frames(1);
    // A refused request leaves nothing in the queue, so the frame loads no scene.
    EXPECT_EQ(SceneManager::sceneCount(), 0);
}

// An object made before any load still gets a scene. That scene is an ordinary one: a single load
// destroys it with what it holds.
TEST_F(SceneManagerTest, ObjectsWithoutASceneGoToAnUntitledOneThatASingleLoadReplaces) {
    GameObject* loose = GameObject::Create("Loose");
    ASSERT_NE(loose->scene(), nullptr);
    EXPECT_EQ(loose->scene()->name(), "Untitled");
    ObjectRef<GameObject> ref(loose);
    SceneManager::LoadScene("Game");
    Frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(SceneManagerTest, SingletonsAreFoundOrMadeAndSurviveSceneChanges) {
    SceneManager::LoadScene("MainMenu");
    Frames(1);
    // Nothing has made a Director yet, so this call creates an object named after the type; the
    // next call must return the same one.
    Director* director = Director::Instance();
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(director->gameObject()->name, "Director");
    EXPECT_EQ(Director::Instance(), director);
    // Changed by hand so that the check after the scene change can tell the kept instance from a
    // new one, which would start at 0.
    director->requests = 3;

    GameObject* second = GameObject::Create("SecondDirector");
    second->AddComponent<Director>();
    ObjectRef<GameObject> secondRef(second);
    SceneManager::LoadScene("Game");
    Frames(2);
    EXPECT_FALSE(secondRef) << "a second instance removes itself";
    EXPECT_EQ(Director::Instance(), director);
    EXPECT_EQ(Director::Instance()->requests, 3);

    // A singleton placed on an object of its own is found, not duplicated.
    Application::ResetForTests();
    // HasInstance only asks; Instance would have created a Director here and spoiled the case
    // below.
    EXPECT_FALSE(Director::HasInstance());
    GameObject* placed = GameObject::Create("Placed");
    auto* placedDirector = placed->AddComponent<Director>();
    EXPECT_EQ(Director::Instance(), placedDirector);
    // A singleton placed by hand ends up in the persistent scene too, so a later single load does
    // not take it away.
    EXPECT_EQ(placed->scene(), &SceneManager::PersistentScene());
}

} // namespace
} // namespace km::test
