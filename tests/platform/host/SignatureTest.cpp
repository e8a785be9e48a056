/*
 * Checks the parser that turns a JNI-style method signature into a list of parameter kinds and one
 * result kind, or into nothing when the text is malformed or uses an unsupported type. The parsed
 * signature then judges argument lists by count and exact kind.
 */
#include "host/Signature.h"

#include <gtest/gtest.h>

namespace {

using host::Signature;
using host::ValueType;

TEST(Signature, ParsesTheShapesOfTheHostOperations) {
    struct Case {
        const char* text;
        std::vector<ValueType> params;
        ValueType result;
    };
    const ValueType S = ValueType::String;
    const ValueType I = ValueType::Int;
    // A class result other than String, such as SoundUtil, is reported as Object.
    const Case cases[] = {
        {"()V", {}, ValueType::Void},
        {"()J", {}, ValueType::Long},
        {"(I)Ljava/lang/String;", {I}, S},
        {"(IIIIIILjava/lang/String;)V", {I, I, I, I, I, I, S}, ValueType::Void},
        {"(Ljava/lang/String;F)Z", {S, ValueType::Float}, ValueType::Boolean},
        {"(Z)Z", {ValueType::Boolean}, ValueType::Boolean},
        {"(JD)D", {ValueType::Long, ValueType::Double}, ValueType::Double},
        {"(Ljava/lang/String;)[Ljava/lang/String;", {S}, ValueType::StringArray},
        {"()Ljava/lang/Object;", {}, ValueType::Object},
        {"()Lcom/pelorin/main/util/SoundUtil;", {}, ValueType::Object},
    };
    for (const Case& c : cases) {
        const std::optional<Signature> sig = Signature::parse(c.text);
        // Fatal, because the lines below dereference the optional.
        ASSERT_TRUE(sig) << c.text;
        EXPECT_EQ(sig->params, c.params) << c.text;
        EXPECT_EQ(sig->result, c.result) << c.text;
    }
}

TEST(Signature, RejectsMalformedAndUnsupportedText) {
    // Some types are legal only as a result: V, Object and the String array are refused as
    // parameters. Text left over after the result, as in "()VV", is refused too.
    const char* cases[] = {"",
                           "V",
                           "()",
                           "(I",
                           "I)V",
                           "(V)V",
                           "()VV",
                           "(S)V",
                           "()[I",
                           "(Ljava/lang/Object;)V",
                           "([Ljava/lang/String;)V",
                           "()Ljava/lang/String",
                           "()L;"};
    for (const char* text : cases) {
        EXPECT_FALSE(Signature::parse(text)) << text;
    }
}

TEST(Signature, AcceptsOnlyArgumentsOfTheExactKinds) {
    const Signature sig = *Signature::parse("(ILjava/lang/String;Z)V");
    EXPECT_TRUE(sig.accepts({1, "a", true}));
    EXPECT_FALSE(sig.accepts({1, "a"}));
    EXPECT_FALSE(sig.accepts({1, "a", true, 2}));
    // Kinds are not converted: a Long does not pass for I, nor an Int for Z below.
    EXPECT_FALSE(sig.accepts({int64_t{1}, "a", true}));
    EXPECT_FALSE(sig.accepts({1, "a", 1}));
}

} // namespace
