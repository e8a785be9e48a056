#pragma once

#include "armature/ArmatureData.h"
#include "engine/math/Color.h"
#include "skeleton/ColorTransform.h"
#include "skeleton/NodeSlot.h"

#include <memory>
#include <string>
#include <vector>

/// The slot of every armature the system builds: the engine slot plus colour operations in 8-bit units and a list
/// of picture names it can switch between by index.
///
/// Colour rule (from the engine slot): a slot without a display shows nothing; a particle system is never
/// coloured; otherwise the display's opacity is alpha multiplier × 255 and its colour the red, green and blue
/// multipliers × 255. Offsets are kept in the colour transform but not shown.
///
/// Owned by its armature (`create` gives the unique pointer the armature takes). Engine thread only.
class KWSlot : public skeleton::NodeSlot {
public:
    /// The factory's slot hook: a fresh, uninitialised slot.
    static std::unique_ptr<skeleton::Slot> create();

    /// The colour transform of an 8-bit multiplier colour (each channel / 255) and 8-bit offsets.
    static skeleton::ColorTransform colorFrom(const engine::Color4B& multiplier, const engine::Color4B& offset);

    /// Multiplier channels 0..255 (values above 255 show as 255); offsets are recorded only.
    void updateDisplayedColor(const engine::Color4B& multiplier, const engine::Color4B& offset);
    /// The same with separate values: offsets in 8-bit units, multipliers 0..255.
    void updateDisplayedRGBA(int alphaOffset, int redOffset, int greenOffset, int blueOffset, float alpha, float red,
                             float green, float blue);

    /// Picture names for `changeDisplayWithIndex`. Starts with one entry: the picture of the slot's first
    /// authored display (the slot's name when it has none).
    const std::vector<std::string>& getDisplayNames() const;
    /// Replaces entry `index`; an index at or beyond the end appends.
    void setDisplayName(size_t index, const std::string& name);
    /// Records the picture a legacy-module display names (its frame name) as entry `index` of the picture names
    /// (replacing it, or appended at or beyond the end; a negative index is ignored), so that
    /// `changeDisplayWithIndex` can show it.
    void addDisplay(const armature::DisplayData& display, int index);
    using skeleton::NodeSlot::addDisplay;

    /// A negative index empties the shown entry; an index at or beyond `getDisplayNames().size()` does nothing;
    /// otherwise the shown entry (entry 0 when none is shown) becomes a picture of that name from the skeletal
    /// factory, placed as the entry's authored display. False when nothing changed (no such picture included).
    bool changeDisplayWithIndex(int index);

    /// Puts `display` (retained) into entry `index`: always when it is the shown entry, otherwise only when that
    /// entry already holds another node (which is cleaned up and released). False when nothing changed.
    bool setChangeDisplay(engine::Node* display, int index);

private:
    void seedNames() const;

    mutable std::vector<std::string> displayNames_;
};
