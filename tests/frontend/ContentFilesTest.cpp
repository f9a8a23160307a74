// The clip files, picture sizes and the shipped art and sounds the renderer draws from.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>
#include <stdlib.h>
#include <unistd.h>

#include "GameHost.h"
#include "coinrig/frontend/Clips.h"
#include "coinrig/frontend/Renderer.h"
#include "coinrig/platform/Log.h"
#include "coinrig/runtime/Resources.h"

namespace coinrig::frontend {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Sizes round up to the next step, and the ends are clamped: zero and negative input give the
// smallest size, 8, and a huge one stops at 4096. For example 100 lies between 96 and 104 and
// becomes 104, while 513 is just past 512 and goes a whole step of 64 up, to 576.
TEST(RasterSizeTest, PictureSizesComeInFewSteps) {
  EXPECT_EQ(quantisedPixels(0), 8);
  EXPECT_EQ(quantisedPixels(-5), 8);
  EXPECT_EQ(quantisedPixels(100), 104);  // steps of 8 between 64 and 128
  EXPECT_EQ(quantisedPixels(104), 104);
  EXPECT_EQ(quantisedPixels(513), 576);  // steps of 64 between 512 and 1024
  EXPECT_EQ(quantisedPixels(1e9f), 4096);
  // A picture growing by one pixel a frame from 100 to 400 is rasterised a few dozen times.
  int sizes = 0, last = 0;
  // Counts changes of size rather than widths. No result equals the initial 0, so the first width
  // counts as a change too, and the 301 widths tried may cause at most 24 of them.
  for (int p = 100; p <= 400; ++p) {
    if (quantisedPixels(static_cast<float>(p)) != last) ++sizes;
    last = quantisedPixels(static_cast<float>(p));
  }
  EXPECT_LE(sizes, 24);
}

TEST(ClipTest, ClipFilesAreCheckedLayerByLayer) {
  struct Case {
    const char* text;
    // For a refused file this is a part of the message, not all of it, so the wording around it
    // can change without breaking the case.
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {R"({"layers": [{"picture": "a"}, {"picture": "b", "spin": -90, "scale": 0.5}]})", ""},
      {R"({"layers": [{"frames": ["a", "b"], "fps": 12}]})", ""},
      {R"({"layers": []})", ""},
      {R"(not json)", "not valid JSON"},
      {R"({"layers": [{"picture": "a"}], "extra": 1})", "expected"},
      {R"({"layers": [{"spin": 10}]})", "layers/0: a layer needs a picture or frames"},
      {R"({"layers": [{"picture": "a"}, {"picture": 3}]})", "layers/1: 'picture' must be a string"},
      {R"({"layers": [{"picture": "a", "speed": 2}]})", "unknown key 'speed'"},
      {R"({"layers": [{"frames": ["a"], "fps": -1}]})", "cannot be negative"},
      {R"({"layers": [{"frames": ["a", 2]}]})", "'frames' must be an array of pictures"},
  };
  for (const Case& c : cases) {
    Clip clip;
    std::string error;
    const bool ok = ClipLibrary::parse(c.text, clip, error);
    // The table's empty error text stands for "must parse", so the return value is compared with
    // that before any message is looked at.
    EXPECT_EQ(ok, *c.error == '\0') << c.text << ": " << error;
    if (!ok) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
  }
}

// Time is in seconds, and both the frame and the angle are worked out from the time passed in, so
// the calls may come in any order.
TEST(ClipTest, FramesStepAtTheirRateAndSpinsTurn) {
  ClipLayer frames;
  frames.frames = {"f0", "f1", "f2"};
  frames.fps = 10;
  EXPECT_EQ(frames.pictureAt(0), "f0");
  // At 10 frames a second 0.15 s is 1.5 frames in, which is still index 1. At 0.35 s the index is
  // 3, which wraps to 0 in a list of three.
  EXPECT_EQ(frames.pictureAt(0.15), "f1");
  EXPECT_EQ(frames.pictureAt(0.35), "f0");  // wraps around
  // A time before the start counts backwards: -0.05 s is half a frame early, so it belongs to
  // frame -1, which wraps to the last one. Truncating towards zero would give f0 instead.
  EXPECT_EQ(frames.pictureAt(-0.05), "f2");
  ClipLayer spin;
  spin.picture = "blades";
  spin.spin = -720;
  EXPECT_EQ(spin.pictureAt(12.3), "blades");
  // The spin is in degrees a second and its sign is kept: -720 for a quarter of a second is -180.
  EXPECT_FLOAT_EQ(spin.angleAt(0.25), -180);
}

TEST(ClipTest, TheShippedClipsAllLoadAndNameOnlyPicturesThatExist) {
  runtime::Resources resources(COINRIG_TEST_CONTENT_DIR);
  platform::MemoryLog log;
  // Building the library loads the clips and reports problems to the log, so the log is checked
  // before any clip is looked up.
  ClipLibrary clips(std::filesystem::path(COINRIG_TEST_CONTENT_DIR) / "animations", resources, log);
  EXPECT_TRUE(log.lines.empty()) << (log.lines.empty() ? "" : log.lines.front());
  // Every index the rig sets on its animations has a clip.
  for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 25}) EXPECT_NE(clips.find("cpu_fan", k), nullptr) << k;
  for (int k : {5, 6, 8, 9, 10}) EXPECT_NE(clips.find("aio", k), nullptr) << k;
  for (int k : {6, 8, 10}) {
    EXPECT_NE(clips.find("casefan", k), nullptr) << k;
    EXPECT_NE(clips.find("casefan_vertical", k), nullptr) << k;
  }
}

