/*
 * Checks the JSON form of field types by reading a text into a value, writing that value back and
 * comparing the result with an exact string. A row in a table names the type, the input and the
 * expected output, and refused input is compared by its error message in the same way. RoundTrip
 * does the reading and writing through two small contexts that have no scene behind them, and
 * Check runs the rows. Since the output is compared as text, a row also fixes details such as 3
 * becoming 3.0 once it has passed through a float.
 */
#include "engine/core/Codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/ContentError.h"
#include "engine/core/Json.h"
#include "engine/core/Reflection.h"

using namespace engine;

namespace {

enum class Mood { Calm, Angry };
// The one-byte underlying type sets the range for numbers: 300 is refused as out of range before
// names matter. Striped and Dotted are separate bits, so 3 means both.
enum class Look : uint8_t { Plain = 0, Striped = 1, Dotted = 2 };
// Has no name table on purpose of the "no names" rows: any name is refused, while a number such as
// 7 passes although no enumerator has it.
enum class Raw { Zero, One };

}  // namespace
// The order of the entries is the order in which error messages list the accepted names.
ENGINE_ENUM_NAMES(Mood, {{Mood::Calm, "Calm"}, {Mood::Angry, "Angry"}});
ENGINE_ENUM_NAMES(Look, {{Look::Plain, "Plain"}, {Look::Striped, "Striped"}, {Look::Dotted, "Dotted"}});
// Lets a combination without a name of its own through: 3 reads as Striped and Dotted together and
// is written as the number 3. Mood lacks this, so its unnamed 5 is refused.
ENGINE_ENUM_FLAGS(Look);

namespace {

struct Spot {
    int x = 0;
    // The default is visible in the tests: a record read from {"x": 2} keeps this 1 for the absent
    // field and writes it out as 1.0.
    float weight = 1;
    template <class B>
    static void Reflect(B& b) {
        // The names given here are the JSON keys, and their order is the one seen both in the
        // written record and in the "known: x, weight" list of the unknown field error.
        b.Field("x", &Spot::x).Field("weight", &Spot::weight);
    }
};

// A file with nothing to refer to: references are resolved at once and fail.
class LooseReadContext : public ReadContext {
  public:
    // The location is the prefix of error messages. Codecs extend it while they go deeper, so a
    // bad second element is reported at f.json[1].
    LooseReadContext() { location.push_back("f.json"); }
    Object* ResolveReference(const Json&) override { Fail("nothing to refer to"); }
    // Runs the work at once, inside the Read call, so that a failing reference is caught by
    // RoundTrip. Nothing here would run a queue later.
    void Defer(std::function<void()> fn) override { fn(); }
};

class LooseWriteContext : public WriteContext {
  public:
    // A null pointer converts to JSON null, so no object needs an id to be written.
    Json ReferenceTo(const Object*) override { return nullptr; }
};

// Reads `text` as a T and writes the value back: the written JSON, or "error: " and the message.
template <class T>
std::string RoundTrip(const char* text) {
    LooseReadContext read;
    // Value-initialised, so numbers start at zero and records at their field defaults; whatever
    // the text leaves out has a known value in the output.
    T value{};
    // Just the parsing and reading are guarded: an exception from Write would be no expected
    // outcome, and it leaves the function to fail the test.
    try {
        Codec<T>::Read(Json::parse(text), value, read);
    } catch (const ContentError& e) {
        return std::string("error: ") + e.what();
    }
    LooseWriteContext write;
    // A marker that no row expects: a Write that forgot to set its output would show up as
    // "untouched" instead of passing for null.
    Json out = "untouched";
    Codec<T>::Write(value, out, write);
    return out.dump();
}

// The round trip is kept as a function rather than a finished string, so it runs within Check,
// where the trace names the row.
struct Case {
    const char* what;
    std::function<std::string()> run;
    std::string expected;
};

void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(), c.expected);
    }
}

}  // namespace

