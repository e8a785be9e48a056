#pragma once

#include "engine/base/Ref.h"

#include <string>

namespace engine {

/// The engine's text object: a reference-counted byte string (UTF-8). Engine thread only.
class RefString : public Ref {
public:
    /// Autoreleased.
    static RefString* create(const std::string& text);
    const std::string& getString() const { return text_; }
    void setString(const std::string& text) { text_ = text; }
    int intValue() const;
    float floatValue() const;
    bool boolValue() const; ///< "true"/"yes"/non-zero number

private:
    explicit RefString(const std::string& text) : text_(text) {}
    std::string text_;
};

} // namespace engine
