/*
 * Carries a host call from the free call function to the installed bridge and holds the checks its
 * backends share. Bridge::call parses the signature, tests arguments and accessor, and only then
 * lets the backend's invoke run; the answer is checked against the same parsed signature on the
 * way back.
 */
#include "host/Bridge.h"

#include "engine/base/Log.h"

#include <atomic>
#include <ostream>

namespace host {

namespace {
std::atomic<Bridge*> gCurrent{nullptr};

std::string describeArgs(const std::vector<Value>& args) {
    std::string out;
    for (const Value& arg : args) {
        out += (out.empty() ? "" : ", ") + arg.describe();
    }
    return out;
}
} // namespace

std::string Call::describe() const {
    std::string out = className + ".";
    if (accessor) {
        out += accessor->method + "().";
    }
    return out + method + signature;
}

std::ostream& operator<<(std::ostream& out, const Call& call) {
    return out << call.describe() << " [" << describeArgs(call.args) << "]";
}

Value Bridge::call(const Call& call) {
    const std::optional<Signature> sig = Signature::parse(call.signature);
    // An object may come only from an accessor, where it serves as the call's target; as the
    // call's own result it is refused.
    if (!sig || sig->result == ValueType::Object) {
        engine::logWarning("[host] unsupported signature: %s", call.describe().c_str());
        return {};
    }
    if (!sig->accepts(call.args)) {
        engine::logWarning("[host] arguments [%s] do not fit %s", describeArgs(call.args).c_str(),
                           call.describe().c_str());
        return {};
    }
    if (call.accessor) {
        const std::optional<Signature> accessorSig = Signature::parse(call.accessor->signature);
        if (!accessorSig || !accessorSig->params.empty() || accessorSig->result != ValueType::Object) {
            engine::logWarning("[host] accessor must take nothing and answer an object: %s", call.describe().c_str());
            return {};
        }
    }
    Value result = invoke(call, *sig);
    // Passed on without a log line here, as the backend reports its own failure.
    if (!result.answered()) {
        return result;
    }
    if (sig->result == ValueType::Void) {
        return Value::voidResult();
    }
    if (result.type() != sig->result) {
        engine::logWarning("[host] %s answered %s instead of %s", call.describe().c_str(), toString(result.type()),
                           toString(sig->result));
        return {};
    }
    return result;
}

void setCurrentBridge(Bridge* bridge) {
    gCurrent.store(bridge);
}

Bridge* currentBridge() {
    return gCurrent.load();
}

Value call(const Call& call) {
    // Read once, so the null test and the call use the same pointer even if another thread
    // installs a different bridge in between.
    Bridge* bridge = currentBridge();
    if (!bridge) {
        engine::logWarning("[host] no host bridge installed: %s skipped", call.describe().c_str());
        return {};
    }
    return bridge->call(call);
}

ScopedBridge::ScopedBridge(Bridge& bridge) : previous_(currentBridge()) {
    setCurrentBridge(&bridge);
}

// Nested scopes must end in reverse order of creation, since each restores the bridge it saw at
// its start.
ScopedBridge::~ScopedBridge() {
    setCurrentBridge(previous_);
}

} // namespace host
