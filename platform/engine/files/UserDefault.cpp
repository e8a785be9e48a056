/*
 * Keeps settings as text in a map sorted by key and mirrors them in one XML file. getInstance()
 * builds the store on first use and load() fills the map from the file; from then on getters read
 * only the map. The typed setters turn their value into text and go through store(), which
 * rewrites the whole file through flush() when the text differs. Reading and writing share path_,
 * which is fixed when the instance is built.
 */
#include "engine/files/UserDefault.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/files/FileUtils.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <tinyxml2.h>

namespace engine {
namespace {

const char* const kFileName = "UserDefault.xml";
const char* const kRootName = "userDefaultRoot";
const char* const kEntryName = "entry";

// Owns the only instance. Pointers handed out by getInstance() dangle once destroyInstance() has
// reset it.
std::unique_ptr<UserDefault> instance;

// XML readers normalise raw line breaks and may refuse other control characters, so every byte below 0x20 in a
// key or value is written as a character reference. Markup is printed compactly, so it has none of its own.
class SettingsPrinter : public tinyxml2::XMLPrinter {
public:
    // A null file makes the printer collect its output in memory, where flush() picks it up.
    SettingsPrinter() : XMLPrinter(nullptr, true) {}
    // The qualified call goes past the override below, which would turn this newline into the text
    // &#xA; between the elements.
    void lineBreak() { XMLPrinter::Write("\n", 1); }

protected:
    // Passes runs of ordinary bytes on in one piece and replaces each control byte between them,
    // so "a\nb" is written as "a", "&#xA;" and "b".
    void Write(const char* data, size_t size) override {
        size_t start = 0;
        for (size_t i = 0; i < size; ++i) {
            // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test
            // below; the cast keeps them out.
            auto c = static_cast<unsigned char>(data[i]);
            if (c < 0x20) {
                XMLPrinter::Write(data + start, i - start);
                // The longest reference, "&#x1F;", takes six characters plus the terminator, so
                // eight bytes are enough.
                char reference[8];
                int length = std::snprintf(reference, sizeof reference, "&#x%X;", c);
                XMLPrinter::Write(reference, static_cast<size_t>(length));
                start = i + 1;
            }
        }
        XMLPrinter::Write(data + start, size - start);
    }
    void Putc(char c) override { Write(&c, 1); }
};

} // namespace

UserDefault* UserDefault::getInstance() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!instance) {
        instance.reset(new UserDefault());
        instance->load();
    }
    return instance.get();
}

// Writes nothing itself; changes made by the setters have already gone through flush().
void UserDefault::destroyInstance() {
    instance.reset();
}

// The path is worked out anew on each call into one shared string, so a reference from an earlier
// call shows the newest result.
const std::string& UserDefault::getXMLFilePath() {
    static std::string path;
    path = FileUtils::getInstance()->getWritablePath() + kFileName;
    return path;
}

UserDefault::UserDefault() : path_(getXMLFilePath()) {}

void UserDefault::load() {
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExistRaw(path_)) {
        return;
    }
    std::string text = files->getStringFromFile(path_);
    // Entity processing is on so that the character references written by SettingsPrinter turn
    // back into the original bytes.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const char* problem = nullptr;
    if (text.empty()) {
        problem = "it is empty";
    } else if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        // The text belongs to document, which is still alive when the warning below prints it.
        problem = document.ErrorStr();
    } else if (!document.RootElement()) {
        problem = "it has no root element";
    }
    if (problem) {
        logWarning("[files] settings file %s does not parse (%s); starting with no settings", path_.c_str(), problem);
        return;
    }
    // Elements with other names are passed over, as are entries without a key. A missing value
    // attribute reads as empty text, and of two entries with the same key the later one wins.
    for (const tinyxml2::XMLElement* entry = document.RootElement()->FirstChildElement(kEntryName); entry;
         entry = entry->NextSiblingElement(kEntryName)) {
        const char* key = entry->Attribute("key");
        const char* value = entry->Attribute("value");
        if (key) {
            values_[key] = value ? value : "";
        }
    }
}

const std::string* UserDefault::find(const char* key) const {
    if (!key) {
        logWarning("[files] settings key is null; answering the default");
        return nullptr;
    }
    auto found = values_.find(key);
    return found == values_.end() ? nullptr : &found->second;
}

// Setting the same text again costs no file write. Otherwise the map changes first and the flush
// result is not passed on, so the new value holds in memory even when writing fails.
void UserDefault::store(const char* key, std::string text) {
    if (!key) {
        logWarning("[files] settings key is null; nothing stored");
        return;
    }
    auto found = values_.find(key);
    if (found != values_.end() && found->second == text) {
        return;
    }
    values_[key] = std::move(text);
    flush();
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    const std::string* text = find(key);
    return text ? Value(*text).asBool() : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    const std::string* text = find(key);
    // Text that is present is converted even if it is no number; defaultValue is not consulted in
    // that case.
    return text ? Value(*text).asInt() : defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    const std::string* text = find(key);
    return text ? Value(*text).asFloat() : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    const std::string* text = find(key);
    return text ? Value(*text).asDouble() : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    const std::string* text = find(key);
    return text ? *text : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    store(key, Value(value).asString());
}
void UserDefault::setIntegerForKey(const char* key, int value) {
    store(key, Value(value).asString());
}
void UserDefault::setFloatForKey(const char* key, float value) {
    store(key, Value(value).asString());
}
void UserDefault::setDoubleForKey(const char* key, double value) {
    store(key, Value(value).asString());
}
void UserDefault::setStringForKey(const char* key, const std::string& value) {
    store(key, value);
}

void UserDefault::deleteValueForKey(const char* key) {
    // Only a key that was really removed causes a write.
    if (key && values_.erase(key) > 0) {
        flush();
    }
}

bool UserDefault::flush() {
    SettingsPrinter printer;
    printer.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
    printer.lineBreak();
    printer.OpenElement(kRootName, true);
    // Line breaks go only where no start tag is open, since the printer closes a tag lazily.
    for (const auto& [key, value] : values_) {
        printer.OpenElement(kEntryName, true);
        printer.PushAttribute("key", key.c_str());
        printer.PushAttribute("value", value.c_str());
        // Closing the entry finishes its tag at once, so the line break lands between elements.
        // The root's start tag is finished by the first entry, which therefore follows it on the
        // same line.
        printer.CloseElement(true);
        printer.lineBreak();
    }
    printer.CloseElement(true);
    printer.lineBreak();
    // CStrSize() counts the terminating zero, which must not end up in the file.
    return FileUtils::getInstance()->writeStringToFile(std::string(printer.CStr(), printer.CStrSize() - 1), path_);
}

} // namespace engine
