#pragma once

// Shared set-up of the course line and task panel tests: the course scene fixture, scripted characters in place of
// the animation engines, plain pictures and sayings written into the test's package, and lines put straight into
// the course model.

#include "../voraSceneFixture.h"
#include "characters/TouchArmature.h"
#include "course/line/CourseLineLayer.h"
#include "course/line/LessonButton.h"
#include "course/line/LinePictures.h"
#include "course/line/SigleLineLayer.h"
#include "course/tasks/TaskItem.h"
#include "course/tasks/TaskPanel.h"
#include "engine/render/Image.h"
#include "scenes/SoundUtil.h"
#include "scenes/Speak.h"
#include "support/NeutralCharacter.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace coursetest {

constexpr int32_t kChannel = 5;
constexpr const char* kPlaySound = "playSound";

/// A character that records what it is asked to play and ends its movement on request, as an animation engine
/// would. Every one made is kept in `made()` until the test clears it.
class LineCharacter : public testing_support::NeutralCharacter {
public:
    static TouchArmature* make() {
        auto* character = new LineCharacter();
        character->init();
        character->autorelease();
        made().emplace_back(character);
        return character;
    }
    static std::vector<engine::RefPtr<LineCharacter>>& made() {
        static std::vector<engine::RefPtr<LineCharacter>> all;
        return all;
    }
    /// The last character made showing `name`, or null.
    static LineCharacter* find(const std::string& name) {
        for (auto it = made().rbegin(); it != made().rend(); ++it) {
            if ((*it)->getArmatureName() == name) {
                return it->get();
            }
        }
        return nullptr;
    }
    static int count(const std::string& name) {
        int n = 0;
        for (const auto& character : made()) {
            n += character->getArmatureName() == name;
        }
        return n;
    }

    std::vector<std::string> plays;

    bool changeArmature(const char* name, int) override {
        nameNow = name;
        return true;
    }
    bool changeArmature(const char* name, const char*) override {
        nameNow = name;
        return true;
    }
    void setRectAndBeginPlay(int index) override { playByIndex(index, 1); }
    void playByIndex(int index, int loop, const char*, engine::Ref* target, engine::SEL_CallFuncO endSel,
                     engine::SEL_CallFuncO loopSel) override {
        playTarget = target;
        playEndSel = endSel;
        loopEndSel = loopSel;
        plays.push_back(std::to_string(index) + "/" + std::to_string(loop));
    }
    void playByIndex(int index, int loop) override { playByIndex(index, loop, nullptr, nullptr, nullptr, nullptr); }
    void playByIndex(int index, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                     engine::SEL_CallFuncO loopSel) override {
        playByIndex(index, loop, nullptr, target, endSel, loopSel);
    }
    void playByIndex(int index, int loop, const char* sound) override {
        playByIndex(index, loop, sound, nullptr, nullptr, nullptr);
    }
    void setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO, engine::SEL_CallFuncO, engine::SEL_CallFuncO,
                           engine::SEL_CallFuncO, engine::SEL_CallFuncO click) override {
        eventTarget = target;
        clickSel = click;
    }
    int getMovementCount() override { return 1; }

    /// The movement played last ends.
    void endMovement() {
        engine::RefPtr<engine::Ref> receiver = playTarget;
        engine::SEL_CallFuncO selector = playEndSel;
        engine::RefPtr<LineCharacter> hold(this);
        if (receiver && selector) {
            (receiver.get()->*selector)(this);
        }
    }
    /// A tap on the character.
    void click() {
        engine::RefPtr<engine::Ref> receiver = eventTarget;
        engine::SEL_CallFuncO selector = clickSel;
        if (receiver && selector) {
            (receiver.get()->*selector)(this);
        }
    }
};

/// The course scene fixture with scripted characters, the line's pictures (plain colours of fixed sizes) and the
/// mascot's sayings in the package, and the session in channel 5.
class CourseLineFixture : public voraSceneFixture {
protected:
    static constexpr float kWidth = 1024.0f;

