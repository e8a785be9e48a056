/*
 * Checks the settings store, which keeps its entries in UserDefault.xml in the writable folder. A
 * setter writes the file at once, so the usual pattern is to set values, drop the singleton with
 * destroyInstance() and let the next store() call load the file into a new one. Without the drop
 * in the middle, a read would not prove that a value had reached the disk. Broken files, missing
 * keys and null keys must lead to the caller's default, not to a crash or a partial store.
 */
#include "FilesTestSupport.h"

#include <cmath>

namespace {

using engine::UserDefault;
using files_test::FilesTest;

class UserDefaultTest : public FilesTest {
protected:
    // Fetches the instance on each call. A pointer kept in a test would dangle after
    // destroyInstance().
    static UserDefault* store() { return UserDefault::getInstance(); }
    std::string path() const { return writable() + "UserDefault.xml"; }
};

TEST_F(UserDefaultTest, FileLivesInTheWritableFolder) {
    EXPECT_EQ(UserDefault::getXMLFilePath(), path());
}

TEST_F(UserDefaultTest, EveryTypeSurvivesDestroyInstance) {
    store()->setBoolForKey("sound", true);
    store()->setBoolForKey("music", false);
    // The smallest int, written as a difference because 2147483648 does not fit in an int before
    // the minus sign is applied.
    store()->setIntegerForKey("coins", -2147483647 - 1);
    // This value and the third below are read back with exact equality, so the text in the file
    // must carry enough digits to restore every bit.
    store()->setFloatForKey("volume", 0.1f);
    store()->setDoubleForKey("offset", 1.0 / 3.0);
    store()->setStringForKey("nameMp3", "pel/名字.mp3");
    store()->setStringForKey("empty", "");
    // Without a flush: every setter has already written the file.
    UserDefault::destroyInstance();

    EXPECT_TRUE(store()->getBoolForKey("sound"));
    // The default is the opposite of what was stored, so a lost entry would show as true. The
    // empty string further down is read with a default for the same reason.
    EXPECT_FALSE(store()->getBoolForKey("music", true));
    EXPECT_EQ(store()->getIntegerForKey("coins"), -2147483647 - 1);
    EXPECT_EQ(store()->getFloatForKey("volume"), 0.1f);
    EXPECT_EQ(store()->getDoubleForKey("offset"), 1.0 / 3.0);
    EXPECT_EQ(store()->getStringForKey("nameMp3"), "pel/名字.mp3");
    EXPECT_EQ(store()->getStringForKey("empty", "default"), "");
    EXPECT_TRUE(takeLogs().empty());
}

TEST_F(UserDefaultTest, AnyTextIsAKeyAndAValue) {
    // Entries are stored as XML attributes, where quotes, angle brackets and ampersands need
    // escaping, raw line breaks and tabs would be read back as spaces, and most control characters
    // are not allowed at all. The empty text serves as a key too.
    const std::string texts[] = {
        "preLoginTime12345", "with space", "a<b>&\"c'", "line\nbreak", "cr\r\nlf", "tab\tand\x01control",
        "😀 emoji",           "]]>",        "",
    };
    // All texts are stored before the first is read, so two keys that became equal in the file
    // would show as a wrong value.
    for (const std::string& text : texts) {
        store()->setStringForKey(text.c_str(), "value of " + text);
    }
    UserDefault::destroyInstance();
    for (const std::string& text : texts) {
        EXPECT_EQ(store()->getStringForKey(text.c_str(), "missing"), "value of " + text) << text;
    }
}

TEST_F(UserDefaultTest, DefaultsAndConversions) {
    EXPECT_EQ(store()->getIntegerForKey("absent", 7), 7);
    EXPECT_EQ(store()->getStringForKey("absent", "d"), "d");
    EXPECT_TRUE(store()->getBoolForKey("absent", true));
    EXPECT_DOUBLE_EQ(store()->getDoubleForKey("absent", 2.5), 2.5);

    // Values may be read as another type than they were stored: "12" is 12 as an integer and true
    // as a bool because it is not zero.
    store()->setStringForKey("number", "12");
    EXPECT_EQ(store()->getIntegerForKey("number"), 12);
    EXPECT_TRUE(store()->getBoolForKey("number"));
    store()->setIntegerForKey("count", 3);
    EXPECT_EQ(store()->getStringForKey("count"), "3");
    store()->setBoolForKey("flag", true);
    EXPECT_EQ(store()->getStringForKey("flag"), "true");

    store()->deleteValueForKey("count");
    // The deletion must have reached the file as well; otherwise "count" would come back as 3
    // after the reload.
    UserDefault::destroyInstance();
    EXPECT_EQ(store()->getIntegerForKey("count", -1), -1);
    EXPECT_EQ(store()->getIntegerForKey("number"), 12);
}

TEST_F(UserDefaultTest, NullKeyReadsTheDefaultAndStoresNothing) {
    EXPECT_EQ(store()->getIntegerForKey(nullptr, 5), 5);
    store()->setIntegerForKey(nullptr, 1);
    // One line for the read and one for the write. The missing file then shows that neither call
    // saved anything.
    EXPECT_EQ(takeLogs().size(), 2u);
    EXPECT_FALSE(files()->isFileExistRaw(path()));
}

TEST_F(UserDefaultTest, UnreadableFilesGiveAnEmptyStoreUntilTheNextWrite) {
    struct Case {
        const char* label;
        const char* content;
        bool logged;
    };
    // "truncated" contains a complete entry a="1" before the cut, yet the store must read as
    // empty: nothing is salvaged from a damaged file. "root only" is a valid store without entries
    // and logs nothing.
    const Case cases[] = {
        {"garbage", "this is not xml <<<", true},
        {"truncated", "<?xml version=\"1.0\"?><userDefaultRoot><entry key=\"a\" value=\"1\"/><entr", true},
        {"declaration only", "<?xml version=\"1.0\" encoding=\"utf-8\"?>", true},
        {"empty", "", true},
        {"root only", "<?xml version=\"1.0\"?><userDefaultRoot/>", false},
    };
    for (const Case& c : cases) {
        put(path(), c.content);
        // Drops the store so that the next access loads the content just put in place.
        UserDefault::destroyInstance();
        EXPECT_EQ(store()->getIntegerForKey("a", -1), -1) << c.label;
        std::vector<std::string> logs = takeLogs();
        EXPECT_EQ(logs.size(), c.logged ? 1u : 0u) << c.label;
        if (c.logged && !logs.empty()) {
            EXPECT_NE(logs[0].find(path()), std::string::npos) << logs[0];
        }
        // The broken file stays as it was until a write replaces it.
        EXPECT_EQ(slurp(path()), c.content) << c.label;
        store()->setIntegerForKey("b", 2);
        // Reloading proves that the write produced a sound file over the broken one, which is why
        // no line is logged this time.
        UserDefault::destroyInstance();
        EXPECT_EQ(store()->getIntegerForKey("b"), 2) << c.label;
        EXPECT_TRUE(takeLogs().empty()) << c.label;
    }
}

TEST_F(UserDefaultTest, FlushWritesAParsableFileAndNoTemporaries) {
    store()->setStringForKey("k", "v");
    EXPECT_TRUE(store()->flush());
    const std::string text = slurp(path());
    // Searching backwards from position 0 can match only at the start, so the declaration must be
    // the very first thing in the file.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;
    EXPECT_NE(text.find("<entry key=\"k\" value=\"v\"/>"), std::string::npos) << text;
    for (const auto& entry : std::filesystem::directory_iterator(writable())) {
        // Any other name in the folder would be a temporary left over from a write.
        EXPECT_EQ(entry.path().filename().string(), "UserDefault.xml");
    }
}

} // namespace
