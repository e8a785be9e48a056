/*
 * Pairs a colour texture with a framebuffer that is built lazily, on the first bind under a GL
 * context and again whenever the current context is not the one that made it. Reading back and
 * saving go through the same bind, so they too build the framebuffer on demand. The texture
 * supplies the size throughout, and the stored context id tells whether the GL names still mean
 * anything.
 */
#include "engine/render/RenderTarget.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/render/GLContext.h"
#include "engine/render/Renderer.h"

#include <GLES2/gl2ext.h>

namespace engine {

RenderTarget* RenderTarget::create(int pixelsWide, int pixelsHigh) {
    ENGINE_ASSERT_ENGINE_THREAD();
    Texture2D* texture = Texture2D::createEmpty(pixelsWide, pixelsHigh);
    if (texture == nullptr) {
        return nullptr;
    }
    auto* target = new RenderTarget();
    target->texture_ = texture;
    Size points = texture->getContentSize();
    target->projection_ = Mat4::orthographic(0, points.width, 0, points.height, -1024, 1024);
    target->autorelease();
    return target;
}

RenderTarget::~RenderTarget() {
    deleteFramebuffer();
}

void RenderTarget::deleteFramebuffer() {
    // Names are deleted only in the context that made them: in another one the same number could
    // belong to an unrelated object.
    if (framebuffer_ != 0 && GLContext::isCurrentId(contextId_)) {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &depthStencil_);
    }
    framebuffer_ = depthStencil_ = 0;
}

bool RenderTarget::makeFramebuffer() {
    GLuint textureName = texture_->getName();
    if (textureName == 0) {
        // Made without a context: give the texture storage under this one.
        texture_->initEmpty(getPixelsWide(), getPixelsHigh());
        textureName = texture_->getName();
    }
    // Non-zero names here come from another context, since bind comes here only then or with no
    // framebuffer, so they are dropped without a delete.
    framebuffer_ = depthStencil_ = 0;
    contextId_ = GLContext::getCurrentId();
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName, 0);
    glGenRenderbuffers(1, &depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    // With the extension one renderbuffer serves as both depth and stencil; otherwise the target
    // gets an 8-bit stencil and no depth attachment.
    if (GLContext::hasGLExtension("GL_OES_packed_depth_stencil")) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, getPixelsWide(), getPixelsHigh());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, getPixelsWide(), getPixelsHigh());
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logWarning("[render] render target %dx%d incomplete (0x%x)", getPixelsWide(), getPixelsHigh(), status);
        // This also zeroes the names, so the next bind builds from the start again.
        deleteFramebuffer();
        return false;
    }
    return true;
}

bool RenderTarget::bind() {
    if (GLContext::getCurrent() == nullptr) {
        return false;
    }
    if (framebuffer_ == 0 || !GLContext::isCurrentId(contextId_)) {
        if (!makeFramebuffer()) {
            return false;
        }
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    glViewport(0, 0, getPixelsWide(), getPixelsHigh());
    return true;
}

Image RenderTarget::readPixels() {
    // The caller's framebuffer is noted before bind replaces it, and bound again after the read.
    GLint previous = 0;
    if (GLContext::getCurrent() != nullptr) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    }
    if (!bind()) {
        logWarning("[render] cannot read a render target without a GL context");
        return Image();
    }
    Image image = Renderer::readFramebuffer(framebuffer_, getPixelsWide(), getPixelsHigh());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return image;
}

bool RenderTarget::saveToPNG(const std::string& path) {
    Image image = readPixels();
    return !image.isEmpty() && image.saveToPNG(path);
}

} // namespace engine
