/*
 * Answers host calls from a map of C++ handlers keyed by the exact class, method and signature
 * strings. The mutex guards only the map, not the handlers, which may run on several threads at
 * once.
 */
#include "host/InProcessHost.h"

#include "engine/base/Log.h"

namespace host {

void InProcessHost::on(const std::string& className, const std::string& method, const std::string& signature,
                       Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[Triple{className, method, signature}] = std::move(handler);
}

void InProcessHost::answer(const std::string& className, const std::string& method, const std::string& signature,
                           Value answer) {
    on(className, method, signature, [answer](const std::vector<Value>&) { return answer; });
}

void InProcessHost::remove(const std::string& className, const std::string& method, const std::string& signature) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.erase(Triple{className, method, signature});
}

Value InProcessHost::invoke(const Call& call, const Signature& signature) {
    // Copied out under the lock, so the handler can register, replace or remove handlers, even
    // itself, while it runs.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = handlers_.find(Triple{call.className, call.method, call.signature});
        if (found != handlers_.end()) {
            handler = found->second;
        }
    }
    if (!handler) {
        engine::logWarning("[host] missing host method %s", call.describe().c_str());
        return {};
    }
    Value answer = handler(call.args);
    // A void call succeeds whatever the handler returned; other answers go back to Bridge::call
    // for the type check.
    return signature.result == ValueType::Void ? Value::voidResult() : answer;
}

} // namespace host
