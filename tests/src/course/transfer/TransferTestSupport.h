#pragma once

// Shared set-up of the transfer screen tests: the course scene fixture (recording host, fixed wall clock, fresh
// folders), a mascot stand-in that records what it is asked to play, pictures of known sizes drawn into the
// package, sayings the speech controller can say, and the session state's two channel rows.

#include "characters/TouchArmature.h"
#include "course/LineData.h"
#include "course/transfer/ChannelButton.h"
#include "course/transfer/TransferLayer.h"
#include "course/transfer/UserInfoNode.h"
#include "course/voraScene.h"
#include "course/widgets/ScaleButton.h"
#include "engine/files/UserDefault.h"
#include "engine/label/Label.h"
#include "engine/label/LabelAtlas.h"
#include "engine/render/Image.h"
#include "engine/ui/Button.h"
#include "net/DownLoadUtil.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/SoundUtil.h"
#include "session/pelStaticData.h"
#include "src/course/voraSceneFixture.h"
#include "support/InputInjector.h"
#include "support/NeutralCharacter.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace transfertest {

using coursetest::readFile;
using coursetest::writeFile;

/// The mascot: records changes and plays; `tap` runs the tap callback the screen stored.
class MascotProbe : public testing_support::NeutralCharacter {
public:
    static TouchArmature* make() {
        auto* mascot = new MascotProbe();
        mascot->init();
        mascot->autorelease();
        last() = mascot;
        return mascot;
    }
    /// The mascot made last (not retained).
    static MascotProbe*& last() {
        static MascotProbe* made = nullptr;
        return made;
    }

    std::vector<std::string> log;

    void tap() { fire(eventTarget.get(), clickSel); }
    bool hasTapCallback() const { return eventTarget && clickSel; }

    bool changeArmature(const char* name, int index) override {
        log.push_back("change " + std::string(name) + " " + std::to_string(index));
        nameNow = name;
        return true;
    }
    void setRectAndBeginPlay(int index) override { log.push_back("rect " + std::to_string(index)); }
    void playByIndex(int index, int loop) override { playByIndex(index, loop, nullptr, nullptr, nullptr, nullptr); }
    void playByIndex(int index, int loop, engine::Ref* target, engine::SEL_CallFuncO end,
                     engine::SEL_CallFuncO loopEnd) override {
        playByIndex(index, loop, nullptr, target, end, loopEnd);
    }
    void playByIndex(int index, int loop, const char* sound) override {
        playByIndex(index, loop, sound, nullptr, nullptr, nullptr);
    }
    void playByIndex(int index, int loop, const char*, engine::Ref*, engine::SEL_CallFuncO,
                     engine::SEL_CallFuncO) override {
        log.push_back("play " + std::to_string(index) + " " + std::to_string(loop));
    }
    void setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO, engine::SEL_CallFuncO, engine::SEL_CallFuncO,
                           engine::SEL_CallFuncO, engine::SEL_CallFuncO click) override {
        eventTarget = target;
        clickSel = click;
    }

private:
    void fire(engine::Ref* target, engine::SEL_CallFuncO selector) {
        engine::RefPtr<engine::Ref> receiver(target);
        if (receiver && selector) {
            (receiver.get()->*selector)(this);
        }
    }
};

/// A channel record with an id and a cover URL.
inline NewChannelInfo channel(int32_t id, const std::string& cover = "") {
    NewChannelInfo record;
    record.channelId = id;
    record.channel = "channel " + std::to_string(id);
    record.cover = cover;
    return record;
}

class TransferFixture : public coursetest::voraSceneFixture {
protected:
    static constexpr const char* kDownloadSignature =
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
    static constexpr float W = 1024.0f;
    static constexpr float H = 768.0f;

