/*
 * Checks where a transform ends up in the world given its parents, and how changes to the tree are
 * recorded. Most tests build objects with Make, in an engine that the fixture creates anew, then
 * set local or world values and read back the other kind. Later ones follow the active state down
 * the tree and the change marks up it, where two sets of marks serve two readers that clear them
 * at different times.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"

using namespace engine;

namespace {
class TransformTest : public ::testing::Test {
  protected:
    Engine engine;
    // The scene owns the object, so the reference is good while the engine lives. A null parent
    // means the root.
    Transform& Make(const char* name, Transform* parent = nullptr) {
        return engine.scene().CreateObject(name, parent)->transform();
    }
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST_F(TransformTest, WorldPlacementComposesThroughTheParentChain) {
    Transform& p = Make("p");
    p.SetLocalPosition({10, 0, 0});
    p.SetLocalEuler({0, 90, 0});
    p.SetLocalScale({2, 2, 2});
    Transform& c = Make("c", &p);
    c.SetLocalPosition({0, 0, 1});
    // +Z turned 90 degrees about Y points along +X; scaled by 2.
    ExpectNear(c.position(), {12, 0, 0});
    ExpectNear(c.forward(), {1, 0, 0});
    ExpectNear(c.worldScale(), {2, 2, 2});
    // A world position is converted back through the parent: (10, 5, 0) less (10, 0, 0) is (0, 5,
    // 0), the turn about Y leaves that alone, and dividing by the scale of 2 gives 2.5.
    c.SetPosition({10, 5, 0});
    ExpectNear(c.localPosition(), {0, 2.5f, 0});
    ExpectNear(Vector3(c.LocalToWorld()[3]), {10, 5, 0});
    ExpectNear(c.ToLocalPoint(c.ToWorldPoint({1, 2, 3})), {1, 2, 3});
}

TEST_F(TransformTest, EulerAnglesRoundTripInDegrees) {
    // Angles come back in 0 .. 360, so 350 must not return as -10. No case has X at 90, where the
    // Y and Z turns share an axis and many triples give the same rotation.
    const Vector3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30}, {350, 270, 5}};
    for (const Vector3& e : cases) {
        SCOPED_TRACE(::testing::Message() << e.x << "," << e.y << "," << e.z);
        const Quaternion q = math::FromEuler(e);
        ExpectNear(math::ToEuler(q), e, 1e-3f);
    }
    // Z applies first, then X, then Y.
    const Quaternion q = math::FromEuler({90, 90, 0});
    // The X turn takes +Z to -Y, which the Y turn leaves in place. With Y first it would go to +X
    // and stay there, so the result tells the two orders apart.
    ExpectNear(q * Vector3(0, 0, 1), {0, -1, 0});
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementOnlyWhenAsked) {
    Transform& p = Make("p");
    p.SetLocalPosition({5, 0, 0});
    Transform& a = Make("a");
    a.SetLocalPosition({1, 1, 1});
    // Keeping the world placement rewrites the local one: 1 - 5 = -4 on X.
    a.SetParent(&p, true);
    ExpectNear(a.position(), {1, 1, 1});
    ExpectNear(a.localPosition(), {-4, 1, 1});
    Transform& b = Make("b");
    b.SetLocalPosition({1, 1, 1});
    // Here the local values stay, so the object jumps to 5 + 1 = 6 on X.
    b.SetParent(&p, false);
    ExpectNear(b.position(), {6, 1, 1});
    // Without the second argument the world placement is kept, which is why a is still at (1, 1,
    // 1) after going under b and back to the root.
    a.SetParent(&b);
    b.SetParent(&a);  // would make a cycle: refused
    EXPECT_EQ(b.parent(), &p);
    a.SetParent(nullptr);
    EXPECT_EQ(a.parent(), nullptr);
    ExpectNear(a.position(), {1, 1, 1});
}

TEST_F(TransformTest, SiblingIndexOrdersChildren) {
    Transform& p = Make("p");
    Transform& a = Make("a", &p);
    Transform& b = Make("b", &p);
    Transform& c = Make("c", &p);
    EXPECT_EQ(c.siblingIndex(), 2);
    // The order is now c, a, b; moving a last makes it c, b, a, and the clamped move of b makes it
    // c, a, b.
    c.SetSiblingIndex(0);
    EXPECT_EQ(p.GetChild(0), &c);
    EXPECT_EQ(p.GetChild(1), &a);
    a.MoveToLastSibling();
    EXPECT_EQ(p.GetChild(2), &a);
    b.SetSiblingIndex(99);  // clamped
    EXPECT_EQ(b.siblingIndex(), 2);
    EXPECT_EQ(p.GetChild(5), nullptr);
    EXPECT_EQ(p.Find("c"), &c);
    EXPECT_EQ(p.Find("missing"), nullptr);
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
    Transform& t = Make("t");
    t.SetPosition({1, 0, 1});
    t.LookAt(Vector3(1, 0, 5));
    ExpectNear(t.forward(), {0, 0, 1});
    t.LookAt(Vector3(-3, 0, 1));
    ExpectNear(t.forward(), {-1, 0, 0});
    ExpectNear(t.up(), {0, 1, 0});
    // The offsets below lie along +Z, 90 degrees away from the present forward of -X, so a turn
    // towards one, or a reset to the identity, would show up in the angle.
    const Quaternion before = t.rotation();
    // No direction, or one too short to normalise: the rotation is unchanged, not the identity.
    for (const float away : {0.0f, 2e-6f, 9e-6f}) {
        SCOPED_TRACE(away);
        t.LookAt(t.position() + Vector3(0, 0, away));
        EXPECT_LT(math::Angle(before, t.rotation()), 1e-3f);
    }
}

TEST_F(TransformTest, ActiveInHierarchyFollowsAncestors) {
    SceneObject* p = engine.scene().CreateObject("p");
    SceneObject* c = engine.scene().CreateObject("c", &p->transform());
    p->SetActive(false);
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_TRUE(c->activeSelf());
    // Created under an inactive parent, the object starts inactive in the hierarchy, and leaving
    // that parent is enough to make it active.
    SceneObject* late = engine.scene().CreateObject("late", &p->transform());
    EXPECT_FALSE(late->activeInHierarchy());
    late->transform().SetParent(nullptr);
    EXPECT_TRUE(late->activeInHierarchy());
    p->SetLayer(40);
    EXPECT_EQ(p->layer(), 31);
}

TEST_F(TransformTest, ChangeMarksReachEveryAncestorUntilCleared) {
    Transform& root = Make("root");
    Transform& a = Make("a", &root);
    Transform& b = Make("b", &a);
    Transform& other = Make("other", &root);
    const auto clear = [&] {
        for (Transform* t : {&root, &a, &b, &other})
            t->ClearChangeMarks();
    };
    clear();
    b.SetLocalScale({2, 2, 2});
    EXPECT_EQ(b.changeMarks(), Transform::kMoved);
    EXPECT_EQ(a.changeMarks(), Transform::kMovedBelow);
    EXPECT_EQ(root.changeMarks(), Transform::kMovedBelow);
    EXPECT_EQ(other.changeMarks(), 0);

    // Placement set through world values and turns count as well.
    for (auto change : std::initializer_list<void (*)(Transform&)>{[](Transform& t) {
                                                                       t.SetPosition({1, 2, 3});
                                                                   },
                                                                   [](Transform& t) {
                                                                       t.SetEuler({0, 90, 0});
                                                                   },
                                                                   [](Transform& t) {
                                                                       t.SetLocalEuler({0, 45, 0});
                                                                   },
                                                                   [](Transform& t) {
                                                                       t.LookAt({5, 0, 5});
                                                                   }}) {
        clear();
        change(b);
        EXPECT_EQ(b.changeMarks(), Transform::kMoved);
        EXPECT_EQ(root.changeMarks(), Transform::kMovedBelow);
    }

    // A child that leaves marks its old parent; its new chain learns that something moved below.
    clear();
    // This counts as a move of b even though its world placement is kept.
    b.SetParent(&other);
    EXPECT_EQ(b.changeMarks(), Transform::kMoved);
    EXPECT_EQ(a.changeMarks(), Transform::kChildLeft | Transform::kMovedBelow);
    EXPECT_EQ(other.changeMarks(), Transform::kMovedBelow);
    EXPECT_EQ(root.changeMarks(), Transform::kMovedBelow);
}

TEST_F(TransformTest, QueryMarksAreKeptApartFromTheDrawCachesMarks) {
    Transform& root = Make("root");
    Transform& a = Make("a", &root);
    Transform& b = Make("b", &a);
    for (Transform* t : {&root, &a, &b}) {
        t->ClearChangeMarks();
        t->ClearQueryMarks();
    }
    b.SetLocalPosition({1, 0, 0});
    EXPECT_EQ(b.queryMarks(), Transform::kMoved);
    EXPECT_EQ(root.queryMarks(), Transform::kMovedBelow);

    // A draw cache clears its marks; the query marks stay, and the next change still reaches the
    // root in both.
    for (Transform* t : {&root, &a, &b})
        t->ClearChangeMarks();
    EXPECT_EQ(root.queryMarks(), Transform::kMovedBelow);
    for (Transform* t : {&root, &a, &b})
        t->ClearQueryMarks();
    b.SetLocalPosition({2, 0, 0});
    EXPECT_EQ(root.changeMarks(), Transform::kMovedBelow);
    EXPECT_EQ(root.queryMarks(), Transform::kMovedBelow);

    // And the other way round: marks the world cleared come back while the draw cache's stay.
    for (Transform* t : {&root, &a, &b})
        t->ClearQueryMarks();
    // The change marks from the previous move are still set here. A walk towards the root that
    // stopped at the first ancestor already marked for the draw cache would leave the query marks
    // of a and root empty.
    b.SetLocalPosition({3, 0, 0});
    EXPECT_EQ(a.queryMarks(), Transform::kMovedBelow);
    EXPECT_EQ(root.queryMarks(), Transform::kMovedBelow);
}

TEST(VectorEquality, UsesTheSquaredLengthOfTheDifference) {
    EXPECT_TRUE(math::Equal({0, 0, 0}, {0, 0, 0}));
    EXPECT_TRUE(math::Equal({1, 0, 0}, {1, 0.000009f, 0}));  // 8.1e-11 < 1e-10
    // The square of 0.000011 is 1.21e-10, just over the limit of 1e-10.
    EXPECT_FALSE(math::Equal({1, 0, 0}, {1, 0.000011f, 0}));
    EXPECT_TRUE(math::IsZero({0, -0.0f, 0}));
}
