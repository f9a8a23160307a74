// The catalogues as the game's rules table them, checked once here against the data files
// (content/catalogues/) and against what the shops and their rows show. Every other test
// takes names and prices from the data files (Catalogue.h), so changing a price is one line
// of one file and this table.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Catalogue.h"
#include "RecordScript.h"
#include "numbers/NumberPattern.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

float f(const json& value) { return value.get<float>(); }
// The i-th price of a list whose price doubles from row to row: ldexp gives an exact power of two,
// so the cast is the only place that can round. doubling(200, 3) is 200 * 8 = 1600.
float doubling(double first, int i) { return static_cast<float>(first * std::ldexp(1.0, i)); }
// The element name of a list's row, counted from zero: row("gpu1", 3) is "gpu1_3". The same text
// labels the failure traces.
std::string row(const std::string& list, int i) { return list + "_" + std::to_string(i); }

// What the rows show at launch: the price as the normal number format writes it.
std::string launchPrice(float price) { return formatNumber(price, price > 1e15f ? "0.000E0" : "0"); }

// ---- The tables

const char* const kCpus[50] = {
    "i3-2100",  "i3-2130",  "i5-2400S", "i5-2500K", "i7-2600",  "i7-2700K", "i3-3210",
    "i3-3240",  "i5-3330S", "i5-3570K", "i7-3820",  "i7-3930K", "i3-4170",  "i3-4330",
    "i5-4440",  "i5-4670K", "i7-4770K", "i7-4790K", "i3-5005U", "i3-5157U", "i5-5200U",
    "i5-5350U", "i7-5500U", "i7-5650U", "i3-6100",  "i3-6320",  "i5-6400",  "i5-6600K",
    "i7-6700",  "i7-6700K", "i3-7100",  "i3-7350K", "i5-7400",  "i5-7600K", "i7-7700",
    "i7-7700K", "i3-8100",  "i3-8350K", "i5-8500",  "i5-8600K", "i7-8700",  "i7-8700K",
    "i3-9300",  "i3-9350K", "i5-9600",  "i5-9600K", "i7-9700",  "i7-9700K", "i9-9900",
    "i9-9900K"};


// Models 2 to 47 each slow the processor's heat growth by this much.
constexpr float kCpuHeat = 0.00638f;

// The cards as both lines list them; line 1 sells the second slot's unlock at 34 instead.
const char* const kCards[50] = {
    "GeForce 9600 GT",     "Radeon HD 3750",         "GeForce GTS 150",        "GeForce GTS 295",
    "Radeon HD 4810",      "GeForce GT 320",         "Radeon HD 5550",         "GeForce GT 440",
    "GeForce GT 480",      "Radeon HD 5670",         "GeForce GT 520",         "GeForce GT 545",
    "Radeon HD 6750",      "Radeon HD 6930",         "GeForce GTX 560",        "GeForce GTX 560 Ti",
    "GeForce GT 610",      "Radeon HD 7350",         "GeForce GT 645",         "Radeon HD 7670",
    "GeForce GTX 660",     "GeForce GTX 660 Ti",     "Radeon R9 290",          "Radeon R9 290X",
    "GeForce GTX 750",     "GeForce GTX 750 Ti",     "GeForce GTX 780",        "GeForce GTX 780 Ti",
    "Radeon R9 295X",      "Radeon R9 295X2",        "GeForce GTX TITAN Z",    "Radeon R9 390X",
    "GeForce GTX 980",     "GeForce GTX 980 Ti",     "Radeon RX 470",          "Radeon RX 480",
    "GeForce GTX 1070",    "GeForce GTX 1070 Ti",    "Radeon RX 590",          "GeForce GTX 1080 Ti",
    "Radeon RX 5500",      "GeForce GTX 1660 Ti",    "GeForce GTX 1660 Super", "Radeon RX 5600",
    "GeForce RTX 2060 Super", "Radeon RX 5700",      "GeForce RTX 2070 Super", "Radeon RX 5700 XT",
    "GeForce RTX 2080 Super", "GeForce RTX 2080 Ti"};
// A zero-based index that applies to gpu1 alone. The unlock displaces kCards[34] there, so that
// card is sold only in gpu2 and the cards after it keep their indexes in both lines.
constexpr int kGpuUnlock = 34;

