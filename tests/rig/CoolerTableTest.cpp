// The cooler display: what each of the fifty coolers shows on the processor, the all-in-one
// cooler and the case fans, right after it is bought and again when a restart restores it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RigScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

enum class Cpu { Unchanged, Anim, AnimOn, Picture, Off };
enum class Aio { None, Picture, StillPicture, Anim };

struct Row {
  int n;             // installed cooler index, catalogue entry n - 1
  const char* name;  // the catalogue entry
  Cpu cpu;
  int k;             // processor clip or picture number
  int left, top, right;  // case-fan models, 0 = position untouched
  Aio aio = Aio::None;
  int aioK = 0;
};

// Written out row by row rather than derived, so that it checks the game's table.
const std::vector<Row> kRows = {
    {1, "Stock Wintel Fan", Cpu::Anim, 1, 0, 0, 0},
    {2, "ARCTIC Alpine AM4", Cpu::Anim, 2, 0, 0, 0},
    {3, "ARCTIC Alpine 12", Cpu::Anim, 3, 0, 0, 0},
    {4, "ARCTIC Alpine 64", Cpu::Anim, 4, 0, 0, 0},
    {5, "UNLOCK CASE FAN 1", Cpu::Unchanged, 0, 0, 0, 0},
    {6, "Thermaltake CL-P0497", Cpu::Anim, 5, 0, 0, 0},
    {7, "ARCTIC Alpine 12 CO", Cpu::Anim, 6, 0, 0, 0},
    {8, "ARCTIC F9 TC (Fan)", Cpu::Anim, 6, 1, 0, 0},
    {9, "Deepcool THETA 20", Cpu::Anim, 7, 0, 0, 0},
    {10, "Thermaltake CLP0556", Cpu::Anim, 8, 0, 0, 0},
    {11, "Apevia CF4S-BK (Fan)", Cpu::Anim, 8, 1, 0, 0},
    {12, "ARCTIC Alpine 7 Pro", Cpu::Anim, 9, 1, 0, 0},
    {13, "ARCTIC Alpine 12 Pro", Cpu::Anim, 10, 1, 0, 0},
    {14, "Rosewill ROCC-16002", Cpu::Picture, 11, 0, 0, 0},
    {15, "UNLOCK CASE FAN 2", Cpu::Picture, 11, 0, 0, 0},
    {16, "ARCTIC Arctic F8 (Fan)", Cpu::Picture, 11, 2, 2, 0},
    {17, "upHere C92", Cpu::Picture, 12, 0, 0, 0},
    {18, "Silverstone HE02-V2", Cpu::Picture, 13, 0, 0, 0},
    {19, "Prolimatech PRO", Cpu::Picture, 14, 0, 0, 0},
    {20, "ARCTIC P12 (Fan)", Cpu::Picture, 14, 3, 3, 0},
    {21, "Silverstone HE02", Cpu::Picture, 15, 3, 3, 0},
    {22, "be quiet! Dark Rock 4", Cpu::Picture, 16, 3, 3, 0},
    {23, "Noctua TR4-SP3", Cpu::Picture, 17, 3, 3, 0},
    {24, "ARCTIC P8 Silent (Fan)", Cpu::Picture, 17, 3, 3, 0},
    {25, "Scythe Mugen 5", Cpu::Picture, 18, 3, 3, 0},
    {26, "be quiet! Dark Rock Pro TR4", Cpu::Picture, 19, 3, 3, 0},
    {27, "Deepcool ASSASSIN III", Cpu::Picture, 20, 3, 3, 0},
    {28, "Logisys CF120RD (Fan)", Cpu::Picture, 21, 4, 4, 0},
    {29, "Thermaltake CLP0579", Cpu::Picture, 21, 5, 5, 0},
    {30, "ARCTIC Freezer 33 Plus", Cpu::Picture, 22, 5, 5, 0},
    {31, "Scythe Kotetsu Mark II", Cpu::Picture, 23, 5, 5, 0},
    {32, "Kingwin CFMC-012LB (Fan)", Cpu::Picture, 23, 6, 6, 0},
    {33, "Antec Performance Max", Cpu::Picture, 24, 6, 6, 0},
    {34, "Cooler Master MA410M", Cpu::AnimOn, 25, 6, 6, 0},
    {35, "UNLOCK DOUBLE FAN", Cpu::AnimOn, 25, 6, 6, 6},
    {36, "Antec True Quiet 120 (Fan)", Cpu::AnimOn, 25, 7, 7, 7},
    {37, "In Win Sirius ASL120 (Fan)", Cpu::AnimOn, 25, 8, 8, 8},
    {38, "Corsair H80i (AIO)", Cpu::Off, 0, 8, 8, 0, Aio::Picture, 1},
    {39, "Alphacool Eisbaer (AIO)", Cpu::Off, 0, 8, 8, 0, Aio::Picture, 2},
    {40, "Fractal Design Celsius (AIO)", Cpu::Off, 0, 8, 8, 0, Aio::Picture, 3},
    {41, "Fractal Design Prisma (Fan)", Cpu::Off, 0, 9, 9, 0, Aio::Picture, 3},
    {42, "NZXT Kraken X62 (AIO)", Cpu::Off, 0, 9, 9, 0, Aio::Picture, 4},
    {43, "Deepcool CASTLE 360EX (AIO)", Cpu::Off, 0, 9, 9, 0, Aio::Anim, 5},
    {44, "EVGA CLC 360 (AIO)", Cpu::Off, 0, 9, 9, 0, Aio::Anim, 6},
    {45, "SilenX EFX-12-15B (Fan)", Cpu::Off, 0, 6, 6, 0, Aio::Anim, 6},
    {46, "SilentiumPC Navis 120 (AIO)", Cpu::Off, 0, 6, 6, 0, Aio::StillPicture, 7},
    {47, "Corsair H115i (AIO)", Cpu::Off, 0, 6, 6, 0, Aio::Anim, 8},
    {48, "Thermaltake Water 360 (AIO)", Cpu::Off, 0, 6, 6, 0, Aio::Anim, 9},
    {49, "Cooler Master MF120R (Fan)", Cpu::Off, 0, 10, 10, 0, Aio::Anim, 9},
    {50, "Thermaltake Floe 360 (AIO)", Cpu::Off, 0, 10, 10, 0, Aio::Anim, 10},
};

