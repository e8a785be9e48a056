/*
 * Forwards native calls to four Java classes of the host through host::call. Five small helpers
 * fix the class and the way its target is reached, either an accessor that yields an object or a
 * static call. The methods add the Java method name, its JNI signature and the arguments, then
 * turn the returned host::Value into a C++ type; void methods drop it. Name, signature, argument
 * order and the conversion must agree with the Java declaration, and the C++ compiler cannot check
 * that.
 */
#include "app/JavaUtil.h"

#include "host/Bridge.h"

namespace {
// The storage is constant-initialised, so the singleton exists before any other static initialiser can ask
// for it, and it is never destroyed while late callers may still reach it.
JavaUtil gJavaUtil;

// JNI class names use slashes instead of dots. A Java class that is moved or renamed needs the
// same change here.
constexpr const char* kJavaUtilClass = "com/pelorin/main/util/JavaUtil";
constexpr const char* kPelorinClass = "com/pelorin/main/Pelorin";
constexpr const char* kSoundUtilClass = "com/pelorin/main/util/SoundUtil";
constexpr const char* kBaseApplicationClass = "com/pelorin/main/BaseApplication";

// The accessor is a static Java method that returns the object to call on. Its signature must
// match the declared return type exactly: here that is Object, although the object is used as a
// JavaUtil.
host::Value util(const char* method, const char* signature, std::vector<host::Value> args = {}) {
    return host::call(
        {kJavaUtilClass, method, signature, std::move(args), host::Accessor{"getInstance", "()Ljava/lang/Object;"}});
}

// Same scheme as util, but the object comes from "help". Use this for instance methods of the
// class and pelorinStatic for its static ones.
host::Value pelorin(const char* method, const char* signature, std::vector<host::Value> args = {}) {
    return host::call(
        {kPelorinClass, method, signature, std::move(args), host::Accessor{"help", "()Ljava/lang/Object;"}});
}

// An empty accessor marks a static call, so no object is fetched first.
host::Value pelorinStatic(const char* method, const char* signature, std::vector<host::Value> args = {}) {
    return host::call({kPelorinClass, method, signature, std::move(args), std::nullopt});
}

host::Value application(const char* method, const char* signature, std::vector<host::Value> args = {}) {
    return host::call({kBaseApplicationClass, method, signature, std::move(args), std::nullopt});
}

// This accessor is declared to return SoundUtil itself, not Object as in the two helpers above.
// JNI looks methods up by their full signature, so the descriptors are not interchangeable.
host::Value sound(const char* method, const char* signature, std::vector<host::Value> args = {}) {
    return host::call({kSoundUtilClass, method, signature, std::move(args),
                       host::Accessor{"getInstance", "()Lcom/pelorin/main/util/SoundUtil;"}});
}
} // namespace

// Only the address of a static object is stored, which is a constant expression. The pointer is
// therefore set before dynamic initialisers run, like the object it points to.
JavaUtil* JavaUtil::instantce = &gJavaUtil;

int64_t JavaUtil::getUserId() {
    return util("getUserId", "()J").asLong();
}
int64_t JavaUtil::getSvrtime() {
    return util("getSvrtime", "()J").asLong();
}
int JavaUtil::getIsfirst() {
    return util("getIsfirst", "()I").asInt();
}
int JavaUtil::getTrainId() {
    return util("getTrainId", "()I").asInt();
}
int JavaUtil::getMaxPubTimeGS() {
    return util("getMaxPubTimeGS", "()I").asInt();
}
int JavaUtil::getMaxPubTimeGW() {
    return util("getMaxPubTimeGW", "()I").asInt();
}
int JavaUtil::getMaxPubTimeTM() {
    return util("getMaxPubTimeTM", "()I").asInt();
}
int JavaUtil::getMaxPubTimeXG() {
    return util("getMaxPubTimeXG", "()I").asInt();
}
int JavaUtil::getMaxPubTimeXT() {
    return util("getMaxPubTimeXT", "()I").asInt();
}
std::string JavaUtil::getAndroidId() {
    return util("getAndroidId", "()Ljava/lang/String;").asString();
}
std::string JavaUtil::getDeviceId() {
    return util("getDeviceId", "()Ljava/lang/String;").asString();
}
std::string JavaUtil::getAnalysisBaseData() {
    return util("getAnalysisBaseData", "()Ljava/lang/String;").asString();
}
std::string JavaUtil::getZtoper() {
    return util("getZtoper", "()Ljava/lang/String;").asString();
}
std::string JavaUtil::getDownloadDirectory() {
    return util("getDownloadDirectory", "()Ljava/lang/String;").asString();
}
std::string JavaUtil::getTaskuniturlPath() {
    return util("getTaskuniturlPath", "()Ljava/lang/String;").asString();
}

