/*
 * Passes each call straight on, arguments unchanged, to the function of the same name in
 * `HostEntry`; nothing is queued, converted or checked on the way.
 */
#include "sim/host/AppEntry.h"

#include "app/HostEntryPoints.h"

namespace sim {
namespace AppEntry {

void setUrlCallBack(const std::string& key, const std::string& answer) {
    HostEntry::setUrlCallBack(key, answer);
}

void resetPeltoMainView(int32_t value) {
    HostEntry::resetPeltoMainView(value);
}

void setFirstInstall(int32_t flag) {
    HostEntry::setFirstInstall(flag);
}

void transSignalToNative(int32_t code, const std::string& text) {
    HostEntry::transSignalToNative(code, text);
}

} // namespace AppEntry
} // namespace sim
