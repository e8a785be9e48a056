#include "util/JsonRead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Every value of a parsed document, the document itself first.
void collect(const rapidjson::Value& value, std::vector<const rapidjson::Value*>& out) {
    out.push_back(&value);
    if (value.IsObject()) {
        for (const auto& member : value.GetObject()) {
            out.push_back(&member.name);
            collect(member.value, out);
        }
    } else if (value.IsArray()) {
        for (const rapidjson::Value& element : value.GetArray()) {
            collect(element, out);
        }
    }
}

// Values hold doubles and 64-bit integers; on 32-bit ARM those need 8-byte alignment, which the document's memory
// pool must give every value it places, after blocks of any size.
TEST(JsonReadTest, EveryParsedValueIsAlignedForItsNumbers) {
    const std::vector<std::string> documents = {
        R"({"z":{"x":1.5,"y":2}})",
        R"({"name":"a name longer than the inline buffer","list":[{"a":1},{"b":2.25},{"c":3}]})",
        R"({"odd":"seventeen chars..","more":["x long string of twenty-one",{"n":9007199254740993}],"d":0.5})",
        R"({"a":[1],"b":[1,2,3],"c":{"d":[{"e":[1.5]}]},"f":"yet another string past the inline limit"})",
    };
    for (const std::string& text : documents) {
        SCOPED_TRACE(text);
        rapidjson::Document doc;
        ASSERT_TRUE(parseJsonObject(doc, text));
        std::vector<const rapidjson::Value*> values;
        collect(doc, values);
        for (const rapidjson::Value* value : values) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(value) % alignof(rapidjson::Value), 0u);
        }
    }
}

TEST(JsonReadTest, NumbersReadBackFromNestedMembers) {
    rapidjson::Document doc;
    ASSERT_TRUE(parseJsonObject(doc, R"({"s":"a string longer than the inline buffer","o":{"big":9007199254740993}})"));
    const rapidjson::Value* inner = jsonMember(doc, "o");
    ASSERT_NE(inner, nullptr);
    int64_t big = 0;
    EXPECT_TRUE(readJsonInt64(*inner, "big", big));
    EXPECT_EQ(big, INT64_C(9007199254740993));
}

} // namespace
