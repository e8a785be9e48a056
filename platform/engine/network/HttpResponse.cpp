/*
 * Scans the headers in arrival order; the returned pointer is valid only while `headers` stays
 * unchanged.
 */
#include "engine/network/HttpResponse.h"

#include <strings.h>

namespace engine {

const std::string* HttpResponse::findHeader(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            return &value;
        }
    }
    return nullptr;
}

} // namespace engine
