/*
 * Checks the Value type, which holds null, a scalar, text or a container: how each kind reads as
 * another, when two are equal, who owns nested content and how a tree prints. Reading never fails;
 * a kind with no sensible conversion gives zero, false or an empty result. The property list tests
 * compare whole trees with the same operators, so they lean on the equality rules fixed here.
 */
#include "engine/base/Value.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueMapIntKey;
using engine::ValueVector;

TEST(Value, ScalarConversions) {
    struct Case {
        Value value;
        bool asBool;
        int asInt;
        double asDouble;
        std::string asString;
    };
    // Text is read by its leading number: "42abc" gives 42, "word" gives 0, while "true" and
    // "false" count as 1 and 0. Fractions are cut towards zero, so "-3.9" gives -3, yet 0.1 is
    // true as a bool because it is not zero. Numbers too large for an int stop at INT_MAX instead
    // of wrapping.
    const Case cases[] = {
        {Value(), false, 0, 0.0, ""},
        {Value(true), true, 1, 1.0, "true"},
        {Value(false), false, 0, 0.0, "false"},
        {Value(-7), true, -7, -7.0, "-7"},
        {Value(2.5f), true, 2, 2.5, "2.5"},
        {Value(0.1), true, 0, 0.1, "0.1"},
        {Value(1e300), true, INT_MAX, 1e300, "1e+300"},
        {Value("true"), true, 1, 1.0, "true"},
        {Value("false"), false, 0, 0.0, "false"},
        {Value("42abc"), true, 42, 42.0, "42abc"},
        {Value("2.5e3"), true, 2500, 2500.0, "2.5e3"},
        {Value("-3.9"), true, -3, -3.9, "-3.9"},
        {Value("0"), false, 0, 0.0, "0"},
        {Value("word"), false, 0, 0.0, "word"},
        {Value("99999999999"), true, INT_MAX, 99999999999.0, "99999999999"},
        {Value(ValueVector{Value(1)}), false, 0, 0.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.getDescription());
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
    // Printed as a float: widened to double first, 0.1f would show as 0.10000000149. The short
    // text still reads back to the same float.
    EXPECT_EQ(Value(0.1f).asString(), "0.1");
    EXPECT_EQ(Value(Value(0.1f).asString()).asFloat(), 0.1f);
    // A null pointer becomes empty text, which is not the same as a null Value.
    EXPECT_EQ(Value(static_cast<const char*>(nullptr)), Value(""));
}

TEST(Value, EqualityNeedsSameKindAndContent) {
    EXPECT_EQ(Value(1), Value(1));
    // Kinds are compared before content, so the int 1 and the double 1.0 differ.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_EQ(Value(), Value::Null);
    EXPECT_EQ(Value(ValueMap{{"a", Value(ValueVector{Value(1), Value("x")})}}),
              Value(ValueMap{{"a", Value(ValueVector{Value(1), Value("x")})}}));
    EXPECT_NE(Value(ValueMap{{"a", Value(1)}}), Value(ValueMap{{"a", Value(2)}}));
    EXPECT_EQ(Value(ValueMapIntKey{{3, Value(true)}}), Value(ValueMapIntKey{{3, Value(true)}}));
}

TEST(Value, CopiesAreDeepAndMovesLeaveNull) {
    Value original(ValueMap{{"list", Value(ValueVector{Value(1)})}});
    Value copy = original;
    // Changes the copy two levels down, where a shared inner container would let the change reach
    // the original.
    copy.asValueMap()["list"].asValueVector().push_back(Value(2));
    EXPECT_EQ(original.asValueMap().at("list").asValueVector().size(), 1u);
    EXPECT_EQ(copy.asValueMap().at("list").asValueVector().size(), 2u);

    Value moved = std::move(copy);
    EXPECT_TRUE(copy.isNull()); // NOLINT(bugprone-use-after-move): documented state
    EXPECT_EQ(moved.asValueMap().size(), 1u);

    // Assigning a value its own child keeps the child's content.
    moved = moved.asValueMap()["list"];
    // The source lived inside the map being replaced, so the assignment has to secure the list
    // before it frees the old content.
    EXPECT_EQ(moved, Value(ValueVector{Value(1), Value(2)}));
    // The same hazard with a move: element 1, the value 2, is owned by the vector that this
    // assignment discards.
    moved = std::move(moved.asValueVector()[1]);
    EXPECT_EQ(moved, Value(2));
}

TEST(Value, ContainerReaders) {
    const Value text("x");
    // On a const Value, asking for a container it does not hold gives an empty one and leaves the
    // text alone.
    EXPECT_TRUE(text.asValueMap().empty());
    EXPECT_TRUE(text.asValueVector().empty());
    EXPECT_TRUE(text.asIntKeyMap().empty());

    Value built;
    // The non-const reader converts: a null Value becomes a map, so trees can be built in place.
    // Whatever another kind held before is lost.
    built.asValueMap()["n"] = Value(1);
    EXPECT_EQ(built.getType(), Value::Type::Map);
    built.asValueVector().push_back(Value(true)); // another kind: starts an empty vector
    EXPECT_EQ(built, Value(ValueVector{Value(true)}));
}

TEST(Value, DescriptionListsMapsInKeyOrder) {
    // "b" is given first and printed second. Nested levels indent by two spaces, vector items show
    // their index, and only text is quoted.
    Value v(ValueMap{{"b", Value(ValueVector{Value(1), Value("t")})}, {"a", Value(false)}});
    EXPECT_EQ(v.getDescription(), "{\n  a: false\n  b: [\n    0: 1\n    1: \"t\"\n  ]\n}");
}

} // namespace
