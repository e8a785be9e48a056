#pragma once

#include "LineDataFixture.h"
#include "course/CourseScreen.h"
#include "course/voraScene.h"
#include "course/voraSceneDialogs.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"
#include "support/HeadlessDirector.h"

#include <optional>
#include <string>
#include <vector>

namespace coursetest {

constexpr const char* kPelorin = "com/pelorin/main/Pelorin";
constexpr const char* kRequestSignature = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

/// Stands in for one of the scene's screens: records, in one list shared by both, what the scene hands it.
class ScreenProbe : public engine::Layer, public CourseScreen {
public:
    static ScreenProbe* create(const std::string& who, std::vector<std::string>* heard) {
        auto* probe = new ScreenProbe();
        probe->init();
        probe->autorelease();
        probe->who_ = who;
        probe->heard_ = heard;
        return probe;
    }
    void updateMsg(const std::string& name) override { heard_->push_back(who_ + ":" + name); }
    void pelSpeak(const std::string& folder, bool interrupt, const std::function<void()>& onEnd,
                  bool withMascot) override {
        heard_->push_back(who_ + ":speak " + folder + (interrupt ? " interrupt" : "") + (onEnd ? " onEnd" : "") +
                          (withMascot ? " mascot" : ""));
    }

private:
    std::string who_;
    std::vector<std::string>* heard_ = nullptr;
};

/// The LineData fixture plus a headless director, the host's three course documents for channel 5 and the
/// scene's way into the app registered; `open` builds the scene and runs it.
class voraSceneFixture : public LineDataFixture {
protected:
    void SetUp() override {
        LineDataFixture::SetUp();
        headless_.emplace();
        voraScene::registerWithApp();
        // The scene's own sequence, with empty layers for its screens (they have tests of their own).
        voraScene::setScreenBuilder([](int) { return nullptr; });
        setHostDocuments(fixturePath("taskitems.json"), fixturePath("tasks_channel5.json"),
                         fixturePath("line_channel5.json"));
    }

    void TearDown() override {
        headless_.reset();
        voraScene::setScreenBuilder(nullptr);
        DownLoadUtil::destoryInstance();
        LineDataFixture::TearDown();
    }

    /// A new course scene, running; its layer.
    voraScene* open() {
        headless_->runScene(voraScene::scene());
        return voraScene::getInstance();
    }

    /// Channel 5 as the session state would list it: no package to fetch, task template 31.
    static NewChannelInfo channel5() {
        NewChannelInfo channel;
        channel.channelId = 5;
        channel.tasktemplateid = 31;
        return channel;
    }

    /// Puts probes in the places of the screens tagged `tags` (the stand-in layers are dropped).
    void probeScreens(voraScene* scene, const std::vector<int>& tags) {
        for (int tag : tags) {
            scene->removeChildByTag(tag);
            scene->addChild(ScreenProbe::create(tag == voraScene::kTransferTag ? "transfer" : "line", &heard_), 0, tag);
        }
    }

    /// The host's answer to the request in flight.
    void answer(const std::string& key, const std::string& text) {
        DownLoadUtil::msgBack(key, text);
        headless_->step();
    }

    /// The path requests sent to the host so far, as "path|params|key".
    std::vector<std::string> pathRequests() const {
        std::vector<std::string> sent;
        for (const host::Call& call : host_.callsTo("nativeReqCommand")) {
            EXPECT_EQ(call.className, kJavaUtil);
            EXPECT_EQ(call.signature, kRequestSignature);
            std::string line;
            for (const host::Value& arg : call.args) {
                line += (line.empty() ? "" : "|") + arg.asString();
            }
            sent.push_back(line);
        }
        return sent;
    }

    size_t callsTo(const char* className, const char* method, const char* signature) const {
        size_t count = 0;
        for (const host::Call& call : host_.callsTo(method)) {
            count += call.className == className && call.signature == signature;
        }
        return count;
    }

    std::optional<testing_support::HeadlessDirector> headless_;
    std::vector<std::string> heard_;
};

} // namespace coursetest
