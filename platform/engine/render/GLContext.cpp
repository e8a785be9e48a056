/*
 * Keeps one process-wide pointer to the current context and gives each context an id that GL
 * objects compare against to tell whether their names still apply. Subclasses move the pointer
 * through becomeCurrent and resignCurrent.
 */
#include "engine/render/GLContext.h"

#include <atomic>
#include <cstring>

namespace engine {
namespace {
// Starts at 1 because 0 stands for no context.
std::atomic<uint64_t> nextId{1};
GLContext* current = nullptr;
} // namespace

GLContext::GLContext(int width, int height) : width_(width), height_(height), id_(nextId.fetch_add(1)) {}

GLContext::~GLContext() {
    resignCurrent();
}

bool GLContext::resize(int width, int height) {
    width_ = width;
    height_ = height;
    return true;
}

GLContext* GLContext::getCurrent() {
    return current;
}

uint64_t GLContext::getCurrentId() {
    return current != nullptr ? current->id_ : 0;
}

bool GLContext::listHasExtension(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + length, name)) {
        // A hit counts only when bounded by spaces or the ends of the list, so GL_foo is not found
        // inside GL_foo_bar; the search then goes on behind it.
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) {
            return true;
        }
    }
    return false;
}

bool GLContext::hasGLExtension(const char* name) {
    if (current == nullptr) {
        return false;
    }
    return listHasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

void GLContext::becomeCurrent() {
    current = this;
}

void GLContext::resignCurrent() {
    if (current == this) {
        current = nullptr;
    }
}

} // namespace engine
