/*
 * Builds a skeleton of bones from loaded armature data, poses it against the playing movement and
 * draws its pictures in batches of quads. bones_, states_ and pictures_ share one index, with
 * parents ahead of their children, while order_ lists those indices from back to front. On each
 * update the animation advances and, if the armature can be seen, the placements in states_ are
 * rebuilt; draw then turns them into vertices without posing anything itself. Adding or removing a
 * bone has to keep these arrays and dataToState_ in step.
 */
#include "armature/Armature.h"

#include "armature/ArmatureDataManager.h"
#include "engine/base/Log.h"
#include "engine/math/AffineMath.h"
#include "engine/render/Renderer.h"
#include "engine/scene/DisplayContainer.h"
#include "engine/sprites/Sprite.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace armature {

namespace {

constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

// Scales, then rotates, then moves. With a rotation of 90 degrees, scaleX 2 and no offset, the
// point (1, 0) lands on (0, 2).
inline engine::AffineTransform localTransform(const BoneTransform& t) {
    const float radians = t.rotation * kRadiansPerDegree;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {c * t.scaleX, s * t.scaleX, -s * t.scaleY, c * t.scaleY, t.x, t.y};
}

// The weight isn't clamped, so an easing that passes 1 overshoots. Rotations are mixed as plain
// numbers: halfway from 350 to 10 degrees is 180, not 0.
inline float mix(float from, float to, float weight) {
    return from + (to - from) * weight;
}

} // namespace

// --- creation -----------------------------------------------------------------------------------------------------

Armature* Armature::create(const std::string& name) {
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    const ArmatureData* data = manager->getArmatureData(name);
    if (!data) {
        engine::logWarning("[armature] no loaded file holds armature %s; not built", name.c_str());
        return nullptr;
    }
    return createWithData(manager->getFileOfArmature(name), data);
}

// A bad start index is not a failure: the armature is still returned, so null means only that it
// could not be built.
Armature* Armature::create(const std::string& name, int startIndex) {
    Armature* armature = create(name);
    if (armature && !armature->animation_.playWithIndex(startIndex)) {
        engine::logWarning("[armature] armature %s has no movement %d (it has %d); shown in its setup pose",
                           name.c_str(), startIndex, armature->animation_.getMovementCount());
    }
    return armature;
}

// The result is autoreleased, so a caller that wants to keep it must retain it or add it to a
// parent.
Armature* Armature::createWithData(std::shared_ptr<const ArmatureFileData> file, const ArmatureData* data, int depth) {
    if (!file || !data) {
        return nullptr;
    }
    auto* armature = new Armature();
    armature->initWithData(std::move(file), data, depth);
    armature->autorelease();
    return armature;
}

// Bones are reference counted and may outlive the armature, so their back pointers are cleared
// here.
Armature::~Armature() {
    for (const engine::RefPtr<Bone>& bone : bones_) {
        bone->armature_ = nullptr;
        bone->index_ = -1;
    }
}

bool Armature::initWithData(std::shared_ptr<const ArmatureFileData> file, const ArmatureData* data, int depth) {
    if (!Node::init()) {
        return false;
    }
    file_ = std::move(file);
    data_ = data;
    depth_ = depth;
    setName(data->name);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    auto* container = engine::DisplayContainer::create();
    container_ = container;
    addChild(container_, 0);
    animation_.setAnimationData(file_->getAnimation(data->name));

    const size_t count = data->bones.size();
    bones_.reserve(count);
    states_.reserve(count);
    pictures_.reserve(count);
    order_.reserve(count);
    // Maps a bone's index in the data to its index in states_, or -1 once it is removed. Movement
    // tracks use data indices, which stop matching after a removal.
    dataToState_.assign(count, -1);
    for (size_t i = 0; i < count; ++i) {
        const BoneData& boneData = data->bones[i];
        engine::RefPtr<Bone> bone(Bone::create(boneData.name));
        bone->setup_ = boneData.pose;
        bone->zOrder_ = boneData.zOrder;
        bone->depth_ = depth;
        bone->displays_.reserve(boneData.displays.size());
        for (const DisplayData& display : boneData.displays) {
            bone->displays_.push_back({display, nullptr});
            bone->buildNode(bone->displays_.back(), depth);
        }
        // The setup pose, displays and display index must be in place before attachBone, which
        // copies the pose and the current render node into the new state.
        bone->displayIndex_ = boneData.displayIndex;
        dataToState_[i] = static_cast<int>(bones_.size());
        // The parent is a data index, usable as a state index because this loop attaches exactly
        // one bone per data entry, in order.
        attachBone(bone.get(), boneData.parent);
        states_.back().dataIndex = static_cast<int>(i);
    }
    poseNow();
    scheduleUpdate();
    return true;
}

