/*
 * Parses the bytes of an XML property list with pugixml and turns the element tree into nested
 * Values. read() loads the document, finds the element that holds the root value and hands it to
 * Reader, whose value() chooses by element name and recurses through dict() and array(). Failures
 * are reported as false: the place that finds the problem logs it through fail(), the callers
 * above pass the false on without logging again, and read() then answers a null Value in place of
 * the tree built so far.
 */
#include "engine/files/PropertyListReader.h"

#include "engine/base/Base64.h"
#include "engine/base/Log.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

namespace engine {
namespace {

// Real sheets nest four deep; the limit only keeps hostile input from exhausting the stack.
constexpr int kMaxDepth = 256;

// Wording for the root mismatch message. Scalar types share the default text, so the message tells
// containers from single values but not a string from a number.
const char* kindName(Value::Type type) {
    switch (type) {
    case Value::Type::Map:
        return "a dictionary";
    case Value::Type::Vector:
        return "an array";
    case Value::Type::Null:
        return "nothing";
    default:
        return "a single value";
    }
}

// Strips blanks from both ends, so "  42\n" has first = 2 and last = 3 and gives the two
// characters "42". Once first is found, the search from the end must succeed too.
std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

class Reader {
public:
    explicit Reader(const char* origin) : origin_(origin) {}

    bool value(const pugi::xml_node& node, int depth, Value& out) {
        // The root is at depth 0 and each container adds one, so a value at depth 256 is still
        // read and one at 257 is refused.
        if (depth > kMaxDepth) {
            return fail(node, "nested too deeply");
        }
        const char* name = node.name();
        if (std::strcmp(name, "dict") == 0) {
            return dict(node, depth, out);
        }
        if (std::strcmp(name, "array") == 0) {
            return array(node, depth, out);
        }
        // Returns before text() runs, so anything inside the element is ignored. Only these two
        // names get here, so the first letter is enough to tell them apart.
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            out = Value(name[0] == 't');
            return true;
        }
        std::string content;
        // Containers must have been handled above, because text() refuses child elements. An
        // unknown element that has a child element is therefore reported for that child, not for
        // its own name.
        if (!text(node, content)) {
            return false;
        }
        if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0) {
            out = Value(std::move(content));
            return true;
        }
        // Only numbers are trimmed; strings and dates above keep their surrounding blanks as
        // written.
        if (std::strcmp(name, "integer") == 0) {
            return integer(node, trimmed(content), out);
        }
        if (std::strcmp(name, "real") == 0) {
            return real(node, trimmed(content), out);
        }
        if (std::strcmp(name, "data") == 0) {
            std::string bytes;
            if (!decodeBase64(content, bytes)) {
                return fail(node, "<data> is not base64 text");
            }
            out = Value(std::move(bytes));
            return true;
        }
        return fail(node, std::string("unexpected element <") + name + ">");
    }