    void SetUp() override {
        voraSceneFixture::SetUp();
        LineCharacter::made().clear();
        TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, &LineCharacter::make);
        TouchArmature::installImplementation(TouchArmatureEngine::Facade, &LineCharacter::make);
        Speak::clearCfg();
        for (int n = 18; n <= 42; ++n) {
            const std::string folder = "vora/audio/zov0" + std::to_string(n) + "/";
            ship(folder + "action.cfg", "null,zov0" + std::to_string(n) + ".mp3,0,0\n");
            ship(folder + "zov0" + std::to_string(n) + ".mp3", "ID3");
        }
    }

    void TearDown() override {
        TaskPanel::destoryTaskPanel();
        headless_->step(0.0f);
        SoundUtil::getInstance()->stop();
        LineCharacter::made().clear();
        TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
        TouchArmature::installImplementation(TouchArmatureEngine::Facade, nullptr);
        Speak::clearCfg();
        voraSceneFixture::TearDown();
    }

    /// A plain picture of `width` × `height` pixels at `relative` in the package.
    void picture(const std::string& relative, int width, int height, uint32_t rgba = 0x4080c0ffu) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = static_cast<uint8_t>(rgba >> 24);
            pixels[i + 1] = static_cast<uint8_t>(rgba >> 16);
            pixels[i + 2] = static_cast<uint8_t>(rgba >> 8);
            pixels[i + 3] = static_cast<uint8_t>(rgba);
        }
        engine::Image image;
        ASSERT_TRUE(image.initWithRawData(pixels.data(), width, height, false));
        std::filesystem::create_directories(std::filesystem::path(packagePath() + relative).parent_path());
        ASSERT_TRUE(image.saveToPNG(packagePath() + relative));
    }
    /// A picture of the line's shared channel folder.
    void newline(const std::string& name, int width, int height, uint32_t rgba = 0x4080c0ffu) {
        picture("vora/img/newline/0/" + name, width, height, rgba);
    }

    /// A line of `lessons` lessons of channel 5 of which the first `done` are complete (two task items each).
    static LineChannelItem makeLine(int lessons, int done) {
        LineChannelItem line;
        line.channelId = kChannel;
        line.title = "Spring line";
        for (int i = 0; i < lessons; ++i) {
            LineCourseItem item;
            item.channelId = kChannel;
            item.courseId = 100 + i + 1;
            item.lessonId = 9000 + i + 1;
            item.name = "Lesson " + std::to_string(i + 1);
            item.nameZh = "第" + std::to_string(i + 1) + "课";
            item.knowledge = "things";
            item.tasks.id = 31;
            item.tasks.taskIds = {1, 2};
            if (i < done) {
                item.tasks.completed = {{1, i + 1}, {2, i + 1}};
            }
            line.courses.push_back(item);
        }
        return line;
    }

    /// Makes `line` channel 5's line in the model (current lesson marked, head in front) and the session's current
    /// channel.
    void putLine(const LineChannelItem& line) {
        NewChannelInfo channel = channel5();
        pelStaticData::shareData()->setCurChannelData(channel);
        data()->lineChannels[std::to_string(kChannel)] = line;
        data()->updateHadPlayForAllLineCourseData(kChannel, true);
    }
    LineChannelItem modelLine() { return data()->getChannelCourse(kChannel); }

    /// Marks lesson `index` of the model's line (0: the head) complete.
    void completeInModel(size_t index) {
        LineCourseItem& item = data()->lineChannels[std::to_string(kChannel)].courses.at(index);
        item.tasks.completed = {{1, static_cast<int32_t>(index)}, {2, static_cast<int32_t>(index)}};
    }

    /// Opens the course scene (which starts the model over), runs `prepare`, and puts a course line screen in the
    /// place of the scene's screens.
    CourseLineLayer* openLineScreen(const std::function<void()>& prepare) {
        voraScene* scene = open();
        scene->removeChildByTag(voraScene::kTransferTag);
        scene->removeChildByTag(voraScene::kCourseLineTag);
        prepare();
        CourseLineLayer* layer = CourseLineLayer::create();
        EXPECT_NE(layer, nullptr);
        scene->addChild(layer, 0, voraScene::kCourseLineTag);
        headless_->step();
        return layer;
    }

    /// The keys of the host's playSound calls so far.
    std::vector<std::string> playedSounds() const {
        std::vector<std::string> keys;
        for (const host::Call& call : host_.callsTo(kPlaySound)) {
            keys.push_back(call.args.size() > 1 ? call.args[1].asString() : std::string());
        }
        return keys;
    }
    /// The last mascot saying's sound ("vora/audio/..."), or empty.
    std::string lastSaying() const {
        const std::vector<std::string> keys = playedSounds();
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
            if (it->compare(0, 11, "vora/audio/") == 0) {
                return *it;
            }
        }
        return "";
    }
    bool played(const std::string& key) const {
        const std::vector<std::string> keys = playedSounds();
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
    /// The host reports the end of the last saying; its callback runs 0.042 s later.
    void endSaying() {
        SoundUtil::getInstance()->excuteCallBack(lastSaying());
        headless_->advance(0.1f);
    }
    size_t hostCalls(const char* method) const { return host_.callsTo(method).size(); }
};

/// The number of the saying folder "vora/audio/zov0NN/..." of a sound key, or -1.
inline int sayingNumber(const std::string& key) {
    const std::string prefix = "vora/audio/zov0";
    if (key.compare(0, prefix.size(), prefix) != 0 || key.size() < prefix.size() + 2) {
        return -1;
    }
    return std::stoi(key.substr(prefix.size(), 2));
}

} // namespace coursetest
