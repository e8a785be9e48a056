/*
 * Steps per-frame callbacks and timers, and keeps one shared state per target that holds its
 * paused flag, its count of live entries and its live update. Scheduling finds or makes that state
 * and hands its address to the new entry, so the frame walk can test for pause without a map
 * lookup. Removal happens in two stages: an entry is marked dead and taken off its target's count
 * at once, then freed by a compaction that waits while a frame walk is running. Work from other
 * threads enters through a mutex-guarded queue, drained by a separate call.
 */
#include "engine/scene/Scheduler.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <cassert>

namespace engine {

// Entries are never destroyed while `update` walks them: removal marks them dead and `compact` frees them once the
// walk is over, so a callback may unschedule anything (itself included) without pulling the floor from under us.
// Heap-allocated entries keep their address when the vectors grow from inside a callback.

struct Scheduler::Timer {
    const void* target = nullptr;
    std::string key;
    // Set for member-function timers, which leave `key` empty; function timers leave this null and
    // have a non-empty key. Lookups compare both fields, so the two kinds cannot match each other.
    SEL_SCHEDULE selector = nullptr;
    Ref* selectorTarget = nullptr;
    std::function<void(float)> callback;
    double interval = 0.0;
    double delay = 0.0;
    unsigned repeat = 0;
    // Counts runs already started. Zero also tells `runTimer` that the initial delay still
    // applies.
    unsigned runs = 0;
    // Time accumulated towards the next run; doubles keep long-running timers from drifting.
    double elapsed = 0.0;
    const TargetState* state = nullptr; // valid while alive: a live entry keeps its target's state
    bool alive = true;
};

struct Scheduler::UpdateEntry {
    const void* target = nullptr;
    int priority = 0;
    std::function<void(float)> callback;
    // Read this only after `alive`: once the entry is dead, the state may have been erased or
    // reused for another target.
    const TargetState* state = nullptr;
    bool alive = true;
};

// Constructor and destructor are defined here because the vectors of `unique_ptr` need the
// complete `Timer` and `UpdateEntry` types to destroy their elements.
Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::update(float dt) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // A nested call would refill the snapshot under the outer walk, then clear `updating_` and
    // compact entries that walk still points to.
    assert(!updating_ && "Scheduler::update re-entered");
    const double scaled = static_cast<double>(dt) * timeScale_;
    updating_ = true;

    // Callbacks may insert into the sorted `updates_` and shift its positions, so the walk uses a
    // copy of the raw pointers. They stay valid because compaction waits for the end of the frame.
    updatesSnapshot_.clear();
    for (const auto& entry : updates_) {
        updatesSnapshot_.push_back(entry.get());
    }
    for (UpdateEntry* entry : updatesSnapshot_) {
        if (entry->alive && !entry->state->paused) {
            entry->callback(static_cast<float>(scaled));
        }
    }

    // Walks by index because a callback that schedules a timer may reallocate the vector. The
    // count is fixed up front, so timers appended by timer callbacks are not reached in this walk.
    for (size_t i = 0, count = timers_.size(); i < count; ++i) {
        Timer* timer = timers_[i].get();
        if (timer->alive && !timer->state->paused) {
            runTimer(*timer, scaled);
        }
    }

    updating_ = false;
    if (needsCompaction_) {
        compact();
    }
}

// Spends the accumulated time one wait at a time. With interval 0.5 and a dt of 1.2, the callback
// runs twice, each time receiving 0.5, and 0.2 stays in `elapsed` for the next frame.
void Scheduler::runTimer(Timer& timer, double dt) {
    timer.elapsed += dt;
    bool ranThisFrame = false;
    // Re-check after every run: the callback may unschedule or pause its own target.
    while (timer.alive && !timer.state->paused) {
        // Worked out afresh on each pass, since the delay covers only the first run and the
        // callback may have changed the interval by scheduling its own key again.
        double wait = (timer.runs == 0 && timer.delay > 0.0) ? timer.delay : timer.interval;
        float passed;
        if (wait <= 0.0) {
            // With a zero wait nothing would ever use up the loop, so one run per frame is the
            // limit. After a delay of 1.0 and a dt of 1.5, the first run receives 1.0 and the
            // remaining 0.5 is added to the next frame's dt.
            if (ranThisFrame) {
                break;
            }
            passed = static_cast<float>(timer.elapsed);
            timer.elapsed = 0.0;
        } else {
            if (timer.elapsed < wait) {
                break;
            }
            timer.elapsed -= wait;
            passed = static_cast<float>(wait);
        }
        ranThisFrame = true;
        ++timer.runs;
        // `runs` already includes the run about to happen: with `repeat` 2, the third run gives 3
        // > 2 and retires the timer; with `repeat` 0, the first run does.
        if (timer.repeat != RepeatForever && timer.runs > timer.repeat) {
            retireTimer(&timer); // before the call, so the last run may schedule the same key afresh
        }
        if (timer.selector) {
            (timer.selectorTarget->*timer.selector)(passed);
        } else {
            timer.callback(passed);
        }
    }
}

