#pragma once

#include "app/PriorityLevel.h"

#include <cstdint>

/// The server requests the course scene issues, in one place. Each goes through the request queue to the host;
/// the answers reach the course data model's request callback. Engine thread only.
class voraSceneFetches {
public:
    /// "channellist": the channel list, when the scene is built.
    static void channelList();
    /// "taskprogress": the task progress of a channel being entered.
    static void taskProgress(int32_t channelId, int32_t taskTemplateId);
    /// "getonechannelinfo": the record of a channel the session state does not know.
    static void oneChannelInfo(int32_t channelId, PriorityLevel priority);
};