// Appends one entry to each parallel array, so the bone's index is their size before the call. A
// parent must already be attached, or be -1 for a root. Sorting and posing are only marked as due;
// the next draw and update do them.
void Armature::attachBone(Bone* bone, int parent) {
    bone->armature_ = this;
    bone->index_ = static_cast<int>(bones_.size());
    bone->depth_ = depth_;
    bones_.emplace_back(bone);
    BoneState state;
    state.setup = bone->setup_;
    state.local = bone->setup_;
    state.from = bone->setup_;
    state.parent = parent;
    state.color = bone->color_;
    state.ignoreMovement = bone->ignoreMovement_;
    state.display = bone->getDisplayRenderNode();
    states_.push_back(state);
    pictures_.emplace_back();
    order_.push_back(bone->index_);
    for (Bone::Entry& entry : bone->displays_) {
        container_->addChild(entry.node.get());
    }
    orderDirty_ = true;
    poseStale_ = true;
}

float Armature::getFrameRate() const {
    return file_ ? file_->frameRate : 60.0f;
}

// --- bones --------------------------------------------------------------------------------------------------------

Bone* Armature::getBone(const std::string& name) const {
    for (const engine::RefPtr<Bone>& bone : bones_) {
        if (bone->getName() == name) {
            return bone.get();
        }
    }
    return nullptr;
}

// Refuses a bone that already belongs to an armature, and a name already in use, since getBone
// returns the first match and would never reach the second. An empty parent name makes a root. As
// the parent is already attached, its index is lower than the new bone's, which keeps parents
// first.
bool Armature::addBone(Bone* bone, const std::string& parentName) {
    if (!bone || bone->armature_ || getBone(bone->getName())) {
        return false;
    }
    int parent = -1;
    if (!parentName.empty()) {
        const Bone* found = getBone(parentName);
        if (!found) {
            return false;
        }
        parent = found->index_;
    }
    attachBone(bone, parent);
    return true;
}

// Without recursive, the children move up to the removed bone's parent. Take a chain 0, 1, 2, 3
// and remove bone 1: bone 2 gets parent 0, the survivors are renumbered 0, 1, 2, and the last
// one's parent changes from 2 to 1.
bool Armature::removeBone(Bone* bone, bool recursive) {
    if (!bone || bone->armature_ != this) {
        return false;
    }
    const int removed = bone->index_;
    const size_t count = states_.size();
    std::vector<bool> gone(count, false);
    gone[static_cast<size_t>(removed)] = true;
    // Parents come first, so one pass finds every descendant.
    for (size_t i = static_cast<size_t>(removed) + 1; i < count; ++i) {
        const int parent = states_[i].parent;
        if (parent >= 0 && gone[static_cast<size_t>(parent)]) {
            if (recursive) {
                gone[i] = true;
            } else if (parent == removed) {
                states_[i].parent = states_[static_cast<size_t>(removed)].parent;
            }
        }
    }
    // Holds the armature until the method returns, whatever the removals below release.
    engine::RefPtr<Armature> keep(this);
    std::vector<int> remap(count, -1);
    int next = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!gone[i]) {
            remap[i] = next++;
        }
    }
    std::vector<engine::RefPtr<Bone>> bones;
    engine::FrameVector<BoneState> states;
    bones.reserve(static_cast<size_t>(next));
    states.reserve(static_cast<size_t>(next));
    for (size_t i = 0; i < count; ++i) {
        Bone* each = bones_[i].get();
        if (gone[i]) {
            for (Bone::Entry& entry : each->displays_) {
                container_->removeChild(entry.node.get(), true);
            }
            each->armature_ = nullptr;
            each->index_ = -1;
            continue;
        }
        BoneState state = states_[i];
        // No surviving state still points to a removed parent: children were either marked gone
        // too or moved up above. So remap gives -1 here for no one.
        state.parent = state.parent < 0 ? -1 : remap[static_cast<size_t>(state.parent)];
        each->index_ = remap[i];
        bones.push_back(bones_[i]);
        states.push_back(state);
    }
    // An entry for a removed bone becomes -1, so later movements pass over its track.
    for (int& index : dataToState_) {
        index = index < 0 ? -1 : remap[static_cast<size_t>(index)];
    }
    bones_ = std::move(bones);
    states_ = std::move(states);
    // Cached pictures belong to the old indices, so they are all started afresh, and the draw
    // order is rebuilt from plain index order.
    pictures_.assign(states_.size(), Picture());
    order_.resize(states_.size());
    for (size_t i = 0; i < order_.size(); ++i) {
        order_[i] = static_cast<int>(i);
    }
    orderDirty_ = true;
    poseNow();
    return true;
}

