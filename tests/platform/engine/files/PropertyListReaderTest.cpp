/*
 * Turns property lists into Value trees through the FileUtils getters, from files and from memory,
 * and checks both the trees and the log. Good input must read without a log line; bad input must
 * give an empty or null result and exactly one line. The counts rely on takeLogs() handing over
 * the lines recorded since the previous call, so each check covers only the reads just before it.
 * Small helpers nest, re-encode or re-wrap text, so that one expected tree can serve several
 * spellings of the same list.
 */
#include "FilesTestSupport.h"

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using files_test::FilesTest;

using PropertyListTest = FilesTest;

TEST_F(PropertyListTest, ReadsASpriteSheet) {
    ValueMap sheet = files()->getValueMapFromFile(fixture("sheet.plist"));
    EXPECT_TRUE(takeLogs().empty());

    const ValueMap& frames = sheet["frames"].asValueMap();
    ASSERT_EQ(frames.size(), 3u);
    const ValueMap& open = frames.at("pel_eye_open.png").asValueMap();
    // Rectangles, points and sizes stay as the text in the file, while a boolean element becomes a
    // real bool. Comparing with Value(...) checks the kind as well as the content.
    EXPECT_EQ(open.at("frame"), Value("{{2,2},{64,32}}"));
    EXPECT_EQ(open.at("offset"), Value("{0,0}"));
    EXPECT_EQ(open.at("rotated"), Value(false));
    EXPECT_EQ(open.at("sourceSize"), Value("{64,32}"));
    const ValueMap& shut = frames.at("pel_eye_shut.png").asValueMap();
    EXPECT_TRUE(shut.at("rotated").asBool());
    EXPECT_EQ(shut.at("offset").asString(), "{-1.5,2}");

    const ValueMap& metadata = sheet["metadata"].asValueMap();
    EXPECT_EQ(metadata.at("format"), Value(2));
    EXPECT_EQ(metadata.at("textureFileName").asString(), "pel_face.png");
    EXPECT_EQ(metadata.at("size").asString(), "{128,64}");
}

TEST_F(PropertyListTest, ReadsEveryValueKind) {
    ValueMap all = files()->getValueMapFromFile(fixture("allkinds.plist"));
    // The count comes first, with the whole tree printed on failure, because the checks by key
    // below would not notice an extra entry.
    ASSERT_EQ(all.size(), 14u) << Value(all).getDescription();

    EXPECT_EQ(all["text"], Value("hello <world> & ü 😀"));
    EXPECT_EQ(all["empty text"], Value(""));
    // White space inside a string element is content, so a string of two blanks must not be
    // trimmed to the empty one above.
    EXPECT_EQ(all["spaces"], Value("  "));
    EXPECT_EQ(all["cdata"], Value("a<b"));
    EXPECT_EQ(all["count"], Value(-42));
    EXPECT_EQ(all["big"], Value(4294967296.0)); // beyond int: kept exactly as a double
    EXPECT_EQ(all["ratio"], Value(0.25));
    EXPECT_EQ(all["exponent"], Value(-1500.0));
    EXPECT_EQ(all["yes"], Value(true));
    EXPECT_EQ(all["no"], Value(false));
    EXPECT_EQ(all["when"], Value("2024-03-01T08:30:00Z"));
    // The length is given because the data starts with a zero byte, which would end a plain C
    // string at once.
    EXPECT_EQ(all["bytes"], Value(std::string("\x00\x01\x02\xff", 4)));

    const ValueVector& list = all["list"].asValueVector();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], Value(1));
    EXPECT_EQ(list[1], Value("two"));
    // Empty containers keep their kind: an empty array and an empty dictionary are values in their
    // own right, not null.
    EXPECT_EQ(list[2], Value(ValueVector{}));
    EXPECT_EQ(list[3], Value(ValueMap{}));
    EXPECT_EQ(all["nested"].asValueMap().at("inner").asValueMap().at("depth"), Value(3));
    EXPECT_TRUE(takeLogs().empty());
}

