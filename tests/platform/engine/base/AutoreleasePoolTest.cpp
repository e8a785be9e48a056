/*
 * Counts destroyed objects to pin down when the current autorelease pool gives up its references
 * and how many a RefPtr holds. Probes report their deaths to a counter local to each test, and the
 * pool tests compare it before and after a drain. The current pool is shared, so each test leaves
 * none of its objects there.
 */
#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefPtr.h"
#include "support/Probe.h"

#include <gtest/gtest.h>

namespace {

using testing_support::Probe;

// Autorelease hands the creating reference to the pool. The retained probe goes from 2 references
// to 1 in the drain, the other from 1 to 0.
TEST(AutoreleasePool, DrainReleasesOnceUnlessRetained) {
    int deaths = 0;
    auto* kept = new Probe(&deaths);
    auto* dropped = new Probe(&deaths);
    kept->autorelease();
    dropped->autorelease();
    kept->retain();

    engine::PoolManager::getInstance().getCurrentPool()->clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, 2);
}

/// Autoreleases a probe, and drains the pool when asked, as it dies.
class Chain : public engine::Ref {
public:
    Chain(int* deaths, bool drainAgain) : deaths_(deaths), drainAgain_(drainAgain) {}
    // The new probe joins the pool while that pool is still draining.
    ~Chain() override {
        (new Probe(deaths_))->autorelease();
        if (drainAgain_) {
            engine::PoolManager::getInstance().getCurrentPool()->clear();
        }
    }

private:
    int* deaths_;
    bool drainAgain_;
};

TEST(AutoreleasePool, WhatADrainAutoreleasesWaitsForTheNextDrainUnlessItDrainsAgain) {
    engine::AutoreleasePool* pool = engine::PoolManager::getInstance().getCurrentPool();
    for (bool drainAgain : {false, true}) {
        SCOPED_TRACE(drainAgain);
        int deaths = 0;
        (new Chain(&deaths, drainAgain))->autorelease();
        (new Probe(&deaths))->autorelease();
        pool->clear();
        // The chain itself is not counted: one death is the later probe, and the second is the
        // probe made in the chain's destructor.
        EXPECT_EQ(deaths, drainAgain ? 2 : 1) << "the later probe went with the first drain";
        EXPECT_EQ(pool->size(), drainAgain ? 0u : 1u);
        pool->clear();
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(pool->size(), 0u);
    }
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
        // Gives up the creating reference, leaving the two held by a and b.
        probe->release();
    }
    EXPECT_EQ(deaths, 1);
}

} // namespace