// The signature lists the parameter types in parentheses and then the result: (I) takes one int,
// and Ljava/lang/String; is a String result, with the semicolon as part of the type.
std::string JavaUtil::getChannelLineFilePath(int channelId) {
    return util("getChannelLineFilePath", "(I)Ljava/lang/String;", {channelId}).asString();
}

std::string JavaUtil::getChannelTaskFilePath(int channelId) {
    return util("getChannelTaskFilePath", "(I)Ljava/lang/String;", {channelId}).asString();
}

// Nothing is returned here. The key travels with the request as its last argument.
void JavaUtil::sendRequestCommand(int code, const std::string& params, const std::string& key) {
    util("sendRequestCommand", "(ILjava/lang/String;Ljava/lang/String;)V", {code, params, key});
}

void JavaUtil::nativeReqCommand(const std::string& path, const std::string& params, const std::string& key) {
    util("nativeReqCommand", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", {path, params, key});
}

// All four parameters are Strings, so swapping two of them still compiles and still matches the
// signature. Only the order in the braces keeps url, name, folder and path apart.
void JavaUtil::startDownloadFile(const std::string& url, const std::string& name, const std::string& folder,
                                 const std::string& path) {
    util("startDownloadFile", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {url, name, folder, path});
}

void JavaUtil::refreshUserCoinExp() {
    util("refreshUserCoinExp", "()V");
}
void JavaUtil::playMusic(const std::string& path) {
    util("playMusic", "(Ljava/lang/String;)V", {path});
}

void JavaUtil::statisticsEvent(const std::string& event) {
    util("statisticsEvent", "(Ljava/lang/String;)V", {event});
}

void JavaUtil::setAllReady() {
    pelorin("setAllReady", "()V");
}
void JavaUtil::startChangeTrain() {
    pelorin("startChangeTrain", "()V");
}
void JavaUtil::startSetting() {
    pelorin("startSetting", "()V");
}
void JavaUtil::onKeyBackPressed() {
    pelorin("onKeyBackPressed", "()V");
}
void JavaUtil::stopCheckVoice() {
    pelorin("stopCheckVoice", "()V");
}
void JavaUtil::prepareAmrStorage() {
    pelorin("prepareAmrStorage", "()V");
}
void JavaUtil::uploadAfterSuccessPlay() {
    pelorin("uploadAfterSuccessPlay", "()V");
}
void JavaUtil::startChannel(int channelId) {
    pelorin("startChannel", "(I)V", {channelId});
}
void JavaUtil::showLoadingAnimation(int show) {
    pelorin("showLoadingAnimation", "(I)V", {show});
}
void JavaUtil::setRankState(int channelId) {
    pelorin("setRankState", "(I)V", {channelId});
}

void JavaUtil::startBunchPlanting(int templateId, int taskItemId, int templatePos, int courseId, int lessonId,
                                  int complete, const std::string& details) {
    pelorin("startBunchPlanting", "(IIIIIILjava/lang/String;)V",
            {templateId, taskItemId, templatePos, courseId, lessonId, complete, details});
}

// Takes the same argument list as startBunchPlanting; only the Java method differs. A change to
// the list on the Java side has to be repeated in the signature, the braces and the header.
void JavaUtil::startIntoStudy(int templateId, int taskItemId, int templatePos, int courseId, int lessonId, int complete,
                              const std::string& details) {
    pelorin("startIntoStudy", "(IIIIIILjava/lang/String;)V",
            {templateId, taskItemId, templatePos, courseId, lessonId, complete, details});
}

void JavaUtil::startToWeb(int pageCode, const std::string& value) {
    pelorin("startToWeb", "(ILjava/lang/String;)V", {pageCode, value});
}

void JavaUtil::startCheckVoice(int mode, const std::string& value, const std::string& tips) {
    pelorin("startCheckVoice", "(ILjava/lang/String;Ljava/lang/String;)V", {mode, value, tips});
}

// Z is a Java boolean. False has two meanings for the caller: the host said no, or it gave no
// answer at all.
bool JavaUtil::startRecord(int mode, const std::string& first, const std::string& second) {
    return pelorin("startRecord", "(ILjava/lang/String;Ljava/lang/String;)Z", {mode, first, second}).asBool();
}

bool JavaUtil::stopRecord(bool flag) {
    return pelorin("stopRecord", "(Z)Z", {flag}).asBool();
}

std::optional<std::string> JavaUtil::versionName() {
    const host::Value answer = pelorinStatic("versionName", "()Ljava/lang/String;");
    // asString would turn a missing answer into an empty text, so answered() is tested first. That
    // keeps "no such method" (nullopt) apart from a host that really returned an empty name.
    if (!answer.answered()) {
        return std::nullopt;
    }
    return answer.asString();
}

void JavaUtil::statisticsBaidu(const std::string& event, const std::string& label) {
    pelorinStatic("statisticsBaidu", "(Ljava/lang/String;Ljava/lang/String;)V", {event, label});
}

// The leading bracket in the result type marks an array of String, which is why asStringArray
// reads it. An empty list can mean an empty folder or a host that did not answer.
std::vector<std::string> JavaUtil::getPathDirs(const std::string& folder) {
    return pelorinStatic("getPathDirs", "(Ljava/lang/String;)[Ljava/lang/String;", {folder}).asStringArray();
}

std::string JavaUtil::getSdcardPath() {
    return application("getSdcardPath", "()Ljava/lang/String;").asString();
}

std::vector<std::string> JavaUtil::getFileList(const std::string& folder) {
    return application("getFileList", "(Ljava/lang/String;)[Ljava/lang/String;", {folder}).asStringArray();
}

void JavaUtil::changeFileName(const std::string& from, const std::string& to) {
    application("changeFileName", "(Ljava/lang/String;Ljava/lang/String;)V", {from, to});
}

// The key given here is the handle that the duration, position, volume and stop calls use to name
// a sound.
void JavaUtil::playSound(const std::string& path, const std::string& key) {
    sound("playSound", "(Ljava/lang/String;Ljava/lang/String;)V", {path, key});
}

// A result of 0 is also what an unanswered call gives, so it does not prove that the sound has no
// length.
int JavaUtil::getSoundDuration(const std::string& key) {
    return sound("getSoundDuration", "(Ljava/lang/String;)I", {key}).asInt();
}

int JavaUtil::getCurrentPosition(const std::string& key) {
    return sound("getCurrentPosition", "(Ljava/lang/String;)I", {key}).asInt();
}

// The signature order is String then int, so the key comes before the position. The position is in
// the host's own unit and is passed on unchanged.
bool JavaUtil::setCurrentTime(const std::string& key, int position) {
    return sound("setCurrentTime", "(Ljava/lang/String;I)Z", {key, position}).asBool();
}

// F is a Java float. An unanswered call reads as 0, the same value a muted sound would give.
float JavaUtil::getVolume(const std::string& key) {
    return sound("getVolume", "(Ljava/lang/String;)F", {key}).asFloat();
}

bool JavaUtil::setVolume(const std::string& key, float volume) {
    return sound("setVolume", "(Ljava/lang/String;F)Z", {key, volume}).asBool();
}

void JavaUtil::stop() {
    sound("stop", "()V");
}
// Java overloads share a name, so the signature alone chooses between them: "()V" reaches the
// version without a key, "(Ljava/lang/String;)V" the one for a single sound.
void JavaUtil::stop(const std::string& key) {
    sound("stop", "(Ljava/lang/String;)V", {key});
}
void JavaUtil::pauseAll() {
    sound("pauseAll", "()V");
}
// The spelling "resumAll" is the name looked up on the Java side, so it can only be changed
// together with the Java method.
void JavaUtil::resumAll() {
    sound("resumAll", "()V");
}