// How the case starts: the authored enabled flags of the animations (the real content, or
// the inverted copy), which every row that leaves a part alone must keep.
struct Start {
  bool cpuAnim;
  bool aioAnim;
  bool fanAnim;
  bool aioShown;
};
constexpr Start kReal{true, false, false, false};
constexpr Start kInverted{false, true, true, true};

json picture(const std::string& path) { return path.empty() ? json(nullptr) : json(path); }

bool animatedFan(int model) { return model == 6 || model == 8 || model == 10; }

// The look of one case-fan position after model `m` is installed there (0: untouched).
json fanLook(int m, bool vertical, const Start& s) {
  std::string path;
  if (m > 0 && !animatedFan(m)) path = "CaseFans/casefan_" + std::to_string(m) + (vertical ? "_vertical" : "");
  return {{"installed", m},
          {"animEnabled", animatedFan(m) ? true : (m > 0 ? false : s.fanAnim)},
          {"animIndex", animatedFan(m) ? m : 0},
          {"picture", picture(path)}};
}

// Everything a row decides, before any visibility pass has run.
json expectedLook(const Row& r, const Start& s) {
  const bool anim = r.cpu == Cpu::Anim || r.cpu == Cpu::AnimOn;
  json look;
  look["cpuAnimEnabled"] = r.cpu == Cpu::AnimOn ? true : (r.cpu == Cpu::Picture ? false : s.cpuAnim);
  look["cpuAnimIndex"] = anim ? r.k : 0;
  look["cpuPicture"] = picture(r.cpu == Cpu::Picture ? "coolers/cooler" + std::to_string(r.k) : "");
  look["cpuImageEnabled"] = r.cpu != Cpu::Off;
  look["cpuFanActive"] = r.cpu != Cpu::Off;
  look["aioShown"] = r.aio != Aio::None ? true : s.aioShown;
  const bool aioPicture = r.aio == Aio::Picture || r.aio == Aio::StillPicture;
  look["aioPicture"] = picture(aioPicture ? "AIO/aio_" + std::to_string(r.aioK) : "");
  look["aioAnimEnabled"] = r.aio == Aio::Anim ? true : (r.aio == Aio::StillPicture ? false : s.aioAnim);
  look["aioAnimIndex"] = r.aio == Aio::Anim ? r.aioK : 0;
  look["left"] = fanLook(r.left, true, s);
  look["top"] = fanLook(r.top, false, s);
  look["right"] = fanLook(r.right, true, s);
  // The all-in-one rows give up the right position; every install marks its own owned.
  look["rightOwned"] = r.right > 0;
  return look;
}

