#include "coinrig/platform/Ads.h"

#include <utility>

#include "coinrig/platform/Scheduler.h"

namespace coinrig::platform {
namespace {

class SimulatedRewardedAd;

// What the service and its ads share; ads keep it alive if they outlive the service.
struct AdCore {
  explicit AdCore(Scheduler& scheduler_) : scheduler(scheduler_) {}
  Scheduler& scheduler;
  AdMode mode = AdMode::Fill;
  std::weak_ptr<SimulatedRewardedAd> playing;
  int showFailures = 0;
  bool lastLoadFailed = false;
};

// Calls every subscriber of one event. A copy is walked, so that a handler may subscribe
// or drop the ad without pulling the list from under the loop.
template <typename Handlers, typename... Args>
void raise(const Handlers& handlers, const Args&... args) {
  const Handlers subscribers = handlers;  // NOLINT(performance-unnecessary-copy-initialization)
  for (const auto& handler : subscribers) {
    if (handler) handler(args...);
  }
}

class SimulatedRewardedAd final : public RewardedAd,
                                  public std::enable_shared_from_this<SimulatedRewardedAd> {
 public:
  explicit SimulatedRewardedAd(std::shared_ptr<AdCore> core) : core_(std::move(core)) {}

  void load() override {
    if (loading_ || loaded_) return;
    loading_ = true;
    const AdMode mode = core_->mode;
    later(kSimulatedAdLoadTime, [mode](SimulatedRewardedAd& ad) { ad.finishLoading(mode); });
  }

  bool isLoaded() const override { return loaded_; }

  void show() override {
    if (!loaded_) return;
    loaded_ = false;
    if (core_->mode == AdMode::NoShow) {
      later(0, [](SimulatedRewardedAd& ad) {
        ++ad.core_->showFailures;
        raise(ad.events.failedToShow, kShowFailure);
      });
      return;
    }
    playing_ = true;
    const int showNumber = ++shows_;
    core_->playing = weak_from_this();
    later(0, [](SimulatedRewardedAd& ad) { raise(ad.events.opening); });
    later(kSimulatedAdPlayTime,
          [showNumber](SimulatedRewardedAd& ad) { ad.finishPlaying(showNumber); });
  }

  void closeEarly() {
    if (!playing_) return;
    stopPlaying();
    later(0, [](SimulatedRewardedAd& ad) { raise(ad.events.closed); });
  }

 private:
  static constexpr const char* kNoFill = "No fill";
  static constexpr const char* kShowFailure = "Ad failed to show";

  // Runs `action` on this ad after `delay`, unless the ad has been dropped by then. The
  // lock holds the ad alive while its handlers run, even if one of them drops it.
  template <typename Action>
  void later(Ticks delay, Action action) {
    std::weak_ptr<SimulatedRewardedAd> weak = weak_from_this();
    core_->scheduler.schedule(delay, [weak, action]() {
      if (const auto self = weak.lock()) action(*self);
    });
  }

  void finishLoading(AdMode mode) {
    loading_ = false;
    core_->lastLoadFailed = mode == AdMode::NoFill;
    if (mode == AdMode::NoFill) {
      raise(events.failedToLoad, std::string(kNoFill));
      return;
    }
    loaded_ = true;
    raise(events.loaded);
  }

  void finishPlaying(int showNumber) {
    // Closed early, or a later show owns the timer now.
    if (!playing_ || showNumber != shows_) return;
    stopPlaying();
    raise(events.earnedReward, AdReward{1, "coins"});
    raise(events.closed);
  }

  void stopPlaying() {
    playing_ = false;
    if (core_->playing.lock().get() == this) core_->playing.reset();
  }

  std::shared_ptr<AdCore> core_;
  bool loading_ = false;
  bool loaded_ = false;
  bool playing_ = false;
  int shows_ = 0;
};

}  // namespace

struct SimulatedAdService::State : AdCore {
  using AdCore::AdCore;
};

SimulatedAdService::SimulatedAdService(Scheduler& scheduler)
    : state_(std::make_shared<State>(scheduler)) {}

void SimulatedAdService::initialize(std::function<void()> done) {
  if (done) state_->scheduler.schedule(0, std::move(done));
}

std::shared_ptr<RewardedAd> SimulatedAdService::createRewardedAd(const std::string& /*unitId*/) {
  // The stand-in serves every unit alike.
  return std::make_shared<SimulatedRewardedAd>(state_);
}

void SimulatedAdService::setMode(AdMode mode) { state_->mode = mode; }

AdMode SimulatedAdService::mode() const { return state_->mode; }

std::shared_ptr<RewardedAd> SimulatedAdService::playing() const { return state_->playing.lock(); }

void SimulatedAdService::closePlaying() {
  if (const auto ad = state_->playing.lock()) ad->closeEarly();
}

int SimulatedAdService::showFailures() const { return state_->showFailures; }

bool SimulatedAdService::lastLoadFailed() const { return state_->lastLoadFailed; }

}  // namespace coinrig::platform