TEST(ArtTest, EveryPicturePathTheRigAsksForExists) {
  runtime::Resources resources(COINRIG_TEST_CONTENT_DIR);
  // Paths are gathered here first and checked together at the end, so one run lists every missing
  // picture.
  std::vector<std::string> paths;
  for (int n = 1; n <= 50; ++n) paths.push_back("gpus/gpu" + std::to_string(n));
  for (int n = 11; n <= 24; ++n) paths.push_back("coolers/cooler" + std::to_string(n));
  for (int n : {1, 2, 3, 4, 7}) paths.push_back("AIO/aio_" + std::to_string(n));
  for (int n = 1; n <= 10; ++n) {
    paths.push_back("CaseFans/casefan_" + std::to_string(n));
    paths.push_back("CaseFans/casefan_" + std::to_string(n) + "_vertical");
  }
  // The case's own part pictures, by installed index (0: the stock part).
  for (int n = 0; n <= 50; ++n) paths.push_back("cpus/cpu" + std::to_string(n));
  for (int n = 0; n <= 17; ++n) paths.push_back("psus/psu" + std::to_string(n));
  for (int n = 0; n <= 50; ++n) paths.push_back("rams/ram" + std::to_string(n));
  // And every picture the screen data names.
  const fs::path screens = fs::path(COINRIG_TEST_CONTENT_DIR) / "screens";
  // A std::function, because the lambda calls itself by name to go down through nested objects and
  // arrays.
  std::function<void(const json&)> collect = [&](const json& value) {
    if (value.is_object()) {
      for (const auto& [key, item] : value.items()) {
        const bool named = item.is_string() && (key == "picture" || key.ends_with("Sprite"));
        // A prefix that an index completes, checked above.
        if (key.ends_with("Pictures")) continue;
        // Fields such as the format pictures: a text inside one of the picture folders.
        const bool inFolder = item.is_string() && item.get<std::string>().find('/') != std::string::npos &&
                              fs::is_directory(resources.contentDir() / "pictures" /
                                               fs::path(item.get<std::string>()).parent_path());
        // A text under another key counts only if its parent is a real picture folder: "cpus/cpu3"
        // is taken, while a label such as "0.0/S" is not, unless a folder "0.0" exists. Anything
        // not taken is searched further, which does nothing for plain values.
        if (named || inFolder)
          paths.push_back(item.get<std::string>());
        else
          collect(item);
      }
    } else if (value.is_array()) {
      for (const json& item : value) collect(item);
    }
  };
  for (const auto& entry : fs::recursive_directory_iterator(screens)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    // With exceptions turned off, text that doesn't parse gives a discarded value, which is
    // neither object nor array, so collect adds nothing for it.
    collect(json::parse(in, nullptr, false));
  }
  EXPECT_GT(paths.size(), 100u);
  for (const std::string& path : paths) EXPECT_TRUE(resources.hasPicture(path)) << path;
}

}  // namespace
}  // namespace coinrig::frontend

