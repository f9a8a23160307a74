/*
 * Checks when a frame loop runs timers and fixed steps as advanceTo pushes time forward, and what
 * now() reads inside a callback. The tests drive a fresh loop frame by frame and compare what it
 * did with instants worked out beforehand. One test instead plays the same seeded random workload
 * on the loop and on a plain scan over its timers, expecting equal histories, and two count heap
 * allocations. Times are whole ticks, ten million to the second, so comparisons can be exact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "coinrig/runtime/FrameLoop.h"

namespace coinrig::runtime {
namespace {

using platform::kTicksPerSecond;
using platform::ticksFromSeconds;

// Frame k of a run at `fps` starts at k/fps seconds, computed from k so nothing drifts.
Ticks frameTime(std::int64_t k, int fps) { return k * kTicksPerSecond / fps; }

// Equality covers all three fields, so a firing at the right instant but in the wrong frame still
// fails a comparison.
struct Fired {
  std::string name;
  Ticks at;          // now() inside the callback
  std::int64_t frame;
  friend bool operator==(const Fired&, const Fired&) = default;
};

class Recorder {
 public:
  explicit Recorder(FrameLoop& loop) : loop_(loop) {}
  std::function<void()> note(std::string name) {
    // The closure holds a pointer to this recorder, which must stay in place for as long as the
    // loop may fire it.
    return [this, name] { fired.push_back({name, loop_.now(), frame}); };
  }
  // Frames count from 1 on each call. The number is stored before the loop advances, so notes made
  // during that advance carry it.
  void run(int fps, std::int64_t frames) {
    for (std::int64_t k = 1; k <= frames; ++k) {
      frame = k;
      loop_.advanceTo(frameTime(k, fps), [this] { ++fixedSteps; });
    }
  }
  std::vector<Fired> fired;
  std::int64_t frame = 0;
  int fixedSteps = 0;

 private:
  FrameLoop& loop_;
};

// Times are in seconds: the delay before the first firing, the gap between firings, and the length
// of the run.
struct TimerCase {
  double first;
  double period;
  int fps;
  double seconds;
};

class RepeatingTimer : public ::testing::TestWithParam<TimerCase> {};

TEST_P(RepeatingTimer, FiresAtEveryDueInstantInTheFirstFrameThatReachesIt) {
  const TimerCase c = GetParam();
  FrameLoop loop;
  Recorder rec(loop);
  loop.repeat(ticksFromSeconds(c.first), ticksFromSeconds(c.period), rec.note("t"));
  const auto frames = static_cast<std::int64_t>(c.seconds * c.fps);
  rec.run(c.fps, frames);

  const Ticks first = ticksFromSeconds(c.first);
  const Ticks period = ticksFromSeconds(c.period);
  const Ticks end = frameTime(frames, c.fps);
  std::vector<Fired> expected;
  // Rounding up finds the frame: at 24 fps a timer due at 0.1 s gives (24'000'000 + 9'999'999) /
  // 10'000'000 = 3, and frame 3 ends at 1'250'000 ticks while frame 2 ends at 833'333, too early.
  // A firing due exactly at the end of the run counts.
  for (Ticks due = first; due <= end; due += period) {
    // The first frame k with k/fps >= due.
    std::int64_t k = (due * c.fps + kTicksPerSecond - 1) / kTicksPerSecond;
    // A timer due at 0 divides to frame 0, but the recorder's first frame is 1.
    if (k == 0) k = 1;
    while (frameTime(k, c.fps) < due) ++k;
    // The callback must see the due instant itself as now(), not the later time of the frame that
    // reached it.
    expected.push_back({"t", due, k});
  }
  EXPECT_EQ(rec.fired, expected);
}

// The cases cover frames longer than the period as well as shorter ones: from 0.05 s every 0.02 s
// at 10 fps, the first frame alone holds the firings at 0.05, 0.07 and 0.09.
INSTANTIATE_TEST_SUITE_P(
    FrameRates, RepeatingTimer,
    ::testing::Values(TimerCase{0, 1, 10, 5}, TimerCase{0, 1, 60, 5}, TimerCase{0, 0.2, 10, 3},
                      TimerCase{0, 0.2, 24, 3}, TimerCase{0, 0.1, 30, 3}, TimerCase{0, 0.1, 60, 3},
                      TimerCase{0, 0.1, 144, 3}, TimerCase{0, 0.1, 240, 3},
                      TimerCase{0.5, 0.2, 10, 3}, TimerCase{0.5, 0.2, 60, 3},
                      TimerCase{0.1, 0.5, 24, 4}, TimerCase{0, 5, 240, 12},
                      TimerCase{0.05, 0.02, 10, 1}, TimerCase{0.05, 0.02, 144, 1}));

TEST(FrameLoop, SeveralFiringsInOneFrameInterleaveInTimeOrder) {
  // At 2 frames per second each frame covers half a second of timers.
  FrameLoop loop;
  Recorder rec(loop);
  loop.repeat(0, ticksFromSeconds(0.2), rec.note("a"));
  loop.repeat(ticksFromSeconds(0.1), ticksFromSeconds(0.2), rec.note("b"));
  loop.after(ticksFromSeconds(0.3), rec.note("once"));
  rec.run(2, 1);
  // At 3'000'000 ticks b and the one-shot are due together, and b goes first because it was
  // registered first. The firings at 5'000'000 sit exactly on the frame's end and still belong to
  // it.
  const std::vector<Fired> expected = {
      {"a", 0, 1}, {"b", 1'000'000, 1}, {"a", 2'000'000, 1}, {"b", 3'000'000, 1},
      {"once", 3'000'000, 1}, {"a", 4'000'000, 1}, {"b", 5'000'000, 1}};
  EXPECT_EQ(rec.fired, expected);
}

TEST(FrameLoop, TimersDueAtTheSameInstantFireInRegistrationOrder) {
  FrameLoop loop;
  Recorder rec(loop);
  loop.repeat(ticksFromSeconds(1), ticksFromSeconds(1), rec.note("first"));
  loop.repeat(0, ticksFromSeconds(0.5), rec.note("second"));
  loop.after(ticksFromSeconds(1), rec.note("third"));
  rec.run(1, 1);
  std::vector<std::string> names;
  for (const auto& f : rec.fired) names.push_back(f.name);
  // The first two entries come from 0 s and 0.5 s. At 1 s all three timers are due, and the
  // repeating one keeps its place between the others although it has already fired twice.
  EXPECT_EQ(names, (std::vector<std::string>{"second", "second", "first", "second", "third"}));
}

TEST(FrameLoop, ARoutineChainRunsOnItsOwnInstantsWhateverTheFrameRate) {
  // A typewriter: 25 characters, one every 0.04 s, each wait starting when the last ended.
  for (int fps : {10, 24, 60, 240}) {
    FrameLoop loop;
    int typed = 0;
    Ticks finished = -1;
    std::function<void()> typeNext = [&] {
      if (++typed == 25) {
        finished = loop.now();
        return;
      }
      // The next wait counts from now(), which is this timer's due instant. Counted from the
      // frame's end instead, each wait at 10 fps would stretch to 0.1 s and the text would take
      // 2.5 s.
      loop.after(ticksFromSeconds(0.04f), typeNext);
    };
    loop.after(ticksFromSeconds(0.04f), typeNext);
    // Two seconds are played though the chain needs one, so a surplus character would show in the
    // count.
    for (std::int64_t k = 1; k <= fps * 2; ++k) loop.advanceTo(frameTime(k, fps), nullptr);
    EXPECT_EQ(typed, 25) << fps;
    // 25 waits add up to exactly one second only if 0.04f converts to exactly 400'000 ticks.
    EXPECT_EQ(finished, kTicksPerSecond) << fps;
  }
}

TEST(FrameLoop, FixedStepsAndTimersOfAFrameRunInTheOrderOfTheirInstants) {
  // One frame of 0.1 s holds five fixed steps (0.02 apart) and timers at 0.01, 0.03, 0.04
  // and every 0.025: now() must never go back, and at 0.04 the step runs first.
  FrameLoop loop;
  std::vector<std::pair<char, Ticks>> seen;
  auto at = [&](char what) { return [&seen, &loop, what] { seen.emplace_back(what, loop.now()); }; };
  loop.after(ticksFromSeconds(0.01), at('a'));
  loop.after(ticksFromSeconds(0.04), at('b'));
  loop.after(ticksFromSeconds(0.03), at('c'));
  loop.repeat(ticksFromSeconds(0.025), ticksFromSeconds(0.025), at('r'));
  // A step that schedules a routine for its own instant sees it run before the next step.
  bool scheduled = false;
  loop.advanceTo(ticksFromSeconds(0.1), [&] {
    seen.emplace_back('s', loop.now());
    if (!scheduled) {
      loop.after(0, at('z'));
      scheduled = true;
    }
  });
  // Where a step and an already waiting timer share an instant, the step leads: s before b at 0.04
  // and s before r at 0.1.
  const std::vector<std::pair<char, double>> expected = {
      {'a', 0.01}, {'s', 0.02}, {'z', 0.02}, {'r', 0.025}, {'c', 0.03}, {'s', 0.04}, {'b', 0.04},
      {'r', 0.05}, {'s', 0.06}, {'r', 0.075}, {'s', 0.08}, {'s', 0.1}, {'r', 0.1}};
  // Stops on a length mismatch, since the loop below indexes both lists by the same position.
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, expected[i].first) << i;
    EXPECT_EQ(seen[i].second, ticksFromSeconds(expected[i].second)) << i;
    if (i > 0) {
      EXPECT_GE(seen[i].second, seen[i - 1].second) << "now() went back at " << i;
    }
  }
  EXPECT_EQ(loop.now(), ticksFromSeconds(0.1));
}

TEST(FrameLoop, FixedStepsPerFrameFollowTheElapsedTime) {
  struct Case {
    int fps;
    std::vector<int> firstFrames;  // fixed steps in each of the first frames
  };
  // Time left over carries into the next frame. At 30 fps the frames end near 0.033, 0.067 and 0.1
  // s, so they hold the steps at 0.02, then 0.04 and 0.06, then 0.08 and 0.1: 1, 2, 2.
  for (const Case& c : {Case{10, {5, 5, 5}}, Case{30, {1, 2, 2, 1, 2, 2}},
                        Case{60, {0, 1, 1, 1, 1, 1}}, Case{240, {0, 0, 0, 0, 1, 0}}}) {
    FrameLoop loop;
    std::vector<int> perFrame;
    int total = 0;
    for (std::int64_t k = 1; k <= c.fps; ++k) {
      int steps = 0;
      loop.advanceTo(frameTime(k, c.fps), [&] { ++steps; });
      perFrame.push_back(steps);
      total += steps;
    }
    // Only the listed opening frames are compared one by one; the total was already taken over the
    // whole second.
    perFrame.resize(c.firstFrames.size());
    EXPECT_EQ(perFrame, c.firstFrames) << c.fps;
    EXPECT_EQ(total, 50) << c.fps;  // one second of 0.02 s steps
  }
  EXPECT_FLOAT_EQ(FrameLoop().fixedStepSeconds(), 0.02f);
}

TEST(FrameLoop, ATimerCancelledInsideItsOwnCallFiresNoMore) {
  FrameLoop loop;
  int calls = 0;
  TimerHandle self;
  // The callback reads the handle by reference. It is assigned when repeat returns, before any
  // frame runs the callback.
  self = loop.repeat(0, ticksFromSeconds(0.1), [&] {
    if (++calls == 3) loop.cancel(self);
  });
  Recorder rec(loop);
  rec.run(60, 120);
  // Left alone, the timer would fire 21 times in these two seconds, counting the one at 0.
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(loop.pending(self));
  EXPECT_EQ(loop.liveTimers(), 0u);
}

TEST(FrameLoop, CancellingALaterTimerInTheSameFrameStopsIt) {
  FrameLoop loop;
  Recorder rec(loop);
  TimerHandle later = loop.after(ticksFromSeconds(0.3), rec.note("later"));
  // Both timers fall inside the single one-second frame, so the cancellation must count even for a
  // timer that this frame has already reached.
  loop.after(ticksFromSeconds(0.1), [&] { loop.cancel(later); });
  rec.run(1, 1);
  EXPECT_TRUE(rec.fired.empty());
}

TEST(FrameLoop, CancelOwnerEndsOnlyThatOwnersTimers) {
  FrameLoop loop;
  Recorder rec(loop);
  loop.repeat(0, ticksFromSeconds(0.5), rec.note("screen"), 7);
  loop.repeat(0, ticksFromSeconds(0.5), rec.note("service"), 0);
  loop.cancelOwner(7);
  rec.run(1, 1);
  // The surviving timer fires at 0, 0.5 and 1 s.
  ASSERT_EQ(rec.fired.size(), 3u);
  for (const auto& f : rec.fired) EXPECT_EQ(f.name, "service");
}

TEST(FrameLoop, HoursOfFramesDoNotDrift) {
  FrameLoop loop;
  std::int64_t calls = 0;
  Ticks last = 0;
  loop.repeat(0, ticksFromSeconds(0.1f), [&] {
    ++calls;
    last = loop.now();
  });
  const int fps = 60;
  for (std::int64_t k = 1; k <= 3600LL * fps; ++k) loop.advanceTo(frameTime(k, fps), nullptr);
  // 36'000 periods of 0.1 s fit in the hour, plus the firing at 0. A period wrong by a single tick
  // would put the last firing 36'000 ticks off.
  EXPECT_EQ(calls, 36'001);
  EXPECT_EQ(last, 3600 * kTicksPerSecond);
}

TEST(FrameLoop, AFrameWithNoTimerDueAllocatesNothing) {
  FrameLoop loop;
  // The earliest timer is due at 1 s and the frames below stop at 49/60 s, so none fires.
  for (int i = 0; i < 100; ++i) loop.repeat(ticksFromSeconds(1 + i), ticksFromSeconds(1), [] {});
  std::function<void()> fixed = [] {};
  loop.advanceTo(frameTime(1, 60), fixed);
  // Counting starts after registration and one warm-up frame. The fixed-step function is also
  // built beforehand, so wrapping it costs nothing inside the counted frames.
  AllocationCounter counter;
  for (std::int64_t k = 2; k < 50; ++k) loop.advanceTo(frameTime(k, 60), fixed);
  EXPECT_EQ(counter.count(), 0u);
}

TEST(FrameLoop, RepeatingTimersFiringAllocateNothing) {
  FrameLoop loop;
  int calls = 0;
  for (int i = 0; i < 20; ++i) loop.repeat(0, ticksFromSeconds(0.1), [&calls] { ++calls; });
  loop.advanceTo(frameTime(1, 60), nullptr);
  AllocationCounter counter;
  for (std::int64_t k = 2; k < 600; ++k) loop.advanceTo(frameTime(k, 60), nullptr);
  EXPECT_EQ(counter.count(), 0u);
  // Guards against passing because nothing ran: 20 timers firing at 0, 0.1 and so on up to 9.9 s
  // make 2'000 calls.
  EXPECT_GT(calls, 1000);
}

// The loop's contract written the plain way: every step scans all timers for the earliest
// (instant, registration) pair. The queue must fire exactly as this does.
class ReferenceLoop {
 public:
  using Handle = std::size_t;

  Ticks now() const { return now_; }
  Handle repeat(Ticks first, Ticks period, std::function<void()> callback) {
    // Negative delays count as zero. A stored period of 0 marks a one-shot, so a repeating timer
    // gets at least one tick.
    return add(now_ + std::max<Ticks>(first, 0), std::max<Ticks>(period, 1), std::move(callback));
  }
  Handle after(Ticks delay, std::function<void()> callback) {
    return add(now_ + std::max<Ticks>(delay, 0), 0, std::move(callback));
  }
  // Timers are marked dead but stay in the list, because a handle is an index into it.
  void cancel(Handle handle) { timers_[handle].live = false; }
  bool pending(Handle handle) const { return timers_[handle].live; }
  void advanceTo(Ticks frameTime, const std::function<void()>& fixedStepPass) {
    for (;;) {
      // An index equal to the list's size means that no live timer has been found yet.
      std::size_t next = timers_.size();
      for (std::size_t i = 0; i < timers_.size(); ++i) {
        if (!timers_[i].live) continue;
        if (next == timers_.size() || timers_[i].due < timers_[next].due ||
            (timers_[i].due == timers_[next].due && timers_[i].order < timers_[next].order))
          next = i;
      }
      // Fixed steps are 200'000 ticks, or 0.02 s, apart.
      const Ticks nextStep = fixedTime_ + 200'000;
      const bool stepDue = nextStep <= frameTime;
      const bool timerDue = next < timers_.size() && timers_[next].due <= frameTime;
      if (!stepDue && !timerDue) break;
      // On a tie the fixed step goes before the timer.
      if (stepDue && (!timerDue || nextStep <= timers_[next].due)) {
        fixedTime_ = nextStep;
        now_ = std::max(now_, fixedTime_);
        fixedStepPass();
        continue;
      }
      now_ = std::max(now_, timers_[next].due);
      // The callback is copied because it may add timers, and growing the list would move or
      // destroy the function while it runs. The reference below is taken only after the call for
      // the same reason.
      const std::function<void()> callback = timers_[next].callback;
      callback();
      Timer& fired = timers_[next];
      // A timer cancelled during its own call must not be scheduled again.
      if (!fired.live) continue;
      // A one-shot stays live until its callback has returned. A repeating timer moves on from its
      // due instant, so late frames do not shift it.
      if (fired.period == 0) fired.live = false;
      else fired.due += fired.period;
    }
    now_ = std::max(now_, frameTime);
  }

 private:
  struct Timer {
    Ticks due;
    Ticks period;
    std::uint64_t order;
    bool live;
    std::function<void()> callback;
  };
  Handle add(Ticks due, Ticks period, std::function<void()> callback) {
    timers_.push_back({due, period, nextOrder_++, true, std::move(callback)});
    return timers_.size() - 1;
  }
  std::vector<Timer> timers_;
  Ticks now_ = 0;
  Ticks fixedTime_ = 0;
  std::uint64_t nextOrder_ = 0;
};

// A busy game in miniature on either loop: timers of many periods, many due at the same
// instants, one-shots, callbacks and fixed steps that add timers, cancel others or
// themselves. Returns what ran, with its instant.
template <class Loop>
std::vector<std::pair<int, Ticks>> playBusyLoop(unsigned seed, int fps, int seconds) {
  Loop loop;
  // Both loops get the same seed and draw numbers as callbacks run, so one firing out of order
  // also changes the later draws and the histories part.
  std::mt19937 random(seed);
  std::vector<std::pair<int, Ticks>> seen;
  std::vector<decltype(loop.after(0, nullptr))> handles;
  // Zero stands for a one-shot, so two of the ten choices make one. The last period is 7 ticks,
  // which fires in great numbers until something cancels it.
  const Ticks periods[] = {0, 0, ticksFromSeconds(0.02), ticksFromSeconds(0.05), ticksFromSeconds(0.1),
                           ticksFromSeconds(0.1), ticksFromSeconds(0.2), ticksFromSeconds(0.5), ticksFromSeconds(1), 7};
  const Ticks delays[] = {0, 0, 1, ticksFromSeconds(0.02), ticksFromSeconds(0.1), ticksFromSeconds(0.25),
                          ticksFromSeconds(0.5), 123'457};
  std::function<void()> addOne;
  addOne = [&] {
    // The id is also the timer's index in the handle list, since its handle is pushed right after
    // registration. Self-cancelling relies on this.
    const int id = static_cast<int>(handles.size());
    const Ticks period = periods[random() % std::size(periods)];
    const Ticks delay = delays[random() % std::size(delays)];
    auto callback = [&, id] {
      seen.emplace_back(id, loop.now());
      const unsigned roll = random() % 100;
      // Of 100 rolls, 6 add a timer, 4 cancel a random one and 2 cancel the timer itself. Once 300
      // handles exist, the first 6 cancel a random one too. A random pick may hit a timer that has
      // already ended.
      if (roll < 6 && handles.size() < 300) addOne();
      else if (roll < 10) loop.cancel(handles[random() % handles.size()]);
      else if (roll < 12) loop.cancel(handles[static_cast<std::size_t>(id)]);
    };
    handles.push_back(period == 0 ? loop.after(delay, callback) : loop.repeat(delay, period, callback));
  };
  for (int i = 0; i < 40; ++i) addOne();
  const std::function<void()> fixed = [&] {
    // Fixed steps are logged under -1, which no timer id can equal.
    seen.emplace_back(-1, loop.now());
    if (random() % 10 == 0) addOne();
  };
  for (std::int64_t k = 1; k <= static_cast<std::int64_t>(seconds) * fps; ++k) loop.advanceTo(frameTime(k, fps), fixed);
  int live = 0;
  for (const auto& handle : handles) live += loop.pending(handle) ? 1 : 0;
  // The closing entry holds the number of timers still pending instead of an instant, so that
  // pending is compared as well.
  seen.emplace_back(-2, live);
  return seen;
}

TEST(FrameLoop, FiresAsThePlainScanOverEveryTimerDoes) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    for (const int fps : {7, 60, 144}) {
      const auto expected = playBusyLoop<ReferenceLoop>(seed, fps, 20);
      const auto seen = playBusyLoop<FrameLoop>(seed, fps, 20);
      // Twenty seconds hold 1'000 fixed steps and one closing entry, so passing this takes at
      // least 1'000 timer firings.
      ASSERT_GT(expected.size(), 2000u);
      ASSERT_EQ(seen.size(), expected.size()) << "seed " << seed << " at " << fps << " fps";
      for (std::size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], expected[i]) << "seed " << seed << " at " << fps << " fps, event " << i;
    }
  }
}

TEST(FrameLoop, ACallbackThatRunsTheLoopItselfChangesNothing) {
  FrameLoop loop;
  Recorder rec(loop);
  loop.repeat(0, ticksFromSeconds(0.5), [&] {
    rec.fired.push_back({"outer", loop.now(), rec.frame});
    // Were this inner call obeyed, the other timer would fire all the way to 10 s within the first
    // outer call. The expected list instead stays in step and ends at the frame's 1 s.
    loop.advanceTo(ticksFromSeconds(10), nullptr);
  });
  loop.repeat(ticksFromSeconds(0.25), ticksFromSeconds(0.5), rec.note("other"));
  rec.run(1, 1);
  const std::vector<Fired> expected = {{"outer", 0, 1}, {"other", 2'500'000, 1}, {"outer", 5'000'000, 1},
                                       {"other", 7'500'000, 1}, {"outer", 10'000'000, 1}};
  EXPECT_EQ(rec.fired, expected);
}

}  // namespace
}  // namespace coinrig::runtime
