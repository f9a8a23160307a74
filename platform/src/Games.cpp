/*
 * Simulates a platform games service on the local machine, with its sign-in flag and best score
 * per leaderboard held in one JSON file. The constructor loads that file; a sign-in change or a
 * leaderboard's first score is written at once, while an improved score waits in memory for
 * flush() or the next store(). Results do not reach callers directly: later() queues each callback
 * and schedules an event, and deliverThrough() runs the queued callbacks in order. The app
 * services check answers through the scheduler too.
 */
#include "coinrig/platform/Games.h"

#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "JsonFile.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Scheduler.h"

namespace coinrig::platform {
namespace {

constexpr const char* kSignedInKey = "signedIn";
constexpr const char* kBestScoresKey = "bestScores";

struct GamesState {
  bool signedIn = false;
  std::map<std::string, std::int64_t> best;
};

// Unsigned values are tested first because nlohmann counts them as integers too. Without that
// branch 9223372036854775808, one past the largest int64, would wrap to a negative score; here it
// gives nothing.
std::optional<std::int64_t> asInt64(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// The state in `object`, or the reason it cannot be trusted.
std::optional<GamesState> parseState(const nlohmann::json& object, std::string& reason) {
  GamesState state;
  if (const auto it = object.find(kSignedInKey); it != object.end()) {
    if (!it->is_boolean()) {
      reason = fmt::format("\"{}\" is {}, not a boolean", kSignedInKey,
                           detail::describeType(*it));
      return std::nullopt;
    }
    state.signedIn = it->get<bool>();
  }
  const auto scores = object.find(kBestScoresKey);
  // Either key may be absent: an object with neither yields the defaults, signed out with no
  // scores.
  if (scores == object.end()) return state;
  if (!scores->is_object()) {
    reason = fmt::format("\"{}\" is {}, not an object", kBestScoresKey,
                         detail::describeType(*scores));
    return std::nullopt;
  }
  // One bad score rejects the whole state, including the sign-in flag and the scores already read,
  // so the caller gets either all of it or nothing.
  for (const auto& [leaderboard, score] : scores->items()) {
    const auto number = asInt64(score);
    if (!number) {
      reason = fmt::format("the score of \"{}\" is {}, not a 64-bit integer", leaderboard,
                           detail::describeType(score));
      return std::nullopt;
    }
    state.best.emplace(leaderboard, *number);
  }
  return state;
}

}  // namespace

SimulatedGamesService::SimulatedGamesService(Scheduler& scheduler, FileSystem& files, Log& log,
                                             std::filesystem::path file)
    : scheduler_(scheduler), files_(files), log_(log), file_(std::move(file)) {
  const detail::JsonFile read = detail::readJsonObject(files_, file_);
  // Starts as the reader's reason and is overwritten by parseState when the JSON is sound but its
  // contents are not, so the one log call below serves both cases.
  std::string reason = read.reason;
  // A missing file is the normal first start and is not logged.
  if (read.status == detail::JsonStatus::Missing) return;
  if (read.status == detail::JsonStatus::Object) {
    if (const auto state = parseState(read.object, reason)) {
      signedIn_ = state->signedIn;
      best_ = state->best;
      return;
    }
  }
  log_.error(fmt::format("Games service file {} is unusable ({}); starting signed out with "
                         "no scores",
                         file_.string(), reason));
}

SimulatedGamesService::~SimulatedGamesService() {
  // A failed write is logged by store(); what else could throw here (memory running out on
  // the way out) must not end the program, and the game reports its best score again.
  try {
    flush();
  } catch (...) {
  }
}

// Writes only when an improved best score is pending, so calling it repeatedly costs nothing.
void SimulatedGamesService::flush() {
  if (unwritten_) store();
}

bool SimulatedGamesService::isAuthenticated() const { return signedIn_; }

void SimulatedGamesService::initialize() {}

// The outcome depends on failing_ alone; `silent` decides only whether the screen changes. A
// failing attempt leaves an existing sign-in as it was, though `done` gets false, and a successful
// one when already signed in writes nothing.
void SimulatedGamesService::authenticate(bool silent, std::function<void(bool success)> done) {
  ++authenticateCalls_;
  // Only an interactive attempt puts the service's sign-in screen up.
  if (!silent && !signedIn_) screen_ = Screen::SignIn;
  const bool success = !failing_;
  if (success && !signedIn_) {
    signedIn_ = true;
    store();
  }
  later(std::move(done), success);
}

void SimulatedGamesService::signOut() { setSignedIn(false); }

void SimulatedGamesService::showLeaderboard() { screen_ = Screen::Leaderboard; }

// With a best of 500, a report of 400 or 500 changes nothing yet still succeeds; 700 replaces it
// in memory and marks it unwritten. While failing_ is set no score is recorded and `done` gets
// false.
void SimulatedGamesService::reportScore(std::int64_t score, const std::string& leaderboardId,
                                        std::function<void(bool success)> done) {
  const bool success = !failing_;
  if (success) {
    const auto [it, inserted] = best_.try_emplace(leaderboardId, score);
    if (inserted) {
      store();
    } else if (score > it->second) {
      it->second = score;
      unwritten_ = true;
    }
  }
  later(std::move(done), success);
}

void SimulatedGamesService::later(std::function<void(bool success)> done, bool success) {
  // An empty callback takes neither a queue entry nor a ticket, which keeps tickets and queued
  // outcomes one to one.
  if (!done) return;
  outcomes_.push_back({std::move(done), success});
  const std::uint32_t ticket = scheduledOutcomes_++;
  // The event holds `this`, so it must not run once the service is destroyed.
  scheduler_.schedule(0, [this, ticket] { deliverThrough(ticket); });
}

// Runs the callbacks up to and including `ticket`. If the event for ticket 0 was dropped, event 1
// delivers outcomes 0 and 1, then stops at 1 - 2 = -1. The signed difference keeps this order
// right when the 32-bit counter wraps.
void SimulatedGamesService::deliverThrough(std::uint32_t ticket) {
  // Events come in the order scheduled; one the scheduler dropped leaves its outcome to the
  // next event, late but never handed to another callback. A callback may report again.
  while (firstOutcome_ < outcomes_.size() && static_cast<std::int32_t>(ticket - deliveredOutcomes_) >= 0) {
    // Taken out and counted before the call, because the callback may queue another outcome and
    // change outcomes_. That new outcome has a later ticket and waits for its own event.
    Outcome outcome = std::move(outcomes_[firstOutcome_++]);
    ++deliveredOutcomes_;
    if (firstOutcome_ == outcomes_.size()) {
      outcomes_.clear();
      firstOutcome_ = 0;
    }
    outcome.done(outcome.success);
  }
}

// Writes even when the flag is unchanged; the best scores survive a sign-out.
void SimulatedGamesService::setSignedIn(bool signedIn) {
  signedIn_ = signedIn;
  store();
}

void SimulatedGamesService::store() {
  // The scores start as an explicit empty object, so the key is present in the file even with no
  // scores.
  nlohmann::json object = {{kSignedInKey, signedIn_},
                           {kBestScoresKey, nlohmann::json::object()}};
  for (const auto& [leaderboard, score] : best_) object[kBestScoresKey][leaderboard] = score;
  // Cleared whether or not the write succeeds; after a failure the values stay in memory and go
  // out with the next store().
  unwritten_ = false;
  std::string error;
  if (!detail::writeJson(files_, file_, object, error)) {
    log_.error(fmt::format("Cannot save games service state to {}: {}", file_.string(), error));
  }
}

std::string_view appServicesStatusName(AppServicesStatus status) {
  switch (status) {
    case AppServicesStatus::Available: return "Available";
    case AppServicesStatus::UnavailableDisabled: return "UnavailableDisabled";
    case AppServicesStatus::UnavailableMissing: return "UnavailableMissing";
    case AppServicesStatus::UnavailableOther: return "UnavailableOther";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "UnavailableOther";
}

void SimulatedAppServices::checkAndFixDependencies(std::function<void(AppServicesStatus)> done) {
  if (!done) return;
  scheduler_.schedule(0, [done = std::move(done)] { done(AppServicesStatus::Available); });
}

}  // namespace coinrig::platform
