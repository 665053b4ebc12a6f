// Searching for components by C++ type: an object's components and a scene's are found as their
// classes say, bases and interfaces included, whatever was asked before (the searches remember which
// component types are not what they look for).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

class Shape : public Component {};
class Cube : public Shape {};
class Ball : public Shape {};
class Lamp : public Component {};
// An interface outside the component hierarchy, reached by a cross cast.
class Glowing {
  public:
    virtual ~Glowing() = default;
};
class GlowingCube : public Cube, public Glowing {};
// More component types than the searches remember at once, so that remembered answers are replaced.
template <int N>
class Filler : public Component {};

template <class T>
std::vector<std::string> Names(const std::vector<T*>& found) {
    std::vector<std::string> out;
    for (const T* c : found)
        out.push_back(dynamic_cast<const Component*>(c)->object().name());
    return out;
}

class ComponentSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Scene& s = engine.scene();
        auto add = [&](const std::string& name, auto... kinds) {
            SceneObject* o = s.CreateObject(name);
            (o->AddComponent<decltype(kinds)>(), ...);
            return o;
        };
        add("cube", Filler<0>(), Cube());
        add("ball", Ball(), Filler<1>());
        add("lamp", Lamp(), Filler<2>(), Filler<3>());
        add("glow", Filler<4>(), GlowingCube());
        add("fill", Filler<5>(), Filler<6>(), Filler<7>(), Filler<8>(), Filler<9>());
        add("both", Lamp(), Cube(), Ball());
    }
    Engine engine;
};

TEST_F(ComponentSearchTest, FindsEveryComponentOfAClassItsBasesOrInterfacesInAnyOrderOfSearches) {
    Scene& s = engine.scene();
    const struct {
        const char* what;
        std::vector<std::string> (*search)(Scene&);
        std::vector<std::string> expected;
    } cases[] = {
        {"shapes",
         [](Scene& sc) { return Names(sc.FindComponents<Shape>()); },
         {"cube", "ball", "glow", "both", "both"}},
        {"cubes", [](Scene& sc) { return Names(sc.FindComponents<Cube>()); }, {"cube", "glow", "both"}},
        {"balls", [](Scene& sc) { return Names(sc.FindComponents<Ball>()); }, {"ball", "both"}},
        {"lamps", [](Scene& sc) { return Names(sc.FindComponents<Lamp>()); }, {"lamp", "both"}},
        {"glowing", [](Scene& sc) { return Names(sc.FindComponents<Glowing>()); }, {"glow"}},
        {"components", [](Scene& sc) { return Names(sc.FindComponents<GlowingCube>()); }, {"glow"}},
        {"fillers 9", [](Scene& sc) { return Names(sc.FindComponents<Filler<9>>()); }, {"fill"}},
    };
    // Every order of three passes: answers remembered by one search never leak into another.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[(i * (pass + 1) + pass) % std::size(cases)];
            SCOPED_TRACE(std::string(c.what) + ", pass " + std::to_string(pass));
            EXPECT_EQ(c.search(s), c.expected);
        }

    SceneObject* both = s.Find("both");
    EXPECT_EQ(both->Find<Shape>(), both->FindAll<Cube>().front());
    EXPECT_EQ(both->FindAll<Shape>().size(), 2u);
    EXPECT_EQ(s.Find("fill")->Find<Shape>(), nullptr);
    EXPECT_NE(s.Find("glow")->Find<Glowing>(), nullptr);
    EXPECT_EQ(s.Find("lamp")->Find<Glowing>(), nullptr);
}

TEST_F(ComponentSearchTest, AComponentAddedLaterOfATypeSeenBeforeIsFound) {
    Scene& s = engine.scene();
    ASSERT_EQ(s.FindComponents<Ball>().size(), 2u);  // Lamp and Cube are remembered as no balls
    SceneObject* late = s.CreateObject("late");
    late->AddComponent<Lamp>();
    Ball* ball = late->AddComponent<Ball>();
    EXPECT_EQ(late->Find<Ball>(), ball);
    EXPECT_EQ(Names(s.FindComponents<Ball>()), (std::vector<std::string>{"ball", "both", "late"}));
    EXPECT_EQ(late->Find<Cube>(), nullptr);
}

}  // namespace
