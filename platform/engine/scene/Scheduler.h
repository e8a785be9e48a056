#pragma once

#include "engine/base/Ref.h"

#include <climits>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

/// Per-frame updates and timers of every target, stepped once per frame by the director.
///
/// Targets are keys only: the scheduler neither retains them nor dereferences them (except to call a member-function
/// timer), so a target must unschedule everything before it dies (a node does so in cleanup and its destructor).
/// Scheduling and unscheduling from inside any running callback is safe, including a callback that unschedules
/// itself or all of its target; entries added during a frame first run in the next frame.
/// Times are seconds. Engine thread only, except `performFunctionInEngineThread`.
class Scheduler : public Ref {
public:
    /// `repeat` value for a timer that never stops.
    static constexpr unsigned RepeatForever = UINT_MAX;
    /// Priority of the engine's own per-frame work (the action manager); runs before every other update.
    static constexpr int PrioritySystem = INT_MIN;

    Scheduler();
    ~Scheduler() override;

    /// Advances timers and updates by `dt` times the time scale: updates in priority order (lower first, equal
    /// priorities in the order they were scheduled), then timers in the order they were scheduled.
    void update(float dt);

    // --- timers ------------------------------------------------------------------------------------------------
    /// Runs `callback` first after `delay` (or, when `delay` is 0, after `interval`), then every `interval`, for
    /// 1 + `repeat` runs in all (`RepeatForever` never stops). Interval 0 runs once per frame. Frames of uneven dt
    /// keep the remainder, so runs fall at exact multiples; a frame that spans several intervals runs the timer
    /// once per elapsed interval. The callback receives the scheduled time since its previous run (the frame's dt
    /// for a per-frame timer). A timer's last run unschedules it before the callback is called.
    /// Keyed by (`target`, `key`); scheduling an existing key only updates its interval (the timer keeps its
    /// progress). `paused` applies when the target is new to the scheduler; otherwise the target's state wins.
    void schedule(const std::function<void(float)>& callback, const void* target, float interval, unsigned repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(const std::function<void(float)>& callback, const void* target, float interval, bool paused,
                  const std::string& key);
    /// Member-function timer keyed by (`target`, `selector`); same rules.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned repeat, float delay, bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(const std::string& key, const void* target);
    void unschedule(SEL_SCHEDULE selector, const Ref* target);
    bool isScheduled(const std::string& key, const void* target) const;
    bool isScheduled(SEL_SCHEDULE selector, const Ref* target) const;

    // --- per-frame updates -------------------------------------------------------------------------------------
    /// Calls `update(dt)` every frame; one update per target (scheduling again changes only its priority).
    void scheduleUpdate(const void* target, int priority, bool paused, const std::function<void(float)>& update);
    template <typename T> void scheduleUpdate(T* target, int priority, bool paused) {
        scheduleUpdate(target, priority, paused, [target](float dt) { target->update(dt); });
    }
    void unscheduleUpdate(const void* target);
    bool isUpdateScheduled(const void* target) const;

    /// Timers and the update of `target`, and its paused state.
    void unscheduleAllForTarget(const void* target);
    /// Everything except updates of system priority.
    void unscheduleAll();

    // --- pausing -----------------------------------------------------------------------------------------------
    /// A paused target's timers and update do not advance; resuming continues where they stopped.
    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    /// Multiplies every dt given to `update` (1 = real time, 0.5 = half speed). Negative values count as 0.
    void setTimeScale(float scale);
    float getTimeScale() const { return timeScale_; }

    // --- other threads -----------------------------------------------------------------------------------------
    /// Queues `function` to run on the engine thread at the start of a later frame; functions run in the order
    /// queued, and those queued while the queue runs wait for the next frame. Any thread.
    void performFunctionInEngineThread(std::function<void()> function);
    /// Runs the functions queued so far. Called by the director at the start of each frame.
    void runFunctionsQueued();

private:
    struct Timer;
    struct UpdateEntry;
    struct TargetState {
        bool paused = false;
        unsigned entries = 0;          // live timers and update
        UpdateEntry* update = nullptr; // the live update, found without a walk over every target's
    };

    Timer* findTimer(const void* target, const std::string& key, SEL_SCHEDULE selector) const;
    void addTimer(std::unique_ptr<Timer> timer, bool paused);
    /// Mark entries dead; `compactSoon` frees them now, or after the walk when called from inside `update`.
    void retireTimer(Timer* timer);
    void retireUpdate(UpdateEntry* entry);
    void compactSoon();
    void runTimer(Timer& timer, double dt);
    void compact();
    /// Counts one more entry of `target`, creating its state with `paused` when new; returns its paused state.
    TargetState* addEntryOf(const void* target, bool paused);
    void removeEntryOf(const void* target);

    std::vector<std::unique_ptr<Timer>> timers_;        // order of scheduling
    std::vector<std::unique_ptr<UpdateEntry>> updates_; // priority order
    /// Updates retired since the last compaction: compacting compares addresses instead of reading every entry,
    /// so that dropping one of a crowd's nodes does not touch all the others.
    std::vector<const UpdateEntry*> retiredUpdates_;
    std::vector<UpdateEntry*> updatesSnapshot_;
    using TargetMap = std::unordered_map<const void*, TargetState>;
    /// The state of `target`, made (from a spare node when there is one) when it has none; true when made.
    std::pair<TargetMap::iterator, bool> acquireState(const void* target);
    /// Forgets a state, keeping its node for the next target.
    void dropState(TargetMap::iterator state);
    /// Nodes kept at most for reuse.
    static constexpr size_t MaxSpareTargets = 64;

    TargetMap targets_;
    /// Nodes leave and enter the scene all the time (a scrolled table's cells), and each pause makes a state:
    /// their map nodes are reused instead of allocated each time.
    std::vector<TargetMap::node_type> spareTargets_;
    bool updating_ = false;
    bool needsCompaction_ = false;
    float timeScale_ = 1.0f;

    std::mutex queueMutex_;
    std::vector<std::function<void()>> queuedFunctions_;
};

} // namespace engine
