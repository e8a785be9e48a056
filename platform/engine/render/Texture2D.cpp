/*
 * Turns decoded RGBA8888 images, or just a size, into GL textures. A create function runs an init
 * method, which for images leads through updateWithImage to upload; that converts the pixels, gets
 * a GL name and sets wrapping and filtering. Each name is stored with the id of the context that
 * made it, and getName drops a name from another context and uploads again from the kept image, if
 * there is one. The default format and the content scale factor are variables without a lock,
 * shared by every texture.
 */
#include "engine/render/Texture2D.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/render/GLContext.h"

#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>

namespace engine {
namespace {

// Never holds Default, since the setter turns that into RGBA8888, so resolve always yields a
// concrete format.
PixelFormat defaultFormat = PixelFormat::RGBA8888;
float contentScaleFactor = 1.0f;

struct GLFormat {
    GLenum format;
    GLenum type;
};

// Each pair must describe the bytes convertPixels writes for the same format, or the GPU reads the
// channels wrongly. upload also passes `format` as the internal format, because GLES2 requires the
// two to match.
GLFormat glFormatOf(PixelFormat format) {
    switch (format) {
    case PixelFormat::BGRA8888:
        return {GL_BGRA_EXT, GL_UNSIGNED_BYTE};
    case PixelFormat::RGB888:
        return {GL_RGB, GL_UNSIGNED_BYTE};
    case PixelFormat::RGBA4444:
        return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
    case PixelFormat::RGB565:
        return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case PixelFormat::RGB5A1:
        return {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
    default:
        return {GL_RGBA, GL_UNSIGNED_BYTE};
    }
}

} // namespace

const char* pixelFormatName(PixelFormat format) {
    switch (format) {
    case PixelFormat::Default:
        return "Default";
    case PixelFormat::RGBA8888:
        return "RGBA8888";
    case PixelFormat::BGRA8888:
        return "BGRA8888";
    case PixelFormat::RGBA4444:
        return "RGBA4444";
    case PixelFormat::RGB888:
        return "RGB888";
    case PixelFormat::RGB565:
        return "RGB565";
    case PixelFormat::RGB5A1:
        return "RGB5A1";
    }
    return "?";
}

// convertPixels sizes its buffer from these numbers and writes without bounds checks, so a new
// format needs matching changes in both.
size_t Texture2D::bytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::RGB888:
        return 3;
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB565:
    case PixelFormat::RGB5A1:
        return 2;
    default:
        return 4;
    }
}

std::vector<uint8_t> Texture2D::convertPixels(const uint8_t* rgba, size_t pixelCount, PixelFormat format) {
    std::vector<uint8_t> out(pixelCount * bytesPerPixel(format));
    uint8_t* o = out.data();
    const uint8_t* p = rgba;
    auto put16 = [&o](unsigned value) {
        auto word = static_cast<uint16_t>(value);
        std::memcpy(o, &word, 2);
        o += 2;
    };
    for (size_t i = 0; i < pixelCount; ++i, p += 4) {
        switch (format) {
        case PixelFormat::BGRA8888:
            *o++ = p[2];
            *o++ = p[1];
            *o++ = p[0];
            *o++ = p[3];
            break;
        case PixelFormat::RGB888:
            *o++ = p[0];
            *o++ = p[1];
            *o++ = p[2];
            break;
        case PixelFormat::RGBA4444:
            // Keeps the top 4 bits of each channel, red highest: 255, 128, 64, 255 becomes 15, 8,
            // 4, 15, the word 0xF84F.
            put16((p[0] >> 4) << 12 | (p[1] >> 4) << 8 | (p[2] >> 4) << 4 | p[3] >> 4);
            break;
        case PixelFormat::RGB565:
            put16((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
            break;
        case PixelFormat::RGB5A1:
            // Alpha shrinks to one bit, set from 128 up: 255, 128, 64, 255 becomes 31, 16, 8, 1,
            // the word 0xFC11.
            put16((p[0] >> 3) << 11 | (p[1] >> 3) << 6 | (p[2] >> 3) << 1 | p[3] >> 7);
            break;
        default:
            std::memcpy(o, p, 4);
            o += 4;
            break;
        }
    }
    return out;
}

Texture2D* Texture2D::create(const Image& image, PixelFormat format, bool keepPixels) {
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image, format, keepPixels)) {
        texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createEmpty(int pixelsWide, int pixelsHigh) {
    auto* texture = new Texture2D();
    if (!texture->initEmpty(pixelsWide, pixelsHigh)) {
        texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

Texture2D::~Texture2D() {
    ENGINE_ASSERT_ENGINE_THREAD();
    deleteName();
}

PixelFormat Texture2D::resolve(PixelFormat format) const {
    return format == PixelFormat::Default ? defaultFormat : format;
}

bool Texture2D::initWithImage(const Image& image, PixelFormat format, bool keepPixels) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (image.isEmpty()) {
        logWarning("[render] cannot make a texture from an empty image");
        return false;
    }
    // Resolved once and stored, so a later change of the default format does not affect this
    // texture, even when its picture is updated.
    format_ = resolve(format);
    keepPixels_ = keepPixels;
    return updateWithImage(image);
}

bool Texture2D::initEmpty(int pixelsWide, int pixelsHigh) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > Image::MaxSide || pixelsHigh > Image::MaxSide) {
        logWarning("[render] cannot make a %dx%d texture", pixelsWide, pixelsHigh);
        return false;
    }
    pixelsWide_ = pixelsWide;
    pixelsHigh_ = pixelsHigh;
    format_ = PixelFormat::RGBA8888;
    hasAlpha_ = true;
    deleteName();
    if (GLContext::getCurrent() != nullptr) {
        upload(nullptr);
    }
    return true;
}

bool Texture2D::updateWithImage(const Image& image) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (image.isEmpty()) {
        logWarning("[render] cannot update a texture from an empty image");
        return false;
    }
    pixelsWide_ = image.getWidth();
    pixelsHigh_ = image.getHeight();
    hasAlpha_ = image.hasAlpha();
    keptImage_ = keepPixels_ ? std::make_unique<Image>(image) : nullptr;
    if (GLContext::getCurrent() != nullptr) {
        upload(&image);
    } else {
        // The old name holds the old picture. With it forgotten, getName uploads the kept image at
        // the next call under a context instead of returning the stale name.
        deleteName();
    }
    return true;
}

