/*
 * Exercises the file utilities on real files: name lookup through ordered search paths and its
 * cache, existence and folder checks, listings, whole reads, and writes that replace a file
 * through a temporary. The fixture supplies the utilities, a package root and a writable root, and
 * takeLogs hands over the lines logged since its last call. Relative names are looked up from the
 * package root, while relative writes and new folders land under the writable one. Search paths
 * and cached answers persist within a test, so the order of its steps matters.
 */
#include "FilesTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

namespace {

using files_test::FilesTest;
namespace fs = std::filesystem;

using FileUtilsTest = FilesTest;

TEST_F(FileUtilsTest, SearchPathsAreNormalisedAndKeepTheRootLast) {
    EXPECT_EQ(files()->getSearchPaths(), std::vector<std::string>{package()});

    // Relative entries go under the package root and gain a closing slash, so "low" and "low/"
    // become one entry that keeps its first place. The root is appended because the list does not
    // name it.
    files()->setSearchPaths({"low", "/abs/hd/", "low/"});
    EXPECT_EQ(files()->getSearchPaths(), (std::vector<std::string>{package() + "low/", "/abs/hd/", package()}));

    // A path added later goes behind the root, so it is searched after it; passing true puts the
    // path in front of all others.
    files()->addSearchPath("extra");
    files()->addSearchPath("/first", true);
    EXPECT_EQ(files()->getSearchPaths(),
              (std::vector<std::string>{"/first/", package() + "low/", "/abs/hd/", package(), package() + "extra/"}));

    // Adding a path that is present moves it rather than listing it twice.
    files()->addSearchPath("extra", true);
    EXPECT_EQ(files()->getSearchPaths().front(), package() + "extra/");
    EXPECT_EQ(files()->getSearchPaths().size(), 5u);
}

TEST_F(FileUtilsTest, LookupFollowsSearchPathOrderAndAddAtFront) {
    put(package() + "low/pic.png", "low");
    put(package() + "hd/pic.png", "hd");
    put(package() + "only_root.txt", "root");
    files()->setSearchPaths({"low/", "hd/"});

    struct Case {
        const char* name;
        std::string expected;
    };
    // A name that is not found, or is empty, gives an empty string. The empty name must not
    // resolve to the package root itself.
    const Case cases[] = {
        {"pic.png", package() + "low/pic.png"},
        {"only_root.txt", package() + "only_root.txt"},
        {"low", package() + "low"}, // folders are found too
        {"missing.png", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files()->fullPathForFilename(c.name), c.expected) << c.name;
    }

    // The loop has already looked up pic.png and found it in low/. Changing the search paths must
    // drop that answer, or the next lookup would still return the old file.
    files()->addSearchPath("hd/", true);
    EXPECT_EQ(files()->fullPathForFilename("pic.png"), package() + "hd/pic.png");
    EXPECT_EQ(files()->getStringFromFile("pic.png"), "hd");
}

TEST_F(FileUtilsTest, AbsolutePathsAreUsedAsGiven) {
    put(package() + "a.txt", "x");
    EXPECT_TRUE(files()->isAbsolutePath(package() + "a.txt"));
    EXPECT_FALSE(files()->isAbsolutePath("a.txt"));
    EXPECT_FALSE(files()->isAbsolutePath(""));
    EXPECT_EQ(files()->fullPathForFilename(package() + "a.txt"), package() + "a.txt");
    // A missing absolute path gives an empty string instead of being echoed back.
    EXPECT_EQ(files()->fullPathForFilename(package() + "b.txt"), "");
}

TEST_F(FileUtilsTest, FullPathCacheHoldsUntilPurged) {
    put(package() + "back/item.cfg", "back");
    // No front/ folder exists yet, but the entry has to stay in the list for the file put there
    // later to be found.
    files()->setSearchPaths({"front/", "back/"});
    EXPECT_EQ(files()->fullPathForFilename("item.cfg"), package() + "back/item.cfg");

    // A file appearing on an earlier search path is not seen while the old answer is cached.
    put(package() + "front/item.cfg", "front");
    EXPECT_EQ(files()->fullPathForFilename("item.cfg"), package() + "back/item.cfg");

    files()->purgeCachedEntries();
    EXPECT_EQ(files()->fullPathForFilename("item.cfg"), package() + "front/item.cfg");

    // Removing the file through the utilities forgets the cached answer.
    EXPECT_TRUE(files()->removeFile(package() + "front/item.cfg"));
    EXPECT_EQ(files()->fullPathForFilename("item.cfg"), package() + "back/item.cfg");
}

TEST_F(FileUtilsTest, LookupsFromWorkerThreadsWhilePurging) {
    for (int i = 0; i < 8; ++i) {
        put(package() + "sheets/s" + std::to_string(i) + ".plist", "x");
    }
    files()->setSearchPaths({"sheets/"});
    // Workers only count mismatches, and the test thread checks the total once they are done. The
    // files exist before the first thread starts and do not change, so a lookup has the same right
    // answer whether it comes from the cache or from disk.
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&wrong, this] {
            for (int round = 0; round < 200; ++round) {
                std::string name = "s" + std::to_string(round % 8) + ".plist";
                if (files()->fullPathForFilename(name) != package() + "sheets/" + name) {
                    ++wrong;
                }
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        files()->purgeCachedEntries();
    }
    // Joining comes before the check so that the count is final, and before the scope ends,
    // because destroying a joinable thread ends the process and the workers refer to wrong.
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FileUtilsTest, SearchedAndRawExistence) {
    put(package() + "sub/f.txt", "x");
    fs::create_directories(package() + "sub/folder");
    files()->setSearchPaths({"sub/"});

    struct Case {
        std::string path;
        bool searched;
        bool raw;
    };
    const Case cases[] = {
        {"f.txt", true, false},    // only through the search path
        {"sub/f.txt", true, true}, // raw relative paths are inside the package root
        {package() + "sub/f.txt", true, true},
        {"folder", false, false}, // a folder is not a file
        {"nothing.txt", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files()->isFileExist(c.path), c.searched) << c.path;
        EXPECT_EQ(files()->isFileExistRaw(c.path), c.raw) << c.path;
    }
}

TEST_F(FileUtilsTest, DirectoryTestConsultsTheDirectoryCacheFirst) {
    fs::create_directories(package() + "real");
    EXPECT_TRUE(files()->isDirectoryExist("real"));
    EXPECT_TRUE(files()->isDirectoryExist(package() + "real/"));
    EXPECT_FALSE(files()->isDirectoryExist("ghost"));

    // Cache keys are full paths, and a closing slash makes no difference on either side: the query
    // "ghost/" matches the key without one, and "slashed" matches the key with one. Neither folder
    // exists on disk, so a true answer can only come from the cache.
    files()->directoryCache()[package() + "ghost"] = true;
    files()->directoryCache()[package() + "slashed/"] = true;
    files()->directoryCache()[package() + "denied"] = false;

    struct Case {
        std::string path;
        bool expected;
    };
    const Case cases[] = {
        {"ghost", true},   {"ghost/", true},  {package() + "ghost", true},
        {"slashed", true}, {"denied", false}, // a false entry is no knowledge; the file system says no
        {"real", true},    {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files()->isDirectoryExist(c.path), c.expected) << c.path;
    }

    // With the entries gone the file system decides again.
    files()->directoryCache().clear();
    EXPECT_FALSE(files()->isDirectoryExist("ghost"));
}

TEST_F(FileUtilsTest, PackageListingsAreInNameOrder) {
    for (const char* name : {"b.png", "a.plist", "C.xml", "10.txt", "2.txt"}) {
        put(package() + "anim/" + name, name);
    }
    for (const char* name : {"zeta", "alpha"}) {
        fs::create_directories(package() + "anim/" + name + "/inner");
    }
    put(package() + "anim/alpha/deep.png", "deep");

    // The order is by character code, not by number or ignoring case: "10" comes before "2" since
    // '1' is below '2', and "C.xml" comes before "a.plist". Listings cover one level, so
    // alpha/deep.png and the inner folders do not appear.
    EXPECT_EQ(files()->listFilesInPackage("anim"),
              (std::vector<std::string>{"10.txt", "2.txt", "C.xml", "a.plist", "b.png"}));
    EXPECT_EQ(files()->listDirectoriesInPackage("anim/"), (std::vector<std::string>{"alpha", "zeta"}));
    EXPECT_EQ(files()->listFilesInPackage(package() + "anim/alpha"), std::vector<std::string>{"deep.png"});
    EXPECT_TRUE(files()->listFilesInPackage("absent").empty());
    // Asking for the folders inside a plain file gives an empty list, as an absent folder does
    // above for files.
    EXPECT_TRUE(files()->listDirectoriesInPackage("anim/b.png").empty());
}

TEST_F(FileUtilsTest, WholeFileReads) {
    // The length is given because the text holds a zero byte; without it the string would stop
    // after "a".
    const std::string binary("a\0b\xff\n", 5);
    put(package() + "bin.dat", binary);
    put(package() + "empty.txt", "");

    EXPECT_EQ(files()->getDataFromFile("bin.dat"), std::vector<uint8_t>(binary.begin(), binary.end()));
    EXPECT_EQ(files()->getStringFromFile("bin.dat"), binary);
    EXPECT_EQ(files()->getFileSize("bin.dat"), 5);
    EXPECT_EQ(files()->getStringFromFile("empty.txt"), "");
    EXPECT_TRUE(takeLogs().empty());

    EXPECT_TRUE(files()->getDataFromFile("missing.bin").empty());
    // A size of -1 tells a missing file from an empty one.
    EXPECT_EQ(files()->getFileSize("missing.bin"), -1);
    std::vector<std::string> logs = takeLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("[files]"), std::string::npos);
    EXPECT_NE(logs[0].find("missing.bin"), std::string::npos);

