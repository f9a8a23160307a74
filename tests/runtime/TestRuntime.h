/*
 * Supplies tests with a complete Runtime whose files live under a directory made for that
 * instance. Callers first adjust the public members, such as the registry, resources and screen
 * paths, then call runtime(), which builds the Runtime on first use and returns the same one
 * afterwards.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>


#include "../platform/TestSupport.h"
#include "coinrig/platform/Ads.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Games.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Random.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"

namespace coinrig::runtime {

// A runtime on simulated services in a fresh temporary data directory.
class TestRuntime {
 public:
  TestRuntime()
      : dir_(makeDir()),
        prefs(files, log, dir_ / "prefs.json"),
        clock(loop, platform::DateTime::fromCivil(2026, 1, 1)),
        random(1),
        ads(loop),
        games(loop, files, log, dir_ / "games.json"),
        appServices(loop),
        services{log, files, prefs, clock, random, ads, games, appServices,
                 platform::PlatformId::Android, {}, dir_.string()} {}
  ~TestRuntime() {
    // The Runtime goes before the directory it may still be using. The error_code overload below
    // reports a failed removal without throwing, which matters inside a destructor.
    runtime_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const std::filesystem::path& dir() const { return dir_; }
  Runtime& runtime() {
    if (!runtime_) runtime_ = std::make_unique<Runtime>(services, loop, registry, resources, screens);
    return *runtime_;
  }

 private:
  static std::filesystem::path makeDir() { return platform::test::makeFreshDirectory("coinrig-test-"); }

  // Members initialise in declaration order, so the directory must precede the stores that take
  // paths inside it, the loop its dependents, and services everything it is built from.
  std::filesystem::path dir_;

 public:
  FrameLoop loop;
  platform::MemoryLog log;
  platform::RealFileSystem files{false};
  platform::FilePreferenceStore prefs;
  VirtualWallClock clock;
  platform::SeededRandom random;
  platform::SimulatedAdService ads;
  platform::SimulatedGamesService games;
  platform::SimulatedAppServices appServices;
  platform::Services services;
  ComponentRegistry registry;
  Resources resources;
  std::map<int, std::filesystem::path> screens;

 private:
  std::unique_ptr<Runtime> runtime_;
};

}  // namespace coinrig::runtime