// --- posing -------------------------------------------------------------------------------------------------------

void Armature::startMovement(const MovementData& movement, bool blend) {
    for (BoneState& state : states_) {
        if (blend) {
            state.from = state.local;
        }
        state.track = nullptr;
        state.key = 0;
        // No key has index -1, so the first pose of the movement applies its key's display and
        // order.
        state.appliedKey = -1;
        state.alpha = 1.0f;
    }
    for (const MovementBoneData& track : movement.bones) {
        const int index = track.bone >= 0 && static_cast<size_t>(track.bone) < dataToState_.size()
                              ? dataToState_[static_cast<size_t>(track.bone)]
                              : -1;
        if (index >= 0) {
            states_[static_cast<size_t>(index)].track = &track;
        }
    }
    poseNow();
}

// Works out each bone's local placement as setup pose plus key offset, mixes it with the previous
// movement's pose during a transition, and places it on its parent. A single pass is enough
// because the parent's world transform has already been computed in this same pass.
void Armature::pose() {
    const double frame = animation_.frame_;
    const float weight = static_cast<float>(animation_.transitionWeight());
    const size_t count = states_.size();
    for (size_t i = 0; i < count; ++i) {
        BoneState& state = states_[i];
        BoneTransform local = state.setup;
        if (state.track && !state.ignoreMovement) {
            const std::vector<FrameData>& frames = state.track->frames;
            const int keys = static_cast<int>(frames.size());
            // The search resumes at the key of the last pose, so normal playback moves few steps.
            // A frame ahead of the first key holds that key's values.
            int key = state.key;
            if (key >= keys || frames[static_cast<size_t>(key)].start > frame) {
                key = 0; // a loop or a jump went back
            }
            while (key + 1 < keys && frames[static_cast<size_t>(key) + 1].start <= frame) {
                ++key;
            }
            state.key = key;
            const FrameData& a = frames[static_cast<size_t>(key)];
            BoneTransform offset = a.transform;
            float alpha = a.alpha;
            // The search stopped at the last key not after this frame, so b starts later than a
            // and the division is by more than zero. With keys at 10 and 20, frame 15 hands 0.5 to
            // the easing; if that returns 0.5, an x going from 0 to 8 gives 4.
            if (key + 1 < keys && a.tween != TweenType::None && frame > a.start) {
                const FrameData& b = frames[static_cast<size_t>(key) + 1];
                const float p = easeProgress(a.tween, static_cast<float>((frame - a.start) / (b.start - a.start)));
                offset.x = mix(offset.x, b.transform.x, p);
                offset.y = mix(offset.y, b.transform.y, p);
                offset.rotation = mix(offset.rotation, b.transform.rotation, p);
                offset.scaleX = mix(offset.scaleX, b.transform.scaleX, p);
                offset.scaleY = mix(offset.scaleY, b.transform.scaleY, p);
                alpha = mix(alpha, b.alpha, p);
            }
            // Key values are relative to the setup pose: position and rotation are added, scale is
            // multiplied, so a key scale of 1 changes nothing.
            local.x += offset.x;
            local.y += offset.y;
            local.rotation += offset.rotation;
            local.scaleX *= offset.scaleX;
            local.scaleY *= offset.scaleY;
            state.alpha = alpha;
            if (key != state.appliedKey) {
                // Display and order change with the key, not every frame, so that a picture swapped in between
                // keys stays until the movement says otherwise.
                state.appliedKey = key;
                Bone* bone = bones_[i].get();
                bone->changeDisplayWithIndex(a.displayIndex, false);
                bone->setLocalZOrder(a.zOrder);
            }
        }
        if (weight < 1.0f) {
            local.x = mix(state.from.x, local.x, weight);
            local.y = mix(state.from.y, local.y, weight);
            local.rotation = mix(state.from.rotation, local.rotation, weight);
            local.scaleX = mix(state.from.scaleX, local.scaleX, weight);
            local.scaleY = mix(state.from.scaleY, local.scaleY, weight);
        }
        state.local = local;
        const engine::AffineTransform placed = localTransform(local);
        // The child's own placement is applied first and the parent's after it. The result is
        // relative to the armature, not to the scene.
        state.world =
            state.parent < 0 ? placed : engine::concat(states_[static_cast<size_t>(state.parent)].world, placed);
    }
}

