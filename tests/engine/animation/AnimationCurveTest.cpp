/*
 * Checks how a curve is evaluated, how its keys stay sorted and how it is read from and written to
 * JSON. The evaluation cases run from a table whose expected values follow from the cubic Hermite
 * formula. The content tests call the codec directly, with two small contexts in place of a full
 * content loader, and compare either the resulting keys or the text of the error.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Json.h"
#include "engine/core/Reflection.h"

using namespace engine;

namespace {

// Reads values without any references to resolve.
class PlainReadContext : public ReadContext {
  public:
    // Error messages start with this location, which the content error test relies on.
    PlainReadContext() { location.push_back("curve.json"); }
    Object* ResolveReference(const Json&) override { Fail("no references here"); }
    // There is no later loading phase here, so deferred work runs at once.
    void Defer(std::function<void()> fn) override { fn(); }
};

// Gives null for any object, which is enough because the curves written here refer to none.
class NoWriteContext : public WriteContext {
  public:
    Json ReferenceTo(const Object*) override { return nullptr; }
};

struct CurveCase {
    const char* what;
    AnimationCurve curve;
    float time;
    float expected;
};

}  // namespace

TEST(AnimationCurve, EvaluatesHermiteBetweenKeysAndClampsPastTheEnds) {
    // The four numbers are time, value, in tangent and out tangent. At time 0.5 both values are 0
    // and each tangent adds 0.125, which gives the expected 0.25.
    const AnimationCurve slopes({Keyframe{0, 0, 0, 1}, Keyframe{1, 0, -1, 0}});
    const AnimationCurve threeKeys({Keyframe{0, 0}, Keyframe{1, 2}, Keyframe{3, 2}});
    // Two keys at time 1 make a jump: the earlier one ends the first segment and the later one
    // holds from 1 onwards. The segment between them has no length, so evaluation must not divide
    // by it.
    const AnimationCurve step({Keyframe{0, 0}, Keyframe{1, 0}, Keyframe{1, 5}, Keyframe{2, 5}});
    // A tangent is a slope per unit of time, so it is multiplied by the span: 0.125 * 1 * 2 = 0.25
    // in the middle. Without the span the result would be 0.125.
    const AnimationCurve wideSpan({Keyframe{0, 0, 0, 1}, Keyframe{2, 0, 0, 0}});
    // The smoothstep row is 3 * 0.25^2 - 2 * 0.25^3 = 0.15625. Comparisons with a NaN time are
    // false, so a plain key search could run past either end; the last rows fix the result as the
    // first key's value.
    const CurveCase cases[] = {
        {"empty curve", AnimationCurve(), 0.5f, 0.0f},
        {"single key before", AnimationCurve({Keyframe{1, 5}}), 0.0f, 5.0f},
        {"single key after", AnimationCurve({Keyframe{1, 5}}), 9.0f, 5.0f},
        {"linear before start", AnimationCurve::Linear(0, 0, 1, 1), -1.0f, 0.0f},
        {"linear at start", AnimationCurve::Linear(0, 0, 1, 1), 0.0f, 0.0f},
        {"linear quarter", AnimationCurve::Linear(0, 0, 1, 1), 0.25f, 0.25f},
        {"linear middle", AnimationCurve::Linear(0, 0, 1, 1), 0.5f, 0.5f},
        {"linear at end", AnimationCurve::Linear(0, 0, 1, 1), 1.0f, 1.0f},
        {"linear past end", AnimationCurve::Linear(0, 0, 1, 1), 2.0f, 1.0f},
        {"linear falling, offset span", AnimationCurve::Linear(2, 10, 4, 0), 3.0f, 5.0f},
        {"linear of an empty span, before", AnimationCurve::Linear(1, 2, 1, 7), 0.5f, 2.0f},
        {"linear of an empty span, at", AnimationCurve::Linear(1, 2, 1, 7), 1.0f, 7.0f},
        {"ease middle", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
        {"ease quarter (smoothstep)", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        {"ease scaled", AnimationCurve::EaseInOut(0, 2, 2, 6), 1.0f, 4.0f},
        {"tangents only, middle", slopes, 0.5f, 0.25f},
        {"tangents only, quarter", slopes, 0.25f, 0.1875f},
        {"tangent scales with the span", wideSpan, 1.0f, 0.25f},
        {"second segment flat", threeKeys, 2.0f, 2.0f},
        {"first segment middle", threeKeys, 0.5f, 1.0f},
        {"step just before the jump", step, 0.999f, 0.0f},
        {"step at the jump takes the later key", step, 1.0f, 5.0f},
        {"step after the jump", step, 1.5f, 5.0f},
        {"constant", AnimationCurve::Constant(0, 1, 3), 0.7f, 3.0f},
        {"not a number takes the first key", threeKeys, std::nanf(""), 0.0f},
        {"not a number on a step", step, -std::nanf(""), 0.0f},
        {"infinitely late takes the last key", threeKeys, INFINITY, 2.0f},
        {"infinitely early takes the first key", step, -INFINITY, 0.0f},
        {"not a number, single key", AnimationCurve({Keyframe{1, 5}}), std::nanf(""), 5.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f) << c.what;
}

TEST(AnimationCurve, KeepsKeysInTimeOrder) {
    AnimationCurve c({Keyframe{2, 20}, Keyframe{0, 0}, Keyframe{1, 10}});
    ASSERT_EQ(c.length(), 3);
    EXPECT_EQ(c.keys()[0].time, 0);
    EXPECT_EQ(c.keys()[2].time, 2);
    // AddKey returns the index where the key landed: 1.5 goes between the keys at 1 and 2.
    EXPECT_EQ(c.AddKey(1.5f, 15), 2);
    EXPECT_EQ(c.AddKey(1.0f, 11), 2);  // after the key already at 1
    EXPECT_EQ(c.keys()[1].value, 10);
    EXPECT_EQ(c.endTime(), 2);
    // Indexes outside the curve are ignored, so the three original keys and the two added ones
    // remain.
    c.RemoveKey(7);
    c.RemoveKey(-1);
    EXPECT_EQ(c.length(), 5);
    c.RemoveKey(0);
    EXPECT_EQ(c.keys()[0].time, 1);
    EXPECT_EQ(AnimationCurve().endTime(), 0);
}

TEST(AnimationCurve, ReadsAndWritesItsContentForm) {
    PlainReadContext ctx;
    AnimationCurve c;
    Codec<AnimationCurve>::Read(
        Json::parse(R"({"keys": [{"time": 0, "value": 1}, {"time": 2, "value": 3, "inTangent": 0.5}]})"), c,
        ctx);
    ASSERT_EQ(c.length(), 2);
    EXPECT_EQ(c.keys()[1], (Keyframe{2, 3, 0.5f, 0}));
    // The values 1 and 3 average to 2, and the in tangent adds -0.125 * 0.5 * 2, the last factor
    // being the span.
    EXPECT_NEAR(c.Evaluate(1), 2.0f - 0.125f, 1e-5f);  // the in tangent pulls the middle down

    NoWriteContext wctx;
    AnimationCurve back;
    Json written;
    Codec<AnimationCurve>::Write(c, written, wctx);
    Codec<AnimationCurve>::Read(written, back, ctx);
    EXPECT_EQ(back, c);
}

TEST(AnimationCurve, ContentErrorsNameTheKeyOrField) {
    struct Bad {
        const char* json;
        const char* message;
    };
    // Misspelt names such as "valu" and "key" must be errors, not silently skipped. The "[1]" in
    // the first message is the index of the key whose time goes backwards.
    const Bad cases[] = {
        {R"({"keys": [{"time": 1, "value": 0}, {"time": 0, "value": 1}]})",
         "[1]: keys must be in time order"},
        {R"({"keys": [{"time": 0, "valu": 0}]})", "field 'valu'"},
        {R"({"key": []})", "unknown field of AnimationCurve"},
        {R"([1, 2])", "expected an object"},
        {R"({"keys": [{"time": "soon"}]})", "field 'time': expected a number"},
    };
    for (const auto& c : cases) {
        PlainReadContext ctx;
        AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 1);
        try {
            Codec<AnimationCurve>::Read(Json::parse(c.json), curve, ctx);
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // Searching backwards from position 0 can only match at the start, so this tests for a
            // prefix.
            EXPECT_EQ(std::string(e.what()).rfind("curve.json", 0), 0u) << e.what();
        }
    }
}
