#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "coinrig/runtime/FrameLoop.h"

namespace coinrig::runtime {
namespace {

using platform::kTicksPerSecond;
using platform::ticksFromSeconds;

// Frame k of a run at `fps` starts at k/fps seconds, computed from k so nothing drifts.
Ticks frameTime(std::int64_t k, int fps) { return k * kTicksPerSecond / fps; }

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
    return [this, name] { fired.push_back({name, loop_.now(), frame}); };
  }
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
  for (Ticks due = first; due <= end; due += period) {
    // The first frame k with k/fps >= due.
    std::int64_t k = (due * c.fps + kTicksPerSecond - 1) / kTicksPerSecond;
    if (k == 0) k = 1;
    while (frameTime(k, c.fps) < due) ++k;
    expected.push_back({"t", due, k});
  }
  EXPECT_EQ(rec.fired, expected);
}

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
      loop.after(ticksFromSeconds(0.04f), typeNext);
    };
    loop.after(ticksFromSeconds(0.04f), typeNext);
    for (std::int64_t k = 1; k <= fps * 2; ++k) loop.advanceTo(frameTime(k, fps), nullptr);
    EXPECT_EQ(typed, 25) << fps;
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
  const std::vector<std::pair<char, double>> expected = {
      {'a', 0.01}, {'s', 0.02}, {'z', 0.02}, {'r', 0.025}, {'c', 0.03}, {'s', 0.04}, {'b', 0.04},
      {'r', 0.05}, {'s', 0.06}, {'r', 0.075}, {'s', 0.08}, {'s', 0.1}, {'r', 0.1}};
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
  self = loop.repeat(0, ticksFromSeconds(0.1), [&] {
    if (++calls == 3) loop.cancel(self);
  });
  Recorder rec(loop);
  rec.run(60, 120);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(loop.pending(self));
  EXPECT_EQ(loop.liveTimers(), 0u);
}

TEST(FrameLoop, CancellingALaterTimerInTheSameFrameStopsIt) {
  FrameLoop loop;
  Recorder rec(loop);
  TimerHandle later = loop.after(ticksFromSeconds(0.3), rec.note("later"));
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
  EXPECT_EQ(calls, 36'001);
  EXPECT_EQ(last, 3600 * kTicksPerSecond);
}

TEST(FrameLoop, AFrameWithNoTimerDueAllocatesNothing) {
  FrameLoop loop;
  for (int i = 0; i < 100; ++i) loop.repeat(ticksFromSeconds(1 + i), ticksFromSeconds(1), [] {});
  std::function<void()> fixed = [] {};
  loop.advanceTo(frameTime(1, 60), fixed);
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
  EXPECT_GT(calls, 1000);
}

}  // namespace
}  // namespace coinrig::runtime
