#pragma once

// Shared set-up of the armature node and slot tests: the "kid" fixture (a three-picture face, a hand, a badge
// showing the child armature "star", frame rate 60) loaded synchronously into the skeletal factory, with file
// utilities rooted at the fixture folder.

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/files/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "resources/DBCCFactoryAsync.h"
#include "resources/KWArmatureNode.h"
#include "support/HeadlessDirector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kwnode_test {

inline const std::string kRoot = std::string(PELORIN_SOURCE_DIR) + "/tests/data/kwnode/";

class KidFixture : public ::testing::Test {
protected:
    void SetUp() override {
        director_ = std::make_unique<testing_support::HeadlessDirector>();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(kRoot);
        engine::SpriteFrameCache::destroyInstance();
        DBCCFactoryAsync::destroyInstance();
        skeletonName_ = engine::FileUtils::getInstance()->fullPathForFilename("kid.xml");
        ASSERT_TRUE(factory()->loadDragonBonesData("kid.xml"));
        ASSERT_TRUE(factory()->loadTextureAtlas(kRoot + "kid_atlas.xml", kRoot + "kid_atlas.xml"));
    }

    void TearDown() override {
        kid_ = nullptr;
        director_->step(0.0f);
        DBCCFactoryAsync::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        engine::FileUtils::destroyInstance();
        director_.reset();
    }

    static DBCCFactoryAsync* factory() { return DBCCFactoryAsync::getInstance(); }

    /// A kid node (posed at its setup, playing nothing), added to the running scene when `attach`.
    KWArmatureNode* makeKid(bool attach = true) {
        skeleton::Armature* armature = factory()->buildArmature("kid", skeletonName_);
        EXPECT_NE(armature, nullptr);
        kid_ = KWArmatureNode::create(armature, skeletonName_);
        armature->advanceTime(0.0f);
        if (attach) {
            director_->scene()->addChild(kid_.get());
        }
        return kid_.get();
    }

    skeleton::Armature* arm() const { return kid_->getArmature(); }
    skeleton::Slot* slot(const std::string& name) const { return arm()->getSlot(name); }
    /// The child armature "star" shown in the badge slot.
    skeleton::Armature* badgeStar() const { return slot("badge")->getChildArmature(); }

    /// The texture area a display node shows (empty for none or a non-sprite).
    static engine::Rect pictureOf(const engine::Node* node) {
        const auto* sprite = dynamic_cast<const engine::Sprite*>(node);
        return sprite ? sprite->getTextureRect() : engine::Rect();
    }
    /// The texture area of the factory's picture `name` (empty for "").
    static engine::Rect picture(const std::string& name) {
        return name.empty() ? engine::Rect() : pictureOf(factory()->getTextureDisplay(name, skeleton::DisplayData()));
    }

    std::unique_ptr<testing_support::HeadlessDirector> director_;
    std::string skeletonName_;
    engine::RefPtr<KWArmatureNode> kid_;
};

} // namespace kwnode_test
