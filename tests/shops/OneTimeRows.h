#pragma once

// Checks for the lists whose rows go away when bought (power supplies, coolers): where every
// row still listed stands, measured against the list as authored.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ScriptHarness.h"

namespace coinrig::app {


// The reference save files, kept in tests/fixtures.
inline std::filesystem::path fixture(const char* name) {
  return std::filesystem::path(COINRIG_FIXTURES_DIR) / "saves" / name;
}

class OneTimeRows {
 public:
  // The list as authored: every row's place and the content's size.
  struct Layout {
    std::vector<nlohmann::json> rows;
    nlohmann::json contentSize;
  };

  OneTimeRows(std::string content, std::string prefix, int count)
      : content_(std::move(content)), prefix_(std::move(prefix)), count_(count) {}

  std::string row(int j) const { return prefix_ + std::to_string(j); }

  const Layout& authored() const {
    if (!layout_) {
      ScriptHarness harness;
      Script s;
      s.run("launch main");
      const Printed content = s.print("element " + content_);
      std::vector<Printed> rows;
      for (int j = 0; j < count_; ++j) rows.push_back(s.print("element " + row(j)));
      auto r = harness.run(s.text());
      Layout l;
      l.contentSize = r[content].at("size");
      for (const Printed& printed : rows) l.rows.push_back(r[printed].at("localPosition"));
      layout_ = std::move(l);
    }
    return *layout_;
  }

  // Where a print of the list lands: the content first, then every row still listed.
  using Listed = std::vector<Printed>;

  // Prints the list content and every row still listed.
  Listed print(Script& s, const std::set<int>& removed) const {
    Listed listed{s.print("element " + content_)};
    for (int j = 0; j < count_; ++j) {
      if (!removed.contains(j)) listed.push_back(s.print("element " + row(j)));
    }
    return listed;
  }

  // Each listed row stands where the authored row as many places above it as rows were taken
  // out before it stood, and the content is one row shorter per row taken out.
  void expect(const ScriptHarness::Result& r, const Listed& listed, const std::set<int>& removed) const {
    const Layout& fresh = authored();
    const float height = fresh.contentSize[1].get<float>();
    const float rowHeight = height / static_cast<float>(count_);
    float expected = height;
    for (std::size_t n = 0; n < removed.size(); ++n) expected -= rowHeight;
    const nlohmann::json& content = r[listed.at(0)];
    EXPECT_EQ(content["size"][0], fresh.contentSize[0]);
    EXPECT_EQ(content["size"][1].get<float>(), expected);
    EXPECT_EQ(content["children"].size(), static_cast<std::size_t>(count_) - removed.size());
    std::size_t line = 1;
    int gone = 0;
    for (int j = 0; j < count_; ++j) {
      if (removed.contains(j)) {
        ++gone;
        continue;
      }
      const nlohmann::json& element = r[listed.at(line++)];
      EXPECT_EQ(element["element"], row(j));
      EXPECT_EQ(element["localPosition"], fresh.rows[static_cast<std::size_t>(j - gone)]) << "row " << j;
    }
  }

 private:
  std::string content_;
  std::string prefix_;
  int count_;
  mutable std::optional<Layout> layout_;
};

}  // namespace coinrig::app
