/*
 * Implements a skeleton slot that turns 8-bit colours into multipliers and offsets for the engine
 * slot, and swaps its picture by name. A lazily seeded list of names feeds the swap: an index
 * picks a name, the skeletal factory builds the sprite, and the sprite goes into the display entry
 * already shown. Reads and writes of the list pass through the same seeding step, so the list is
 * never empty when used.
 */
#include "resources/KWSlot.h"

#include "engine/sprites/Sprite.h"
#include "resources/DBCCFactoryAsync.h"

std::unique_ptr<skeleton::Slot> KWSlot::create() {
    return std::make_unique<KWSlot>();
}

skeleton::ColorTransform KWSlot::colorFrom(const engine::Color4B& multiplier, const engine::Color4B& offset) {
    skeleton::ColorTransform color;
    // Only the multipliers are scaled: 255 gives 1.0 and 51 gives 0.2, while an offset of 51 stays
    // 51.
    color.alphaMultiplier = multiplier.a / 255.0f;
    color.redMultiplier = multiplier.r / 255.0f;
    color.greenMultiplier = multiplier.g / 255.0f;
    color.blueMultiplier = multiplier.b / 255.0f;
    color.alphaOffset = offset.a;
    color.redOffset = offset.r;
    color.greenOffset = offset.g;
    color.blueOffset = offset.b;
    return color;
}

void KWSlot::updateDisplayedColor(const engine::Color4B& multiplier, const engine::Color4B& offset) {
    setColor(colorFrom(multiplier, offset));
}

void KWSlot::updateDisplayedRGBA(int alphaOffset, int redOffset, int greenOffset, int blueOffset, float alpha,
                                 float red, float green, float blue) {
    skeleton::ColorTransform color;
    color.alphaMultiplier = alpha / 255.0f;
    color.redMultiplier = red / 255.0f;
    color.greenMultiplier = green / 255.0f;
    color.blueMultiplier = blue / 255.0f;
    color.alphaOffset = static_cast<float>(alphaOffset);
    color.redOffset = static_cast<float>(redOffset);
    color.greenOffset = static_cast<float>(greenOffset);
    color.blueOffset = static_cast<float>(blueOffset);
    setColor(color);
}

const std::vector<std::string>& KWSlot::getDisplayNames() const {
    seedNames();
    return displayNames_;
}

void KWSlot::addDisplay(const armature::DisplayData& display, int index) {
    if (index >= 0) {
        setDisplayName(static_cast<size_t>(index), display.name);
    }
}

void KWSlot::setDisplayName(size_t index, const std::string& name) {
    // Seeding comes first so that index 0 replaces the seeded name and index 1 is appended after
    // it.
    seedNames();
    if (index < displayNames_.size()) {
        displayNames_[index] = name;
    } else {
        displayNames_.push_back(name);
    }
}

void KWSlot::seedNames() const {
    // Seeded on first use: the authored displays are added after the slot is initialised.
    if (!displayNames_.empty()) {
        return;
    }
    // Entry, data or name may each be missing; the slot's own name then stands in. Either way the
    // list stops being empty, which marks it as seeded.
    const Display* first = getDisplayEntry(0);
    displayNames_.push_back(first && first->data && !first->data->name.empty() ? first->data->name : getName());
}

bool KWSlot::changeDisplayWithIndex(int index) {
    // With nothing shown, entry 0 is used. The index picks a name, not an entry: index 2 with
    // entry 1 shown puts the third name's picture into entry 1.
    const int shown = getDisplayIndex() < 0 ? 0 : getDisplayIndex();
    if (index < 0) {
        if (getDisplayIndex() < 0 || !getDisplay()) {
            return false;
        }
        setDisplay(static_cast<size_t>(shown), nullptr);
        return true;
    }
    const std::vector<std::string>& names = getDisplayNames();
    if (static_cast<size_t>(index) >= names.size()) {
        return false;
    }
    const Display* entry = getDisplayEntry(static_cast<size_t>(shown));
    const skeleton::DisplayData placement = entry && entry->data ? *entry->data : skeleton::DisplayData();
    engine::Sprite* picture =
        DBCCFactoryAsync::getInstance()->getTextureDisplay(names[static_cast<size_t>(index)], placement);
    if (!picture) {
        return false;
    }
    setDisplay(static_cast<size_t>(shown), picture);
    // Matters when nothing was shown before: the index goes from negative to 0, so the new picture
    // becomes the shown one.
    setDisplayIndex(shown);
    return true;
}

bool KWSlot::setChangeDisplay(engine::Node* display, int index) {
    if (index < 0) {
        return false;
    }
    const Display* entry = getDisplayEntry(static_cast<size_t>(index));
    if (index != getDisplayIndex() && (!entry || !entry->node || entry->node.get() == display)) {
        return false;
    }
    setDisplay(static_cast<size_t>(index), display);
    return true;
}
