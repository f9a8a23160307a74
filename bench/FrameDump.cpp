// What the game shows and saves, frame after frame, for comparing two builds: the late-game
// rig (tests/soak/LateGame.h) with an overclock running, played for a while (idling at the
// heat's ceiling, the menu and every shop opened, rows bought, the format switched; past 600 s
// the bulk amounts too), and at every EVERY-th frame one line with a hash of every element's
// state as the script's `element` prints it (labels, pictures, positions, animations), one of every component's
// fields as `inspect` prints them, and one of the data directory's saved files (the log
// left out), byte for byte, once the frame's saves are written. The wall clock starts at a
// fixed date; run both builds with the same TZ.
//
//     frame_dump OUT [SECONDS] [EVERY] [FULL_FRAME]
//
// Two builds' OUT files are the same when the builds show and save the same at every dumped
// frame (`cmp`); FULL_FRAME writes that frame's whole dump to OUT.full to find the difference.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameHost.h"
#include "LateGame.h"
#include "TestSupport.h"
#include "coinrig/runtime/Inspect.h"
#include "coinrig/runtime/Registry.h"

namespace {

using coinrig::app::GameHost;
using coinrig::app::HostOptions;
namespace fs = std::filesystem;

struct Hash {
  std::uint64_t value = 1469598103934665603ull;
  void add(const std::string& text) {
    for (const unsigned char c : text) value = (value ^ c) * 1099511628211ull;
    value = (value ^ 0xff) * 1099511628211ull;  // ends each part
  }
};

void describeTree(const coinrig::runtime::Element& e, std::vector<std::string>& out) {
  out.push_back(coinrig::runtime::describeElement(e).dump());
  for (const coinrig::runtime::Element* child : e.children()) describeTree(*child, out);
}

class Run {
 public:
  Run(const fs::path& dir)
      : dir_(dir),
        host_((coinrig::soak::writeLateGame(dir),
               HostOptions{dir, COINRIG_BENCH_CONTENT_DIR, coinrig::platform::PlatformId::Android, false, false, 1})) {
    // A fixed date, so that two runs read the same wall clock.
    host_.clock().set(coinrig::platform::DateTime::fromCivil(2027, 1, 4, 12, 0, 0));
    host_.launch(1);
  }
  ~Run() { host_.quit(); }

  coinrig::runtime::Screen& screen() { return *host_.runtime().screen(); }

  void frame() {
    ++frame_;
    host_.runtime().runFrame(frame_ * coinrig::platform::kTicksPerSecond / 60);
  }
  std::int64_t frameNumber() const { return frame_; }

  void tap(const char* name) {
    coinrig::runtime::Element* e = screen().find(name);
    if (e != nullptr && e->shown()) screen().tap(*e);
  }

  // Every element, every component's fields, every file.
  std::vector<std::string> dump() {
    std::vector<std::string> out;
    describeTree(screen().root(), out);
    out.emplace_back("-- components");
    for (const coinrig::runtime::Component* c : screen().components()) {
      coinrig::runtime::Json fields = coinrig::runtime::Json::object();
      for (const auto& field : c->type().fields) fields[field.name] = field.inspect(*c);
      out.push_back(c->element().name() + "/" + std::string(c->typeName()) + " " + fields.dump());
    }
    out.emplace_back("-- files");
    host_.flushSaves();
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir_))
      // The log's lines carry the real time of day: what is saved is compared, not the log.
      if (entry.is_regular_file() && entry.path().extension() != ".log") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      std::string bytes(static_cast<std::size_t>(fs::file_size(file)), '\0');
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.push_back(file.filename().string() + " " + bytes);
    }
    return out;
  }

 private:
  fs::path dir_;
  GameHost host_;
  std::int64_t frame_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "usage: frame_dump OUT [SECONDS] [EVERY] [FULL_FRAME]\n");
    return 2;
  }
  const std::string out = argv[1];
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 600;
  const int every = argc > 3 ? std::max(1, std::atoi(argv[3])) : 30;
  const long long fullFrame = argc > 4 ? std::atoll(argv[4]) : -1;
  coinrig::platform::test::TempDir dir;
  Run run(dir.path());
  std::FILE* lines = std::fopen(out.c_str(), "w");
  if (lines == nullptr) return 1;
  // What is tapped when: menus, every shop, purchases, the format, the overclock.
  const struct {
    int second;
    const char* name;
  } taps[] = {
      {2, "overclock_button"}, {4, "overclock_watch"}, {20, "menu_button"}, {22, "shop_cpu"},
      {24, "cpu_0"}, {25, "cpu_1"}, {27, "shop_gpu"}, {29, "gpu_0"}, {31, "shop_ram"},
      {33, "shop_psu"}, {35, "shop_cooling"}, {37, "format_button"}, {45, "menu_button"},
      {120, "format_button"}, {200, "menu_button"}, {202, "shop_cpu"}, {204, "cpu_2"},
      {206, "menu_button"}, {300, "stats_button"}, {304, "stats_button"},
      // Past the default run, so its lines stay comparable with older builds: the bulk
      // amounts, with purchases and the format switched under them.
      {610, "menu_button"}, {612, "shop_cpu"}, {614, "buy_amount"}, {616, "cpu_13"}, {618, "cpu_31"},
      {620, "shop_ram"}, {622, "buy_amount"}, {624, "ram1_5"}, {626, "format_button"},
      {628, "buy_amount"}, {630, "ram1_6"}, {632, "shop_gpu"}, {634, "gpu1_3"}, {636, "format_button"},
      {638, "buy_amount"}, {640, "gpu2_2"}, {642, "menu_button"},
  };
  const long long total = static_cast<long long>(seconds) * 60;
  for (long long f = 1; f <= total; ++f) {
    for (const auto& t : taps)
      if (static_cast<long long>(t.second) * 60 == f) run.tap(t.name);
    run.frame();
    if (f % every != 0 && f != fullFrame) continue;
    const std::vector<std::string> parts = run.dump();
    Hash tree, fields, files;
    bool inFields = false, inFiles = false;
    for (const std::string& p : parts) {
      if (p == "-- components") inFields = true;
      if (p == "-- files") inFiles = true;
      (inFiles ? files : inFields ? fields : tree).add(p);
    }
    std::fprintf(lines, "frame %lld tree %016llx fields %016llx files %016llx\n", f,
                 static_cast<unsigned long long>(tree.value), static_cast<unsigned long long>(fields.value),
                 static_cast<unsigned long long>(files.value));
    if (f == fullFrame) {
      std::ofstream full(out + ".full", std::ios::binary);
      for (const std::string& p : parts) full << p << '\n';
    }
  }
  std::fclose(lines);
  return 0;
}
