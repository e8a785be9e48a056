#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

#include <memory>
#include <string>

/// One queued play request of a play chain. The character that receives a chain (`playByVo`) owns it; each
/// request owns the rest of the chain through `next`. Plain data; engine thread only.
struct ArmPlayVo {
    std::string armatureName;
    int movementIndex = 0;
    /// Loop convention of every play call: negative = as authored, 0 = once, 1 = loop with loop callbacks.
    int loop = 0;
    /// Sound argument of the play; empty for none.
    std::string sound;
    /// Retained while queued, so the end callback never reaches a freed object.
    engine::RefPtr<engine::Ref> endTarget;
    engine::SEL_CallFuncO endSel = nullptr;
    std::unique_ptr<ArmPlayVo> next;
};
