/*
 * Exercises the layer that carries Java-style calls from the engine to a host. A call names a
 * class, method and signature, with arguments and optionally an accessor. InProcessHost checks it,
 * looks up a handler registered under the same triple and checks the answer against the signature;
 * RecordingHost also keeps the well-formed calls. The free function host::call goes through
 * whichever bridge a ScopedBridge has installed. The last test covers Value, whose readers do not
 * convert between kinds.
 */
#include "host/InProcessHost.h"
#include "host/RecordingHost.h"

#include "engine/base/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using host::Call;
using host::Value;

constexpr const char* kClass = "com/pelorin/main/Pelorin";

using testing_support::LogCapture;

// Builds a call without an accessor: the empty last field is where an instance call names the
// method that fetches its object.
Call staticCall(const char* method, const char* signature, std::vector<Value> args = {}) {
    return Call{kClass, method, signature, std::move(args), std::nullopt};
}

TEST(InProcessHost, HandlerReceivesCheckedArgumentsAndAnswers) {
    host::InProcessHost host;
    std::vector<Value> received;
    host.on(kClass, "startRecord", "(ILjava/lang/String;Ljava/lang/String;)Z", [&](const std::vector<Value>& args) {
        received = args;
        return Value(true);
    });
    // The signature wants an Int and two Strings. The texts are three-byte and four-byte UTF-8
    // sequences, which must reach the handler byte for byte.
    const Value answer = host.call(
        staticCall("startRecord", "(ILjava/lang/String;Ljava/lang/String;)Z", {3, "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"}));
    EXPECT_EQ(answer, Value(true));
    EXPECT_EQ(received, (std::vector<Value>{3, "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"}));
}

TEST(InProcessHost, VoidOperationAnswersVoidWhateverTheHandlerReturns) {
    host::InProcessHost host;
    host.on(kClass, "setAllReady", "()V", [](const std::vector<Value>&) { return Value(); });
    // The handler returns an empty Value(), yet the V result makes the caller see voidResult(),
    // which counts as answered.
    EXPECT_EQ(host.call(staticCall("setAllReady", "()V")), Value::voidResult());
    EXPECT_TRUE(host.call(staticCall("setAllReady", "()V")).answered());
}

// Every failure has the same face: no answer, read as 0 / false / "" / [], and exactly one log line.
TEST(InProcessHost, FailuresGiveNoAnswerAndOneLogLine) {
    host::InProcessHost host;
    bool handlerRan = false;
    // Several cases below aim at this handler with a bad argument, signature or accessor. The flag
    // proves that each is turned down before the handler runs.
    host.on(kClass, "startChannel", "(I)V", [&](const std::vector<Value>&) {
        handlerRan = true;
        return Value();
    });
    // Registering a text under an Int signature is accepted here; the mismatch only shows when the
    // call is made.
    host.answer(kClass, "getNumber", "()I", Value("not a number"));
    struct Case {
        const char* name;
        Call call;
    };
    // The (J)V case passes a real int64_t, so its arguments fit its signature and only the lookup
    // can fail.
    const Case cases[] = {
        {"unregistered triple", staticCall("missing", "()I")},
        {"same name, other signature", staticCall("startChannel", "(J)V", {int64_t{1}})},
        {"wrong argument kind", staticCall("startChannel", "(I)V", {"1"})},
        {"missing argument", staticCall("startChannel", "(I)V")},
        {"malformed signature", staticCall("startChannel", "(I")},
        {"object result outside an accessor", staticCall("help", "()Ljava/lang/Object;")},
        {"wrongly typed answer", staticCall("getNumber", "()I")},
        {"accessor with arguments",
         Call{kClass, "startChannel", "(I)V", {1}, host::Accessor{"help", "(I)Ljava/lang/Object;"}}},
        {"accessor answering a text",
         Call{kClass, "startChannel", "(I)V", {1}, host::Accessor{"help", "()Ljava/lang/String;"}}},
    };
    for (const Case& c : cases) {
        // A fresh capture per case, so the count below belongs to this call alone.
        LogCapture log;
        const Value answer = host.call(c.call);
        EXPECT_FALSE(answer.answered()) << c.name;
        EXPECT_EQ(answer.asInt(), 0) << c.name;
        EXPECT_EQ(answer.asString(), "") << c.name;
        EXPECT_TRUE(answer.asStringArray().empty()) << c.name;
        // Must be fatal: the next line indexes the first entry. There, rfind with position 0 is a
        // starts-with test.
        ASSERT_EQ(log.lines().size(), 1u) << c.name;
        EXPECT_EQ(log.lines()[0].rfind("[host] ", 0), 0u) << log.lines()[0];
    }
    EXPECT_FALSE(handlerRan);
}

