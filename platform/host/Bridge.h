#pragma once

#include "host/Signature.h"
#include "host/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

/// The static method of the host class whose result receives an instance call, e.g.
/// {"getInstance", "()Ljava/lang/Object;"} on "com/pelorin/main/util/JavaUtil".
struct Accessor {
    std::string method;
    std::string signature;

    bool operator==(const Accessor& other) const { return method == other.method && signature == other.signature; }
};

/// One host operation: the (class, method, JNI signature) triple as the host app defines it, the arguments and,
/// for an instance method, the accessor that yields the object. Class names use slashes ("com/pelorin/main/Pelorin").
struct Call {
    std::string className;
    std::string method;
    std::string signature;
    std::vector<Value> args;
    std::optional<Accessor> accessor; ///< empty: a static method

    /// "com/pelorin/main/Pelorin.help().startRecord(ILjava/lang/String;Ljava/lang/String;)Z", for log lines.
    std::string describe() const;

    bool operator==(const Call& other) const {
        return className == other.className && method == other.method && signature == other.signature &&
               args == other.args && accessor == other.accessor;
    }
};

std::ostream& operator<<(std::ostream& out, const Call& call);

/// A way to reach the host: the JNI backend (a real JVM) or an in-process model. `call` checks the signature
/// and the arguments against each other, and the backend's answer against the signature's result, so every
/// backend fails the same way: a malformed call, a missing class or method, a thrown exception or a wrongly
/// typed answer gives `Value()` (read as 0, false or empty text) and one "[host]" log line.
/// A successful void call gives `Value::voidResult()`.
class Bridge {
public:
    virtual ~Bridge() = default;

    /// Thread: as the backend documents (the JNI backend accepts any thread).
    Value call(const Call& call);

protected:
    /// Performs a checked call; `signature` is the parsed `call.signature`.
    virtual Value invoke(const Call& call, const Signature& signature) = 0;
};

/// Installs the process-wide bridge the system calls through (nullptr: none). Not owned: the caller keeps it
/// alive while installed. The library installs the JNI backend at load; the simulator and tests install an
/// in-process host, preferably through `ScopedBridge`. Any thread.
void setCurrentBridge(Bridge* bridge);
Bridge* currentBridge();

/// Calls through the current bridge; with none installed, logs and answers `Value()`.
Value call(const Call& call);

/// Installs a bridge for the lifetime of this object and restores the previous one afterwards.
class ScopedBridge {
public:
    explicit ScopedBridge(Bridge& bridge);
    ~ScopedBridge();
    ScopedBridge(const ScopedBridge&) = delete;
    ScopedBridge& operator=(const ScopedBridge&) = delete;

private:
    Bridge* previous_;
};

} // namespace host