TEST(Codec, IntegersKeepTheRangeOfTheirFieldType) {
    const std::string outOfRange = "error: f.json: integer out of range";
    // The edges matter because JSON integers may be signed or unsigned 64-bit. 9223372036854775808
    // is a valid unsigned number but one above the int64 top, so a plain cast would turn it
    // negative; likewise -1 must not become 18446744073709551615 in a uint64.
    Check({
        {"int8 top", [] { return RoundTrip<int8_t>("127"); }, "127"},
        {"int8 above", [] { return RoundTrip<int8_t>("128"); }, outOfRange},
        {"int8 bottom", [] { return RoundTrip<int8_t>("-128"); }, "-128"},
        {"int8 below", [] { return RoundTrip<int8_t>("-129"); }, outOfRange},
        {"uint8 top", [] { return RoundTrip<uint8_t>("255"); }, "255"},
        {"uint8 above", [] { return RoundTrip<uint8_t>("256"); }, outOfRange},
        {"uint8 negative", [] { return RoundTrip<uint8_t>("-1"); }, outOfRange},
        {"int16 above", [] { return RoundTrip<int16_t>("40000"); }, outOfRange},
        {"uint16 top", [] { return RoundTrip<uint16_t>("65535"); }, "65535"},
        {"int32 bottom", [] { return RoundTrip<int32_t>("-2147483648"); }, "-2147483648"},
        {"uint32 above", [] { return RoundTrip<uint32_t>("4294967296"); }, outOfRange},
        {"int64 top", [] { return RoundTrip<int64_t>("9223372036854775807"); }, "9223372036854775807"},
        {"int64 above", [] { return RoundTrip<int64_t>("9223372036854775808"); }, outOfRange},
        {"int64 bottom", [] { return RoundTrip<int64_t>("-9223372036854775808"); }, "-9223372036854775808"},
        {"uint64 top", [] { return RoundTrip<uint64_t>("18446744073709551615"); }, "18446744073709551615"},
        {"uint64 negative", [] { return RoundTrip<uint64_t>("-1"); }, outOfRange},
        {"a fraction", [] { return RoundTrip<int>("1.5"); },
         "error: f.json: expected an integer, got a number"},
        {"a string", [] { return RoundTrip<int>("\"3\""); },
         "error: f.json: expected an integer, got a string"},
        {"a boolean", [] { return RoundTrip<int>("true"); },
         "error: f.json: expected an integer, got a boolean"},
    });
}

TEST(Codec, NumbersStringsAndBooleans) {
    // 1e39 lies above the largest float, about 3.4e38, and is refused rather than turned into
    // infinity, while a double takes 1e300. Types aren't converted into one another: 1 is no
    // boolean and "1" no number, though an integer is accepted for a float.
    Check({
        {"float", [] { return RoundTrip<float>("0.5"); }, "0.5"},
        {"float from an integer", [] { return RoundTrip<float>("3"); }, "3.0"},
        {"float too large", [] { return RoundTrip<float>("1e39"); },
         "error: f.json: 1e+39 is too large for a float"},
        {"float from a string", [] { return RoundTrip<float>("\"1\""); },
         "error: f.json: expected a number, got a string"},
        {"double beyond floats", [] { return RoundTrip<double>("1e300"); }, "1e+300"},
        {"double from null", [] { return RoundTrip<double>("null"); },
         "error: f.json: expected a number, got null"},
        {"string", [] { return RoundTrip<std::string>("\"fire\""); }, "\"fire\""},
        {"string from a number", [] { return RoundTrip<std::string>("3"); },
         "error: f.json: expected a string, got an integer"},
        {"bool", [] { return RoundTrip<bool>("true"); }, "true"},
        {"bool from 1", [] { return RoundTrip<bool>("1"); },
         "error: f.json: expected true or false, got an integer"},
    });
}

TEST(Codec, EnumsAreWrittenByNameAndReadByNameOrNamedValue) {
    // Reading accepts two forms but writing prefers the name, so Mood's 1 comes back as "Angry".
    // The number stays where no name fits, as with the flags' 3 or Raw's 7.
    Check({
        {"by name", [] { return RoundTrip<Mood>("\"Angry\""); }, "\"Angry\""},
        {"by value", [] { return RoundTrip<Mood>("1"); }, "\"Angry\""},
        {"unknown name", [] { return RoundTrip<Mood>("\"Sad\""); },
         "error: f.json: unknown value \"Sad\" (expected one of Calm, Angry)"},
        {"value without a name", [] { return RoundTrip<Mood>("5"); },
         "error: f.json: value 5 has no name (expected one of Calm (0), Angry (1))"},
        {"neither", [] { return RoundTrip<Mood>("true"); },
         "error: f.json: expected an enumeration name or integer, got a boolean"},
        {"flags combined", [] { return RoundTrip<Look>("3"); }, "3"},
        {"flags by name", [] { return RoundTrip<Look>("\"Dotted\""); }, "\"Dotted\""},
        {"flags beyond the underlying type", [] { return RoundTrip<Look>("300"); },
         "error: f.json: integer out of range"},
        {"no names", [] { return RoundTrip<Raw>("7"); }, "7"},
        {"no names, a name", [] { return RoundTrip<Raw>("\"One\""); },
         "error: f.json: expected an enumeration name or integer, got a string"},
    });
}

