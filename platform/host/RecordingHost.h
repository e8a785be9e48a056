#pragma once

#include "host/InProcessHost.h"

#include <mutex>
#include <vector>

namespace host {

/// An in-process host for tests that records every well-formed call (triple, accessor and arguments) in order,
/// answered or not. Script answers with `on` / `answer`; unscripted triples answer `Value()` like a missing
/// method. Thread-safe like `InProcessHost`.
class RecordingHost : public InProcessHost {
public:
    /// Every call so far, oldest first.
    std::vector<Call> calls() const;
    /// The calls to one method name, oldest first.
    std::vector<Call> callsTo(const std::string& method) const;
    void clearCalls();

protected:
    Value invoke(const Call& call, const Signature& signature) override;

private:
    mutable std::mutex recordMutex_;
    std::vector<Call> calls_;
};

} // namespace host
