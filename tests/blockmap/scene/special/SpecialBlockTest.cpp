/*
 * Tests the three template components that act when a block is loaded: one picks a variant from
 * the block's neighbours, one draws a variant and stores it in the record, one moves record and
 * object to another layer. Cases write records into a small map, let ReloadAll or AddBlock build
 * the objects, then compare both sides, because a component may change the record as well as the
 * object. Table cases that need a map build their own MapFixture, so records and modes do not leak
 * between them. The renderer's mode matters: neighbour variants appear in Release mode, layer
 * fixing happens in Develop mode.
 */
#include <gtest/gtest.h>

#include "blockmap/scene/placement/BlockPlacement.h"
#include "blockmap/scene/special/AdaptiveBlock.h"
#include "blockmap/scene/special/LayerFixingBlock.h"
#include "blockmap/scene/special/RandomBlock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "tests/blockmap/scene/SceneTestSupport.h"

using namespace scene_test;

namespace {

// Bits 6 to 11, one per direction. A set bit makes a variant demand the state held six bits lower;
// a clear one accepts anything there.
constexpr int16_t kAllMatter = 63 << 6;
// A variant that fits exactly one measured code.
int16_t Exact(int code) {
    // With all six demands set, Exact(35) is 4032 + 35 = 4067 and fits the measured code 35 alone.
    return static_cast<int16_t>(kAllMatter | code);
}

// Tells a missing object or child, "(none)", from a child with an empty name.
std::string FirstChildName(const Transform* t) {
    return t && t->childCount() > 0 ? t->GetChild(0)->object().name() : "(none)";
}

class SpecialBlockTest : public ::testing::Test, public MapFixture {
  protected:
    // Stone must be added first: the tests refer to it as entry 0 and to the special template that
    // follows as entry 1.
    SpecialBlockTest() {
        palette->AddItem(Template("Stone"));  // 0
        renderer->SetMode(VimbleRendererMode::Release);
    }
    // An adaptive template (palette entry 1) with variants of the given codes; each variant is a
    // template named after its index, and the template's default child is named `defaultChild`.
    AdaptiveBlock* Adaptive(std::vector<int16_t> codes, const std::string& defaultChild = "default") {
        // The child a block ends up showing is named after the chosen index, such as "0", not
        // after the variant's template, "Variant 0".
        SceneObject* t = TemplateWithChild("Adaptive", defaultChild);
        auto* a = t->AddComponent<AdaptiveBlock>();
        for (size_t i = 0; i < codes.size(); ++i)
            a->Templates().push_back({Template("Variant " + std::to_string(i)), codes[i]});
        palette->AddItem(t);
        return a;
    }
    // The variant shown by a new adaptive block at pos among the records there are.
    std::string ChosenFor(Vector3Int pos) {
        // The new record goes to the end of layer 0, so the object to look at is the last one, at
        // BlockCount() - 1.
        Record(0, pos, 1, 2);
        renderer->ReloadAll(true);
        return FirstChildName(Block(0, (*map)[0]->BlockCount() - 1));
    }
};

}  // namespace

