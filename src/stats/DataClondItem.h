#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One control touched inside a statistics event. The recording callers define what the fields mean; the
/// collector only stores them.
struct DataItemOneCon {
    std::string pt;
    std::string pid;
    int32_t pr = 0;
    int32_t wt = 0;
    int32_t st = 0;
    int32_t kt = 0;

    bool operator==(const DataItemOneCon& other) const {
        return pt == other.pt && pid == other.pid && pr == other.pr && wt == other.wt && st == other.st &&
               kt == other.kt;
    }
};

/// A timed statistics event; times are whole seconds since the epoch.
struct DataClondItem {
    int32_t tid = 0;
    std::string pid;
    int64_t st = 0; ///< 0: no event open
    int64_t et = 0; ///< set when the event ends
    int64_t vt = 0;
    std::vector<DataItemOneCon> controlList;
    /// Tells the open event in the temp file apart from its own finished record in the list file, so a run killed
    /// between the two writes does not pack the event twice. 0 in records written without it.
    int64_t serial = 0;
};

/// One kept reliable request, stored under its key until the server accepts it.
struct DataCloudNormalInfo {
    std::string url;
    std::string key;
    int32_t id = 0;
    int32_t cnt = 0;  ///< the most entries kept under this key
    std::string info; ///< the request's data ("if" in the files)

    bool operator==(const DataCloudNormalInfo& other) const {
        return url == other.url && key == other.key && id == other.id && info == other.info;
    }
};