struct Module {
  const char* name;
  // The value of the catalogue's "mining" column, which the row's effect line shows as "+N/S".
  float mining;
};
// The modules every memory shop sells, in order, around the shop's unlock entry; the last
// shop has no unlock and ends with one module more.
const Module kModules[49] = {
    {"DDR1 512MB", 0.1f}, {"DDR1 1GB", 0.2f},   {"DDR1 2GB", 0.3f},   {"DDR1 3GB", 0.4f},
    {"DDR1 4GB", 0.5f},   {"DDR2 512MB", 0.7f}, {"DDR2 1GB", 0.9f},   {"DDR2 2GB", 1.1f},
    {"DDR2 3GB", 1.3f},   {"DDR2 4GB", 1.5f},   {"DDR2 5GB", 1.7f},   {"DDR2 6GB", 1.9f},
    {"DDR2 7GB", 2.1f},   {"DDR2 8GB", 2.3f},   {"DDR3 512MB", 2.6f}, {"DDR3 1GB", 2.9f},
    {"DDR3 2GB", 3.2f},   {"DDR3 3GB", 3.5f},   {"DDR3 4GB", 3.8f},   {"DDR3 5GB", 4.1f},
    {"DDR3 6GB", 4.4f},   {"DDR3 7GB", 4.7f},   {"DDR3 8GB", 5.0f},   {"DDR3 10GB", 5.3f},
    {"DDR3 12GB", 5.6f},  {"DDR3 14GB", 5.9f},  {"DDR3 16GB", 6.2f},  {"DDR4 512MB", 6.6f},
    {"DDR4 1GB", 7.0f},   {"DDR4 2GB", 7.4f},   {"DDR4 3GB", 7.8f},   {"DDR4 4GB", 8.2f},
    {"DDR4 6GB", 8.6f},   {"DDR4 8GB", 9.0f},   {"DDR4 10GB", 9.4f},  {"DDR4 12GB", 9.8f},
    {"DDR4 14GB", 10.2f}, {"DDR4 16GB", 10.6f}, {"DDR4 20GB", 11.0f}, {"DDR4 24GB", 11.4f},
    {"DDR4 28GB", 11.8f}, {"DDR4 32GB", 12.2f}, {"DDR4 40GB", 12.6f}, {"DDR4 48GB", 13.0f},
    {"DDR4 56GB", 13.4f}, {"DDR4 64GB", 13.8f}, {"DDR4 80GB", 14.2f}, {"DDR4 96GB", 14.6f},
    {"DDR4 128GB", 15.0f}};
struct RamList {
  const char* list;
  // Zero-based place of the unlock entry, or -1 for a shop without one. Modules behind the unlock
  // sit one index later than in kModules.
  int unlock;
  // Null where unlock is -1. tabled() reads it only when the index equals unlock, which a loop
  // from 0 never meets for -1, so the null never reaches a std::string.
  const char* unlockName;
};
// With the unlock at 24, ram1 sells kModules[23] at 23 and kModules[24] at 25. In ram3 the unlock
// is the last of the 50 entries, so nothing behind it shifts.
const RamList kRamLists[4] = {
    {"ram1", 24, "UNLOCK SLOT 2"}, {"ram2", 39, "UNLOCK SLOT 3"}, {"ram3", 49, "UNLOCK SLOT 4"}, {"ram4", -1, nullptr}};