// A code holds two groups of six bits: bits 0 to 5 say solid or air, bits 6 to 11 say whether that
// matters. Down uses bits 0 and 6, Up bits 1 and 7. Down solid gives 1 + 64 and Up air gives 128
// with bit 1 clear, 193 in all.
TEST(AdaptiveCodeTest, BitsStatesAndFits) {
    AdaptiveData d;
    d.SetAdaptiveState(AdaptivePosition::Down, AdaptiveState::Solid);
    d.SetAdaptiveState(AdaptivePosition::Up, AdaptiveState::Air);
    EXPECT_EQ(d.Adaptive, 193);
    EXPECT_EQ(d.GetAdaptiveState(AdaptivePosition::Down), AdaptiveState::Solid);
    EXPECT_EQ(d.GetAdaptiveState(AdaptivePosition::Up), AdaptiveState::Air);
    for (auto p :
         {AdaptivePosition::Back, AdaptivePosition::Forward, AdaptivePosition::Left, AdaptivePosition::Right})
        EXPECT_EQ(d.GetAdaptiveState(p), AdaptiveState::Anything);
    // Anything clears just the demand bit, 193 - 64 = 129. The solid bit stays set but no longer
    // counts.
    d.SetAdaptiveState(AdaptivePosition::Down, AdaptiveState::Anything);
    EXPECT_EQ(d.Adaptive, 129);
    EXPECT_EQ(d.GetAdaptiveState(AdaptivePosition::Down), AdaptiveState::Anything);

    // Indexes outside 0 to 15 read as false. The value -1 has every bit set, so its false results
    // at 16 and -1 can come only from the range check.
    struct BitCase {
        int16_t value;
        int index;
        bool bit;
    };
    for (const BitCase& c : {BitCase{193, 0, true}, BitCase{193, 1, false}, BitCase{193, 7, true},
                             BitCase{-32768, 15, true}, BitCase{-1, 16, false}, BitCase{-1, -1, false}})
        EXPECT_EQ(AdaptiveBlock::GetBit(c.value, c.index), c.bit) << c.value << " bit " << c.index;
    // Bit 15 is the sign bit of int16_t, hence the negative result. Below, an index out of range
    // gives the value back unchanged.
    EXPECT_EQ(AdaptiveBlock::SetBitValue(0, 15, true), int16_t(-32768));
    EXPECT_EQ(AdaptiveBlock::SetBitValue(193, 0, false), 192);
    EXPECT_EQ(AdaptiveBlock::SetBitValue(193, 16, false), 193);
    EXPECT_EQ(AdaptiveBlock::SetBitValue(193, -2, true), 193);

    // 193 demands solid below and air above. Measured code 1 has only the lower neighbour and
    // fits; 3 also has one above and does not.
    EXPECT_TRUE(AdaptiveBlock::CodeFit(193, 1));
    EXPECT_FALSE(AdaptiveBlock::CodeFit(193, 3));
    for (int16_t any : {0, 1, 17, 63})
        EXPECT_TRUE(AdaptiveBlock::CodeFit(0, any));
    EXPECT_TRUE(AdaptiveBlock::CodeFit(int16_t(193 | 0x7000), 1));  // bits 12 … 15 are ignored
}

