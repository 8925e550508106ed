/*
 * Checks how transforms combine along the parent chain and how prefab builders turn into placed
 * objects. World values are worked out from local ones through the parents, and the setters for
 * world values go the opposite way, so the tests set one side and read the other. Positions are
 * compared with a small tolerance, because rotation and scaling round. The prefab tests register a
 * builder under a path, instantiate it and look at the name, the place and what is left behind
 * when it fails.
 */
#include "engine/core/prefabs.h"
#include "engine/core/transform.h"
#include "engine_fixture.h"

#include <cmath>

namespace km::test {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected, const char* what) {
    // Compares each axis on its own; a rotation by 90 degrees goes through a rounded angle, so an
    // exact comparison could fail on tiny remainders.
    constexpr float kTolerance = 1e-4f;
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

using TransformTest = EngineFixture;

TEST_F(TransformTest, WorldValuesGoThroughTheHierarchy) {
    GameObject* board = GameObject::Create("board");
    GameObject* tile = GameObject::Create("tile", board);
    board->transform()->SetLocalPosition({10.0f, 5.0f, 1.0f});
    board->transform()->SetLocalRotationDegrees(90.0f);
    board->transform()->SetLocalScale({2.0f, 2.0f, 1.0f});
    tile->transform()->SetLocalPosition({1.0f, 0.0f, 0.5f});

    // The tile's local (1, 0, 0.5) is scaled to (2, 0, 0.5), turned by 90 degrees to (0, 2, 0.5)
    // and moved by (10, 5, 1), which gives (10, 7, 1.5).
    ExpectNear(tile->transform()->position(), {10.0f, 7.0f, 1.5f}, "scaled and rotated by the parent");
    EXPECT_FLOAT_EQ(tile->transform()->rotationDegrees(), 90.0f);
    ExpectNear(tile->transform()->lossyScale(), {2.0f, 2.0f, 1.0f}, "lossy scale");

    // This is the board's own position, so undoing move, turn and scale must leave a local
    // position of zero.
    tile->transform()->SetPosition({10.0f, 5.0f, 1.0f});
    ExpectNear(tile->transform()->localPosition(), {0.0f, 0.0f, 0.0f}, "SetPosition inverts the parents");
    const Vector3 p{3.0f, -4.0f, 2.0f};
    ExpectNear(tile->transform()->InverseTransformPoint(tile->transform()->TransformPoint(p)), p,
               "round trip");
}

// With world values kept, b stays at (7, 1) and its local position becomes (7 - 5) / 2 = 1 and (1
// - 0) / 2 = 0.5. Its world scale of 1 is kept in spite of the parent's 2.
TEST_F(TransformTest, SetParentKeepsWorldValuesOrLocalOnes) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    a->transform()->SetLocalPosition({5.0f, 0.0f});
    a->transform()->SetLocalScale({2.0f, 2.0f, 1.0f});
    b->transform()->SetLocalPosition({7.0f, 1.0f});

    b->transform()->SetParent(a->transform());
    ExpectNear(b->transform()->position(), {7.0f, 1.0f, 0.0f}, "world position kept");
    ExpectNear(b->transform()->localPosition(), {1.0f, 0.5f, 0.0f}, "local position adapted");
    ExpectNear(b->transform()->lossyScale(), {1.0f, 1.0f, 1.0f}, "world scale kept");
    EXPECT_EQ(a->transform()->GetChild(0), b->transform());

    // With false the local numbers stay and the world position gives way: b jumps from (7, 1) to
    // its local (1, 0.5). Without a parent it becomes a root of the same scene.
    b->transform()->SetParent(nullptr, false);
    ExpectNear(b->transform()->position(), {1.0f, 0.5f, 0.0f}, "local values kept");
    EXPECT_EQ(a->transform()->childCount(), 0u);
    EXPECT_EQ(b->scene(), a->scene());
}

