// A shop button whose name names no entry of its catalogue: the tap writes one log line and
// changes nothing, in every one-line shop. (The card and memory shops, with their lines and
// pages, have their own cases.)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RecordScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

struct BadNames {
  const char* list;       // part file under screens/main/shops/
  const char* shop;       // the shop's element, which holds its purchase sound
  const char* component;  // as it names itself in the log
  const char* tab;
  const char* dataFile;
  std::vector<std::string> names;
};

class ShopButtonNames : public ::testing::TestWithParam<BadNames> {};

TEST_P(ShopButtonNames, ANameThatNamesNoEntryIsIgnoredWithALogLine) {
  const BadNames& c = GetParam();
  // A copy of the real content with extra buttons bound to the shop.
  ScriptHarness harness;
  const auto content = harness.dir() / "content";
  std::filesystem::copy(COINRIG_TEST_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
  const auto listFile = content / "screens" / "main" / "shops" / c.list;
  json list = json::parse(std::ifstream(listFile));
  json& rows = list["children"][0]["children"][0]["children"];
  const std::string call = std::string(c.shop) + "/" + c.component + ".buyItem";
  for (const std::string& name : c.names) {
    rows.push_back({{"name", name}, {"tap", {{{"call", call}, {"arg", "$self"}}}}});
  }
  std::ofstream(listFile) << list.dump();
  writeBalance(harness, 1e30);
  ScriptOptions options;
  options.contentDir = content;

  std::string script = std::string("launch main\ntap ") + c.tab + "\n";
  for (const std::string& name : c.names) script += "tap " + name + "\n";
  script += std::string("inspect Score\nelement ") + c.shop + "\nlog\n";
  auto r = harness.run(script, options);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "Score")["score"], 1e30);
  EXPECT_EQ(r.out(std::string("element ") + c.shop)["sound"]["plays"], 0);
  const std::string log = r.out("log")["log"].dump();
  for (const std::string& name : c.names) {
    EXPECT_NE(log.find(std::string(c.component) + ": button '" + name + "' names no entry of the catalogue; tap ignored"),
              std::string::npos)
        << name;
  }
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / c.dataFile));
}

INSTANTIATE_TEST_SUITE_P(
    OneLineShops, ShopButtonNames,
    ::testing::Values(BadNames{"cpu.json", "cpu_shop", "CPUShop", "shop_cpu", "cpuShop.data", {"cpu_77", "cpu_50", "cpu_x"}},
                      BadNames{"psu.json", "psu_shop", "PSUShop", "shop_psu", "psuShop.data", {"psu_17", "psu_x", "psu_-1"}},
                      BadNames{"cooling.json", "cooling_shop", "CoolingShop", "shop_cooling", "coolingShop.data",
                               {"cooling_50", "cooling_x", "cooling_"}}),
    [](const ::testing::TestParamInfo<BadNames>& shop) { return std::string(shop.param.component); });

}  // namespace
}  // namespace coinrig::app
