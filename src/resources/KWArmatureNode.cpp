/*
 * Changes the look of a displayed armature while it runs, by replacing entries in its slots and by
 * attaching extra bones that each carry one slot. Skin changes resolve the slot first, build the
 * new pictures or child armatures through the factory, and touch the slot only when every build
 * has succeeded. The three ways of adding content as a bone meet in addNewShowNodeAsNewBone, which
 * records the bone and its armature in addedBones_. Removal by name, scene exit and destruction
 * work from that list, so authored bones are not candidates.
 */
#include "resources/KWArmatureNode.h"

#include "armature/Bone.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/sprites/Sprite.h"
#include "resources/DBCCFactoryAsync.h"
#include "resources/KWSlot.h"

#include <algorithm>

namespace {

/// The factory's name for skeleton data `name`: as given when loaded so, else its full path.
std::string skeletonKey(const std::string& name) {
    // An empty name is returned without asking the factory. A name such as "hero.json" whose data
    // was loaded under its full path misses the first lookup and is turned into that path; the
    // result is not checked again, so a caller may still get a key with no data behind it.
    if (name.empty() || DBCCFactoryAsync::getInstance()->getSkeletonData(name)) {
        return name;
    }
    return engine::FileUtils::getInstance()->fullPathForFilename(name);
}

/// The node drawing `armature` among the displays nested in `root`'s slots, or null.
const skeleton::ArmatureNode* findNodeOf(const skeleton::Armature* root, const skeleton::Armature* armature,
                                         int depth = 0) {
    // Armatures cannot show themselves (the factory stops such nesting), but a run-time node could; stay bounded.
    constexpr int kMaxDepth = 16;
    // The root is depth 0, so slots are searched on 17 levels, depths 0 to 16. A null root is
    // normal here: the recursion passes on whatever armature a nested node has.
    if (!root || depth > kMaxDepth) {
        return nullptr;
    }
    for (const auto& slot : root->getSlots()) {
        // Every entry is searched, not just the shown one, because an armature in a hidden entry
        // can be a target too.
        for (size_t i = 0; i < slot->getDisplayCount(); ++i) {
            const auto* node = dynamic_cast<const skeleton::ArmatureNode*>(slot->getDisplayEntry(i)->node.get());
            if (!node) {
                continue;
            }
            // The node itself is tested before its slots, so the search is depth first and the
            // first match in slot order wins when several nodes show the same armature.
            if (node->getArmature() == armature) {
                return node;
            }
            if (const skeleton::ArmatureNode* found = findNodeOf(node->getArmature(), armature, depth + 1)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace

KWArmatureNode* KWArmatureNode::create(skeleton::Armature* armature, const std::string& dragonBonesName) {
    return createWithWorldClock(armature, nullptr, dragonBonesName);
}

KWArmatureNode* KWArmatureNode::createWithWorldClock(skeleton::Armature* armature, skeleton::Armature* clock,
                                                     const std::string& dragonBonesName) {
    // Refusing null here lets the other methods use getArmature() without a check.
    if (!armature) {
        engine::logWarning("[skeleton] armature node without an armature refused");
        return nullptr;
    }
    auto* node = new KWArmatureNode();
    // An armature that is its own clock would never move; it advances itself instead.
    node->initWithArmature(armature, clock != nullptr && clock != armature);
    // animation_ is built around a null armature by the constructor, so it must be replaced before
    // the node is handed out. It does not retain the armature; the node does, which keeps the
    // pointer valid.
    node->animation_ = KWAnimation(armature);
    node->dragonBonesName_ = dragonBonesName;
    node->autorelease();
    return node;
}

KWArmatureNode::KWArmatureNode() = default;

// After onExit the list is already empty and this removes nothing, unless bones were added outside
// a scene.
KWArmatureNode::~KWArmatureNode() {
    // A node that never entered a scene still owns what it added; the armature may outlive it.
    removeAllAddedBones();
}

// Turns the optional armature argument of the public methods into a definite one; null stands for
// this node's own armature.
skeleton::Armature* KWArmatureNode::target(skeleton::Armature* armature) const {
    return armature ? armature : getArmature();
}

skeleton::Slot* KWArmatureNode::findSlot(const std::string& slot, skeleton::Armature* armature) const {
    skeleton::Slot* found = target(armature)->getSlot(slot);
    if (!found) {
        engine::logInfo("[skeleton] armature '%s' has no slot '%s'; skin left as it is",
                        target(armature)->getName().c_str(), slot.c_str());
    }
    return found;
}

// Expects an armature already resolved by target(), since null is not taken as this node's own
// here. The result is null when no node nested in the slots shows the armature.
engine::Node* KWArmatureNode::containerFor(skeleton::Armature* armature) const {
    if (armature == getArmature()) {
        return getDisplayContainer();
    }
    const skeleton::ArmatureNode* node = findNodeOf(getArmature(), armature);
    return node ? node->getDisplayContainer() : nullptr;
}

// --- skins per slot ---------------------------------------------------------------------------------------------

bool KWArmatureNode::changeOneSkin(const std::string& slot, const std::string& image, skeleton::Armature* armature) {
    skeleton::Slot* found = findSlot(slot, armature);
    if (!found) {
        return false;
    }
    // A hidden slot has a negative index, which becomes entry 0: -1 gives 0, while 2 stays 2.
    const int shown = std::max(0, found->getDisplayIndex());
    if (image.empty()) {
        // A hidden slot has no shown entry to empty, yet the call still succeeds.
        if (found->getDisplayIndex() >= 0) {
            found->setDisplay(static_cast<size_t>(shown), nullptr);
        }
        return true;
    }
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    skeleton::DisplayData placement;
    // Placement is tried in order: the factory's data for this picture, then the data of the
    // slot's entry 0, then a default DisplayData. It is copied, so replacing the entries below
    // cannot affect it.
    if (const skeleton::DisplayData* data = factory->getDisplayData(dragonBonesName_, image)) {
        placement = *data;
    } else if (const skeleton::Slot::Display* first = found->getDisplayEntry(0); first && first->data) {
        placement = *first->data;
    }
    if (found->getDisplayCount() >= 2) {
        // Every entry gets its own picture: the movements may switch between the entries.
        std::vector<engine::RefPtr<engine::Sprite>> pictures;
        // All pictures are built before the first entry is replaced, so one failed build returns
        // false with the slot unchanged. The list holds references to them until the slot has
        // them.
        for (size_t i = 0; i < found->getDisplayCount(); ++i) {
            engine::Sprite* picture = factory->getTextureDisplay(image, placement);
            if (!picture) {
                return false;
            }
            pictures.emplace_back(picture);
        }
        for (size_t i = 0; i < pictures.size(); ++i) {
            found->setDisplay(i, pictures[i].get());
        }
        return true;
    }
    engine::Sprite* picture = factory->getTextureDisplay(image, placement);
    if (!picture) {
        return false;
    }
    found->setDisplay(static_cast<size_t>(shown), picture);
    // For a hidden slot this is what makes the new picture visible, as the index goes from -1 to
    // 0.
    found->setDisplayIndex(shown);
    return true;
}

bool KWArmatureNode::changeOneSkinToNode(const std::string& slot, engine::Node* node, skeleton::Armature* armature) {
    skeleton::Slot* found = findSlot(slot, armature);
    if (!found) {
        return false;
    }
    // `node` may be the shown display, whose only reference goes when that entry is emptied.
    engine::RefPtr<engine::Node> keep(node);
    if (found->getDisplayCount() < 2) {
        const int shown = std::max(0, found->getDisplayIndex());
        // Emptying a hidden slot would otherwise create or show entry 0 for nothing.
        if (!node && found->getDisplayIndex() < 0) {
            return true;
        }
        found->setDisplay(static_cast<size_t>(shown), node);
        found->setDisplayIndex(shown);
        return true;
    }
    // With a null node only this entry is emptied: in a slot of three entries showing entry 1,
    // entries 0 and 2 keep their displays.
    if (found->getDisplayIndex() >= 0) {
        found->setDisplay(static_cast<size_t>(found->getDisplayIndex()), nullptr);
    }
    if (node) {
        // The same node goes into every entry, so it stays in view whichever entry a movement
        // switches to.
        for (size_t i = 0; i < found->getDisplayCount(); ++i) {
            found->setDisplay(i, node);
        }
    }
    return true;
}

bool KWArmatureNode::changeOneSkinToArmature(const std::string& slot, const std::string& file,
                                             const std::string& armatureName, const std::string& movement) {
    skeleton::Slot* found = findSlot(slot, nullptr);
    if (!found) {
        return false;
    }
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    const std::string data = skeletonKey(file.empty() ? dragonBonesName_ : file);
    // A slot without entries still gets one child, placed in entry 0; a slot with three gets three
    // separate armatures.
    const size_t count = std::max<size_t>(1, found->getDisplayCount());
    std::vector<engine::RefPtr<skeleton::Armature>> children;
    for (size_t i = 0; i < count; ++i) {
        skeleton::Armature* child = factory->buildArmature(armatureName, data, std::string(), movement);
        if (!child) {
            break;
        }
        child->getAnimation().play();
        children.emplace_back(child);
    }
    if (children.size() < count) {
        // Every build is of the same armature from the same data: a failure is never partial.
        return false;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        found->setChildArmature(i, children[i].get());
    }
    // Keeps the entry that was shown, or shows entry 0 when the slot was hidden.
    found->setDisplayIndex(std::max(0, found->getDisplayIndex()));
    return true;
}

// --- bones added at run time ------------------------------------------------------------------------------------

engine::ParticleSystem* KWArmatureNode::addBone(armature::Bone* bone, const std::string& parentBone) {
    // A null bone, a bone without a current display and a display of another type all end in a
    // null result.
    const armature::DisplayData* shown = bone ? bone->getCurrentDisplayData() : nullptr;
    if (!shown || shown->type != armature::DisplayType::Particle) {
        return nullptr;
    }
    return addParticleSystemAsNewBone(bone->getName(), shown->name, engine::ParticlePositionType::FREE, parentBone);
}

bool KWArmatureNode::addNewShowNodeAsNewBone(const std::string& bone, engine::Node* node, const std::string& parentBone,
                                             skeleton::Armature* armature) {
    skeleton::Armature* owner = target(armature);
    if (!node) {
        return false;
    }
    // An empty parent name leaves parent null, which adds a root bone. A name that is given but
    // not found is an error instead, so a misspelt parent never silently yields a root bone.
    skeleton::Bone* parent = parentBone.empty() ? nullptr : owner->getBone(parentBone);
    if (!parentBone.empty() && !parent) {
        engine::logInfo("[skeleton] armature '%s' has no bone '%s'; bone '%s' not added", owner->getName().c_str(),
                        parentBone.c_str(), bone.c_str());
        return false;
    }
    skeleton::Bone* added = owner->addBone(bone, parent);
    if (!added) {
        return false;
    }
    std::unique_ptr<skeleton::Slot> slot = KWSlot::create();
    // The slot has no authored data, which is how reloadArmatureShow recognises it and leaves it
    // alone. It takes the bone's name, so the pair can be looked up by one name.
    slot->init(nullptr, added, bone, node->getLocalZOrder());
    slot->setDisplay(0, node);
    slot->setDisplayIndex(0);
    // The armature owns the slot from here on and the local pointer is empty, so later steps must
    // use the returned one. The cast holds because KWSlot::create made the slot.
    auto* shown = static_cast<KWSlot*>(owner->addSlot(std::move(slot)));
    engine::Node* container = containerFor(owner);
    // A missing container is not a failure: the bone stays, is recorded below and the method
    // returns true.
    if (container) {
        shown->setContainer(container);
    } else {
        engine::logWarning("[skeleton] bone '%s' added to armature '%s', which no node of '%s' shows; its display "
                           "does not run",
                           bone.c_str(), owner->getName().c_str(), getName().c_str());
    }
    // The record retains the armature, so the bone can still be removed after a nested armature
    // has been taken out of its slot.
    addedBones_.push_back({bone, engine::RefPtr<skeleton::Armature>(owner)});
    return true;
}

engine::ParticleSystem* KWArmatureNode::addParticleSystemAsNewBone(const std::string& bone,
                                                                   const std::string& particleFile,
                                                                   engine::ParticlePositionType positionType,
                                                                   const std::string& parentBone,
                                                                   skeleton::Armature* armature) {
    // Checked before anything is created, so a wrong file name leaves the armature untouched.
    if (particleFile.empty() || !engine::FileUtils::getInstance()->isFileExist(particleFile)) {
        engine::logInfo("[skeleton] particle file '%s' not found; bone '%s' not added", particleFile.c_str(),
                        bone.c_str());
        return nullptr;
    }
    engine::ParticleSystemQuad* particles = engine::ParticleSystemQuad::create(particleFile);
    particles->setPositionType(positionType);
    return addNewShowNodeAsNewBone(bone, particles, parentBone, armature) ? particles : nullptr;
}

KWArmatureNode* KWArmatureNode::addOneAnimationAsNewBone(const std::string& parentBone, const std::string& bone,
                                                         const std::string& childArmature,
                                                         const std::string& childAnimation, int loop,
                                                         skeleton::Armature* armature, const std::string& file) {
    const std::string data = skeletonKey(file.empty() ? dragonBonesName_ : file);
    skeleton::Armature* built =
        DBCCFactoryAsync::getInstance()->buildArmature(childArmature, data, std::string(), childAnimation);
    // The child node is created without a clock, so it advances its armature by itself. It is
    // given the key of the data it was built from, and its own later skin changes look there.
    KWArmatureNode* child = built ? create(built, data) : nullptr;
    if (!child) {
        return nullptr;
    }
    built->advanceTime(0.0f);
    // The movement starts only once the bone is in place; a refused bone returns null and nothing
    // is played.
    if (!addNewShowNodeAsNewBone(bone, child, parentBone, armature)) {
        return nullptr;
    }
    // Index 0 is the first movement in data order. A loop of -1 plays it as often as authored, 0
    // once, and 1 or more without end.
    child->getAnimation().playWithIndex(0, loop);
    return child;
}

bool KWArmatureNode::removeNewBoneByName(const std::string& bone, skeleton::Armature* armature) {
    skeleton::Armature* owner = target(armature);
    // Both name and armature must match, because two armatures may each have an added bone of the
    // same name.
    const auto record = std::find_if(addedBones_.begin(), addedBones_.end(), [&](const AddedBone& added) {
        return added.name == bone && added.armature.get() == owner;
    });
    if (record == addedBones_.end()) {
        return false;
    }
    // Keep the armature alive through the removal: the record may hold its last reference.
    engine::RefPtr<skeleton::Armature> keep(owner);
    addedBones_.erase(record);
    owner->removeBone(bone);
    forgetRemovedBones();
    return true;
}

bool KWArmatureNode::removeBone(KWSlot* slot) {
    if (!slot) {
        return false;
    }
    for (const AddedBone& added : addedBones_) {
        if (added.armature->getSlot(added.name) == slot) {
            return removeNewBoneByName(added.name, added.armature.get());
        }
    }
    return false;
}

std::vector<std::string> KWArmatureNode::getAddedBoneNames() const {
    std::vector<std::string> names;
    for (const AddedBone& added : addedBones_) {
        names.push_back(added.name);
    }
    return names;
}

void KWArmatureNode::removeAllAddedBones() {
    // Newest first, so that a bone added under another added bone goes before its parent.
    std::vector<AddedBone> doomed;
    // The member is emptied before the first removal, so a second call, or one made while bones
    // are being removed, finds nothing left to do.
    doomed.swap(addedBones_);
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        it->armature->removeBone(it->name);
    }
}

// Removing a bone takes its descendants with it. If "flame" was added under the added bone
// "torch", removing "torch" leaves a record for "flame" whose bone no longer exists, and this
// drops it.
void KWArmatureNode::forgetRemovedBones() {
    addedBones_.erase(std::remove_if(addedBones_.begin(), addedBones_.end(),
                                     [](const AddedBone& added) { return !added.armature->getBone(added.name); }),
                      addedBones_.end());
}

// --- events, reloading, colour ----------------------------------------------------------------------------------

int KWArmatureNode::addCustomEventToArmatures(skeleton::EventType type, const skeleton::Armature::Listener& listener,
                                              skeleton::Armature* armature) {
    // An empty listener could not be called when an event arrives, so it is registered nowhere.
    if (!listener) {
        return 0;
    }
    int count = 0;
    KWAnimation::forEachArmature(target(armature), [&](skeleton::Armature* nested) {
        // A result of 0 counts as not registered: with three armatures of which one gives 0, the
        // method returns 2.
        if (nested->addEventListener(type, listener) != 0) {
            ++count;
        }
    });
    return count;
}

void KWArmatureNode::reloadArmatureShow(const std::string& path) {
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    if (!path.empty()) {
        const std::string key = skeletonKey(path);
        // When the factory does not know the key, dragonBonesName_ is kept and the rebuild below
        // still runs with it.
        if (factory->getSkeletonData(key)) {
            dragonBonesName_ = key;
        } else {
            engine::logInfo(
                "[skeleton] reload of '%s': no skeleton data loaded from '%s'; pictures looked up as before",
                getName().c_str(), path.c_str());
        }
    }
    skeleton::Armature* armature = getArmature();
    const skeleton::ArmatureData* data = armature->getArmatureData();
    const skeleton::SkinData* skin = data ? data->getSkin(std::string()) : nullptr;
    if (!skin) {
        return;
    }
    const std::string children = skeletonKey(dragonBonesName_);
    for (const auto& slot : armature->getSlots()) {
        // A slot without authored data gives null here and keeps its displays.
        const std::vector<skeleton::DisplayData>* displays =
            slot->getData() ? skin->getDisplays(data->findSlot(slot->getName())) : nullptr;
        if (!displays) {
            continue; // added at run time, or not in the skin
        }
        // The new entries are built before the old ones go, so that pictures shared with them stay loaded.
        std::vector<engine::RefPtr<engine::Node>> nodes(displays->size());
        std::vector<engine::RefPtr<skeleton::Armature>> armatures(displays->size());
        for (size_t i = 0; i < displays->size(); ++i) {
            const skeleton::DisplayData& display = (*displays)[i];
            // Displays of other kinds leave both lists null at this index, so their entry below
            // carries only its data.
            if (display.kind == skeleton::DisplayKind::Image) {
                nodes[i] = factory->getTextureDisplay(display.name, display);
            } else if (display.kind == skeleton::DisplayKind::Armature) {
                armatures[i] = factory->buildArmature(display.name, children);
                if (armatures[i]) {
                    armatures[i]->getAnimation().play();
                }
            }
        }
        // Read before the list is cleared and set again once all entries exist, so that the index
        // refers to a filled list.
        const int shown = slot->getDisplayIndex();
        slot->clearDisplays();
        for (size_t i = 0; i < displays->size(); ++i) {
            skeleton::Slot::Display entry;
            // The entry points into the skin's own display list and does not copy it, so the skin
            // data must outlive the slot's entries.
            entry.data = &(*displays)[i];
            // An entry is added even when its picture or armature could not be built. If the
            // second of three fails, entry 1 stays empty and the third is still entry 2, as the
            // movements expect.
            slot->addDisplay(entry);
            if (nodes[i]) {
                slot->setDisplay(i, nodes[i].get());
            } else if (armatures[i]) {
                slot->setChildArmature(i, armatures[i].get());
            }
        }
        slot->setDisplayIndex(shown);
    }
}

bool KWArmatureNode::updateOneSkinColor(const std::string& slot, const engine::Color4B& multiplier,
                                        const engine::Color4B& offset) {
    // Looks only at this node's own armature; slots of nested armatures are not reached.
    skeleton::Slot* found = findSlot(slot, nullptr);
    if (!found) {
        return false;
    }
    // Slots of another class lack updateDisplayedColor, so they get the same two colours converted
    // by KWSlot::colorFrom.
    if (auto* kwSlot = dynamic_cast<KWSlot*>(found)) {
        kwSlot->updateDisplayedColor(multiplier, offset);
    } else {
        found->setColor(KWSlot::colorFrom(multiplier, offset));
    }
    return true;
}

// Nothing puts the bones back when the node enters a scene again; whoever added them has to add
// them anew.
void KWArmatureNode::onExit() {
    removeAllAddedBones();
    ArmatureNode::onExit();
}
