/*
 * Checks that autorelease pools and RefPtr give up exactly the references they hold, with each
 * Probe adding to a counter when it dies.
 */
#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefPtr.h"
#include "support/Probe.h"

#include <gtest/gtest.h>

namespace {

using testing_support::Probe;

TEST(AutoreleasePool, DrainReleasesOnceUnlessRetained) {
    int deaths = 0;
    auto* kept = new Probe(&deaths);
    auto* dropped = new Probe(&deaths);
    kept->autorelease();
    dropped->autorelease();
    kept->retain();

    // Before this kept has two references and dropped one. The pool takes one from each, so only
    // dropped dies.
    engine::PoolManager::getInstance().getCurrentPool()->clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST(AutoreleasePool, ScopedPoolDrainsAtScopeEnd) {
    int deaths = 0;
    {
        engine::PoolManager::ScopedPool scope;
        (new Probe(&deaths))->autorelease();
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(RefPtr, HoldsOneReference) {
    int deaths = 0;
    auto* probe = new Probe(&deaths);
    {
        engine::RefPtr<Probe> a(probe);
        engine::RefPtr<Probe> b = a;
        EXPECT_EQ(probe->getReferenceCount(), 3u);
        // This gives up the reference from new. The two handles keep the probe alive until the
        // block ends.
        probe->release();
    }
    EXPECT_EQ(deaths, 1);
}

} // namespace