struct Supply {
  const char* name;
  double price;  // as written in the rules; the shop holds the nearest float
  // Seconds this supply takes off the clearing period. The column must sum to 30, so a change to
  // one row needs a matching change in another.
  float timer;
  // A fraction, not a percentage: 0.05 is shown as 5%.
  float offline;
};
// Prices are written out because they follow no single rule: they double at first, triple from
// 25000 to 492075000, and the last breaks the pattern. Some do not fit a float exactly; 492075000
// becomes 492075008, which is why tabled() casts before anything is compared.
constexpr Supply kSupplies[17] = {
    {"100 Watts", 390, 0, 0},
    {"125 Watts", 780, 1, 0},
    {"150 Watts", 1560, 1, 0},
    {"200 Watts", 3125, 1, 0},
    {"250 Watts", 6250, 1, 0},
    {"300 Watts", 12500, 1, 0},
    {"400 Watts", 25000, 1, 0.05f},
    {"500 Watts", 75000, 2, 0.05f},
    {"600 Watts", 225000, 2, 0.05f},
    {"700 Watts", 675000, 2, 0.05f},
    {"800 Watts", 2025000, 2, 0.1f},
    {"1000 Watts", 6075000, 2, 0.1f},
    {"1200 Watts", 18225000, 2, 0.1f},
    {"1500 Watts", 54675000, 3, 0.1f},
    {"1800 Watts", 164025000, 3, 0.1f},
    {"2100 Watts", 492075000, 3, 0.1f},
    {"2500 Watts", 1310000000, 3, 0.1f},
};

struct Cooler {
  const char* name;
  double price;
  // Degrees taken off the processor's ceiling. It is 0 for the case fans and the unlock entries.
  float cpuCooling;
  // Degrees taken off the ceiling of both cards. All-in-one coolers have this and cpuCooling above
  // zero.
  float gpuCooling;
};
// The order matters beyond the prices: the case fan unlocks stand at 4, 14 and 34 and the first
// all-in-one at 37, and the cooling shop's tests address them by these indexes. Each degree column
// must sum to 80.
constexpr Cooler kCoolers[50] = {
    {"Stock Wintel Fan", 75.0, 1, 0},
    {"ARCTIC Alpine AM4", 150.0, 1, 0},
    {"ARCTIC Alpine 12", 300.0, 1, 0},
    {"ARCTIC Alpine 64", 600.0, 1, 0},
    {"UNLOCK CASE FAN 1", 1200.0, 0, 2},
    {"Thermaltake CL-P0497", 2400.0, 1, 0},
    {"ARCTIC Alpine 12 CO", 4800.0, 1, 0},
    {"ARCTIC F9 TC (Fan)", 9600.0, 0, 2},
    {"Deepcool THETA 20", 19200.0, 1, 0},
    {"Thermaltake CLP0556", 38400.0, 1, 0},
    {"Apevia CF4S-BK (Fan)", 76800.0, 0, 2},
    {"ARCTIC Alpine 7 Pro", 153600.0, 1, 0},
    {"ARCTIC Alpine 12 Pro", 307200.0, 2, 0},
    {"Rosewill ROCC-16002", 614400.0, 2, 0},
    {"UNLOCK CASE FAN 2", 1228800.0, 0, 2},
    {"ARCTIC Arctic F8 (Fan)", 2457600.0, 0, 2},
    {"upHere C92", 4915200.0, 2, 0},
    {"Silverstone HE02-V2", 9830400.0, 2, 0},
    {"Prolimatech PRO", 19660800.0, 2, 0},
    {"ARCTIC P12 (Fan)", 39321600.0, 0, 2},
    {"Silverstone HE02", 78643200.0, 2, 0},
    {"be quiet! Dark Rock 4", 157286400.0, 2, 0},
    {"Noctua TR4-SP3", 314572800.0, 2, 0},
    {"ARCTIC P8 Silent (Fan)", 629145600.0, 0, 2},
    {"Scythe Mugen 5", 1258291200.0, 3, 0},
    {"be quiet! Dark Rock Pro TR4", 2516582400.0, 3, 0},
    {"Deepcool ASSASSIN III", 5033164800.0, 3, 0},
    {"Logisys CF120RD (Fan)", 10066329600.0, 0, 2},
    {"Thermaltake CLP0579", 20132659200.0, 3, 0},
    {"ARCTIC Freezer 33 Plus", 40265318400.0, 3, 0},
    {"Scythe Kotetsu Mark II", 80530636800.0, 3, 0},
    {"Kingwin CFMC-012LB (Fan)", 161061273600.0, 0, 3},
    {"Antec Performance Max", 322122547200.0, 3, 0},
    {"Cooler Master MA410M", 644245094400.0, 3, 0},
    {"UNLOCK DOUBLE FAN", 1288490188800.0, 0, 3},
    {"Antec True Quiet 120 (Fan)", 2576980377600.0, 0, 3},
    {"In Win Sirius ASL120 (Fan)", 5153960755200.0, 0, 3},
    {"Corsair H80i (AIO)", 10307921510400.0, 3, 3},
    {"Alphacool Eisbaer (AIO)", 20615843020800.0, 3, 3},
    {"Fractal Design Celsius (AIO)", 41231686041600.0, 3, 3},
    {"Fractal Design Prisma (Fan)", 82463372083200.0, 0, 3},
    {"NZXT Kraken X62 (AIO)", 164926744166400.0, 3, 3},
    {"Deepcool CASTLE 360EX (AIO)", 329853488332800.0, 3, 4},
    {"EVGA CLC 360 (AIO)", 659706976665600.0, 3, 4},
    {"SilenX EFX-12-15B (Fan)", 1319413953331200.0, 0, 4},
    {"SilentiumPC Navis 120 (AIO)", 2638827906662400.0, 3, 4},
    {"Corsair H115i (AIO)", 5277655813324800.0, 3, 4},
    {"Thermaltake Water 360 (AIO)", 10555311626649600.0, 3, 4},
    {"Cooler Master MF120R (Fan)", 21110623253299200.0, 0, 6},
    {"Thermaltake Floe 360 (AIO)", 42221246506598400.0, 4, 7},
};

