#include "sim/roads/LoadingProbe.h"

#include "engine/base/Log.h"

namespace sim {

LoadingView lookAtLoading() {
    return {};
}

bool openMainViewBehindLoading() {
    engine::logWarning("[sim] this build has no loading scene; the main view cannot be opened behind one");
    return false;
}

void forgetLoading() {}

} // namespace sim
