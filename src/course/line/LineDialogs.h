#pragma once

#include <functional>
#include <string>

namespace engine {
class Node;
}

/// The course dialogs the line view and the line screen open, kept in one place.
namespace linedialogs {

/// The plain dialog with `text` and no callback.
void showNotice(const std::string& text);
/// The platform dialog as the level-up dialog; `onClosed` runs when it closes. False (nothing shown) when there is
/// no platform dialog or it is open already.
bool showLevelUp(const std::function<void()>& onClosed);
/// A coin reward dialog for `coins`, shown on `parent` at z-order `zOrder`, scaled 2/3 at the window centre;
/// `onClosed` runs when it closes. Null (nothing shown) when it cannot be built.
engine::Node* showCoinReward(engine::Node* parent, int zOrder, int coins, const std::function<void()>& onClosed);
/// Hides the platform dialog without calling back.
void hidePlatformDialog();

} // namespace linedialogs