// One entry of a list as tabled.
struct Entry {
  std::string name;
  // Already rounded to float, so it can be compared for equality with what the catalogue and the
  // shop hold.
  float price;
  std::map<std::string, float> numbers;  // the list's own columns
};

// Builds the expected entries of one list from the tables above and never from the data files, so
// the comparison has two independent sides. A name that is not cpu, gpu1, gpu2, psu or cooling is
// looked up among the memory shops, and an unknown one yields an empty vector.
std::vector<Entry> tabled(const std::string& list) {
  std::vector<Entry> out;
  if (list == "cpu") {
    // Mining rises by one per model, from 1 to 50. The heat condition is zero-based: indexes 1 to
    // 46 are models 2 to 47, so the first model and the last three get 0.
    for (int i = 0; i < 50; ++i)
      out.push_back({kCpus[i], doubling(200, i), {{"mining", static_cast<float>(i + 1)}, {"heat", i >= 1 && i <= 46 ? kCpuHeat : 0.0f}}});
  } else if (list == "gpu1" || list == "gpu2") {
    for (int i = 0; i < 50; ++i) {
      const bool unlock = list == "gpu1" && i == kGpuUnlock;
      // The unlock keeps its place in the doubling, 150 * 2^34 = 2576980377600, but mines nothing.
      // The cards around it still mine their index plus one, so gpu1 goes from 34 at index 33 to
      // 36 at index 35.
      out.push_back({unlock ? "UNLOCK GPU SLOT #2" : kCards[i], doubling(150, i), {{"mining", unlock ? 0.0f : static_cast<float>(i + 1)}}});
    }
  } else if (list == "psu") {
    for (const Supply& s : kSupplies) out.push_back({s.name, static_cast<float>(s.price), {{"timer", s.timer}, {"offline", s.offline}}});
  } else if (list == "cooling") {
    for (int i = 0; i < 50; ++i) {
      const Cooler& c = kCoolers[i];
      // Guards the hand-written prices against typing slips, since each must be twice the one
      // before. The check does not stop the loop, so one run reports all rows that are off.
      EXPECT_EQ(c.price, 75.0 * std::ldexp(1.0, i)) << c.name;  // exact in single precision
      out.push_back({c.name, static_cast<float>(c.price), {{"cpu", c.cpuCooling}, {"gpu", c.gpuCooling}}});
    }
  } else {
    for (const RamList& l : kRamLists) {
      // At most one memory shop matches, so the other passes add nothing.
      if (list != l.list) continue;
      for (int i = 0; i < 50; ++i) {
        // The unlock uses up a step of the price doubling: in ram1 it costs 50 * 2^24 = 838860800,
        // and the module after it costs twice that.
        if (i == l.unlock) {
          out.push_back({l.unlockName, doubling(50, i), {{"mining", 0.0f}}});
        } else if (l.unlock < 0 && i == 49) {
          // Has to come before the table lookup: the shop without an unlock needs a fiftieth
          // module, while kModules ends at index 48.
          out.push_back({"DDR4 256GB", doubling(50, i), {{"mining", 16.0f}}});
        } else {
          // Steps back by one behind the unlock, so no module is skipped: in ram2 (unlock 39),
          // entry 38 reads kModules[38] and entry 40 reads kModules[39]. The test for unlock >= 0
          // keeps -1 from shifting the whole of ram4.
          const Module& m = kModules[l.unlock >= 0 && i > l.unlock ? i - 1 : i];
          out.push_back({m.name, doubling(50, i), {{"mining", m.mining}}});
        }
      }
    }
  }
  return out;
}