TEST(InProcessHost, RemovedHandlerBehavesAsMissing) {
    host::InProcessHost host;
    host.answer(kClass, "versionName", "()Ljava/lang/String;", Value("6.7.0"));
    EXPECT_EQ(host.call(staticCall("versionName", "()Ljava/lang/String;")), Value("6.7.0"));
    // Removal takes the same triple as registration.
    host.remove(kClass, "versionName", "()Ljava/lang/String;");
    EXPECT_FALSE(host.call(staticCall("versionName", "()Ljava/lang/String;")).answered());
}

TEST(InProcessHost, HandlerMayCallTheHostAgain) {
    host::InProcessHost host;
    host.answer(kClass, "inner", "()I", Value(4));
    // The outer handler re-enters the same host while its own call is still in progress: inner
    // gives 4, plus 1 makes 5.
    host.on(kClass, "outer", "()I",
            [&](const std::vector<Value>&) { return Value(host.call(staticCall("inner", "()I")).asInt() + 1); });
    EXPECT_EQ(host.call(staticCall("outer", "()I")), Value(5));
}

TEST(CurrentBridge, WithoutBridgeCallsAreSkippedWithALogLine) {
    // Precondition: a bridge left installed by another test would answer instead.
    ASSERT_EQ(host::currentBridge(), nullptr);
    LogCapture log;
    EXPECT_FALSE(host::call(staticCall("setAllReady", "()V")).answered());
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(CurrentBridge, ScopedBridgeRestoresThePreviousOne) {
    host::InProcessHost outer;
    host::InProcessHost inner;
    outer.answer(kClass, "which", "()I", Value(1));
    inner.answer(kClass, "which", "()I", Value(2));
    {
        // The hosts are declared before the scopes, so they outlive the bridges that refer to
        // them.
        host::ScopedBridge useOuter(outer);
        {
            host::ScopedBridge useInner(inner);
            EXPECT_EQ(host::call(staticCall("which", "()I")), Value(2));
        }
        EXPECT_EQ(host::call(staticCall("which", "()I")), Value(1));
    }
    EXPECT_EQ(host::currentBridge(), nullptr);
}

TEST(RecordingHost, RecordsEveryWellFormedCallInOrderAnsweredOrNot) {
    host::RecordingHost host;
    host.answer(kClass, "stopRecord", "(Z)Z", Value(true));
    // No answer is registered for this one, so it comes back unanswered but must still be
    // recorded.
    const Call instanceCall{
        kClass, "startToWeb", "(ILjava/lang/String;)V", {1002, ""}, host::Accessor{"help", "()Ljava/lang/Object;"}};
    EXPECT_EQ(host.call(staticCall("stopRecord", "(Z)Z", {false})), Value(true));
    EXPECT_FALSE(host.call(instanceCall).answered());
    EXPECT_FALSE(host.call(staticCall("stopRecord", "(Z)Z", {1})).answered()); // ill-formed: not sent

    // The third call passes an Int where Z wants a Boolean, so only two calls are expected.
    // Comparing whole calls covers arguments and accessor too.
    const std::vector<Call> expected{staticCall("stopRecord", "(Z)Z", {false}), instanceCall};
    EXPECT_EQ(host.calls(), expected);
    EXPECT_EQ(host.callsTo("startToWeb"), std::vector<Call>{instanceCall});
    host.clearCalls();
    EXPECT_TRUE(host.calls().empty());
}

TEST(HostValue, ReadersGiveZeroForOtherKinds) {
    const Value values[] = {Value(),           Value::voidResult(), Value(7),
                            Value(int64_t{7}), Value(7.5f),         Value(7.5),
                            Value(true),       Value("7"),          Value(std::vector<std::string>{"7"})};
    // Each value is read through every reader. Value(7) gives 7 from asInt() but 0 from asLong(),
    // and the text "7" is not parsed as a number.
    for (const Value& v : values) {
        EXPECT_EQ(v.asInt(), v.type() == host::ValueType::Int ? 7 : 0) << v;
        EXPECT_EQ(v.asLong(), v.type() == host::ValueType::Long ? 7 : 0) << v;
        EXPECT_EQ(v.asFloat(), v.type() == host::ValueType::Float ? 7.5f : 0.0f) << v;
        EXPECT_EQ(v.asDouble(), v.type() == host::ValueType::Double ? 7.5 : 0.0) << v;
        EXPECT_EQ(v.asBool(), v.type() == host::ValueType::Boolean) << v;
        EXPECT_EQ(v.asString(), v.type() == host::ValueType::String ? "7" : "") << v;
        EXPECT_EQ(v.asStringArray().size(), v.type() == host::ValueType::StringArray ? 1u : 0u) << v;
    }
    // A null C string becomes an empty text.
    EXPECT_EQ(Value(static_cast<const char*>(nullptr)), Value(""));
}

} // namespace
