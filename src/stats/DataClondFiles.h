#pragma once

#include "stats/DataClondItem.h"

#include <cstdint>
#include <string>
#include <vector>

// The statistics collector's settings and the formats of its files under "clond/": the temp file (the running
// session), the list file (one finished event per line), the upload files (one packed session each) and the keep
// files (kept reliable requests). Readers take bytes from disk and never trust them: a bad record gives false or
// is skipped. Any thread, except that settings are meant to be set before the collector starts.

/// Where statistics go and the keys of the two scramblers; the defaults are the shipped values.
struct DataClondSettings {
    /// Scheme and host of the statistics server, without a final "/"; the endpoint paths are appended. Empty turns
    /// the session upload off (kept requests carry their own URLs).
    std::string serverBaseUrl = "https://log.pelorin.com";
    /// Key A: temp, list and keep files. Never produces a line feed, so list records stay one per line.
    std::string recordKey = "qeHvaxu";
    /// Key B: upload files and request bodies.
    std::string uploadKey = "Rm4tKq9wZe";
    /// Origins (URLs or "scheme://host[:port]", compared as `requestOrigin` gives them) that requests read back
    /// from the keep folder may be re-sent to, besides the statistics server's and those of the requests kept
    /// during this run. The keep folder lies on shared storage: a kept entry naming any other origin is dropped
    /// unsent. List here the servers other than the statistics server whose kept requests must survive a restart.
    std::vector<std::string> resendOrigins;
};

/// Empty keys are refused with a log line (the previous key stays).
void setDataClondSettings(const DataClondSettings& settings);
DataClondSettings getDataClondSettings();

/// byte i ^= key A[i mod length], except where the result would be a line feed: that byte stays. Its own inverse
/// for any text without a raw line feed (every JSON text this collector writes).
void scrambleWithKeyA(std::string& bytes);
/// byte i ^= key B[i mod length]; its own inverse.
void scrambleWithKeyB(std::string& bytes);

/// The session as the temp file holds it: identity, times and the open event (event.st 0 = none).
struct DataClondSession {
    std::string version;
    std::string udid;
    std::string deviceId;
    int64_t uid = 0;
    int64_t st = 0;
    int64_t et = 0;
    DataClondItem event;
};

/// Plain JSON of the temp file.
std::string writeTempRecord(const DataClondSession& session);
/// False when `plain` is not a JSON object; absent or mistyped members keep their defaults.
bool readTempRecord(const std::string& plain, DataClondSession& out);

/// Plain JSON of one list-file record (a finished event).
std::string writeEventRecord(const DataClondItem& event);
/// False when `plain` is not a JSON object.
bool readEventRecord(const std::string& plain, DataClondItem& out);
/// The list file as stored: one key-A record per line feed. The records that unscramble and parse, in file order;
/// `skipped` counts the non-empty lines that did not.
std::vector<DataClondItem> readEventList(const std::string& stored, size_t* skipped = nullptr);
/// One stored list line: the key-A record and its line feed.
std::string storedEventLine(const DataClondItem& event);

/// Plain JSON array of an upload file: [udid, deviceId, uid, version, st, et, events], each event
/// [pid, tid, st, et, [[pt, pid, pr, wt, st, kt], ...], vt].
std::string writeUploadArray(const DataClondSession& session, const std::vector<DataClondItem>& events);
/// True when `plain` parses as a JSON array (what an upload file must hold).
bool isUploadArray(const std::string& plain);

/// Plain JSON array of a keep file.
std::string writeKeepList(const std::vector<DataCloudNormalInfo>& entries);
/// False when `plain` is not a JSON array; otherwise `out` gets every object entry with a text "if".
bool readKeepList(const std::string& plain, std::vector<DataCloudNormalInfo>& out);
/// The tag a reliable request carries to its completion: the entry as a keep file holds it, and whether it is
/// kept.
std::string writeRequestTag(const DataCloudNormalInfo& entry, bool keep);
/// False (entry empty, keep false) when `tag` is not such an object with a text "if".
bool readRequestTag(const std::string& tag, DataCloudNormalInfo& entry, bool& keep);
/// "scheme://host:port" of an http or https URL, scheme and host in lower case, the port always written (80 and
/// 443 by default). Empty for anything else, and for URLs this cannot read the same way as the HTTP client would:
/// user information ("@"), a backslash, spaces or control characters, a bad port.
std::string requestOrigin(const std::string& url);
/// Keep files are named by their key: a key must stay a plain name inside the keep folder.
bool isSafeKeepKey(const std::string& key);