void Scheduler::schedule(const std::function<void(float)>& callback, const void* target, float interval,
                         unsigned repeat, float delay, bool paused, const std::string& key) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!callback || !target || key.empty()) {
        logWarning("[scene] schedule needs a callback, a target and a key (key '%s')", key.c_str());
        return;
    }
    // For a key already live, the new callback, repeat, delay and paused arguments are ignored.
    if (Timer* existing = findTimer(target, key, nullptr)) {
        existing->interval = std::max(0.0f, interval);
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->key = key;
    timer->callback = callback;
    timer->interval = std::max(0.0f, interval);
    timer->delay = std::max(0.0f, delay);
    timer->repeat = repeat;
    addTimer(std::move(timer), paused);
}

void Scheduler::schedule(const std::function<void(float)>& callback, const void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, RepeatForever, 0.0f, paused, key);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned repeat, float delay,
                         bool paused) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!selector || !target) {
        logWarning("[scene] schedule needs a selector and a target");
        return;
    }
    if (Timer* existing = findTimer(target, std::string(), selector)) {
        existing->interval = std::max(0.0f, interval);
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->selector = selector;
    timer->selectorTarget = target;
    timer->interval = std::max(0.0f, interval);
    timer->delay = std::max(0.0f, delay);
    timer->repeat = repeat;
    addTimer(std::move(timer), paused);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, RepeatForever, 0.0f, paused);
}

void Scheduler::addTimer(std::unique_ptr<Timer> timer, bool paused) {
    timer->state = addEntryOf(timer->target, paused);
    timers_.push_back(std::move(timer));
}

// Skips dead entries, so a key can be scheduled again while its retired timer still awaits
// compaction. The search is linear over the timers of every target.
Scheduler::Timer* Scheduler::findTimer(const void* target, const std::string& key, SEL_SCHEDULE selector) const {
    for (const auto& timer : timers_) {
        if (timer->alive && timer->target == target && timer->selector == selector && timer->key == key) {
            return timer.get();
        }
    }
    return nullptr;
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (Timer* timer = findTimer(target, key, nullptr)) {
        retireTimer(timer);
        compactSoon();
    }
}

void Scheduler::unschedule(SEL_SCHEDULE selector, const Ref* target) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (Timer* timer = findTimer(target, std::string(), selector)) {
        retireTimer(timer);
        compactSoon();
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(target, key, nullptr) != nullptr;
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, const Ref* target) const {
    return selector && findTimer(target, std::string(), selector) != nullptr;
}

// Leaves the vector untouched, so it can be called while `timers_` is being walked. Pass only a
// live timer, or the target's count drops twice.
void Scheduler::retireTimer(Timer* timer) {
    timer->alive = false;
    removeEntryOf(timer->target);
    needsCompaction_ = true;
}

void Scheduler::scheduleUpdate(const void* target, int priority, bool paused,
                               const std::function<void(float)>& update) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!target || !update) {
        logWarning("[scene] scheduleUpdate needs a target and a function");
        return;
    }
    const auto known = targets_.find(target);
    if (known != targets_.end() && known->second.update) {
        if (known->second.update->priority == priority) {
            return;
        }
        // Saved first, because retiring the target's only entry can drop its state, and the
        // replacement must inherit the current pause rather than the caller's argument.
        paused = known->second.paused;
        retireUpdate(known->second.update);
    }
    auto entry = std::make_unique<UpdateEntry>();
    entry->target = target;
    entry->priority = priority;
    entry->callback = update;
    TargetState* state = addEntryOf(target, paused);
    state->update = entry.get();
    entry->state = state;
    // Inserts after equal priorities: adding 0 to 0, 0, 5 places it third, ahead of the 5. Dead
    // entries still in the vector keep their priority, so the order holds for the search.
    auto at = std::upper_bound(updates_.begin(), updates_.end(), priority,
                               [](int p, const std::unique_ptr<UpdateEntry>& e) { return p < e->priority; });
    updates_.insert(at, std::move(entry));
    compactSoon();
}

void Scheduler::unscheduleUpdate(const void* target) {
    ENGINE_ASSERT_ENGINE_THREAD();
    const auto known = targets_.find(target);
    if (known != targets_.end() && known->second.update) {
        retireUpdate(known->second.update);
        compactSoon();
    }
}

bool Scheduler::isUpdateScheduled(const void* target) const {
    const auto known = targets_.find(target);
    return known != targets_.end() && known->second.update;
}

void Scheduler::retireUpdate(UpdateEntry* entry) {
    entry->alive = false;
    retiredUpdates_.push_back(entry);
    const auto known = targets_.find(entry->target);
    // The state outlives this entry if the target is paused or still has timers, so its pointer
    // must be cleared before compaction frees the entry.
    if (known != targets_.end() && known->second.update == entry) {
        known->second.update = nullptr;
    }
    removeEntryOf(entry->target);
    needsCompaction_ = true;
}