void Armature::update(float dt) {
    const bool moved = animation_.advance(dt, getFrameRate());
    if (moved || poseStale_) {
        // Nobody sees a hidden armature: its movement keeps time and its events, the pose waits.
        bool shown = true;
        // A hidden ancestor hides the armature as well, so the whole parent chain is checked.
        for (const engine::Node* node = this; node && shown; node = node->getParent()) {
            shown = node->isVisible();
        }
        if (shown) {
            poseNow();
        } else {
            // Remembers the missed pose, so the first update after the armature is shown again
            // poses it even if the animation has stopped.
            poseStale_ = true;
        }
    }
    // Events go out after any posing, and also on frames where the armature is hidden or did not
    // move.
    animation_.dispatchEvents();
}

// --- geometry -----------------------------------------------------------------------------------------------------

engine::Rect Armature::getArmatureBoundingBox() const {
    engine::Rect box;
    bool any = false;
    for (const BoneState& state : states_) {
        if (!state.display || !state.display->isVisible()) {
            continue;
        }
        const engine::Rect own = state.display->getBoundingBox();
        if (own.size.width <= 0.0f && own.size.height <= 0.0f) {
            continue; // a missing picture takes no room
        }
        const engine::Rect placed = state.world.applyRect(own);
        box = any ? box.unionWithRect(placed) : placed;
        any = true;
    }
    return box;
}

engine::Rect Armature::getBoundingBox() const {
    return getNodeToParentAffineTransform().applyRect(getArmatureBoundingBox());
}

// --- drawing ------------------------------------------------------------------------------------------------------

void Armature::sortDrawOrder() {
    // Insertion sort: a handful of bones, nearly sorted, and no allocation.
    for (size_t i = 1; i < order_.size(); ++i) {
        const int bone = order_[i];
        const int z = bones_[static_cast<size_t>(bone)]->zOrder_;
        size_t j = i;
        while (j > 0) {
            const int before = order_[j - 1];
            const int zBefore = bones_[static_cast<size_t>(before)]->zOrder_;
            if (zBefore < z || (zBefore == z && before < bone)) {
                break;
            }
            order_[j] = before;
            --j;
        }
        order_[j] = bone;
    }
    orderDirty_ = false;
}

// Sorts a display into nothing to draw, a plain quad, or a node that must be visited, and caches
// the quad's data. A later change to the display is picked up only when the state's displaySerial
// changes.
void Armature::refreshPicture(size_t index) {
    const BoneState& state = states_[index];
    Picture& picture = pictures_[index];
    picture.displaySerial = state.displaySerial;
    engine::Node* display = state.display;
    // The exact type is compared because a subclass of Sprite may draw in its own way, and
    // children would be lost if only the quad were drawn.
    if (!display || typeid(*display) != typeid(engine::Sprite) || display->getChildrenCount() > 0) {
        picture.kind = display ? DrawMode::Visit : DrawMode::Skip;
        return;
    }
    auto* sprite = static_cast<engine::Sprite*>(display);
    const engine::Size& size = sprite->getTextureRect().size;
    if (!sprite->getTexture() || size.width <= 0.0f || size.height <= 0.0f) {
        picture.kind = DrawMode::Skip;
        return;
    }
    // The quad through the display's own placement: a frame then only places it on its bone.
    const engine::Mat4& m = sprite->getNodeToParentTransform();
    const engine::Quad quad = sprite->getQuad();
    const engine::QuadVertex* vertices[4] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
    for (int c = 0; c < 4; ++c) {
        const engine::QuadVertex& v = *vertices[c];
        picture.corners[c] = {m.m[0] * v.x + m.m[4] * v.y + m.m[12], m.m[1] * v.x + m.m[5] * v.y + m.m[13], v.u, v.v};
    }
    picture.texture = sprite->getTexture();
    picture.state = sprite->getGLProgramState();
    picture.blend = sprite->getBlendFunc();
    picture.kind = DrawMode::Quad;
}