// ---- The data files and what the game shows of them

struct List {
  const char* list;       // the catalogue and its rows' prefix
  const char* shop;       // the component
  const char* names;      // its fields
  const char* prices;
  std::map<std::string, std::string> numbers;  // catalogue column -> the shop's field
};

// Both card lines live in one GPUShop component, the second under field names ending in 2, while
// each memory shop is a component of its own. A list is checked by CatalogueTest only if it has an
// entry here.
const List kLists[] = {
    {"cpu", "CPUShop", "items", "prices", {{"mining", "mining"}, {"heat", "heatIncrease"}}},
    {"gpu1", "GPUShop", "items", "prices", {{"mining", "mining"}}},
    {"gpu2", "GPUShop", "items2", "prices2", {{"mining", "mining2"}}},
    {"ram1", "RAMShopOne", "items", "prices", {{"mining", "mining"}}},
    {"ram2", "RAMShopTwo", "items", "prices", {{"mining", "mining"}}},
    {"ram3", "RAMShopThree", "items", "prices", {{"mining", "mining"}}},
    {"ram4", "RAMShopFour", "items", "prices", {{"mining", "mining"}}},
    {"psu", "PSUShop", "items", "prices", {{"timer", "timer"}, {"offline", "offline"}}},
    {"cooling", "CoolingShop", "items", "prices", {{"cpu", "cpuCooling"}, {"gpu", "gpuCooling"}}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of List.
// Failures then name the list instead of dumping the struct's bytes.
void PrintTo(const List& l, std::ostream* os) { *os << l.list; }

class CatalogueTest : public ::testing::TestWithParam<List> {};

// Holds the table against three places in one launch: the data file, the shop component's arrays
// and the labels of each row. The script is first assembled in full and then run once; the Printed
// handle later picks the shop's output from the result.
TEST_P(CatalogueTest, TheDataFileHoldsTheTableAndTheShopAndItsRowsShowIt) {
  const List& l = GetParam();
  const std::vector<Entry> table = tabled(l.list);
  const Catalogue data(l.list);
  // Stops here on a different length, because the loop below uses the table's indexes to read the
  // catalogue and the shop's arrays.
  ASSERT_EQ(data.size(), table.size());
  ScriptHarness harness;
  Script s;
  s.run("launch main");
  const Printed shop = s.print(std::string("inspect ") + l.shop);
  for (std::size_t i = 0; i < table.size(); ++i) s.print("element " + row(l.list, static_cast<int>(i)));
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const json& fields = r[shop]["fields"];
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Entry& e = table[i];
    SCOPED_TRACE(row(l.list, static_cast<int>(i)) + " " + e.name);
    EXPECT_EQ(data.name(i), e.name);
    EXPECT_EQ(data.price(i), e.price);
    EXPECT_EQ(fields[l.names][i], e.name);
    EXPECT_EQ(f(fields[l.prices][i]), e.price);
    // Each pair names the same figure twice, as the catalogue's column and as the shop's array.
    // The at() throws if tabled() left a column out, so a forgotten column fails the test.
    for (const auto& [column, field] : l.numbers) {
      EXPECT_EQ(data.number(i, column), e.numbers.at(column)) << column;
      EXPECT_EQ(f(fields[field][i]), e.numbers.at(column)) << field;
    }
    const json& labels = r.out("element " + row(l.list, static_cast<int>(i)))["children"];
    EXPECT_EQ(labels[0]["text"], e.name);
    EXPECT_EQ(labels[1]["text"], launchPrice(e.price));
    // Rows of lists that count purchases carry a fourth label between the price and the effect;
    // the others have three.
    if (labels.size() == 4) {
      EXPECT_EQ(labels[2]["text"], "0");  // a counted list's count
    }
    // Taken from the end because the effect is label 2 or label 3, depending on whether the row
    // has a count.
    EXPECT_EQ(labels.back()["text"], data.effect(i));
  }
}

// Names each instance after its list instead of a number. GoogleTest needs these names to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryList, CatalogueTest, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<List>& shown) { return std::string(shown.param.list); });

// An effect line says what the entry's numbers do: a rate "+N/S", a ceiling "CPU max -N°C",
// a countdown "Countdown -N s" and an offline share "offline +N%".
TEST(Catalogue, EachEffectLineSaysWhatItsNumbersDo) {
  const auto number = [](float v) { return formatNumber(v, "0.#"); };
  for (const char* list : {"cpu", "gpu1", "gpu2", "ram1", "ram2", "ram3", "ram4"}) {
    const Catalogue data(list);
    for (std::size_t i = 0; i < data.size(); ++i) {
      SCOPED_TRACE(std::string(list) + " " + data.name(i));
      const float mining = data.number(i, "mining");
      // The unlock entries mine nothing and so have no rate to look for.
      if (mining > 0) {
        // rfind with start position 0 can match only at the very beginning, so this is a
        // starts-with test. Text after the rate is allowed.
        EXPECT_EQ(data.effect(i).rfind("+" + number(mining) + "/S", 0), 0u) << data.effect(i);
      }
    }
  }
  const Catalogue cooling("cooling");
  for (std::size_t i = 0; i < cooling.size(); ++i) {
    SCOPED_TRACE(cooling.name(i));
    for (const auto& [column, part] : {std::pair{"cpu", "CPU"}, std::pair{"gpu", "GPU"}}) {
      const float degrees = cooling.number(i, column);
      if (degrees > 0) {
        const std::string ceiling = std::string(part) + " max -" + number(degrees) + "\u00b0C";
        // Searched anywhere in the line, unlike the rate above, because an all-in-one names two
        // ceilings and only one of them can come first.
        EXPECT_NE(cooling.effect(i).find(ceiling), std::string::npos) << cooling.effect(i);
      }
    }
  }
  const Catalogue psu("psu");
  // Starts at 1 because the first supply shortens nothing: its timer is 0.
  for (std::size_t i = 1; i < psu.size(); ++i) {
    SCOPED_TRACE(psu.name(i));
    EXPECT_EQ(psu.effect(i).rfind("Countdown -" + number(psu.number(i, "timer")) + " s", 0), 0u) << psu.effect(i);
    const float offline = psu.number(i, "offline");
    if (offline > 0) {
      EXPECT_NE(psu.effect(i).find("offline +" + number(offline * 100) + "%"), std::string::npos) << psu.effect(i);
    }
  }
}

// A column of a catalogue summed in its order.
float total(const Catalogue& data, const std::string& column) {
  // Adds in single precision and in catalogue order, since float sums can depend on both. An empty
  // catalogue gives 0.
  float sum = 0;
  for (std::size_t i = 0; i < data.size(); ++i) sum += data.number(i, column);
  return sum;
}

// The ceilings and the countdown add up: everything bought takes every ceiling from 100 to 20
// and the clearing period from 30 s to nothing, and the offline share to 0.9.
TEST(Catalogue, TheCoolersAndSuppliesAddUp) {
  const Catalogue cooling("cooling");
  // Whole degrees add without rounding in a float, so exact equality is right here. 100 - 80
  // leaves the ceiling of 20.
  EXPECT_EQ(total(cooling, "cpu"), 80);
  EXPECT_EQ(total(cooling, "gpu"), 80);
  const Catalogue psu("psu");
  EXPECT_EQ(total(psu, "timer"), 30);
  // Shares such as 0.05 and 0.1 are not exact in binary and their sum picks up rounding, so this
  // compares within a few units in the last place.
  EXPECT_FLOAT_EQ(total(psu, "offline"), 0.9f);
}

}  // namespace
}  // namespace coinrig::app
