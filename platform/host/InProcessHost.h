#pragma once

#include "host/Bridge.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace host {

/// A host modelled in C++, for the simulator and tests: handlers registered per (class, method, signature)
/// triple. An instance call reaches the handler of its method's triple; the accessor is a JNI detail the model
/// does not need (tests see it in `RecordingHost`). A triple without a handler behaves like a missing method of
/// the JNI backend: `Value()` and one log line. The answer of a void operation is ignored.
///
/// Thread-safe: handlers may be registered and calls made from any thread; a handler runs on the calling thread
/// without the host's lock held, so it may call the host again.
class InProcessHost : public Bridge {
public:
    /// Receives the arguments (already checked against the signature) and answers with the signature's result.
    using Handler = std::function<Value(const std::vector<Value>& args)>;

    /// Registers (or replaces) the handler of one triple.
    void on(const std::string& className, const std::string& method, const std::string& signature, Handler handler);
    /// Registers a handler that always answers `answer`.
    void answer(const std::string& className, const std::string& method, const std::string& signature, Value answer);
    /// Removes the handler of one triple, so it behaves as missing again.
    void remove(const std::string& className, const std::string& method, const std::string& signature);

protected:
    Value invoke(const Call& call, const Signature& signature) override;

private:
    using Triple = std::tuple<std::string, std::string, std::string>;
    std::mutex mutex_;
    std::map<Triple, Handler> handlers_;
};

} // namespace host
