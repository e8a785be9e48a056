#pragma once

#include <cstdint>
#include <string>

namespace sim {

/// The system's host entry points as the modelled host calls them: the same plain functions the JNI exports of
/// "com/pelorin/main/Pelorin" forward to. Every call the model makes into the system goes through here. Engine
/// thread (the model answers from its frame step).
namespace AppEntry {

/// The answer to a request (`setUrlCallBack`): the request queue takes it at the start of a later frame.
void setUrlCallBack(const std::string& key, const std::string& answer);
/// The settings view was closed (`resetPeltoMainView`): the loading scene, when one exists, goes on.
void resetPeltoMainView(int32_t value);
/// Whether this run is a first install (`setFirstInstall`), before the launch.
void setFirstInstall(int32_t flag);
/// A numbered host signal with its text (`transSignalToNative`): 1001 opens the course platform, 1016 with
/// {"channelId":N} enters that channel; the effect comes at the start of a later frame.
void transSignalToNative(int32_t code, const std::string& text);

} // namespace AppEntry
} // namespace sim
