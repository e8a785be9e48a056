#include "sim/host/AppEntry.h"

#include "app/pelStaticData.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "net/DownLoadUtil.h"

namespace sim {
namespace AppEntry {

void setUrlCallBack(const std::string& key, const std::string& answer) {
    DownLoadUtil::postMsgBack(*engine::Director::getInstance()->getScheduler(), key, answer);
}

void resetPeltoMainView(int32_t value) {
    engine::logInfo("[sim] resetPeltoMainView(%d): this build has no loading scene to go on", value);
}

void setFirstInstall(int32_t flag) {
    pelStaticData::shareData()->setFirstLoginRet(flag != 0, flag == 0);
}

} // namespace AppEntry
} // namespace sim