    // Whole reads tell an empty file from a failure; a folder or a pipe fails at once with one line naming it.
    std::vector<uint8_t> out{9};
    EXPECT_TRUE(files()->readWholeFile(package() + "empty.txt", out));
    EXPECT_TRUE(out.empty());
    std::filesystem::create_directories(package() + "folder.png");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so
    // the read has to turn it down beforehand or the test would hang.
    ASSERT_EQ(mkfifo((package() + "pipe.dat").c_str(), 0600), 0);
    for (const char* name : {"folder.png", "pipe.dat"}) {
        out = {9};
        EXPECT_FALSE(files()->readWholeFile(package() + name, out)) << name;
        EXPECT_TRUE(out.empty()) << name;
        logs = takeLogs();
        ASSERT_EQ(logs.size(), 1u) << name;
        EXPECT_NE(logs[0].find(name), std::string::npos) << logs[0];
    }
}

TEST_F(FileUtilsTest, WritesReplaceWholeFilesAndLeaveNoTemporaries) {
    const std::string target = writable() + "records/state.data";
    EXPECT_TRUE(files()->writeStringToFile("first version, rather long", target));
    // The second text is shorter than the first, so a write over the old bytes without cutting the
    // file would leave a visible tail.
    EXPECT_TRUE(files()->writeStringToFile("second", target));
    EXPECT_EQ(slurp(target), "second");

    // The relative folder does not exist yet; the write creates it under the writable root.
    EXPECT_TRUE(files()->writeDataToFile({1, 2, 3}, "relative/bytes.bin"));
    EXPECT_EQ(slurp(writable() + "relative/bytes.bin"), std::string("\1\2\3", 3));

    for (const char* folder : {"records", "relative"}) {
        for (const auto& entry : fs::directory_iterator(writable() + folder)) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        }
    }
}