// The measured code adds 1 for solid below, 2 above, 4 at z - 1, 16 at x - 1 and 32 at x + 1. At
// height 0 the ground counts as solid below unless that is switched off.
TEST_F(SpecialBlockTest, AdaptiveBlocksMeasureTheirNeighbours) {
    struct Case {
        const char* what;
        std::function<void(AdaptiveBlock&, MapFixture&)> setUp;
        Vector3Int pos;
        int layer;
        int code;
    };
    const Case cases[] = {
        {"alone on the ground", [](AdaptiveBlock&, MapFixture&) {}, {5, 0, 5}, 0, 1},
        {"ground not counted",
         [](AdaptiveBlock& a, MapFixture&) { a.SetAdaptGround(false); },
         {5, 0, 5},
         0,
         0},
        {"up in the air", [](AdaptiveBlock&, MapFixture&) {}, {5, 3, 5}, 0, 0},
        {"stone above and to the right",
         [](AdaptiveBlock&, MapFixture& f) {
             f.Record(0, {5, 1, 5});
             f.Record(0, {6, 0, 5});
         },
         {5, 0, 5},
         0,
         1 | 2 | 32},
        {"other blocks do not count",
         [](AdaptiveBlock& a, MapFixture& f) {
             // The stone above would add 2 but has another palette index, so it is ignored. The
             // ground and the neighbour at z - 1 remain: 1 + 4.
             a.SetAdaptDifferentBlock(false);
             f.Record(0, {5, 1, 5});
             f.Record(0, {5, 0, 4}, 1);  // another adaptive block of the same index counts
         },
         {5, 0, 5},
         0,
         1 | 4},
        {"other layers do not count",
         [](AdaptiveBlock& a, MapFixture& f) {
             // The stone in layer 1 is ignored, the one at x - 1 in the block's own layer is not:
             // 1 + 16 = 17.
             a.SetAdaptDifferentLayer(false);
             f.Record(1, {5, 1, 5});
             f.Record(0, {4, 0, 5});
         },
         {5, 0, 5},
         0,
         1 | 16},
        {"other layers count by default",
         [](AdaptiveBlock&, MapFixture& f) {
             f.Record(1, {5, 1, 5});
         },
         {5, 0, 5},
         0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFixture f;
        f.palette->AddItem(f.Template("Stone"));
        f.renderer->SetMode(VimbleRendererMode::Release);
        SceneObject* t = f.TemplateWithChild("Adaptive", "default");
        auto* a = t->AddComponent<AdaptiveBlock>();
        // Variant 0 fits exactly the expected code, variant 1 everything else.
        a->Templates().push_back({f.Template("exact"), Exact(c.code)});
        a->Templates().push_back({f.Template("other"), 0});
        f.palette->AddItem(t);
        c.setUp(*a, f);
        VimbleBlock* block = f.Record(c.layer, c.pos, 1);
        // Zero is also the answer when no variant fits, but "other" accepts every code. So 0 here
        // can only mean that the measured code is exactly the expected one.
        EXPECT_EQ(a->GetTemplateIndexFromSurrounded(f.renderer, block, c.layer), 0);
    }
}

TEST_F(SpecialBlockTest, TheFirstFittingVariantWinsAndZeroWhenNoneFits) {
    // The variant with code 0 comes first and accepts everything, so the second is never reached,
    // even at {0, 0, 0}, where 193 would fit as well.
    Adaptive({0, 193});
    Record(0, {2, 1, 2});  // above the second adaptive block below
    EXPECT_EQ(ChosenFor({0, 0, 0}), "0");
    EXPECT_EQ(ChosenFor({2, 0, 2}), "0");

    MapFixture f;
    f.renderer->SetMode(VimbleRendererMode::Release);
    f.palette->AddItem(f.Template("Stone"));
    SceneObject* t = f.TemplateWithChild("Adaptive", "default");
    auto* a = t->AddComponent<AdaptiveBlock>();
    a->Templates().push_back({f.Template("needs air above"), 193});
    a->Templates().push_back({f.Template("anything"), 0});
    f.palette->AddItem(t);
    // The two blocks stand three cells apart so that neither is the other's neighbour. The open
    // one measures 1, the covered one 3.
    VimbleBlock* open = f.Record(0, {0, 0, 0}, 1);
    VimbleBlock* covered = f.Record(0, {3, 0, 0}, 1);
    f.Record(0, {3, 1, 0}, 0);
    EXPECT_EQ(a->GetTemplateIndexFromSurrounded(f.renderer, open, 0), 0);
    EXPECT_EQ(a->GetTemplateIndexFromSurrounded(f.renderer, covered, 0), 1);
    a->Templates().pop_back();  // nothing fits the covered block now
    EXPECT_EQ(a->GetTemplateIndexFromSurrounded(f.renderer, covered, 0), 0);
    // An empty list gives 0 too, so the result alone does not prove that a variant with that index
    // exists.
    a->Templates().clear();
    EXPECT_EQ(a->GetTemplateIndexFromSurrounded(f.renderer, open, 0), 0);
}

TEST_F(SpecialBlockTest, AdaptiveBlocksSwapTheirLookInReleaseModeOnly) {
    Adaptive({Exact(1), 0});
    // Recorded with three quarter turns to show that the swap resets the turn in the record as
    // well as on the object.
    VimbleBlock* alone = Record(0, {0, 0, 0}, 1, 3);
    renderer->ReloadAll(true);
    EXPECT_EQ(alone->RotZ(), 0);
    EXPECT_EQ(FirstChildName(Block(0, 0)), "0");
    // One child means the variant took the default child's place instead of being added beside it.
    EXPECT_EQ(Block(0, 0)->childCount(), 1);
    EXPECT_NEAR(Block(0, 0)->localEuler().y, 0, 1e-4f);
    EXPECT_EQ(Block(0, 0)->object().Find<AdaptiveBlock>(), nullptr);
    EXPECT_EQ(Block(0, 0)->object().name(), "V1");

    renderer->SetMode(VimbleRendererMode::Develop);
    alone->SetRotZ(2);
    renderer->ReloadAll(true);
    EXPECT_EQ(alone->RotZ(), 2);  // untouched
    EXPECT_EQ(FirstChildName(Block(0, 0)), "default");
    // The component is gone from the built object in this mode too, although it swapped nothing.
    EXPECT_EQ(Block(0, 0)->object().Find<AdaptiveBlock>(), nullptr);
}

TEST_F(SpecialBlockTest, AVariantChildIsOnlyMadeWhereTheTemplateHasADefaultChild) {
    struct Case {
        const char* what;
        bool child;
        std::string childName;
        std::string expectFirst;
    };
    const Case cases[] = {
        {"no default child", false, "", "(none)"},
        {"a default child named after the choice stays", true, "0", "0"},
        {"another default child gives way", true, "grass", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFixture f;
        f.renderer->SetMode(VimbleRendererMode::Release);
        SceneObject* t = c.child ? f.TemplateWithChild("Adaptive", c.childName) : f.Template("Adaptive");
        auto* a = t->AddComponent<AdaptiveBlock>();
        SceneObject* variant = f.Template("variant");
        a->Templates().push_back({variant, 0});
        f.palette->AddItem(t);
        f.Record(0, {0, 0, 0});
        f.renderer->ReloadAll(true);
        EXPECT_EQ(FirstChildName(f.Block(0, 0)), c.expectFirst);
        if (c.child && c.childName == "0") {  // kept, not replaced by a copy of the variant
            // A copy of the variant would also be named "0", so the name cannot tell the two
            // apart; the absent ShapeRenderer does.
            EXPECT_EQ(f.Block(0, 0)->GetChild(0)->object().Find<engine::render::ShapeRenderer>(), nullptr);
        }
    }
}

TEST_F(SpecialBlockTest, RandomBlocksRememberTheirChoiceInTheRecord) {
    SceneObject* t = TemplateWithChild("Flowers", "default");
    auto* random = t->AddComponent<RandomBlock>();
    for (int i = 0; i < 4; ++i)
        random->Templates().push_back(Template("Flower " + std::to_string(i)));
    palette->AddItem(t);  // 1
    struct Case {
        const char* data;
        bool draws;
        std::string child;
    };
    // Readable numbers are limited to the four variants, so "9" shows 3 and "-4" shows 0, while
    // the stored text stays as written. Text that is no int32 draws anew; 2147483648 is one past
    // the largest.
    for (const Case& c :
         {Case{"2", false, "2"}, Case{" +1 ", false, "1"}, Case{"9", false, "3"}, Case{"-4", false, "0"},
          Case{"x", true, ""}, Case{"", true, ""}, Case{"2147483648", true, ""}}) {
        SCOPED_TRACE(std::string("data '") + c.data + "'");
        MapFixture f;
        f.palette->AddItem(f.Template("Stone"));
        f.palette->AddItem(t);
        VimbleBlock* block = f.Record(0, {0, 0, 0}, 1, 1);
        block->SetData(c.data);
        engine::Random::Seed(77);
        // The expected draws are taken in the order the block makes them, variant first and turn
        // second, and the seed is then set again so that the reload repeats them. Another draw in
        // between would change both.
        const int32_t k = engine::Random::Between(0, 4);
        const int32_t turn = engine::Random::Between(0, 4);
        engine::Random::Seed(77);
        const engine::Random::State seeded = engine::Random::GetState();
        f.renderer->ReloadAll(true);
        const Transform* b = f.Block(0, 0);
        if (c.draws) {
            EXPECT_EQ(block->Data(), std::to_string(k));
            EXPECT_EQ(FirstChildName(b), std::to_string(k));
            EXPECT_EQ(block->RotZ(), turn);
            // A quaternion and its negative are the same turn, so the dot product is compared
            // without its sign.
            EXPECT_NEAR(std::fabs(glm::dot(b->localRotation(), BlockPlacement::QuarterTurns(turn))), 1.0f,
                        1e-5f);
        } else {
            EXPECT_EQ(block->Data(), c.data);
            EXPECT_EQ(FirstChildName(b), c.child);
            EXPECT_EQ(block->RotZ(), 1);
            // An unchanged generator state proves that stored data was used without a single draw.
            EXPECT_EQ(engine::Random::GetState(), seeded);
        }
        EXPECT_EQ(b->object().Find<RandomBlock>(), nullptr);
        // A later load shows the same choice without drawing.
        const std::string chosen = FirstChildName(b);
        f.renderer->ReloadAll(true);
        EXPECT_EQ(FirstChildName(f.Block(0, 0)), chosen);
    }
}

TEST_F(SpecialBlockTest, ARandomBlockWithoutVariantsStays) {
    SceneObject* t = TemplateWithChild("Empty", "default");
    auto* random = t->AddComponent<RandomBlock>();
    EXPECT_EQ(random->GetPaletteLabel(), "0");
    palette->AddItem(t);
    Record(0, {0, 0, 0}, 1);
    renderer->ReloadAll(true);
    EXPECT_NE(Block(0, 0)->object().Find<RandomBlock>(), nullptr);
    EXPECT_EQ(FirstChildName(Block(0, 0)), "default");
    // The label is the plain size of the list, so a null entry counts.
    random->Templates().push_back(nullptr);
    EXPECT_EQ(random->GetPaletteLabel(), "1");
}

TEST_F(SpecialBlockTest, LayerFixingMovesRecordAndObjectToTheFirstMatchingLayer) {
    struct Case {
        const char* pattern;
        CompareMode mode;
        int target;  // -1: stays in layer 0
    };
    // The lowest matching layer wins: "Water" starts both "Water 1" and "Water 2" and gives 1. An
    // empty pattern matches nothing, although every name starts with it, and neither does an
    // unknown mode such as 9.
    const Case cases[] = {
        {"Water", CompareMode::StartWithTarget, 1}, {"Water 2", CompareMode::EqualToTarget, 2},
        {"2", CompareMode::EndWithTarget, 2},       {"ter", CompareMode::ContainsTarget, 1},
        {"Water", CompareMode::EqualToTarget, -1},  {"Water", CompareMode(9), -1},
        {"", CompareMode::StartWithTarget, -1},     {"", CompareMode::EndWithTarget, -1},
        {"", CompareMode::ContainsTarget, -1},      {"", CompareMode::EqualToTarget, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + std::to_string(int(c.mode)));
        MapFixture f;
        f.palette->AddItem(f.Template("Stone"));
        SceneObject* t = f.Template("Marker");
        auto* fixing = t->AddComponent<LayerFixingBlock>();
        fixing->SetTargetLayer(c.pattern);
        fixing->SetCompare(c.mode);
        f.palette->AddItem(t);
        for (const char* name : {"Ground", "Water 1", "Water 2"})
            f.map->AddLayer(name);
        f.Record(1, {0, 0, 0});  // layer 1 holds a block already: the marker goes behind it
        f.renderer->ReloadAll(true);
        // Capture starts after the reload so that only messages from AddBlock are counted.
        engine::LogCapture log;
        VimbleBlock* marker = f.renderer->AddBlock(0, 1, {3, 1, 3}, 0);
        if (c.target < 0) {
            ASSERT_EQ((*f.map)[0]->BlockCount(), 1);
            EXPECT_EQ(f.renderer->GetLayerTF(0)->childCount(), 1);
            EXPECT_TRUE(log.Lines().empty());
            continue;
        }
        EXPECT_EQ((*f.map)[0]->BlockCount(), 0);
        VimbleLayer& to = *(*f.map)[c.target];
        ASSERT_GT(to.BlockCount(), 0);
        // The same record is moved, not copied, so the pointer from AddBlock still names it in the
        // new layer.
        EXPECT_EQ(to.Blocks.back().get(), marker);
        // Object i of a layer belongs to record i, so the moved object must be last as well. In
        // layer 1 that is child 1, behind the block already there.
        Transform* moved = f.renderer->GetLayerTF(c.target)->GetChild(to.BlockCount() - 1);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->object().name(), "V1");
        EXPECT_EQ(moved->localPosition(), Vector3(3, 1, 3));
        EXPECT_NE(moved->object().Find<engine::BoxCollider>(), nullptr);
        EXPECT_EQ(moved->object().Find<LayerFixingBlock>(), nullptr);
        EXPECT_EQ(log.Count("[Vimble Map Editor] Fixing layer from 0 to " + std::to_string(c.target) + "."),
                  1);
    }
}

TEST_F(SpecialBlockTest, LayerFixingActsOnlyWhileEditingAndWithinTheMap) {
    SceneObject* t = Template("Marker");
    auto* fixing = t->AddComponent<LayerFixingBlock>();
    fixing->SetTargetLayer("Target");
    fixing->SetLogMessage(false);
    palette->AddItem(t);  // 1
    map->AddLayer("Target");
    map->AddLayer("Other");
    renderer->ReloadAll(true);
    engine::LogCapture log;
    // In Release mode the marker stays in "Other"; the one added in Develop mode goes to "Target",
    // so each layer ends with one block.
    renderer->AddBlock(1, 1, {0, 0, 0}, 0);  // Release mode
    EXPECT_EQ((*map)[1]->BlockCount(), 1);
    renderer->SetMode(VimbleRendererMode::Develop);
    renderer->AddBlock(1, 1, {1, 0, 0}, 0);
    EXPECT_EQ((*map)[1]->BlockCount(), 1);
    EXPECT_EQ((*map)[0]->BlockCount(), 1);
    EXPECT_TRUE(log.Lines().empty());  // the message was switched off

    // A reload whose walk loses records to layer fixing still makes an object for every record.
    MapFixture f;
    f.palette->AddItem(f.Template("Stone"));
    f.palette->AddItem(t);
    f.map->AddLayer("Target");
    for (int i = 0; i < 6; ++i)
        f.Record(1, {i, 0, 0}, i % 3 == 0 ? 1 : 0);  // markers at 0 and 3
    f.renderer->ReloadAll(true);
    // The markers at x = 0 and 3 leave for layer 0; x = 1, 2, 4 and 5 stay. Taking a record out
    // moves the later ones down, so a walk by plain index would pass over x = 1.
    ASSERT_EQ((*f.map)[1]->BlockCount(), 4);
    ASSERT_EQ((*f.map)[0]->BlockCount(), 2);
    for (int l = 0; l < 2; ++l) {
        ASSERT_EQ(f.renderer->GetLayerTF(l)->childCount(), (*f.map)[l]->BlockCount());
        // The map's call operator takes the block index first and the layer second, the reverse of
        // Block(l, i).
        for (int i = 0; i < (*f.map)[l]->BlockCount(); ++i)
            EXPECT_EQ(f.Block(l, i)->localPosition().x, float((*f.map)(i, l)->X()))
                << "layer " << l << " block " << i;
    }
}
