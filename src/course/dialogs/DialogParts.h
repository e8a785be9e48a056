#pragma once

// Pieces the course dialogs build from: pictures that may be missing from the content pack, and the click sound.

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/sprites/Sprite.h"
#include "engine/ui/Button.h"

#include <string>

namespace coursedialogs {

/// `name` when the file exists; else empty, with one log line naming it (the engine would name it twice and show
/// nothing either way).
inline std::string presentPicture(const std::string& name) {
    if (engine::FileUtils::getInstance()->isFileExist(name)) {
        return name;
    }
    engine::logWarning("[course] dialog picture missing: %s", name.c_str());
    return std::string();
}

/// A plain engine button showing `picture` (normal and pressed); size 0 without the file. Autoreleased.
inline engine::Button* pictureButton(const std::string& picture) {
    const std::string present = presentPicture(picture);
    return engine::Button::create(present, present);
}

/// A sprite of `picture`; empty, of size 0, without the file. Autoreleased.
inline engine::Sprite* pictureSprite(const std::string& picture) {
    const std::string present = presentPicture(picture);
    return present.empty() ? engine::Sprite::create() : engine::Sprite::create(present);
}

/// Starts the effect; its id, 0 when it cannot play.
inline unsigned playSound(const std::string& path) {
    return engine::SimpleAudioEngine::getInstance()->playEffect(path);
}

} // namespace coursedialogs