TEST_F(TransformTest, HierarchyEdits) {
    GameObject* root = GameObject::Create("root");
    GameObject* x = GameObject::Create("x", root);
    GameObject* y = GameObject::Create("y", root);
    GameObject* deep = GameObject::Create("deep", y);

    LogCapture log;
    // deep lies below root through y, so this would close a loop. The call is refused with one log
    // line and root keeps having no parent.
    root->transform()->SetParent(deep->transform());
    EXPECT_EQ(root->transform()->parent(), nullptr) << "no cycles";
    EXPECT_EQ(log.lines.size(), 1u);

    // A path is followed one level at a time, from root to y and then to deep.
    EXPECT_EQ(root->transform()->Find("y/deep"), deep->transform());
    EXPECT_EQ(root->transform()->Find("deep"), nullptr) << "Find looks at direct children by name";
    EXPECT_TRUE(deep->transform()->IsChildOf(root->transform()));
    EXPECT_FALSE(x->transform()->IsChildOf(y->transform()));

    // y was created second; moving it to the front pushes x from index 0 to 1.
    y->transform()->SetAsFirstSibling();
    EXPECT_EQ(root->transform()->GetChild(0), y->transform());
    EXPECT_EQ(x->transform()->GetSiblingIndex(), 1);

    // Moving under an inactive parent deactivates.
    struct Watch : Component {
        int disabled = 0;
        void OnDisable() override { ++disabled; }
    };
    // x is active when it gets the component, so OnDisable can come only from the later move under
    // the inactive y.
    auto* w = x->AddComponent<Watch>();
    y->SetActive(false);
    x->transform()->SetParent(y->transform());
    EXPECT_EQ(w->disabled, 1);
    EXPECT_FALSE(x->activeInHierarchy());
}

using PrefabsTest = EngineFixture;

TEST_F(PrefabsTest, InstantiatesUnderAParentAtAPosition) {
    Prefabs::Register("Prefabs/Particles/Boom", [](GameObject& root) {
        root.transform()->SetLocalPosition({1.0f, 1.0f});
        GameObject::Create("Spark", &root);
    });
    ASSERT_TRUE(Prefabs::Exists("Prefabs/Particles/Boom"));
    GameObject* parent = GameObject::Create("effects");
    parent->transform()->SetLocalPosition({10.0f, 0.0f});

    GameObject* kept = Prefabs::Instantiate("Prefabs/Particles/Boom", parent);
    ASSERT_NE(kept, nullptr);
    // The instance takes the last part of the path as its name, without the folders before it.
    EXPECT_EQ(kept->name, "Boom");
    EXPECT_EQ(kept->transform()->parent(), parent->transform());
    // The builder's (1, 1) counts as local to the parent at (10, 0), which gives (11, 1).
    ExpectNear(kept->transform()->position(), {11.0f, 1.0f, 0.0f}, "builder's local position kept");
    EXPECT_NE(kept->transform()->Find("Spark"), nullptr);

    GameObject* placed = Prefabs::Instantiate("Prefabs/Particles/Boom", parent, {3.0f, 4.0f, 0.0f});
    ASSERT_NE(placed, nullptr);
    // The given position replaces the builder's own and is not added to the parent's; an offset
    // from (10, 0) would have given (13, 4).
    ExpectNear(placed->transform()->position(), {3.0f, 4.0f, 0.0f}, "placed in world space");
    EXPECT_NE(placed, kept);
}

// An unknown path and a builder that throws both end in null and one log line each, and the
// exception does not reach the caller.
TEST_F(PrefabsTest, MissingOrFailingTemplatesGiveNullAndOneLogLine) {
    Prefabs::Register("Prefabs/Broken", [](GameObject&) { throw std::runtime_error("no art"); });
    LogCapture log;
    EXPECT_FALSE(Prefabs::Exists("Prefabs/Nothing"));
    EXPECT_EQ(Prefabs::Instantiate("Prefabs/Nothing"), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Prefabs/Nothing"), std::string::npos);
    EXPECT_EQ(Prefabs::Instantiate("Prefabs/Broken"), nullptr);
    EXPECT_EQ(log.lines.size(), 2u);
    // The failed instance is looked for only after a frame, since removal of objects waits for the
    // frame's end.
    Frames(1);
    EXPECT_EQ(GameObject::Find("Broken"), nullptr) << "the half-built instance is removed";
}

} // namespace
} // namespace km::test
