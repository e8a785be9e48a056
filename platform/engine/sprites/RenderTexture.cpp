/*
 * Brackets drawing into an off-screen target between a begin and an end, and reads the result back
 * as an image or a PNG file. Both begins meet in beginWith, which opens the target on the
 * director's renderer and raises begun_; end closes it only while that flag is up. newImage ends
 * an open drawing and flushes before it reads, and saveToFile builds on newImage.
 */
#include "engine/sprites/RenderTexture.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

#include <cmath>

namespace engine {

RenderTexture* RenderTexture::create(int width, int height) {
    if (width <= 0 || height <= 0) {
        logWarning("[sprites] render texture of %dx%d points refused", width, height);
        return nullptr;
    }
    float scale = Texture2D::getContentScaleFactor();
    // Points become whole pixels by rounding to the nearest: 33 points at a scale of 1.5 are 49.5,
    // so 50 pixels.
    RenderTarget* target = RenderTarget::create(int(std::lround(width * scale)), int(std::lround(height * scale)));
    if (target == nullptr) {
        return nullptr;
    }
    auto* node = new RenderTexture();
    node->init();
    node->target_ = target;
    node->sprite_ = Sprite::createWithTexture(target->getTexture());
    // GL fills the texture bottom row first; the sprite turns it upright.
    node->sprite_->setFlippedY(true);
    node->addChild(node->sprite_.get());
    node->autorelease();
    return node;
}

Renderer* RenderTexture::getRenderer() const {
    return Director::getInstance()->getRenderer();
}

// Without a renderer begun_ stays false, so the matching end does nothing. A clear colour of (1,
// 0.5, 0, 0.5) is handed on as (0.5, 0.25, 0, 0.5).
void RenderTexture::beginWith(bool clearColor, const Color4F& color) {
    Renderer* renderer = getRenderer();
    if (renderer == nullptr) {
        logWarning("[sprites] render texture: no renderer attached to the director; nothing is drawn");
        return;
    }
    if (begun_) {
        logWarning("[sprites] render texture begun twice; the first begin is ended");
        end();
    }
    Renderer::TargetClear clear;
    clear.color = clearColor;
    // Straight alpha in, premultiplied like every colour the engine draws.
    clear.clearColor = Color4F(color.r * color.a, color.g * color.a, color.b * color.a, color.a);
    renderer->beginRenderTarget(globalZOrder_, target_.get(), clear);
    begun_ = true;
}

void RenderTexture::begin() {
    beginWith(false, Color4F());
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWith(true, Color4F(r, g, b, a));
}

void RenderTexture::end() {
    if (!begun_) {
        return;
    }
    // Lowered even if the renderer has gone since the begin, so the next begin is not taken for a
    // nested one.
    begun_ = false;
    if (Renderer* renderer = getRenderer()) {
        renderer->endRenderTarget();
    }
}

void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

Image RenderTexture::newImage() {
    if (begun_) {
        logWarning("[sprites] render texture read while drawing into it; ending the drawing first");
        end();
    }
    // Drawing is only queued until a flush; without this one the read could miss the latest
    // commands.
    if (Renderer* renderer = getRenderer()) {
        renderer->flush();
    }
    return target_->readPixels();
}

bool RenderTexture::saveToFile(const std::string& fileName, bool withAlpha) {
    if (!FileUtils::isNameInsideFolder(fileName)) {
        logWarning("[sprites] render texture: \"%s\" is not a name inside the writable folder; not saved",
                   fileName.c_str());
        return false;
    }
    Image image = newImage();
    if (image.isEmpty()) {
        logWarning("[sprites] render texture: nothing to save to %s", fileName.c_str());
        return false;
    }
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->getWritablePath() + fileName;
    // A name such as "shots/a.png" needs its folder before the file can be written.
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) {
        files->createDirectory(path.substr(0, slash));
    }
    // An empty encoding returns false before the writer is reached, leaving an existing file
    // alone.
    std::vector<uint8_t> png = image.encodePNG(withAlpha);
    // Through the atomic writer: a killed process leaves the old picture or the new one.
    return !png.empty() && files->writeDataToFile(png, path);
}

} // namespace engine
