/*
 * Keeps the running play figures, shows them on a panel and stores them as JSON. activate() binds
 * the runtime's shared Tally, loads the file and starts two timers, one for refresh() and one for
 * save(). Both go through take(), which moves the Tally's counts into the members and empties it,
 * so nothing is counted twice whichever timer runs first. Purchase counts differ: refresh()
 * recounts them from the shops and the file does not hold them. load() must run before the timers,
 * because take() adds to the loaded figures.
 */
#include "shell/Statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "coinrig/platform/Clock.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "numbers/NumberPattern.h"
#include "economy/Score.h"
#include "economy/Tally.h"
#include "shops/CPUShop.h"
#include "shops/CoolingShop.h"
#include "shops/GPUShop.h"
#include "shops/PSUShop.h"
#include "shops/RAMShopFour.h"
#include "shops/RAMShopOne.h"
#include "shops/RAMShopThree.h"
#include "shops/RAMShopTwo.h"

namespace coinrig::game {

namespace {

using nlohmann::json;

// Units a shop's records hold: counts come from files, so each is taken as at least zero and
// the sum in 64 bits, shown as at most the largest 32-bit count.
std::int64_t unitsOf(const std::vector<std::int32_t>& owned) {
  std::int64_t sum = 0;
  // A count of -5 beside a 3 adds 0 + 3, so one bad entry cannot eat into the others.
  for (const std::int32_t count : owned) sum += std::max(count, std::int32_t{0});
  return sum;
}

// Takes the 64-bit sum so that callers can add several lists first and cap once: 2000000000 twice
// gives 2147483647, not a negative count.
std::int32_t units(std::int64_t sum) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t units(const std::vector<std::int32_t>& owned) { return units(unitsOf(owned)); }

std::int32_t units(const std::vector<bool>& bought) {
  return static_cast<std::int32_t>(std::count(bought.begin(), bought.end(), true));
}

// A figure the file may hold: a finite number, not below zero.
bool figure(const json& file, const char* key, double& out) {
  // out is written only when the value passes; on failure the member keeps what it held.
  const auto found = file.find(key);
  if (found == file.end() || !found->is_number()) return false;
  const double value = found->get<double>();
  if (!std::isfinite(value) || value < 0) return false;
  out = value;
  return true;
}

bool count(const json& file, const char* key, std::int32_t& out) {
  const auto found = file.find(key);
  // Only JSON integers pass: 3.0 is a floating-point number to the parser and is refused.
  if (found == file.end() || !found->is_number_integer()) return false;
  const auto value = found->get<std::int64_t>();
  if (value < 0 || value > INT32_MAX) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

void appendDuration(std::string& out, double seconds) {
  // The fraction is dropped. 3725.9 seconds gives total 3725, so h = 1, m = 62 % 60 = 2 and s = 5:
  // "1h 02m 05s". Hours are not split into days.
  const auto total = static_cast<std::int64_t>(seconds);
  const std::int64_t h = total / 3600;
  const std::int64_t m = total / 60 % 60;
  const std::int64_t s = total % 60;
  out += std::to_string(h) + "h " + (m < 10 ? "0" : "") + std::to_string(m) + "m " + (s < 10 ? "0" : "") +
         std::to_string(s) + "s";
}

}  // namespace

// Before activate() has run, tally_ is null and file_ is empty, so there is nothing to save.
Statistics::~Statistics() {
  // The screen is ending: what it played since the last write goes to the file too.
  if (activated_) save();
}

void Statistics::activate() {
  tally_ = &runtime().extension<Tally>();
  *tally_ = Tally(runtime());  // what an earlier screen left was folded in when it ended
  path_ = services().dataPath + kFileName;
  file_ = path_;
  load();
  // Taken after load(): take() measures play time from this moment and adds it to the loaded
  // figure.
  sessionStart_ = platform::secondsFromTicks(runtime().loop().now());
  playedBefore_ = timePlayed;
  activated_ = true;
  repeat(0.5, 1, [this] { refresh(); });
  repeat(kSavePeriod, kSavePeriod, [this] { save(); });
}

void Statistics::load() {
  platform::Services& s = services();
  const std::string& path = path_;
  // Resets every stored figure, because a file that fails half way has already set some: with a
  // bad coinsEarned, timePlayed already holds the file's value.
  const auto fresh = [&] {
    timePlayed = coinsEarned = coinsOffline = bestPerSecond = 0;
    overclocks = adsWatched = 0;
    started = s.clock.localNow().toIso();
  };
  if (!s.files.exists(path)) {
    s.log.info("Statistics file not found in " + path + "; counting from zero");
    fresh();
    return;
  }
  std::string error;
  const auto bytes = s.files.readAll(path, error);
  // Exceptions are off, so malformed text gives a discarded value; a file that could not be read
  // gives null. Both fail the test below and count as damage.
  json file = bytes ? json::parse(bytes->begin(), bytes->end(), nullptr, false) : json();
  const bool sound = bytes && !file.is_discarded() && file.is_object() && figure(file, "timePlayed", timePlayed) &&
                     figure(file, "coinsEarned", coinsEarned) && figure(file, "coinsOffline", coinsOffline) &&
                     figure(file, "bestPerSecond", bestPerSecond) && count(file, "overclocks", overclocks) &&
                     count(file, "adsWatched", adsWatched) && file.contains("started") &&
                     file["started"].is_string();
  platform::DateTime when;
  if (sound && platform::DateTime::parseIso(file["started"].get<std::string>(), when)) {
    // The parsed date is written out afresh, so started holds text made by toIso(), which save()
    // prints between quotes without escaping.
    started = when.toIso();
    return;
  }
  // Never over an earlier kept copy; a file that cannot be moved aside is not written over.
  const auto aside = platform::keepAside(s.files, path, ".corrupt", error);
  // While this is set, save() still folds in the tally but skips the write, so the panel goes on
  // counting for this session.
  keptInPlace_ = !aside;
  s.log.error("Statistics file " + path + " is damaged" +
              (aside ? "; kept as " + aside->string() : "; could not keep it aside (" + error + "), not saving them") +
              ", counting from zero");
  fresh();
}

void Statistics::take() {
  // Worked out from the two starting points rather than added to, so extra calls do not count time
  // twice. With 100 s loaded, a start at 20 and now at 50, it gives 130.
  timePlayed = playedBefore_ + platform::secondsFromTicks(runtime().loop().now()) - sessionStart_;
  coinsEarned += tally_->earned;
  coinsOffline += tally_->offline;
  // A peak, not a sum: the larger value stays.
  bestPerSecond = std::max(bestPerSecond, tally_->bestTick);
  overclocks += tally_->overclocks;
  adsWatched += tally_->adsWatched;
  *tally_ = Tally(runtime());
}

// All eight shop pointers must be set; they are used without a check.
void Statistics::countPurchases() {
  purchases[0] = units(cpuShop->getOwned());
  purchases[1] = units(unitsOf(gpuShop->getOwned()) + unitsOf(gpuShop->getOwned2()));
  purchases[2] = units(unitsOf(ramShopOne->getOwned()) + unitsOf(ramShopTwo->getOwned()) +
                       unitsOf(ramShopThree->getOwned()) + unitsOf(ramShopFour->getOwned()));
  purchases[3] = units(psuShop->getBought());
  purchases[4] = units(coolingShop->getBought());
}

void Statistics::refresh() {
  take();
  countPurchases();
  // The text is built only while the panel is in sight; the figures above are brought up to date
  // either way.
  if (statsPanel != nullptr && statsPanel->shown()) writeText();
}

void Statistics::writeText() {
  if (statsText == nullptr) return;
  const std::string pattern = services().prefs.getString("formatString");
  const auto coins = [&](double value) {
    // Below 10000 the fixed "0.0" pattern is used; from 10000 on, the "formatString" preference
    // decides.
    appendNumber(text_, value, Precision::Double, value >= 10000 ? std::string_view(pattern) : "0.0");
  };
  text_.clear();
  text_ += "Time played: ";
  appendDuration(text_, timePlayed);
  text_ += "\nCoins earned: ";
  coins(coinsEarned);
  text_ += "\nEarned offline: ";
  coins(coinsOffline);
  text_ += "\nBest income: ";
  coins(bestPerSecond);
  text_ += "/S\nPurchases: CPU " + std::to_string(purchases[0]) + ", GPU " + std::to_string(purchases[1]) +
           ", RAM " + std::to_string(purchases[2]) + ",\nPSU " + std::to_string(purchases[3]) + ", cooling " +
           std::to_string(purchases[4]) + "\nOverclocks: " + std::to_string(overclocks) +
           "\nAds watched: " + std::to_string(adsWatched) + "\nRig started: " + started.substr(0, 10);
  statsText->setText(text_);
}

void Statistics::save() {
  take();
  // Written by hand into the kept buffer: the file is rewritten every few seconds.
  char line[512];
  // Seventeen significant digits let a double read back as exactly the same value, so saving and
  // loading again and again does not shift the figures.
  const int n = std::snprintf(line, sizeof line,
                              "{\n \"timePlayed\": %.17g,\n \"coinsEarned\": %.17g,\n \"coinsOffline\": %.17g,\n"
                              " \"bestPerSecond\": %.17g,\n \"overclocks\": %d,\n \"adsWatched\": %d,\n"
                              " \"started\": \"%s\"\n}\n",
                              timePlayed, coinsEarned, coinsOffline, bestPerSecond, overclocks, adsWatched,
                              started.c_str());
  // snprintf returns the length it wanted, so a value of 512 or more means the text was cut. Cut
  // JSON must not replace a whole file.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof line || keptInPlace_) return;
  platform::Services& s = services();
  std::string error;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(line), static_cast<std::size_t>(n));
  // After a failed write the figures are still in the members, so the next save tries again with
  // them.
  if (!s.files.writeAtomic(file_, bytes, error)) s.log.error("Statistics could not be saved: " + error);
}

}  // namespace coinrig::game