void Scheduler::compactSoon() {
    if (!updating_ && needsCompaction_) {
        compact();
    }
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Every node calls this as it goes; most have nothing scheduled, and then the walk over all timers is skipped.
    auto state = targets_.find(target);
    if (state == targets_.end()) {
        return;
    }
    UpdateEntry* update = state->second.update;
    // The count includes the update: 3 entries with an update means two timers, while 1 entry with
    // an update means none.
    const bool hasTimers = state->second.entries > (update ? 1u : 0u);
    // Drops the state, pause included, in one step instead of counting down per entry. `update`
    // and `hasTimers` had to be read before this, as the iterator is invalid afterwards.
    dropState(state);
    if (!update && !hasTimers) {
        return;
    }
    if (hasTimers) {
        for (const auto& timer : timers_) {
            if (timer->alive && timer->target == target) {
                timer->alive = false;
            }
        }
    }
    if (update) {
        update->alive = false;
        // Compaction finds dead updates through this list rather than the `alive` flag, so one
        // left out would stay in `updates_`.
        retiredUpdates_.push_back(update);
    }
    needsCompaction_ = true;
    compactSoon();
}

void Scheduler::unscheduleAll() {
    ENGINE_ASSERT_ENGINE_THREAD();
    for (const auto& timer : timers_) {
        if (timer->alive) {
            retireTimer(timer.get());
        }
    }
    for (const auto& entry : updates_) {
        if (entry->alive && entry->priority != PrioritySystem) {
            retireUpdate(entry.get());
        }
    }
    compactSoon();
}

void Scheduler::compact() {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->alive; }),
                  timers_.end());
    if (!retiredUpdates_.empty()) {
        // Sorted by address so that each update can be checked with a binary search.
        std::sort(retiredUpdates_.begin(), retiredUpdates_.end());
        const auto retired = [this](const std::unique_ptr<UpdateEntry>& e) {
            return std::binary_search(retiredUpdates_.begin(), retiredUpdates_.end(), e.get());
        };
        updates_.erase(std::remove_if(updates_.begin(), updates_.end(), retired), updates_.end());
        retiredUpdates_.clear();
    }
    needsCompaction_ = false;
}

std::pair<Scheduler::TargetMap::iterator, bool> Scheduler::acquireState(const void* target) {
    auto known = targets_.find(target);
    if (known != targets_.end()) {
        return {known, false};
    }
    if (spareTargets_.empty()) {
        return targets_.try_emplace(target);
    }
    TargetMap::node_type node = std::move(spareTargets_.back());
    spareTargets_.pop_back();
    node.key() = target;
    // A reused node still carries the previous target's pause, count and update pointer.
    node.mapped() = TargetState();
    return {targets_.insert(std::move(node)).position, true};
}

void Scheduler::dropState(TargetMap::iterator state) {
    if (spareTargets_.size() < MaxSpareTargets) {
        spareTargets_.push_back(targets_.extract(state));
    } else {
        targets_.erase(state);
    }
}

Scheduler::TargetState* Scheduler::addEntryOf(const void* target, bool paused) {
    auto [it, inserted] = acquireState(target);
    // The argument counts only for a new state, so adding an entry cannot pause or resume a target
    // already known.
    if (inserted) {
        it->second.paused = paused;
    }
    ++it->second.entries;
    // Entries keep this address. `unordered_map` does not move its elements on a rehash, so it
    // holds until the state is dropped.
    return &it->second;
}

void Scheduler::removeEntryOf(const void* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) {
        return;
    }
    if (it->second.entries > 0) {
        --it->second.entries;
    }
    // A paused state is kept even with no entries, so whatever is scheduled later for that target
    // starts paused. It goes on resume or when everything of the target is unscheduled.
    if (it->second.entries == 0 && !it->second.paused) {
        dropState(it);
    }
}

void Scheduler::pauseTarget(const void* target) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (target) {
        acquireState(target).first->second.paused = true;
    }
}

void Scheduler::resumeTarget(const void* target) {
    ENGINE_ASSERT_ENGINE_THREAD();
    auto it = targets_.find(target);
    if (it == targets_.end()) {
        return;
    }
    it->second.paused = false;
    if (it->second.entries == 0) {
        dropState(it);
    }
}

bool Scheduler::isTargetPaused(const void* target) const {
    auto it = targets_.find(target);
    return it != targets_.end() && it->second.paused;
}

void Scheduler::setTimeScale(float scale) {
    // At scale 0, updates and zero-interval timers are still called, with a dt of 0, while timers
    // with a positive wait gain no time.
    timeScale_ = std::max(0.0f, scale);
}

void Scheduler::performFunctionInEngineThread(std::function<void()> function) {
    if (!function) {
        return;
    }
    std::lock_guard<std::mutex> lock(queueMutex_);
    queuedFunctions_.push_back(std::move(function));
}

void Scheduler::runFunctionsQueued() {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::vector<std::function<void()>> running;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Swapping under the lock and running outside it lets a queued function queue another
        // without deadlocking on the non-recursive mutex.
        running.swap(queuedFunctions_);
    }
    for (auto& function : running) {
        function();
    }
}

} // namespace engine