TEST_F(FileUtilsTest, LeftoverTemporaryOfAKilledWriterDoesNotCorruptTheTarget) {
    const std::string target = writable() + "settings.data";
    ASSERT_TRUE(files()->writeStringToFile("complete old content", target));
    // What a writer killed half way leaves behind: a partial temporary beside the intact target.
    const std::string litter = target + ".tmp." + std::to_string(::getpid()) + ".0";
    put(litter, "compl");
    EXPECT_EQ(files()->getStringFromFile(target), "complete old content");

    ASSERT_TRUE(files()->writeStringToFile("new content", target));
    EXPECT_EQ(files()->getStringFromFile(target), "new content");
}

TEST_F(FileUtilsTest, FailedWritesKeepTheOldContent) {
    const std::string target = writable() + "keep.txt";
    ASSERT_TRUE(files()->writeStringToFile("kept", target));
    // A plain file named blocker makes it impossible to create a folder of that name, so the write
    // below fails before it reaches child.txt.
    put(writable() + "blocker", "a file where a folder should be");

    EXPECT_FALSE(files()->writeStringToFile("lost", writable() + "blocker/child.txt"));
    // Taking the lines here leaves the later count of two to the next two failures: a target that
    // is a folder, and an empty path.
    const std::vector<std::string> blocked = takeLogs();
    ASSERT_EQ(blocked.size(), 1u);
    EXPECT_NE(blocked[0].find("cannot create the folder " + writable() + "blocker/"), std::string::npos) << blocked[0];
    EXPECT_FALSE(files()->writeStringToFile("lost", writable()));
    EXPECT_FALSE(files()->writeStringToFile("lost", ""));
    EXPECT_EQ(takeLogs().size(), 2u);
    EXPECT_EQ(slurp(target), "kept");
}

