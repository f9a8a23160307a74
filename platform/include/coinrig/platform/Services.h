#pragma once

#include <filesystem>

#include "coinrig/platform/Identity.h"
#include "coinrig/platform/Settings.h"

namespace coinrig::platform {

class Log;
class FileSystem;
class PreferenceStore;
class Clock;
class Random;
class AdService;
class GamesService;
class AppServices;
class ServiceScreens;

// Everything the game takes from the device, handed down as one bundle.
struct Services {
  Log& log;
  FileSystem& files;
  PreferenceStore& prefs;
  Clock& clock;
  Random& random;
  AdService& ads;
  GamesService& games;
  AppServices& appServices;
  PlatformId platform = PlatformId::Android;
  DeploymentSettings settings;
  // The persistent data directory exactly as the platform reports it (no trailing slash).
  std::string dataPath;
  // The ad and games screens the game draws itself, where the services have none of their
  // own (the local stand-ins); null on a platform whose services draw them.
  ServiceScreens* screens = nullptr;
};

}  // namespace coinrig::platform
