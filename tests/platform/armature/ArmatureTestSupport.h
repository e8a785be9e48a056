#pragma once

// Shared pieces of the legacy armature tests: a small armature file built in the test, pictures on one texture in
// the shared frame cache, and a fresh director whose frames the tests step.

#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "armature/ArmatureFileReader.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/HeadlessDirector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace armature_test {

/// Three bones (root "body", "arm" under it, "eye" with two pictures under "arm") and three movements of 60 frames
/// per second: "wave" (10 frames, once: the arm turns 90 degrees), "walk" (20 frames, looping as authored: the
/// body moves 20 points right and back) and "blink" (6 frames, once: the eye shows its second picture from frame
/// 2 on, at draw order 9).
inline const char* kSmallFile = R"(<legacyArmatures version="1" frameRate="60">
  <armature name="small">
    <bone name="body" x="10" y="0" z="0">
      <display type="image" name="t_body.png"/>
    </bone>
    <bone name="arm" parent="body" x="0" y="20" z="1">
      <display type="image" name="t_arm.png"/>
    </bone>
    <bone name="eye" parent="arm" x="5" y="0" z="2">
      <display type="image" name="t_eye.png"/>
      <display type="image" name="t_eye_shut.png"/>
    </bone>
  </armature>
  <animation name="small">
    <movement name="wave" duration="10">
      <bone name="arm"><frame start="0"/><frame start="10" rotation="90"/></bone>
    </movement>
    <movement name="walk" duration="20" loop="1">
      <bone name="body"><frame start="0"/><frame start="10" x="20"/><frame start="20"/></bone>
    </movement>
    <movement name="blink" duration="6">
      <bone name="eye"><frame start="0" display="0"/><frame start="2" display="1" z="9" tween="none"/>
        <frame start="6" display="1" z="9"/></bone>
    </movement>
  </animation>
</legacyArmatures>)";

/// Pictures "t_body.png" (16×16), "t_arm.png" (8×16), "t_eye.png" and "t_eye_shut.png" (4×4) of one 32×16
/// texture, in the shared frame cache.
inline void addPictures() {
    const std::vector<uint8_t> pixels(32 * 16 * 4, 255);
    engine::Image image;
    image.initWithRawData(pixels.data(), 32, 16, false);
    engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache()->addImage(image, "t_sheet.png");
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    frames->addSpriteFrame(engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, 16, 16)), "t_body.png");
    frames->addSpriteFrame(engine::SpriteFrame::createWithTexture(texture, engine::Rect(16, 0, 8, 16)), "t_arm.png");
    frames->addSpriteFrame(engine::SpriteFrame::createWithTexture(texture, engine::Rect(24, 0, 4, 4)), "t_eye.png");
    frames->addSpriteFrame(engine::SpriteFrame::createWithTexture(texture, engine::Rect(28, 0, 4, 4)),
                           "t_eye_shut.png");
}

inline std::shared_ptr<const armature::ArmatureFileData> read(const std::string& text,
                                                              const std::string& origin = "test.xml") {
    return armature::readArmatureFile(text.data(), text.size(), origin);
}

class ArmatureTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SpriteFrameCache::destroyInstance();
        armature::ArmatureDataManager::destroyInstance();
        addPictures();
        file_ = read(kSmallFile);
        ASSERT_TRUE(file_);
    }
    void TearDown() override {
        armature::ArmatureDataManager::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
    }

    /// An armature of the small file, in the running scene.
    engine::RefPtr<armature::Armature> show() {
        engine::RefPtr<armature::Armature> built(
            armature::Armature::createWithData(file_, file_->getArmature("small")));
        director_.scene()->addChild(built.get());
        return built;
    }

    /// Frames of 1/60 s.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            director_.step(1.0f / 60.0f);
        }
    }

    testing_support::HeadlessDirector director_;
    std::shared_ptr<const armature::ArmatureFileData> file_;
};

} // namespace armature_test