TEST_F(FileUtilsTest, AWriteKilledBeforeItsRenameLeavesAHiddenTemporaryWithoutTheTargetsName) {
    const std::string folder = writable() + "clond/";
    ASSERT_TRUE(files()->writeStringToFile("old", folder + "900.lt"));
    std::vector<std::string> duringWrite;
    // The hook runs when the temporary is already in the folder but has not replaced the target.
    // Its return value is an error number, and ENOSPC makes the write fail as a full disk would.
    // The listing has to be taken inside the hook, because the temporary is gone once the write
    // has returned.
    engine::FileUtils::setWriteHook([&](const std::string& target) {
        EXPECT_EQ(target, folder + "900.lt");
        duringWrite = files()->listFilesInPackage(folder);
        return ENOSPC;
    });
    EXPECT_FALSE(files()->writeStringToFile("new", folder + "900.lt"));
    // The hook is static and refers to locals of this test, so it must be cleared before they go
    // out of scope.
    engine::FileUtils::setWriteHook(nullptr);

    ASSERT_EQ(duringWrite.size(), 2u);
    // Takes whichever entry is not the target, so the check does not depend on the listing order.
    const std::string temporary = duringWrite[0] == "900.lt" ? duringWrite[1] : duringWrite[0];
    EXPECT_EQ(temporary.front(), '.') << temporary;
    // Without the target's extension in its name, a leftover is not picked up by code that selects
    // files by that extension.
    EXPECT_EQ(temporary.find(".lt"), std::string::npos) << temporary;
    EXPECT_TRUE(engine::FileUtils::isWriteTemporary(temporary)) << temporary;
    // A write that fails, unlike one that is killed, removes its own temporary and leaves the old
    // file in place.
    EXPECT_EQ(files()->listFilesInPackage(folder), std::vector<std::string>{"900.lt"});
    EXPECT_EQ(slurp(folder + "900.lt"), "old");
    const std::vector<std::string> logs = takeLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("No space left on device"), std::string::npos) << logs[0];
}

TEST_F(FileUtilsTest, TemporaryNamesAreToldApartFromOtherNames) {
    const struct {
        const char* name;
        bool temporary;
    } rows[] = {
        {".tmp.123.0", true},
        {"900.lt.tmp.123.45", true},
        {"key.tmp.1.2", true},
        {".tmp.123", false},
        {".tmp.a.0", false},
        {".tmp.1.0x", false},
        {"900.lt", false},
        {"a.tmp", false},
        {"report.tmp.data", false},
        {".tmp.", false},
        {"", false},
        {"tmp.1.2", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(engine::FileUtils::isWriteTemporary(row.name), row.temporary) << row.name;
    }
}

TEST_F(FileUtilsTest, FoldersAndFilesAreCreatedRemovedAndRenamed) {
    EXPECT_TRUE(files()->createDirectory("a/b/c"));
    EXPECT_TRUE(files()->isDirectoryExist(writable() + "a/b/c"));
    EXPECT_TRUE(files()->createDirectory(writable() + "a/b/c")); // already there

    put(writable() + "a/b/c/file.txt", "x");
    EXPECT_TRUE(files()->renameFile(writable() + "a/b/c/file.txt", writable() + "a/moved.txt"));
    EXPECT_TRUE(files()->isFileExistRaw(writable() + "a/moved.txt"));
    EXPECT_FALSE(files()->renameFile(writable() + "a/none.txt", writable() + "a/other.txt"));

    EXPECT_TRUE(files()->removeFile(writable() + "a/moved.txt"));
    EXPECT_FALSE(files()->removeFile(writable() + "a/moved.txt"));

    // The folder still holds b/c, so removal has to take the whole tree.
    EXPECT_TRUE(files()->removeDirectory(writable() + "a"));
    EXPECT_FALSE(fs::exists(writable() + "a"));
}

TEST_F(FileUtilsTest, WritableFolderIsCreated) {
    const std::string folder = (base_.path() / "later" / "deeper").string();
    files()->setWritablePath(folder);
    // The path was set without a closing slash and comes back with one, which lets callers append
    // a name directly.
    EXPECT_EQ(files()->getWritablePath(), folder + "/");
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(FileUtilsTest, RootChangeMovesTheRootEntryAndForgetsLookups) {
    put(package() + "one/x.txt", "one");
    put(package() + "two/x.txt", "two");
    files()->setDefaultResourceRootPath(package() + "one");
    EXPECT_EQ(files()->getStringFromFile("x.txt"), "one");
    // The new root replaces the old entry instead of joining it. The answer for x.txt was cached
    // under the first root, so keeping it would read "one" again.
    files()->setDefaultResourceRootPath(package() + "two/");
    EXPECT_EQ(files()->getSearchPaths(), std::vector<std::string>{package() + "two/"});
    EXPECT_EQ(files()->getStringFromFile("x.txt"), "two");
}

} // namespace