    bool fail(const pugi::xml_node& node, const std::string& what) {
        logWarning("[files] property list %s: %s at byte %td", origin_, what.c_str(), node.offset_debug());
        return false;
    }

private:
    // Reads the children as pairs: each round takes a <key> and the next element after it. Text
    // between the elements is skipped. The map is built locally and moved to out at the end, so a
    // failure leaves out untouched.
    bool dict(const pugi::xml_node& node, int depth, Value& out) {
        ValueMap map;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            if (std::strcmp(child.name(), "key") != 0) {
                return fail(child, std::string("<") + child.name() + "> where a <key> was expected in <dict>");
            }
            std::string key;
            if (!text(child, key)) {
                return false;
            }
            // Indented files have text nodes between key and value when pugixml keeps them, so the
            // search goes on to the next element rather than taking the next sibling.
            pugi::xml_node valueNode = child.next_sibling();
            while (valueNode && valueNode.type() != pugi::node_element) {
                valueNode = valueNode.next_sibling();
            }
            if (!valueNode) {
                return fail(child, "key \"" + key + "\" has no value");
            }
            Value item;
            if (!value(valueNode, depth + 1, item)) {
                return false;
            }
            // A repeated key overwrites the earlier value, so the last one in the file wins.
            map[key] = std::move(item);
            // Moves the loop past the value; without this the next round would meet the value
            // element and report it as a missing <key>.
            child = valueNode;
        }
        out = Value(std::move(map));
        return true;
    }

    bool array(const pugi::xml_node& node, int depth, Value& out) {
        ValueVector items;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            Value item;
            if (!value(child, depth + 1, item)) {
                return false;
            }
            items.push_back(std::move(item));
        }
        out = Value(std::move(items));
        return true;
    }

    // The text of a leaf element; an element inside it is an error.
    bool text(const pugi::xml_node& node, std::string& out) {
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                // Appends, because a CDATA section or a skipped comment splits the text into
                // several nodes: ab<![CDATA[<c>]]> arrives as "ab" and "<c>" and becomes "ab<c>".
                out += child.value();
            } else if (child.type() == pugi::node_element) {
                return fail(child, std::string("element inside <") + node.name() + ">");
            }
        }
        return true;
    }

    bool integer(const pugi::xml_node& node, const std::string& content, Value& out) {
        // strtoll sets errno on overflow but does not clear it on success, so a value left by an
        // earlier call would look like a range error below.
        errno = 0;
        char* end = nullptr;
        long long n = std::strtoll(content.c_str(), &end, 10);
        // An empty string leaves end at its terminator, just as a full parse does, so it needs its
        // own test. "12px" stops at 'p' and is refused.
        if (content.empty() || *end != '\0') {
            return fail(node, "<integer> \"" + content + "\" is not a whole number");
        }
        // 3000000000 fits a long long but not an int, so it becomes the double 3000000000.0. Past
        // the long long range strtoll clamps its result, which is why the text is parsed again
        // with strtod.
        if (errno == ERANGE || n > INT_MAX || n < INT_MIN) {
            out = Value(std::strtod(content.c_str(), nullptr));
        } else {
            out = Value(static_cast<int>(n));
        }
        return true;
    }

    // Same full-match rule as integer(): "1.5" passes, while "1.5x" and an empty element are
    // refused.
    bool real(const pugi::xml_node& node, const std::string& content, Value& out) {
        char* end = nullptr;
        double d = std::strtod(content.c_str(), &end);
        if (content.empty() || *end != '\0') {
            return fail(node, "<real> \"" + content + "\" is not a number");
        }
        out = Value(d);
        return true;
    }

    // Borrowed, not copied: the string behind it must outlive the Reader, as the caller's origin
    // does in read().
    const char* origin_;
};

} // namespace

Value PropertyListReader::read(const void* data, size_t size, const std::string& origin, Value::Type expected) {
    pugi::xml_document document;
    // Whitespace-only text is kept when it is an element's only content, so <string> </string> keeps its space.
    pugi::xml_parse_result parsed =
        document.load_buffer(data, size, pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed) {
        logWarning("[files] property list %s is malformed: %s at byte %td", origin.c_str(), parsed.description(),
                   parsed.offset);
        return Value();
    }
    Reader reader(origin.c_str());
    pugi::xml_node top = document.document_element();
    pugi::xml_node rootNode = top;
    // The <plist> wrapper is optional: with any other top element, that element itself is taken as
    // the root value.
    if (std::strcmp(top.name(), "plist") == 0) {
        rootNode = top.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
        if (!rootNode) {
            reader.fail(top, "<plist> holds no value");
            return Value();
        }
        for (pugi::xml_node extra = rootNode.next_sibling(); extra; extra = extra.next_sibling()) {
            if (extra.type() == pugi::node_element) {
                reader.fail(extra, "<plist> holds more than one value");
                return Value();
            }
        }
    }
    Value root;
    if (!reader.value(rootNode, 0, root)) {
        return Value();
    }
    if (expected != Value::Type::Null && root.getType() != expected) {
        // Folds every scalar root into one type so that kindName() describes it as a single value;
        // this affects only the message, since the mismatch is already decided.
        Value::Type found = root.getType() == Value::Type::Map || root.getType() == Value::Type::Vector
                                ? root.getType()
                                : Value::Type::String;
        reader.fail(rootNode, std::string("the root is ") + kindName(found) + ", expected " + kindName(expected));
        return Value();
    }
    return root;
}

} // namespace engine