// The observed counterpart of expectedLook, from `inspect Installed`, `inspect CaseFans`,
// `inspect CPUFan` and `element cpu_fan`, `element aio`.
json observedLook(const json& installed, const json& fans, const json& cpuFan, const json& cpuFanElement,
                  const json& aioElement) {
  json look;
  look["cpuAnimEnabled"] = installed["cpuFanAnim"]["enabled"];
  look["cpuAnimIndex"] = installed["cpuFanAnim"]["index"];
  look["cpuPicture"] = installed["cpuFanImage"]["picture"];
  look["cpuImageEnabled"] = cpuFanElement["imageEnabled"];
  look["cpuFanActive"] = cpuFan["active"];
  look["aioShown"] = aioElement["activeSelf"];
  look["aioPicture"] = installed["aioImage"]["picture"];
  look["aioAnimEnabled"] = installed["aioAnimator"]["enabled"];
  look["aioAnimIndex"] = installed["aioAnimator"]["index"];
  for (const char* p : {"left", "top", "right"}) {
    const std::string position = p;
    look[position] = {{"installed", fans[position + "Installed"]},
                      {"animEnabled", fans[position + "_fan_anim"]["enabled"]},
                      {"animIndex", fans[position + "_fan_anim"]["index"]},
                      {"picture", fans[position + "_fan"]["picture"]}};
  }
  look["rightOwned"] = fans["rightOwned"];
  return look;
}

// Script lines that print, in this order, the five parts observedLook reads.
constexpr const char* kObserve = "inspect Installed\ninspect CaseFans\ninspect CPUFan\nelement cpu_fan\nelement aio\n";
// After one visibility pass: the fans and the case-fan state again.
constexpr const char* kAfterPass = "advance 0.2\ninspect CaseFans\nelement top_fan\nelement left_fan\nelement right_fan\n";

// The n-th launch's kObserve; each launch's kAfterPass prints CaseFans once more.
json lookAt(const ScriptHarness::Result& r, std::size_t n) {
  return observedLook(fields(r, "Installed", n), fields(r, "CaseFans", 2 * n), fields(r, "CPUFan", n),
                      r.out("element cpu_fan", n), r.out("element aio", n));
}

// The visibility pass shows each owned position and stops the right fan's animation while
// the right position is not owned.
// The n-th launch's kAfterPass.
void expectPassed(const ScriptHarness::Result& r, std::size_t n, const Row& row) {
  const json& fans = fields(r, "CaseFans", 2 * n + 1);
  EXPECT_EQ(r.out("element top_fan", n)["activeSelf"], fans["topOwned"]);
  EXPECT_EQ(r.out("element left_fan", n)["activeSelf"], fans["leftOwned"]);
  EXPECT_EQ(r.out("element right_fan", n)["activeSelf"], fans["rightOwned"]);
  EXPECT_EQ(fans["right_fan_anim"]["enabled"], row.right > 0 && animatedFan(row.right));
}

