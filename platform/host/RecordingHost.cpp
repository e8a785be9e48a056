/*
 * Copies each call into a list before InProcessHost answers it; the readers hand out copies made
 * under the same lock.
 */
#include "host/RecordingHost.h"

namespace host {

std::vector<Call> RecordingHost::calls() const {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return calls_;
}

std::vector<Call> RecordingHost::callsTo(const std::string& method) const {
    std::vector<Call> matching;
    std::lock_guard<std::mutex> lock(recordMutex_);
    for (const Call& call : calls_) {
        if (call.method == method) {
            matching.push_back(call);
        }
    }
    return matching;
}

void RecordingHost::clearCalls() {
    std::lock_guard<std::mutex> lock(recordMutex_);
    calls_.clear();
}

Value RecordingHost::invoke(const Call& call, const Signature& signature) {
    {
        // The lock ends with this block, so code run by InProcessHost::invoke may call back into
        // this object without deadlocking on recordMutex_.
        std::lock_guard<std::mutex> lock(recordMutex_);
        calls_.push_back(call);
    }
    return InProcessHost::invoke(call, signature);
}

} // namespace host