    void SetUp() override {
        voraSceneFixture::SetUp();
        TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, &MascotProbe::make);
        TouchArmature::installImplementation(TouchArmatureEngine::Facade, &MascotProbe::make);
        MascotProbe::last() = nullptr;
        downloadFolder_ = writablePath() + "download/";
        std::filesystem::create_directories(downloadFolder_);
        Utils::GetInstance()->downloadDir.clear();
        host_.answer(coursetest::kJavaUtil, "getDownloadDirectory", "()Ljava/lang/String;",
                     host::Value(downloadFolder_));
        host_.answer(coursetest::kJavaUtil, "nativeReqCommand", coursetest::kRequestSignature,
                     host::Value::voidResult());
        host_.answer(coursetest::kJavaUtil, "startDownloadFile", kDownloadSignature, host::Value::voidResult());
        setLocalTime(12, 0);
    }

    void TearDown() override {
        SoundUtil::getInstance()->stop();
        headless_.reset(); // the scene goes first: its layers hold the mascots
        TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
        TouchArmature::installImplementation(TouchArmatureEngine::Facade, nullptr);
        voraSceneFixture::TearDown();
    }

    /// The wall clock at `hour`:`minute` local time (UTC+8) of an ordinary day.
    void setLocalTime(int hour, int minute) {
        const int64_t midnight = 1798041600; // 2026-12-24 00:00 at UTC+8
        headless_->setWallClock(midnight + hour * 3600 + minute * 60, 8 * 3600);
    }

    /// A picture file of `width` × `height` pixels in the package at `relative`, one colour.
    void picture(const std::string& relative, int width, int height, uint32_t rgba = 0x808080ff) {
        writePicture(packagePath() + relative, width, height, rgba);
    }
    static void writePicture(const std::string& path, int width, int height, uint32_t rgba) {
        writePicture(path, width, height, [rgba](int, int) { return rgba; });
    }
    /// `pixel`(x, y) gives the straight-alpha RGBA of each pixel, y down.
    static void writePicture(const std::string& path, int width, int height,
                             const std::function<uint32_t(int x, int y)>& pixel) {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t rgba = pixel(x, y);
                uint8_t* out = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
                out[0] = uint8_t(rgba >> 24);
                out[1] = uint8_t(rgba >> 16);
                out[2] = uint8_t(rgba >> 8);
                out[3] = uint8_t(rgba);
            }
        }
        engine::Image image;
        ASSERT_TRUE(image.initWithRawData(pixels.data(), width, height, false));
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(image.saveToPNG(path));
    }
    /// A picture of the user panel's folder.
    void panelPicture(const std::string& name, int width, int height, uint32_t rgba = 0x808080ff) {
        picture(std::string(UserInfoNode::kPictureFolder) + name, width, height, rgba);
    }

    /// A saying the speech controller can say in "vora/audio/<folder>/": its sound only.
    void saying(const std::string& folder) {
        const std::string dir = std::string(TransferLayer::kAudioFolder) + folder + "/";
        ship(dir + "action.cfg", "null," + folder + ".mp3,0,0");
        ship(dir + folder + ".mp3", "x");
    }
    void allSayings() {
        for (int n = 2; n <= 35; ++n) {
            saying((n < 10 ? "zov00" : "zov0") + std::to_string(n));
        }
    }
    /// The sound key of the saying in `folder`.
    static std::string soundOf(const std::string& folder) {
        return std::string(TransferLayer::kAudioFolder) + folder + "/" + folder + ".mp3";
    }
    /// The keys of the host's playSound calls so far.
    std::vector<std::string> playedSounds() const {
        std::vector<std::string> keys;
        for (const host::Call& call : host_.callsTo("playSound")) {
            keys.push_back(call.args.size() > 1 ? call.args[1].asString() : std::string());
        }
        return keys;
    }
    /// Reports the end of `key` and steps past the saying's end delay.
    void finishSound(const std::string& key) {
        playSoundFinish(key);
        for (int i = 0; i < 5; ++i) {
            headless_->step(1.0f / 60.0f);
        }
    }

    /// The session state's channel rows.
    static void setRows(const std::vector<NewChannelInfo>& first, const std::vector<NewChannelInfo>& second) {
        pelStaticData::shareData()->getNewChannelInfo1() = first;
        pelStaticData::shareData()->getNewChannelInfo2() = second;
    }

    /// The course scene, running, with a real transfer screen in its place (as the scene will build it).
    TransferLayer* openTransfer() {
        voraScene* scene = open();
        EXPECT_NE(scene, nullptr);
        if (!scene) {
            return nullptr;
        }
        scene->removeChildByTag(voraScene::kTransferTag);
        TransferLayer* layer = TransferLayer::create();
        EXPECT_NE(layer, nullptr);
        if (layer) {
            layer->setName(voraScene::kTransferName);
            scene->addChild(layer, 0, voraScene::kTransferTag);
        }
        return layer;
    }

    /// The downloads queued with the key of channel covers.
    std::vector<DataInfo> coverDownloads() const {
        std::vector<DataInfo> found;
        for (const DataInfo& info : DownLoadUtil::getInstance()->getDownLoadQueue()) {
            if (info.key == ChannelButton::kCoverDownloadKey) {
                found.push_back(info);
            }
        }
        return found;
    }

    /// The window point of a node's centre.
    static engine::Vec2 centreOf(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    }

    std::string downloadFolder_;
};

} // namespace transfertest