void PrintTo(const Row& row, std::ostream* out) { *out << "cooler " << row.n << " \"" << row.name << '"'; }

class CoolerTable : public ::testing::TestWithParam<Row> {};

TEST_P(CoolerTable, BuyingTheCoolerShowsItsRowAndARestartShowsItAgain) {
  const Row& row = GetParam();
  ScriptHarness harness;
  writeBalance(harness, 1e30);
  const std::string button = "cooling_" + std::to_string(row.n - 1);
  const std::string script = "launch main\ntap shop_cooling\nelement " + button + "\ntap " + button + "\n" +
                             kObserve + kAfterPass + "quit\nlaunch main\n" + kObserve + kAfterPass;
  auto r = harness.run(script, rigOptions());
  ASSERT_EQ(r.status, 0) << lastLine(r);
  ASSERT_EQ(r.lines.size(), 19u);
  EXPECT_EQ(r.out("element " + button)["children"][0]["text"], row.name);

  const json bought = lookAt(r, 0);
  EXPECT_EQ(bought, expectedLook(row, kReal));
  EXPECT_EQ(fields(r, "Installed")["coolerInstalled"], row.n);
  // The shop marks the left position owned from entry 4 on and the top from entry 14 on.
  const json& fans = fields(r, "CaseFans", 1);
  EXPECT_EQ(fans["leftOwned"], row.left > 0 || row.n >= 5);
  EXPECT_EQ(fans["topOwned"], row.top > 0 || row.n >= 15);
  expectPassed(r, 0, row);

  // After the restart the case looks exactly as right after the purchase.
  EXPECT_EQ(fields(r, "Installed", 1)["coolerInstalled"], row.n);
  EXPECT_EQ(lookAt(r, 1), bought);
  // The restarted component also holds the record it loaded; everything else is the same.
  json restarted = fields(r, "CaseFans", 3);
  restarted.erase("data");
  json before = fields(r, "CaseFans", 1);
  before.erase("data");
  EXPECT_EQ(restarted, before);
  for (const char* fan : {"element top_fan", "element left_fan", "element right_fan"}) {
    EXPECT_EQ(r.out(fan, 1)["activeSelf"], r.out(fan)["activeSelf"]) << fan;
  }
}

TEST_P(CoolerTable, RestoringTheSavedCoolerShowsItsRowOverEitherStartingLook) {
  const Row& row = GetParam();
  for (const bool inverted : {false, true}) {
    SCOPED_TRACE(inverted ? "inverted start" : "authored start");
    ScriptHarness harness;
    persistence::InstalledData installed{0, row.n, 0, 0, 0};
    writeRecord(harness, installed);
    auto r = harness.run(std::string("launch main\n") + kObserve + "files\n" + kAfterPass, rigOptions(inverted));
    ASSERT_EQ(r.status, 0) << lastLine(r);
    EXPECT_EQ(lookAt(r, 0), expectedLook(row, inverted ? kInverted : kReal));
    EXPECT_EQ(fields(r, "Installed")["coolerInstalled"], row.n);
    const json& fans = fields(r, "CaseFans", 1);
    EXPECT_EQ(fans["leftOwned"], row.left > 0);
    EXPECT_EQ(fans["topOwned"], row.top > 0);
    expectPassed(r, 0, row);
    // A row without fans leaves the case fans alone: their record is written only by them.
    const bool touchesFans = row.left > 0 || row.top > 0 || row.right > 0 || row.aio != Aio::None;
    EXPECT_EQ(r.out("files")["files"].contains("caseFans.data"), touchesFans);
  }
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) { return "cooler" + std::to_string(info.param.n); }

INSTANTIATE_TEST_SUITE_P(EveryCooler, CoolerTable, ::testing::ValuesIn(kRows), rowName);

}  // namespace
}  // namespace coinrig::app
