#pragma once

#include "engine/base/Ref.h"

namespace testing_support {

/// A bare ref-counted object that counts its own death, for tests of who releases what and when. Built with
/// `new` (reference count 1, not autoreleased); `deaths` must outlive it.
class Probe : public engine::Ref {
public:
    explicit Probe(int* deaths) : deaths_(deaths) {}
    ~Probe() override { ++*deaths_; }

private:
    int* deaths_;
};

} // namespace testing_support