// The factor is read at each call, so changing it resizes existing textures in points: 256x128
// pixels give 128x64 points at factor 2.
Size Texture2D::getContentSize() const {
    return Size(float(pixelsWide_) / contentScaleFactor, float(pixelsHigh_) / contentScaleFactor);
}

// Needs a current context and the size and format fields already set. Leaves the texture bound to
// the active texture unit.
void Texture2D::upload(const Image* image) {
    PixelFormat uploadFormat = format_;
    if (uploadFormat == PixelFormat::BGRA8888 && !GLContext::hasGLExtension("GL_EXT_texture_format_BGRA8888")) {
        // The channels end up in the same place on the GPU either way; only the upload path differs.
        uploadFormat = PixelFormat::RGBA8888;
    }
    if (!GLContext::isCurrentId(contextId_)) {
        name_ = 0;
    }
    if (name_ == 0) {
        glGenTextures(1, &name_);
        contextId_ = GLContext::getCurrentId();
    }
    glBindTexture(GL_TEXTURE_2D, name_);
    // Rows are tightly packed. A 3-pixel RGB888 row is 9 bytes, and GL's default alignment of 4
    // would step 12 bytes per row and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLFormat gl = glFormatOf(uploadFormat);
    if (image == nullptr) {
        glTexImage2D(GL_TEXTURE_2D, 0, gl.format, pixelsWide_, pixelsHigh_, 0, gl.format, gl.type, nullptr);
    } else if (uploadFormat == PixelFormat::RGBA8888) {
        glTexImage2D(GL_TEXTURE_2D, 0, gl.format, pixelsWide_, pixelsHigh_, 0, gl.format, gl.type,
                     image->getData().data());
    } else {
        std::vector<uint8_t> converted =
            convertPixels(image->getData().data(), image->getData().size() / 4, uploadFormat);
        glTexImage2D(GL_TEXTURE_2D, 0, gl.format, pixelsWide_, pixelsHigh_, 0, gl.format, gl.type, converted.data());
    }
    // Non-power-of-two sizes are only complete in GLES2 with clamping and no mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    applyFilter();
}

GLuint Texture2D::getName() {
    if (GLContext::getCurrent() == nullptr) {
        return 0;
    }
    if (name_ != 0 && GLContext::isCurrentId(contextId_)) {
        return name_;
    }
    name_ = 0;
    if (keptImage_) {
        upload(keptImage_.get());
    }
    return name_;
}

// Turning this on keeps nothing yet; the image is stored at the next updateWithImage. Turning it
// off frees the stored copy at once.
void Texture2D::setKeepPixels(bool keep) {
    keepPixels_ = keep;
    if (!keep) {
        keptImage_.reset();
    }
}

// Works on whichever texture is bound. The minifying filter has to be set, as GL's default one
// needs mipmaps, which upload never makes.
void Texture2D::applyFilter() {
    GLint filter = antiAlias_ ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void Texture2D::setAntiAliasTexParameters() {
    // Set before getName, which may upload and apply the filter itself. If that returns 0, the
    // flag waits for the next upload.
    antiAlias_ = true;
    if (getName() != 0) {
        glBindTexture(GL_TEXTURE_2D, name_);
        applyFilter();
    }
}

void Texture2D::setAliasTexParameters() {
    antiAlias_ = false;
    if (getName() != 0) {
        glBindTexture(GL_TEXTURE_2D, name_);
        applyFilter();
    }
}

void Texture2D::deleteName() {
    // Deletes only in the context that made the name; in another one the same number could be an
    // unrelated texture.
    if (name_ != 0 && GLContext::isCurrentId(contextId_)) {
        glDeleteTextures(1, &name_);
    }
    name_ = 0;
    contextId_ = 0;
}

std::string Texture2D::getDescription() const {
    char line[96];
    std::snprintf(line, sizeof(line), "%dx%d %s refs=%u", pixelsWide_, pixelsHigh_, pixelFormatName(format_),
                  getReferenceCount());
    return line;
}

void Texture2D::setDefaultPixelFormat(PixelFormat format) {
    defaultFormat = format == PixelFormat::Default ? PixelFormat::RGBA8888 : format;
}

PixelFormat Texture2D::getDefaultPixelFormat() {
    return defaultFormat;
}

void Texture2D::setContentScaleFactor(float factor) {
    // Also turns away NaN, for which the comparison is false, so getContentSize never divides by
    // zero.
    if (factor > 0.0f) {
        contentScaleFactor = factor;
    }
}

float Texture2D::getContentScaleFactor() {
    return contentScaleFactor;
}

} // namespace engine
