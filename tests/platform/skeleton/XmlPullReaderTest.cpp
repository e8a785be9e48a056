/*
 * Checks a pull reader for XML by flattening what it reads into one string and comparing that with
 * text written by hand. walk() descends with nextChild(), and read() adds the failure check, so a
 * table case expects either the elements of a document or its error and line. The tests for
 * truncation, marks and overlapping readers drive a reader directly. A reader is given a pointer
 * and a length, so the source string stays alive while it works.
 */
#include "skeleton/XmlPullReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using skeleton::XmlPullReader;

/// The elements of the rest of the element the reader is in, as "name(attr=value,...){children}".
std::string walk(XmlPullReader& reader) {
    // nextChild() answers false at the end of the element the reader is in, so a recursive call
    // takes in the children of just one element. An element a with x=1 around an empty b gives
    // "a(x=1,){b(){}}".
    std::string out;
    while (reader.nextChild()) {
        out += std::string(reader.name()) + "(";
        for (const XmlPullReader::Attribute& attribute : reader.attributes()) {
            out += std::string(attribute.name) + "=" + std::string(attribute.value) + ",";
        }
        out += "){" + walk(reader) + "}";
    }
    return out;
}

/// The whole document walked, or "error at line N: what".
std::string read(const std::string& xml) {
    XmlPullReader reader(xml.data(), xml.size());
    // The walk stops in the same way at the end of the document and at an error, so failed() is
    // asked afterwards; on an error the elements already walked are left out of the answer.
    const std::string out = walk(reader);
    if (reader.failed()) {
        return "error at line " + std::to_string(reader.errorLine()) + ": " + reader.error();
    }
    return out;
}

