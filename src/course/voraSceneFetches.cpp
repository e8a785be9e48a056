/*
 * Turns three kinds of course query into DataInfo records and hands them to DownLoadUtil. Their
 * answers are only logged, so nothing here updates the model or continues a channel entry.
 */
#include "course/voraSceneFetches.h"

#include "app/TextHelpers.h"
#include "engine/base/Log.h"
#include "net/DownLoadUtil.h"

#include <map>
#include <string>

// The model's request builders are not there yet; these send the same records without an answer handler.
namespace {

// Writes the parameters as a JSON object of strings, in key order, for example
// {"channelId":"12","tasktemplateid":"5"}. Keys and values are copied as they stand, so they must
// not need escaping.
std::string paramsText(const std::map<std::string, std::string>& params) {
    if (params.empty()) {
        return std::string();
    }
    std::string text = "{";
    for (const auto& [key, value] : params) {
        // A length above 1 means a pair already follows the opening brace, so a comma is due.
        if (text.size() > 1) {
            text += ",";
        }
        text += "\"" + key + "\":\"" + value + "\"";
    }
    return text + "}";
}

void send(const char* key, const char* path, PriorityLevel priority, int32_t channelId,
          const std::map<std::string, std::string>& params) {
    DataInfo request;
    request.type = DataInfo::kTypePathRequest;
    request.key = key;
    request.path = path;
    request.priority = priority;
    request.channelId = channelId;
    request.params = paramsText(params);
    request.callback = [](const DataInfo& record, const std::string&) {
        engine::logDebug("[course] answer to %s not handled yet", record.key.c_str());
    };
    DownLoadUtil::getInstance()->setRequestDataAndBegin(request);
}

} // namespace

void voraSceneFetches::channelList() {
    // The list belongs to no single channel, so the channel id is 0 and the parameter text stays
    // empty.
    send("channellist", "channel/list", 11, 0, {});
}

void voraSceneFetches::taskProgress(int32_t channelId, int32_t taskTemplateId) {
    send("taskprogress", "task/getusertaskinfo", 11, channelId,
         {{"channelId", __toString(channelId)}, {"tasktemplateid", __toString(taskTemplateId)}});
}

void voraSceneFetches::oneChannelInfo(int32_t channelId, PriorityLevel priority) {
    send("getonechannelinfo", "channel/oneinfo", priority, channelId, {{"channelId", __toString(channelId)}});
}
