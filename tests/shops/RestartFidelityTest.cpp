// Restart fidelity: whatever a player buys, quitting and launching again rebuilds the same
// rig. A seeded random run of purchases across every shop list, then a restart; everything
// the shops, slots, fans and installed parts hold must come back as it was.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "RecordScript.h"
#include "RestartState.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// Taps `steps` random shop buttons. A row that goes away when bought is tapped at most once,
// so the script never names a destroyed element; the balance covers every price.
std::string purchaseScript(unsigned seed, int steps) {
  std::mt19937 random(seed);
  const auto& lists = shopLists();
  std::set<std::string> tappedOnce;
  std::string script;
  for (int step = 0; step < steps; ++step) {
    const ShopList& list = lists[std::uniform_int_distribution<std::size_t>(0, lists.size() - 1)(random)];
    const int row = std::uniform_int_distribution<int>(0, list.count - 1)(random);
    const std::string button = list.prefix + std::to_string(row);
    if (list.allOneTime || list.oneTime.count(row)) {
      if (!tappedOnce.insert(button).second) continue;
    }
    script += std::string("tap ") + list.tab + "\n";
    if (list.page) script += std::string("tap ") + list.page + "\n";
    script += "tap " + button + "\nadvance 0.1\n";
  }
  return script;
}

class RestartFidelity : public ::testing::TestWithParam<unsigned> {};

TEST_P(RestartFidelity, ARandomRunOfPurchasesComesBackWhole) {
  ScriptHarness harness;
  writeBalance(harness, 1e30);
  // The lists a fresh launch shows: the processors, the first card line, the first memory page.
  const std::string firstPages = "tap shop_gpu\ntap gpu_page_1\ntap shop_ram\ntap ram_page_1\ntap shop_cpu\n";
  const std::string script = "launch main\nadvance 1\n" + purchaseScript(GetParam(), 400) + firstPages +
                             "advance 1\n" + inspectAll() + "quit\nlaunch main\nadvance 1\n" + inspectAll();
  const auto r = harness.run(script);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const std::size_t n = watched().size();
  ASSERT_EQ(r.lines.size(), 2 * n);

  // The run must have bought in every list, or the comparison proves little.
  const auto countOf = [](const json& flags) {
    int units = 0;
    for (const json& flag : flags) units += flag.is_boolean() ? flag.get<bool>() : flag.get<int>();
    return units;
  };
  const std::vector<std::pair<std::size_t, const char*>> lists = {
      {0, "owned"}, {1, "owned"}, {1, "owned2"}, {2, "owned"}, {3, "owned"},
      {4, "owned"}, {5, "owned"}, {6, "bought"}, {8, "bought"}};
  for (const auto& [component, field] : lists) {
    EXPECT_GT(countOf(fields(r, watched()[component].address)[field]), 2) << watched()[component].address << "." << field;
  }

  for (std::size_t i = 0; i < n; ++i) {
    const Watched& w = watched()[i];
    for (const std::string& difference : restartDifferences(w, fields(r, w.address), fields(r, w.address, 1))) {
      ADD_FAILURE() << difference;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RestartFidelity, ::testing::Values(1u, 7u, 42u, 1234u, 99991u));

}  // namespace
}  // namespace coinrig::app