TEST_F(PropertyListTest, RootKindIsChecked) {
    ValueVector list = files()->getValueVectorFromFile(fixture("list.plist"));
    EXPECT_EQ(list, (ValueVector{Value("first"), Value(2)}));
    EXPECT_TRUE(takeLogs().empty());

    // Both files are well formed and only the kind of root is wrong, so the error comes from the
    // getter's expectation. The log lines follow the order of these two calls.
    EXPECT_TRUE(files()->getValueMapFromFile(fixture("list.plist")).empty());
    EXPECT_TRUE(files()->getValueVectorFromFile(fixture("sheet.plist")).empty());
    std::vector<std::string> logs = takeLogs();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0].find("list.plist"), std::string::npos);
    EXPECT_NE(logs[0].find("expected a dictionary"), std::string::npos) << logs[0];
    EXPECT_NE(logs[1].find("expected an array"), std::string::npos) << logs[1];
}

TEST_F(PropertyListTest, MissingFileGivesEmptyAndOneLine) {
    EXPECT_TRUE(files()->getValueMapFromFile("nowhere.plist").empty());
    std::vector<std::string> logs = takeLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("nowhere.plist"), std::string::npos);
}

// Gives a well-formed list at any depth, so only a limit on nesting can reject it. A depth of 2
// gives <plist><array><array></array></array></plist>.
std::string nested(int depth) {
    std::string text = "<plist>";
    for (int i = 0; i < depth; ++i) {
        text += "<array>";
    }
    for (int i = 0; i < depth; ++i) {
        text += "</array>";
    }
    return text + "</plist>";
}

TEST_F(PropertyListTest, BadInputGivesEmptyAndOneLineNamingTheProblem) {
    struct Case {
        const char* label;
        // Owned text, because nested() returns a temporary that must still be readable when the
        // loop runs.
        std::string text;
        // A piece of the log line that shows the right problem was found, not just some problem.
        const char* problem;
    };
    // A few cases need a second look. "TWFuT" is one full base64 group and a single left-over
    // character, whose six bits cannot make a byte. "wrong root" is a sound list that fails only
    // because a dictionary is asked for.
    const Case cases[] = {
        {"empty", "", "malformed"},
        {"not xml", "frames = {}", "malformed"},
        {"truncated", "<plist><dict><key>frames</key><dict><key>a.png</key><dict>", "malformed"},
        {"mismatched", "<plist><dict></array></plist>", "malformed"},
        {"other document", "<TextureAtlas imagePath=\"a.png\"/>", "unexpected element <TextureAtlas>"},
        {"unknown element", "<plist><dict><key>a</key><number>1</number></dict></plist>", "<number>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>", "key \"a\" has no value"},
        {"value without key", "<plist><dict><string>x</string></dict></plist>", "where a <key> was expected"},
        {"bad integer", "<plist><dict><key>n</key><integer>12px</integer></dict></plist>", "not a whole number"},
        {"empty integer", "<plist><array><integer/></array></plist>", "not a whole number"},
        {"bad real", "<plist><array><real>1.2.3</real></array></plist>", "not a number"},
        {"bad data", "<plist><array><data>AB$C</data></array></plist>", "not base64"},
        {"cut data", "<plist><array><data>TWFuT</data></array></plist>", "not base64"},
        {"element in string", "<plist><array><string>a<b/></string></array></plist>", "element inside <string>"},
        {"empty plist", "<plist version=\"1.0\"></plist>", "holds no value"},
        {"two roots", "<plist><dict/><dict/></plist>", "more than one value"},
        {"wrong root", "<plist><string>x</string></plist>", "expected a dictionary"},
        {"too deep", nested(2000), "nested too deeply"},
    };
    for (const Case& c : cases) {
        // The label travels as the name of the source, so the log line must repeat it. The "case."
        // prefix keeps a label such as "empty" from matching words of the message itself.
        ValueMap result = files()->getValueMapFromData(c.text.data(), c.text.size(), std::string("case.") + c.label);
        EXPECT_TRUE(result.empty()) << c.label;
        // Taken inside the loop, so that a second line from one case cannot hide a silent one.
        std::vector<std::string> logs = takeLogs();
        ASSERT_EQ(logs.size(), 1u) << c.label;
        EXPECT_NE(logs[0].find(std::string("case.") + c.label), std::string::npos) << logs[0];
        EXPECT_NE(logs[0].find(c.problem), std::string::npos) << c.label << ": " << logs[0];
    }
}

