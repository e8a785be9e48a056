#pragma once

#include <map>
#include <string>

namespace engine {

/// The key-value settings store: one XML file in the writable folder ("UserDefault.xml"). Values are kept in
/// memory and written on flush (and by the setters); a flush writes a temporary file and renames it, so a killed
/// process never leaves half a file. A file that does not parse reads as an empty store, with a log line; it stays
/// on disk until the next write replaces it.
///
/// The file holds `<userDefaultRoot>` with one `<entry key="..." value="..."/>` per key, so a key may be any text;
/// control characters are written as character references so that they read back unchanged. Every value is kept
/// as text: getters convert it with Value's rules ("true"/"false", the leading number) and answer the default only
/// when the key is absent. A null key reads as the default and writes nothing, with a log line.
/// Engine thread only.
class UserDefault {
public:
    static UserDefault* getInstance();
    /// Drops the instance; the next getInstance reads the file again.
    static void destroyInstance();
    static const std::string& getXMLFilePath();

    bool getBoolForKey(const char* key, bool defaultValue = false);
    int getIntegerForKey(const char* key, int defaultValue = 0);
    float getFloatForKey(const char* key, float defaultValue = 0.0f);
    double getDoubleForKey(const char* key, double defaultValue = 0.0);
    std::string getStringForKey(const char* key, const std::string& defaultValue = "");

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);
    void deleteValueForKey(const char* key);

    /// Writes the store to its file; false with a log line when it cannot.
    bool flush();

private:
    UserDefault();
    void load();
    /// Null when the key is null (logged) or absent.
    const std::string* find(const char* key) const;
    void store(const char* key, std::string text);

    std::string path_;
    std::map<std::string, std::string> values_;
};

} // namespace engine