// The first pass settles every bone's mode; the second gathers neighbours with equal texture,
// program state and blend into runs. For pictures A, A, B, skipped, B it submits two quads from
// positions 0 to 2, then two from 2 to 5. Equal pictures that are not neighbours stay apart, since
// merging them would change what covers what.
void Armature::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    if (orderDirty_) {
        sortDrawOrder();
    }
    const size_t count = order_.size();
    for (size_t at = 0; at < count; ++at) {
        const size_t i = static_cast<size_t>(order_[at]);
        const BoneState& state = states_[i];
        Picture& picture = pictures_[i];
        picture.mode = DrawMode::Skip;
        if (!state.display || !state.display->isVisible()) {
            continue;
        }
        if (picture.displaySerial != state.displaySerial) {
            refreshPicture(i);
        }
        // Alpha is tested for quads alone; a display that needs a visit gets one whatever the
        // bone's alpha.
        picture.mode = picture.kind == DrawMode::Quad && state.alpha <= 0.0f ? DrawMode::Skip : picture.kind;
    }
    const engine::AffineTransform base = transform.toAffine();
    // The affine form has no depth, so z is taken separately and given to every vertex.
    const float z = transform.m[14];
    size_t runFirst = 0;
    size_t runCount = 0;
    const Picture* head = nullptr;
    for (size_t at = 0; at < count; ++at) {
        const size_t i = static_cast<size_t>(order_[at]);
        const Picture& picture = pictures_[i];
        if (picture.mode == DrawMode::Skip) {
            continue;
        }
        if (picture.mode == DrawMode::Visit) {
            // The pending run goes out before the visit, so pictures behind this display stay
            // behind it.
            submitRun(renderer, base, z, runFirst, at, runCount);
            runCount = 0;
            head = nullptr;
            states_[i].display->visit(renderer, transform * engine::Mat4::fromAffine(states_[i].world), flags);
            continue;
        }
        if (head &&
            (picture.texture != head->texture || picture.state != head->state || picture.blend != head->blend)) {
            submitRun(renderer, base, z, runFirst, at, runCount);
            runCount = 0;
        }
        if (runCount == 0) {
            runFirst = at;
            head = &picture;
        }
        ++runCount;
    }
    submitRun(renderer, base, z, runFirst, count, runCount);
}

void Armature::submitRun(engine::Renderer* renderer, const engine::AffineTransform& base, float z, size_t first,
                         size_t end, size_t count) {
    // With no bones, order_[first] below would not exist, so an empty run has to leave here.
    if (count == 0) {
        return;
    }
    const Picture& head = pictures_[static_cast<size_t>(order_[first])];
    // The count must equal the number of Quad pictures from first up to, but not including, end,
    // because out moves on once for each. draw ensures this by closing the run at every visited
    // display.
    engine::Quad* out = renderer->allocateQuads(globalZOrder_, head.texture, head.state, head.blend, count);
    const engine::Color3B& tint = getDisplayedColor();
    const float opacity = getDisplayedOpacity() / 255.0f;
    for (size_t at = first; at < end; ++at) {
        const size_t i = static_cast<size_t>(order_[at]);
        const Picture& picture = pictures_[i];
        if (picture.mode != DrawMode::Quad) {
            continue;
        }
        const BoneState& state = states_[i];
        // Tweening can take alpha outside 0 to 1, and converting a float beyond the range of
        // uint8_t is undefined, hence the clamp. With red 255, tint 128, alpha 0.5 and full
        // opacity, red becomes 64 and alpha 127, as fractions are cut off.
        const float alpha = std::clamp(state.alpha, 0.0f, 1.0f) * opacity;
        // Premultiplied, as the renderer draws.
        const engine::Color4B color(static_cast<uint8_t>(state.color.r * tint.r / 255.0f * alpha),
                                    static_cast<uint8_t>(state.color.g * tint.g / 255.0f * alpha),
                                    static_cast<uint8_t>(state.color.b * tint.b / 255.0f * alpha),
                                    static_cast<uint8_t>(255.0f * alpha));
        const engine::AffineTransform m = engine::concat(base, state.world);
        engine::QuadVertex* vertices[4] = {&out->tl, &out->bl, &out->tr, &out->br};
        for (int c = 0; c < 4; ++c) {
            const Picture::Corner& corner = picture.corners[c];
            *vertices[c] = {m.a * corner.x + m.c * corner.y + m.tx,
                            m.b * corner.x + m.d * corner.y + m.ty,
                            z,
                            color,
                            corner.u,
                            corner.v};
        }
        ++out;
    }
}

} // namespace armature
