/*
 * Applies one drawing setting to the sprites of an armature and of the armatures nested in it.
 * Both setters pass a small callback to one shared walk, which goes over each slot's display
 * entries rather than just the shown one, so a later switch of display keeps the setting.
 */
#include "resources/DBCCUtils.h"

#include "engine/sprites/Sprite.h"
#include "resources/KWAnimation.h"
#include "skeleton/Armature.h"

#include <functional>

namespace {

void forEachSprite(skeleton::Armature* armature, const std::function<void(engine::Sprite*)>& apply) {
    if (!armature) {
        return;
    }
    KWAnimation::forEachArmature(armature, [&](skeleton::Armature* nested) {
        for (const auto& slot : nested->getSlots()) {
            for (size_t i = 0; i < slot->getDisplayCount(); ++i) {
                // An entry without a node, or with a node that is not a sprite, fails the cast and
                // is skipped.
                if (auto* sprite = dynamic_cast<engine::Sprite*>(slot->getDisplayEntry(i)->node.get())) {
                    apply(sprite);
                }
            }
        }
    });
}

} // namespace

void DBCCUtils::setAllBlendFunc(skeleton::Armature* armature, GLenum source, GLenum destination) {
    const engine::BlendFunc blend{source, destination};
    forEachSprite(armature, [&](engine::Sprite* sprite) { sprite->setBlendFunc(blend); });
}

void DBCCUtils::setAllGLParamState(skeleton::Armature* armature, engine::GLProgramState* state) {
    forEachSprite(armature, [&](engine::Sprite* sprite) { sprite->setGLProgramState(state); });
}
