#pragma once

// The game's catalogues as the tests read them: content/catalogues/NAME.json, the one place a
// name, a price or an effect is written. Tests take prices and names from here, so changing
// one changes what they expect with it; only CatalogueTest holds the values as tabled.

#include <cstddef>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace coinrig::app {

class Catalogue {
 public:
  explicit Catalogue(const std::string& name) {
    const std::string file = std::string(COINRIG_TEST_CONTENT_DIR) + "/catalogues/" + name + ".json";
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file + " cannot be read");
    rows_ = nlohmann::json::parse(in).at("rows");
  }

  std::size_t size() const { return rows_.size(); }
  std::string name(std::size_t i) const { return rows_.at(i).at("name").get<std::string>(); }
  std::string effect(std::size_t i) const { return rows_.at(i).at("effect").get<std::string>(); }
  // What the shop holds: the nearest float to the written price.
  float price(std::size_t i) const { return number(i, "price"); }
  float number(std::size_t i, const std::string& column) const { return rows_.at(i).at(column).get<float>(); }

 private:
  nlohmann::json rows_;
};

}  // namespace coinrig::app