namespace coinrig::frontend {
namespace {

TEST(SoundFilesTest, EverySoundSourceOfTheScreensHasItsClipAndTheShopsSoundApart) {
  runtime::Resources resources(COINRIG_TEST_CONTENT_DIR);
  // A set, so a clip shared by several sources counts once towards the eight expected below.
  std::set<std::string> clips;
  std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& value) {
    if (value.is_object()) {
      // The tests run in this order because indexing a const object with a missing key is not
      // allowed in this library.
      if (value.contains("sound") && value["sound"].is_object() && value["sound"].contains("clip"))
        clips.insert(value["sound"]["clip"].get<std::string>());
      for (const auto& [key, item] : value.items()) collect(item);
    } else if (value.is_array()) {
      for (const auto& item : value) collect(item);
    }
  };
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           std::filesystem::path(COINRIG_TEST_CONTENT_DIR) / "screens")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    collect(nlohmann::json::parse(in, nullptr, false));
  }
  for (const std::string& clip : clips) EXPECT_FALSE(resources.soundFile(clip).empty()) << clip;
  // Five purchase sounds and three running ones.
  EXPECT_GE(clips.size(), 8u);
}

// The window plays what the page plays: each sound as the build encoded it (Ogg Opus), and
// it lasts as long as its source.
TEST(SoundFilesTest, TheWindowPlaysTheBuildsEncodedSoundsAsLongAsTheirSources) {
  // A writable array, since mkdtemp replaces the X's in place; the path is read from it only
  // afterwards.
  char pattern[] = "/tmp/coinrig-sounds-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  {
    app::HostOptions options;
    options.dataDir = dir;
    options.contentDir = COINRIG_TEST_CONTENT_DIR;
    options.logToStderr = false;
    app::GameHost host(options);
    // Set before SDL_Init, which picks the audio driver from the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // decoding needs no sound card
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // The format opened here is what loaded sounds are converted to: 16-bit stereo, 4 bytes a
    // sample frame.
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    int sounds = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(COINRIG_TEST_CONTENT_DIR) / "sounds")) {
      if (entry.path().extension() != ".wav") continue;
      const std::string clip = entry.path().stem().string();
      const fs::path played = host.runtime().resources().soundFile(clip);
      EXPECT_EQ(played, fs::path(COINRIG_TEST_SOUNDS_DIR) / (clip + ".opus")) << clip;
      // Both files are decoded to the opened format, so their byte lengths can be compared
      // directly. The tolerance of 44100 * 4 / 100 is 1764 bytes, or 441 sample frames.
      Mix_Chunk* encoded = Mix_LoadWAV(played.string().c_str());
      Mix_Chunk* source = Mix_LoadWAV(entry.path().string().c_str());
      ASSERT_NE(encoded, nullptr) << clip << ": " << Mix_GetError();
      ASSERT_NE(source, nullptr) << clip << ": " << Mix_GetError();
      // Within a hundredth of a second (a few samples of resampling either way).
      EXPECT_NEAR(static_cast<double>(encoded->alen), static_cast<double>(source->alen), 44100 * 4 / 100.0) << clip;
      // The encoded file must be under a quarter of its source: 400000 bytes of WAV allow fewer
      // than 100000.
      EXPECT_LT(fs::file_size(played) * 4, fs::file_size(entry.path())) << clip << ": encoded smaller";
      // Loaded chunks belong to the caller and are freed while the mixer is still open.
      Mix_FreeChunk(encoded);
      Mix_FreeChunk(source);
      ++sounds;
    }
    // Also keeps the test from passing when the loop finds no sources.
    EXPECT_EQ(sounds, 8);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // Runs after the inner block has ended, so the host that uses this directory is already
  // destroyed.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace coinrig::frontend
