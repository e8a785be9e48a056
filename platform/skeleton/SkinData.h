#pragma once

#include "skeleton/DisplayData.h"

#include <string>
#include <vector>

namespace skeleton {

/// The display lists of a skin, per slot. Immutable once parsed.
struct SkinData {
    struct SlotDisplays {
        /// Index in the armature's slot list.
        int slot = 0;
        std::vector<DisplayData> displays;
    };

    std::string name;
    std::vector<SlotDisplays> slots;

    /// The display list of slot `slotIndex`, or null when the skin has none for it.
    const std::vector<DisplayData>* getDisplays(int slotIndex) const;
};

} // namespace skeleton