TEST_F(PropertyListTest, NoTruncationOfARealSheetGivesAPartialResult) {
    const std::string sheet = slurp(fixture("sheet.plist"));
    const Value whole = files()->getValueFromData(sheet.data(), sheet.size(), "sheet");
    // Without this check a null reference would let every cut pass.
    ASSERT_EQ(whole.getType(), Value::Type::Map);
    // Runs from no bytes at all to one byte short of the full text, which the reference read has
    // already covered.
    for (size_t length = 0; length < sheet.size(); ++length) {
        Value part = files()->getValueFromData(sheet.data(), length, "sheet");
        // Only the trailing line break may go; any other cut is an error, never a smaller tree.
        EXPECT_TRUE(part.isNull() || part == whole) << "length " << length;
        // The first pass also collects anything logged by the reference read, so that read must
        // have been silent too.
        EXPECT_EQ(takeLogs().size(), part.isNull() ? 1u : 0u) << "length " << length;
    }
}

// Expects bare line feeds: text that already has "\r\n" would come out with "\r\r\n".
std::string withCrlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

std::string withUtf8Bom(const std::string& text) {
    return "\xEF\xBB\xBF" + text;
}

/// ASCII text as UTF-16, little end first, after its byte-order mark.
std::string asUtf16(const std::string& text) {
    // "A" becomes the bytes 41 00. The zero is appended as a single char, since inside a literal
    // it would end the string.
    std::string out = "\xFF\xFE";
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST_F(PropertyListTest, WindowsLineEndsAndByteOrderMarksReadLikeThePlainFile) {
    // The packing-tool sheet as written by hand, and the same sheet saved by other editors.
    const std::string sprites = std::string(PELORIN_SOURCE_DIR) + "/tests/data/sprites/";
    const ValueMap plain = files()->getValueMapFromFile(sprites + "packed_format3.plist");
    // Guards the comparisons below, which would also hold if every variant and the plain file came
    // back empty.
    ASSERT_EQ(plain.at("frames").asValueMap().size(), 4u);
    for (const char* variant :
         {"packed_format3_crlf.plist", "packed_format3_bom.plist", "packed_format3_utf16.plist"}) {
        EXPECT_EQ(files()->getValueMapFromFile(sprites + variant), plain) << variant;
    }
    // Text and data that run over several lines.
    const std::string lines = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n<key>text</key>\n"
                              "<string>one\ntwo</string>\n<key>bytes</key>\n<data>\nTWFu\nTWFu\n</data>\n"
                              "<key>n</key>\n<integer>\n7\n</integer>\n</dict>\n</plist>\n";
    // The string keeps its inner line break as a single "\n", even from the CRLF variants. Line
    // breaks inside data are skipped, so two groups of "TWFu" give "ManMan", and those around the
    // 7 do not spoil the integer.
    const Value expected(ValueMap{{"text", Value("one\ntwo")}, {"bytes", Value("ManMan")}, {"n", Value(7)}});
    ASSERT_EQ(files()->getValueFromData(lines.data(), lines.size(), "lines"), expected);
    using Transform = std::string (*)(const std::string&);
    // Lambdas without captures convert to the plain function pointer type. The byte-order mark is
    // added after the line ends are changed, so it stays at the very start.
    const std::pair<const char*, Transform> transforms[] = {
        {"crlf", withCrlf},
        {"bom", withUtf8Bom},
        {"bom and crlf", [](const std::string& text) { return withUtf8Bom(withCrlf(text)); }},
        {"utf-16", [](const std::string& text) { return asUtf16(withCrlf(text)); }},
    };
    for (const auto& [label, transform] : transforms) {
        const std::string text = transform(lines);
        EXPECT_EQ(files()->getValueFromData(text.data(), text.size(), label), expected) << label;
    }
    EXPECT_TRUE(takeLogs().empty());
}

TEST_F(PropertyListTest, AnyRootKindFromData) {
    const std::string text = "<plist><integer> 7 </integer></plist>";
    EXPECT_EQ(files()->getValueFromData(text.data(), text.size(), "x"), Value(7));
    // A value element may stand as the root without a <plist> around it, unlike the unknown root
    // element rejected above.
    const std::string bare = "<array><true/></array>";
    EXPECT_EQ(files()->getValueFromData(bare.data(), bare.size(), "x"), Value(ValueVector{Value(true)}));
}

} // namespace
