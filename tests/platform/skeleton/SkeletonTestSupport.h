/*
 * Gives the skeleton tests what they share: reading fixtures, parsing text, capturing log lines,
 * recording armature events and building armatures without real images. A typical test opens a log
 * capture, parses text, gives the data to the test factory, builds an armature and attaches an
 * event log before playing. The capture and the event log both register callbacks that point back
 * at themselves, so their lifetimes have to enclose the calls they watch.
 */
#pragma once

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"
#include "skeleton/Armature.h"
#include "skeleton/BaseFactory.h"
#include "skeleton/SkeletonParser.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace skeleton_test {

inline std::string fixturePath(const std::string& name) {
    return std::string(PELORIN_SOURCE_DIR) + "/tests/data/skeleton/" + name;
}

// Reads in binary mode, so the parser sees the bytes exactly as stored. A file that cannot be
// opened yields an empty string, not an error here.
inline std::string readFixture(const std::string& name) {
    std::ifstream in(fixturePath(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::shared_ptr<const skeleton::SkeletonData> parse(const std::string& xml, float scale = 1.0f,
                                                           const std::string& file = "test.xml") {
    return skeleton::parseSkeletonData(xml.data(), xml.size(), file, scale);
}

/// Collects log lines while alive.
class LogCapture {
public:
    // The sink holds a pointer to this object, so it must stay where it is while it is alive.
    LogCapture() {
        engine::setLogSink([this](engine::LogLevel, const std::string& line) { lines.push_back(line); });
    }
    // Installs an empty sink and not the previous one. After an inner capture ends, an outer one
    // that is still alive receives nothing more.
    ~LogCapture() { engine::setLogSink({}); }
    bool contains(const std::string& text) const {
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string all() const {
        std::string joined;
        for (const std::string& line : lines) {
            joined += line + "\n";
        }
        return joined;
    }
    std::vector<std::string> lines;
};

/// Image displays become plain nodes named after the image.
class TestFactory : public skeleton::BaseFactory {
protected:
    // The name on the node lets a test tell which image a slot is showing without loading a
    // texture.
    engine::Node* generateDisplay(const skeleton::DisplayData& display, const std::string&,
                                  const std::string&) override {
        engine::Node* node = engine::Node::create();
        node->setName(display.name);
        return node;
    }
};

/// Records every event of an armature as "type:detail" ("start:idle", "boneFrameEvent:head:T+TP+x", ...).
class EventLog {
public:
    // The listeners hold a pointer to this log and are not removed again, so the armature must
    // send no events once the log is gone.
    explicit EventLog(skeleton::Armature* armature) {
        using skeleton::EventType;
        for (EventType type : {EventType::Start, EventType::Complete, EventType::LoopComplete,
                               EventType::BoneFrameEvent, EventType::AnimationFrameEvent, EventType::Sound}) {
            armature->addEventListener(type, [this](const skeleton::ArmatureEvent& e) { record(e); });
        }
    }
    void record(const skeleton::ArmatureEvent& e) {
        std::string entry = std::string(skeleton::eventTypeName(e.getType())) + ":";
        switch (e.getType()) {
        case skeleton::EventType::BoneFrameEvent:
            entry += e.getBoneName() + ":" + e.getEventName();
            break;
        case skeleton::EventType::AnimationFrameEvent:
            entry += e.getEventName();
            break;
        case skeleton::EventType::Sound:
            entry += e.getSoundName();
            break;
        default:
            // Start, complete and loop-complete events have no detail of their own, so the
            // animation's name is used.
            entry += e.getMovementId();
        }
        // With step at 3, for example, an entry reads "start:idle@3".
        entries.push_back(entry + (step >= 0 ? "@" + std::to_string(step) : std::string()));
    }
    /// Step number appended to each entry (-1: none).
    int step = -1;
    std::vector<std::string> entries;
};

/// A factory with the hero fixture loaded, and a pool drained after each test.
class HeroFixture {
public:
    HeroFixture() {
        const std::string xml = readFixture("hero.xml");
        factory.addSkeletonData(parse(xml, 1.0f, "hero.xml"), "hero");
    }
    // The returned pointer is borrowed: the fixture keeps its own reference, so the armature lives
    // as long as the fixture does.
    skeleton::Armature* build(const std::string& name = "hero", const std::string& skin = std::string()) {
        held.emplace_back(factory.buildArmature(name, "hero", skin));
        return held.back().get();
    }
    // Members are destroyed in reverse order, so the held armatures go first, then the factory,
    // and the pool last.
    engine::PoolManager::ScopedPool pool;
    TestFactory factory;
    std::vector<engine::RefPtr<skeleton::Armature>> held;
};

} // namespace skeleton_test