TEST(XmlPullReaderTest, ElementsAndAttributesInFileOrder) {
    const struct {
        const char* name;
        // A std::string, since the NUL case needs its explicit length of 7: four bytes of element,
        // the NUL, and two bytes of an unfinished tag that would be an error if they were read.
        std::string xml;
        // In the line break case CR LF turns into one space, and so does a lone CR, LF or tab,
        // hence "1 2 3 4 5".
        std::string expected;
    } cases[] = {
        {"nested and self-closing", "<a x=\"1\" yy='two'><b/><c z=\"\"></c></a>", "a(x=1,yy=two,){b(){}c(z=,){}}"},
        {"declaration, comment, document type, instruction",
         "<?xml version=\"1.0\"?>\n<!-- <no/> -->\n<!DOCTYPE a [ <!ELEMENT a ANY> <!ATTLIST a x CDATA \">\"> ]>"
         "<?pi <no/> ?><a/>",
         "a(){}"},
        {"text and CDATA are skipped", "<a>text &amp; more<![CDATA[<no/> ]] >]]><b/>tail</a>", "a(){b(){}}"},
        {"spaces around '=' and in tags", "<a \n x = '1'\t y=\"2\" ></a\n>", "a(x=1,y=2,){}"},
        {"predefined entities", "<a v=\"&lt;&gt;&amp;&quot;&apos;\"/>", "a(v=<>&\"',){}"},
        {"character references", "<a v=\"&#65;&#x42;&#x20AC;&#128512;\"/>", "a(v=AB\u20AC\U0001F600,){}"},
        {"unknown references stay as written", "<a v=\"&nbsp; &#0; &#xD800; &#12x; & &;\"/>",
         "a(v=&nbsp; &#0; &#xD800; &#12x; & &;,){}"},
        {"line breaks and tabs become spaces", "<a v=\"1\r\n2\n3\t4\r5\"/>", "a(v=1 2 3 4 5,){}"},
        {"the other quote is text", "<a v=\"it's\" w='say \"hi\"'/>", "a(v=it's,w=say \"hi\",){}"},
        // Values are scanned a word at a time for bytes below '(': spaces and punctuation among them are text.
        {"long values with spaces, punctuation and UTF-8",
         "<a v=\"one! #2 $3 %4 \xC3\xA9t\xC3\xA9 across words\" w=\"0123456789&lt;x\tz\"/>",
         "a(v=one! #2 $3 %4 \xC3\xA9t\xC3\xA9 across words,w=0123456789<x z,){}"},
        {"names with digits, dots, dashes, colons", "<ns:a-1.b _x=\"1\"/>", "ns:a-1.b(_x=1,){}"},
        {"byte order mark", "\xEF\xBB\xBF<a/>", "a(){}"},
        {"several top-level elements and text", "x<a/>y<b/>z", "a(){}b(){}"},
        {"a NUL ends the input", std::string("<a/>\0<b", 7), "a(){}"},
        {"no element", "  \n ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.xml), c.expected);
    }
}

TEST(XmlPullReaderTest, MalformedMarkupIsReportedWithItsLine) {
    std::string deep;
    // None of these tags is closed, so the input also ends inside an element; the expected message
    // shows that the depth check comes first. That limit also bounds the recursion of walk().
    for (int i = 0; i < 1001; ++i) {
        deep += "<a>";
    }
    const struct {
        std::string xml;
        std::string expected;
    } cases[] = {
        {"<a>\n<b>\n</a>", "error at line 3: an end tag that does not match its start tag"},
        {"<a>\n<b/>", "error at line 2: the document ends inside an element"},
        {"<a x=\"1\"\n", "error at line 1: the document ends inside a tag"},
        {"<a\n x=\"1", "error at line 2: an attribute value without its closing quote"},
        {"<a x=1/>", "error at line 1: an attribute value without quotes"},
        {"<a x/>", "error at line 1: an attribute without '='"},
        {"<a x='1'y='2'/>", "error at line 1: attributes not separated by spaces"},
        {"<a =\"1\"/>", "error at line 1: an attribute without a valid name"},
        {"\n\n<1a/>", "error at line 3: a tag without a valid name"},
        {"<a / >", "error at line 1: a '/' inside a tag"},
        {"</a>", "error at line 1: an end tag without its start tag"},
        {"<a></>", "error at line 1: an end tag without a valid name"},
        {"<a></a b>", "error at line 1: an unclosed end tag"},
        {"<a><!-- never closed -></a>", "error at line 1: an unclosed comment"},
        {"<a><![CDATA[ x ]]</a>", "error at line 1: an unclosed CDATA section"},
        {"<?xml version='1.0'", "error at line 1: an unclosed processing instruction"},
        {"<!DOCTYPE a [ <!ELEMENT a ANY> <a/>", "error at line 1: an unclosed document type"},
        {"<a><!ELEMENT></a>", "error at line 1: unknown markup after '<!'"},
        {"<", "error at line 1: the document ends inside a tag"},
        {deep, "error at line 1: elements nested too deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml.substr(0, 40));
        EXPECT_EQ(read(c.xml), c.expected);
    }
}

TEST(XmlPullReaderTest, EveryTruncationIsReportedOrRead) {
    // Under the sanitizers this also shows that no prefix is read past its end.
    const std::string xml = "<?xml version=\"1.0\"?><!-- c --><s n=\"a&amp;b\" m='&#x41;'>\r\n"
                            "  <b x=\"1\"/><![CDATA[z]]><c><d/></c>\n</s>";
    for (size_t size = 0; size < xml.size(); ++size) {
        // The prefix is a copy, not a shorter length over xml: a read past its end would otherwise
        // land in the rest of xml and go unnoticed.
        const std::string prefix = xml.substr(0, size);
        XmlPullReader reader(prefix.data(), prefix.size());
        walk(reader);
        // Once the start of the root element is in the prefix, its end tag is still incomplete, so
        // the reader must fail. A shorter prefix may be clean, such as one holding just the
        // declaration, or may fail.
        EXPECT_TRUE(reader.failed() || size == 0 || prefix.find("<s") == std::string::npos) << size;
    }
    EXPECT_EQ(read(xml), "s(n=a&b,m=A,){b(x=1,){}c(){d(){}}}");
}

TEST(XmlPullReaderTest, SkipsAnElementAndComesBackToAMark) {
    const std::string xml = "<r><a><x/><y><z/></y></a><b k=\"v\"/></r>";
    XmlPullReader reader(xml.data(), xml.size());
    ASSERT_TRUE(reader.nextChild()); // r
    const XmlPullReader::Mark inside = reader.mark();
    ASSERT_TRUE(reader.nextChild()); // a
    // Skipping takes the nested x, y and z along, so the next child is the sibling b.
    reader.skipElement();
    ASSERT_TRUE(reader.nextChild());
    EXPECT_EQ(reader.name(), "b");
    reader.skipElement();
    EXPECT_FALSE(reader.nextChild()); // r ends
    EXPECT_FALSE(reader.nextChild()); // the document ends
    EXPECT_FALSE(reader.failed());

    // The mark was taken inside r before its first child, so the walk lists the children without r
    // itself, even though the reader had reached the end of the document.
    reader.rewind(inside);
    EXPECT_EQ(walk(reader), "a(){x(){}y(){z(){}}}b(k=v,){}");
    EXPECT_FALSE(reader.nextChild());
    EXPECT_FALSE(reader.failed());
}

TEST(XmlPullReaderTest, ReadersOneAfterAnotherAndOverlappingKeepTheirOwnText) {
    // Readers of a thread reuse each other's storage: a reader's values must stay its own while it lives.
    const std::string large = "<big v=\"" + std::string(5000, 'x') + "\"/>";
    const std::string small = "<s v=\"short\"/>";
    for (int round = 0; round < 3; ++round) {
        XmlPullReader outer(large.data(), large.size());
        ASSERT_TRUE(outer.nextChild());
        // A view, not a copy: it shows whether the readers made below, one nested and one after
        // it, overwrite text the outer reader still holds.
        const std::string_view outerValue = outer.attributes().begin()->value;
        {
            XmlPullReader inner(small.data(), small.size());
            EXPECT_EQ(walk(inner), "s(v=short,){}");
        }
        XmlPullReader after(small.data(), small.size());
        EXPECT_EQ(walk(after), "s(v=short,){}");
        EXPECT_EQ(outerValue, std::string(5000, 'x'));
        EXPECT_EQ(walk(outer), "");
        EXPECT_FALSE(outer.failed());
    }
    EXPECT_EQ(read("<a x=\"1\"/>"), "a(x=1,){}");
}

} // namespace