TEST(Codec, VectorsRotationsAndColoursAreArraysOfNumbers) {
    // The count must match exactly, with neither padding nor cutting. A wrong count still says
    // "got an array", since the message names the JSON type and not the length.
    Check({
        {"Vector3", [] { return RoundTrip<Vector3>("[1, 2.5, -3]"); }, "[1.0,2.5,-3.0]"},
        {"Vector3 short", [] { return RoundTrip<Vector3>("[1, 2]"); },
         "error: f.json: expected an array of 3 numbers, got an array"},
        {"Vector3 with a string", [] { return RoundTrip<Vector3>("[1, \"2\", 3]"); },
         "error: f.json: expected a number in the array, got a string"},
        {"Vector2", [] { return RoundTrip<Vector2>("[1, 2]"); }, "[1.0,2.0]"},
        {"Vector2 long", [] { return RoundTrip<Vector2>("[1, 2, 3]"); },
         "error: f.json: expected an array of 2 numbers, got an array"},
        {"Vector4", [] { return RoundTrip<Vector4>("[1, 2, 3, 4]"); }, "[1.0,2.0,3.0,4.0]"},
        {"Color", [] { return RoundTrip<Color>("[1, 0.5, 0, 1]"); }, "[1.0,0.5,0.0,1.0]"},
        {"Color from an object", [] { return RoundTrip<Color>("{}"); },
         "error: f.json: expected an array of 4 numbers, got an object"},
        // Euler degrees; the conversion back gives a zero pitch as -0.
        {"Quaternion", [] { return RoundTrip<Quaternion>("[0, 90, 0]"); }, "[-0.0,90.0,0.0]"},
    });
}

TEST(Codec, ContainersRecordsAndReferences) {
    // A vector takes any length, a std::array just its own. The resolved reference row expects the
    // context's own failure, which proves that the {"ref": id} form reached ResolveReference; the
    // {"id": ...} form is turned down before that. An event accepts the array but keeps none of
    // it, and writes null.
    Check({
        {"vector", [] { return RoundTrip<std::vector<int>>("[1, 2, 3]"); }, "[1,2,3]"},
        {"empty vector", [] { return RoundTrip<std::vector<int>>("[]"); }, "[]"},
        {"vector with a bad element", [] { return RoundTrip<std::vector<int>>("[1, \"a\"]"); },
         "error: f.json[1]: expected an integer, got a string"},
        {"vector from a number", [] { return RoundTrip<std::vector<int>>("1"); },
         "error: f.json: expected an array, got an integer"},
        {"nested vectors", [] { return RoundTrip<std::vector<std::vector<float>>>("[[1], []]"); },
         "[[1.0],[]]"},
        {"array", [] { return RoundTrip<std::array<int, 2>>("[4, 5]"); }, "[4,5]"},
        {"array short", [] { return RoundTrip<std::array<int, 2>>("[4]"); },
         "error: f.json: expected an array of 2 elements, got an array"},
        {"record", [] { return RoundTrip<Spot>("{\"x\": 2}"); }, "{\"x\":2,\"weight\":1.0}"},
        {"records in a vector", [] { return RoundTrip<std::vector<Spot>>("[{\"weight\": 2}]"); },
         "[{\"x\":0,\"weight\":2.0}]"},
        {"record with an unknown field", [] { return RoundTrip<Spot>("{\"y\": 1}"); },
         "error: f.json: field 'y': unknown field (known: x, weight)"},
        {"record from an array", [] { return RoundTrip<Spot>("[]"); },
         "error: f.json: expected an object, got an array"},
        {"empty reference", [] { return RoundTrip<Ref<SceneObject>>("null"); }, "null"},
        {"reference resolved", [] { return RoundTrip<Ref<SceneObject>>("{\"ref\": \"a\"}"); },
         "error: f.json: nothing to refer to"},
        {"reference of another form", [] { return RoundTrip<Ref<SceneObject>>("{\"id\": \"a\"}"); },
         "error: f.json: expected null, {\"ref\": id} or {\"asset\": path}, got an object"},
        {"event", [] { return RoundTrip<Event>("[1, 2]"); }, "null"},
    });
}
