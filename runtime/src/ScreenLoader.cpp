// Builds a screen from its screen-data file. Everything is checked here, at load, so a
// mistake in the data is an error naming the file and the place, never a crash later.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <span>
#include <sstream>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "JsonText.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Screen.h"
#include "coinrig/runtime/TextHash.h"

namespace coinrig::runtime {

using nlohmann::json;

namespace {

using Value = JsonValue;

// How deep a file's JSON may nest, and its elements: JSON trees are copied and walked
// recursively, so a file nested without end must be an error, not the end of the stack.
constexpr std::size_t kMaxJsonDepth = 256;
constexpr int kMaxElementDepth = 64;
// Copies made by repeats in one screen: nested repeats multiply, and the game's screens need
// a few hundred.
constexpr int kMaxRepeatCopies = 20000;

// The deepest nesting of arrays and objects in `root`, walked without recursion.
std::size_t jsonDepth(const json& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const json*, std::size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (!node->is_structured()) continue;
    deepest = std::max(deepest, depth);
    if (depth > kMaxJsonDepth) break;
    for (const auto& child : *node) stack.emplace_back(&child, depth + 1);
  }
  return deepest;
}

// The whole of a regular file; false for a folder or a file that cannot be read (reading a
// folder through a stream throws rather than failing).
bool readFile(const std::filesystem::path& path, std::string& text) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Through a string stream: g++ 12 at -O3 warns (an error here) about the iterator form.
    std::ostringstream whole;
    whole << in.rdbuf();
    text = std::move(whole).str();
    return !in.bad();
  } catch (const std::exception&) {
    return false;
  }
}

// One "{TOKEN}" of a repeat and the text it stands for in the current copy.
struct Substitution {
  std::string token;
  std::string value;
};
using Substitutions = std::vector<Substitution>;

// Where a copy of a repeat stands.
struct Offset {
  double x;
  double y;
};

// Whether a string anywhere in `node` has a brace, so that a token could stand in it.
bool holdsBrace(const Value& node) {
  if (node.is_string()) return node.asString().find('{') != std::string_view::npos;
  // std::any_of: the WebAssembly build's libc++ has no std::ranges::any_of.
  const auto items = node.items();
  const auto members = node.members();
  return std::any_of(items.begin(), items.end(), holdsBrace) ||
         std::any_of(members.begin(), members.end(), [](const Value::Member& member) { return holdsBrace(member.value); });
}

// "{NAME}" for a token's name.
std::string braced(std::string_view name) {
  std::string token;
  token.reserve(name.size() + 2);
  token += '{';
  token += name;
  token += '}';
  return token;
}

// Replaces each token, in order, in one text.
void substituteText(std::string& text, const Substitutions& substitutions) {
  if (text.find('{') == std::string::npos) return;
  for (const auto& [token, value] : substitutions) {
    for (auto pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos + value.size())) {
      text.replace(pos, token.size(), value);
    }
  }
}


// Where an entry stands, for errors: a stretch of the loader's one text of places.
struct Place {
  std::uint32_t first;
  std::uint32_t size;
};

// Wired once every element exists.
struct PendingComponent {
  Component* component;
  const Value* fields;
  Place place;
};

struct PendingTap {
  Element* element;
  const Value* calls;
  Place place;
};

struct PendingControl {
  Element* element;
  const Value* closes;
  const Value* key;
  Place place;
};

struct PendingScroll {
  Element* element;
  const Value* content;
  Place place;
};

class Loader {
 public:
  Loader(Runtime& runtime, Screen& screen, std::string file, std::filesystem::path includeDir)
      : runtime_(runtime), screen_(screen), includeDir_(std::move(includeDir)), ctx_(screen, std::move(file)) {}

  void load(const json& data) {
    if (jsonDepth(data) > kMaxJsonDepth) ctx_.fail("the screen data is nested too deeply");
    loadValue(Value::fromJson(data, arena_));
  }

  // A file's text, which the values read from it point into.
  void loadText(std::string text, const std::filesystem::path& file) {
    const std::string& kept = texts_.emplace_back(std::move(text));
    Value data;
    if (!readJsonText(kept, arena_, data, kMaxJsonDepth)) {
      json parsed;
      try {
        parsed = json::parse(kept);
      } catch (const json::exception& e) {
        throw ScreenDataError(file.string() + ": not valid JSON: " + e.what());
      }
      load(parsed);
      return;
    }
    loadValue(data);
  }

 private:
  void loadValue(const Value& data) {
    // A value of a kind no check expected stops the load with the place it was found at,
    // like every other mistake in the data.
    try {
      loadChecked(data);
    } catch (const json::exception& e) {
      ctx_.fail(std::string("unexpected value: ") + e.what());
    }
  }

  void loadChecked(const Value& data) {
    if (!data.is_object()) ctx_.fail("the screen data must be a JSON object");
    checkKeys(data, {"screen", "root", "activationOrder", "access"});
    const Value* found = data.find("root");
    if (found == nullptr) ctx_.fail("missing 'root'");
    ctx_.push("root");
    const Value& root = *found;
    if (!root.is_object()) ctx_.fail("an element must be a JSON object");
    screen_.beginBuild();
    buildElement(root, &screen_.root(), {}, nullptr, 0);
    screen_.endBuild();
    ctx_.pop();
    for (auto& pending : components_) wire(pending);
    for (auto& pending : taps_) bind(pending);
    for (auto& pending : scrolls_) scroll(pending);
    for (auto& pending : controls_) declare(pending);
    if (const Value* order = data.find("activationOrder")) activationOrder(*order);
    if (const Value* access = data.find("access")) accessData(*access);
  }

  // The words for assistive technology; every element it names must exist.
  void accessData(const Value& data) {
    ctx_.push("access");
    if (!data.is_object()) ctx_.fail("expected an object");
    checkKeys(data, {"pictures", "names", "labels", "dialogs", "status"});
    AccessData& out = screen_.access();
    const auto words = [&](const char* key, auto&& keep) {
      const Value* found = data.find(key);
      if (found == nullptr) return;
      ctx_.push(key);
      if (!found->is_object()) ctx_.fail("expected an object of texts");
      for (const auto& member : found->members()) {
        if (!member.value.is_string()) ctx_.fail("'" + std::string(member.key) + "': expected a text");
        keep(member.key, member.value.asString());
      }
      ctx_.pop();
    };
    const auto named = [&](std::string_view name) {
      if (screen_.find(name) == nullptr) ctx_.fail("unknown element '" + std::string(name) + "'");
    };
    words("pictures", [&](std::string_view k, std::string_view v) { out.pictures.emplace(k, v); });
    words("names", [&](std::string_view k, std::string_view v) {
      named(k);
      out.names.emplace(k, v);
    });
    words("labels", [&](std::string_view k, std::string_view v) { out.labels.emplace_back(k, v); });
    for (const char* key : {"dialogs", "status"}) {
      const Value* found = data.find(key);
      if (found == nullptr) continue;
      ctx_.push(key);
      if (!found->is_array()) ctx_.fail("expected an array of element names");
      for (const auto& item : found->items()) {
        if (!item.is_string()) ctx_.fail("expected an element name");
        named(item.asString());
        (key[0] == 'd' ? out.dialogs : out.status).emplace_back(item.asString());
      }
      ctx_.pop();
    }
    ctx_.pop();
  }

  void checkKeys(const Value& object, std::initializer_list<std::string_view> allowed) {
    for (const auto& member : object.members()) {
      bool known = false;
      for (auto a : allowed) known = known || member.key == a;
      if (!known) ctx_.fail("unknown key '" + std::string(member.key) + "'");
    }
  }

  // `value` with the current copy's tokens replaced. Most values hold no brace and are used
  // as they stand; the others are copied once into the arena, for the wiring that reads them
  // later.
  const Value& substituted(const Value& value, const Substitutions& substitutions) {
    if (substitutions.empty() || !mayHoldToken(value)) return value;
    return keep(substitutedCopy(value, substitutions));
  }

  const Value& keep(const Value& value) {
    return *::new (static_cast<void*>(arena_.allocate<Value>(1))) Value(value);
  }

  // A copy of `value` with the tokens replaced in its strings; what holds no brace is shared.
  Value substitutedCopy(const Value& value, const Substitutions& substitutions) {
    if (value.is_string()) {
      if (value.asString().find('{') == std::string_view::npos) return value;
      scratch_.assign(value.asString());
      substituteText(scratch_, substitutions);
      return Value::string(arena_.copy(scratch_));
    }
    if (value.is_array()) {
      const auto items = value.items();
      auto* copy = arena_.allocate<Value>(items.size());
      for (std::size_t i = 0; i < items.size(); ++i)
        ::new (static_cast<void*>(copy + i)) Value(substitutedCopy(items[i], substitutions));
      return Value::array({copy, items.size()});
    }
    if (value.is_object()) {
      const auto members = value.members();
      auto* copy = arena_.allocate<Value::Member>(members.size());
      for (std::size_t i = 0; i < members.size(); ++i)
        ::new (static_cast<void*>(copy + i)) Value::Member{members[i].key, substitutedCopy(members[i].value, substitutions)};
      return Value::object({copy, members.size()});
    }
    return value;
  }

  // Whether a string in `value` has a brace, worked out once for each value of a repeated
  // element rather than once for each copy. Every value read stays where it is until the
  // load ends (the files and the copies are kept), so its address names it.
  bool mayHoldToken(const Value& value) {
    if (value.is_string()) return value.asString().find('{') != std::string_view::npos;
    if (!value.is_structured()) return false;
    const auto [it, added] = braces_.try_emplace(&value, false);
    if (added) it->second = holdsBrace(value);
    return it->second;
  }

  // Reads `value` into `out`, standing at `key` only when it has to report a mistake.
  template <class T>
  void readAt(const Value& value, std::string_view key, T& out) {
    if (readWellFormed(value, out)) return;
    ctx_.push(key);
    readAuthored(value.toJson(), out, ctx_);
    ctx_.pop();
  }

  // Reads `value` into `out` where the context stands; a mistake is reported as
  // readAuthored reports it.
  template <class T>
  void readHere(const Value& value, T& out) {
    if (!readWellFormed(value, out)) readAuthored(value.toJson(), out, ctx_);
  }

  // An element named by `value`; "null" is only allowed where `allowNull`.
  Element* elementAt(const Value& value, bool allowNull = false) {
    if (value.is_null() && allowNull) return nullptr;
    if (!value.is_string()) ctx_.fail("expected an element name");
    return ctx_.elementNamed(value.asString());
  }

  // The values a well-formed file holds, read as readAuthored reads them; false where
  // readAuthored must be asked, to report the mistake.
  static bool readWellFormed(const Value& value, bool& out) {
    if (!value.is_boolean()) return false;
    out = value.asBoolean();
    return true;
  }
  static bool readWellFormed(const Value& value, std::int32_t& out) {
    if (!value.is_number_integer()) return false;
    const auto wide = value.asInteger();
    if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
      return false;
    out = static_cast<std::int32_t>(wide);
    return true;
  }
  static bool readWellFormed(const Value& value, float& out) {
    if (!value.is_number()) return false;
    out = static_cast<float>(value.asDouble());
    return true;
  }
  static bool readWellFormed(const Value& value, std::string& out) {
    if (!value.is_string()) return false;
    out = value.asString();
    return true;
  }
  static bool readNumbers(const Value& value, std::size_t least, std::size_t most, float* out) {
    if (!value.is_array() || value.size() < least || value.size() > most) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!readWellFormed(value[i], out[i])) return false;
    }
    return true;
  }
  static bool readWellFormed(const Value& value, Vec3& out) {
    float c[3] = {0, 0, 0};
    if (!readNumbers(value, 2, 3, c)) return false;
    out = {c[0], c[1], c[2]};
    return true;
  }
  static bool readWellFormed(const Value& value, Color& out) {
    Color c{0, 0, 0, 1};
    if (!readNumbers(value, 3, 4, c.data())) return false;
    out = c;
    return true;
  }

  // Reads the elements of an included part file: one element or an array of them. Part
  // files sit in the screen file's folder tree; a name that could leave it is refused.
  const Value& readInclude(const Value& include) {
    if (!include.is_string()) ctx_.fail("'include' must be a file name");
    const std::string name(include.asString());
    const std::filesystem::path relative(name);
    bool safe = !name.empty() && relative.is_relative() && !relative.has_root_name();
    for (const auto& part : relative) safe = safe && part != ".." && part != ".";
    if (!safe) ctx_.fail("'include' must name a file below the screen's folder: '" + name + "'");
    if (includeDir_.empty()) ctx_.fail("'include' needs a screen read from a file");
    if (++includes_ > kMaxIncludes) ctx_.fail("too many included files");
    std::string& text = texts_.emplace_back();
    if (!readFile(includeDir_ / relative, text)) ctx_.fail("included file '" + name + "' cannot be read");
    Value part;
    if (!readJsonText(text, arena_, part, kMaxJsonDepth)) {
      json parsed;
      try {
        parsed = json::parse(text);
      } catch (const json::exception& e) {
        ctx_.fail("included file '" + name + "' is not valid JSON: " + e.what());
      }
      if (jsonDepth(parsed) > kMaxJsonDepth) ctx_.fail("included file '" + name + "' is nested too deeply");
      part = Value::fromJson(parsed, arena_);
    }
    if (part.is_object()) part = Value::array({&keep(part), 1});
    if (!part.is_array()) ctx_.fail("included file '" + name + "' must hold an element or an array of them");
    // Error paths name the file the element came from.
    const auto elements = part.items();
    auto* named = arena_.allocate<Value>(elements.size());
    const std::string_view file = arena_.copy(name);
    for (std::size_t i = 0; i < elements.size(); ++i)
      ::new (static_cast<void*>(named + i)) Value(elements[i].is_object() ? withFile(elements[i], file) : elements[i]);
    return keep(Value::array({named, elements.size()}));
  }

  // `element` with "$file" set to `file`, in its place among the keys.
  Value withFile(const Value& element, std::string_view file) {
    constexpr std::string_view kKey = "$file";
    const auto members = element.members();
    auto* out = arena_.allocate<Value::Member>(members.size() + 1);
    std::size_t n = 0;
    bool placed = false;
    for (const auto& member : members) {
      if (!placed && !(member.key < kKey)) {
        ::new (static_cast<void*>(out + n++)) Value::Member{kKey, Value::string(file)};
        placed = true;
        if (member.key == kKey) continue;
      }
      ::new (static_cast<void*>(out + n++)) Value::Member(member);
    }
    if (!placed) ::new (static_cast<void*>(out + n++)) Value::Member{kKey, Value::string(file)};
    return Value::object({out, n});
  }

  // Appends `child` to `out`, or the elements of its file when it is an include.
  void resolveIncludes(const Value& child, const Substitutions& substitutions, std::vector<const Value*>& out) {
    const Value* include = child.find("include");
    if (include == nullptr) {
      out.push_back(&child);
      return;
    }
    checkKeys(child, {"include", "$file"});
    for (const auto& included : readInclude(substituted(*include, substitutions)).items())
      resolveIncludes(included, substitutions, out);
  }

  // Builds the children of `parent`: every "include" stands for the elements of its file and
  // every "repeat" for its copies, each numbered in error paths as it stands in the list.
  void buildChildren(const Value& children, Element& parent, const Substitutions& substitutions, int depth) {
    if (!children.is_array()) ctx_.fail("'children' must be an array");
    // The children of every level stand on one stack: this level's from `first` on.
    const std::size_t first = resolved_.size();
    for (const auto& child : children.items()) resolveIncludes(child, substitutions, resolved_);
    const std::size_t end = resolved_.size();
    parent.reserveChildren(parent.children().size() + childCount(first, end));
    std::size_t index = 0;
    for (std::size_t i = first; i < end; ++i) {
      const Value& child = *resolved_[i];
      if (const Value* repeat = child.find("repeat")) {
        buildCopies(child, *repeat, parent, substitutions, depth, index);
        continue;
      }
      buildChild(child, parent, substitutions, nullptr, depth, index++);
    }
    resolved_.resize(first);
  }

  // How many elements `resolved` makes, as far as it can tell before reading them (a room
  // to reserve, not a check).
  std::size_t childCount(std::size_t first, std::size_t end) const {
    std::size_t count = 0;
    for (std::size_t i = first; i < end; ++i) {
      const Value* repeat = resolved_[i]->find("repeat");
      if (repeat == nullptr) {
        ++count;
        continue;
      }
      const Value* copies = repeat->find("count");
      if (copies != nullptr && copies->is_number_unsigned() && copies->asDouble() <= 10000)
        count += static_cast<std::size_t>(copies->asInteger());
    }
    return count;
  }

  void buildChild(const Value& data, Element& parent, const Substitutions& substitutions, const Offset* offset,
                  int depth, std::size_t index) {
    // "children/INDEX" without a string built for it.
    std::array<char, 32> segment{};
    constexpr std::string_view kChildrenSegment = "children/";
    std::copy(kChildrenSegment.begin(), kChildrenSegment.end(), segment.begin());
    char* const end = std::to_chars(segment.data() + kChildrenSegment.size(), segment.data() + segment.size(), index).ptr;
    ctx_.push(std::string_view(segment.data(), static_cast<std::size_t>(end - segment.data())));
    if (!data.is_object()) ctx_.fail("an element must be a JSON object");
    if (depth + 1 > kMaxElementDepth)
      ctx_.fail("elements nested more than " + std::to_string(kMaxElementDepth) + " deep");
    buildElement(data, &parent, substitutions, offset, depth + 1);
    ctx_.pop();
  }

  // A "repeat" makes copies of its element: "{VAR}" in each string of a copy, included parts
  // too, becomes the copy's number, the position moves by "step" per copy, and "values" fills
  // other tokens. An enclosing repeat's tokens are replaced first, in this repeat's texts too.
  void buildCopies(const Value& child, const Value& repeatGiven, Element& parent, const Substitutions& outer,
                   int depth, std::size_t& index) {
    const Value& repeat = substituted(repeatGiven, outer);
    if (!repeat.is_object()) ctx_.fail("'repeat' must be an object");
    checkKeys(repeat, {"count", "from", "var", "step", "values", "table"});
    std::int32_t count = 0;
    std::int32_t from = 0;
    std::string var = "N";
    std::string tableName;
    ctx_.push("repeat");
    optionalValue(repeat, "count", count);
    optionalValue(repeat, "from", from);
    optionalValue(repeat, "var", var);
    optionalValue(repeat, "table", tableName);
    ctx_.pop();
    // "table": one copy per row of content/catalogues/NAME.json, each column a token.
    const Table* table = nullptr;
    if (repeat.find("table") != nullptr) {
      table = &runtime_.tables().get(tableName);
      if (repeat.find("count") == nullptr) count = static_cast<std::int32_t>(table->rows());
      if (static_cast<std::size_t>(count) != table->rows())
        ctx_.fail("'repeat' count " + std::to_string(count) + " is not the " + std::to_string(table->rows()) +
                  " rows of " + table->file());
    }
    if (count < 0 || count > 10000) ctx_.fail("'repeat' count out of range");
    repeatCopies_ += count;
    if (repeatCopies_ > kMaxRepeatCopies)
      ctx_.fail("repeats make more than " + std::to_string(kMaxRepeatCopies) + " copies");
    static const Value kNoStep = [] {
      static const std::array<Value, 2> zero = {Value::unsignedInteger(0), Value::unsignedInteger(0)};
      return Value::array(zero);
    }();
    const Value* stepGiven = repeat.find("step");
    const Value& step = stepGiven != nullptr ? *stepGiven : kNoStep;
    if (!step.is_array() || step.size() < 2 || !step[0].is_number() || !step[1].is_number())
      ctx_.fail("'repeat' step must be [dx, dy]");
    // "values": {"NAME": [...]} gives copy k the k-th text for "{NAME}".
    static const Value kNoValues = Value::object({});
    const Value* valuesGiven = repeat.find("values");
    const Value& values = valuesGiven != nullptr ? *valuesGiven : kNoValues;
    if (!values.is_object()) ctx_.fail("'repeat' values must be an object of arrays");
    Substitutions substitutions = outer;
    const std::size_t first = substitutions.size();
    substitutions.push_back({braced(var), {}});
    std::vector<const Value*> lists;
    for (const auto& [token, list] : values.members()) {
      if (!list.is_array() || list.size() != static_cast<std::size_t>(count))
        ctx_.fail("'repeat' values '" + std::string(token) + "' must be an array of " + std::to_string(count) + " texts");
      for (const auto& text : list.items()) {
        if (!text.is_string() && !text.is_number()) ctx_.fail("'repeat' values '" + std::string(token) + "' must hold texts");
      }
      substitutions.push_back({braced(token), {}});
      lists.push_back(&list);
    }
    const std::size_t firstColumn = substitutions.size();
    if (table != nullptr)
      for (const std::string& column : table->columns()) substitutions.push_back({braced(column), {}});
    const Value* position = child.find("position");
    const bool placed = position != nullptr;
    if (count > 0 && placed &&
        (!position->is_array() || position->size() < 2 || !(*position)[0].is_number() ||
         !(*position)[1].is_number()))
      ctx_.fail("'position' must be [x, y]");
    for (int k = 0; k < count; ++k) {
      substitutions[first].value = std::to_string(std::int64_t{from} + k);
      for (std::size_t t = 0; t < lists.size(); ++t) {
        const Value& text = (*lists[t])[static_cast<std::size_t>(k)];
        if (text.is_string()) {
          substitutions[first + 1 + t].value = text.asString();
        } else {
          substitutions[first + 1 + t].value = text.toJson().dump();
        }
      }
      if (table != nullptr) {
        for (std::size_t c = 0; c < table->columns().size(); ++c)
          substitutions[firstColumn + c].value = table->cell(table->columns()[c], static_cast<std::size_t>(k));
      }
      const Offset offset{(placed ? (*position)[0].asDouble() : 0.0) + step[0].asDouble() * k,
                          (placed ? (*position)[1].asDouble() : 0.0) + step[1].asDouble() * k};
      buildChild(child, parent, substitutions, &offset, depth, index++);
    }
  }

  // The keys an element may have, in the order they are applied.
  enum Key : std::uint8_t {
    kFile, kName, kActive, kPosition, kSize, kPivot, kScale, kRotation, kAnchor, kStretch, kBleed,
    kLandscape, kHit, kLabel, kImage, kAnimation, kSound, kScroll, kComponents, kTap, kCloses, kPressKey,
    kChildren, kRepeat, kKeyCount
  };
  static constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
      "$file",  "name",    "active", "position", "size",   "pivot",      "scale", "rotation",
      "anchor", "stretch", "bleed",  "landscape", "hit",   "label",      "image", "animation",
      "sound",  "scroll",  "components", "tap",   "closes", "key",       "children", "repeat"};
  using Slots = std::array<const Value*, kKeyCount>;

  // Where each of an element's keys stands, and the first unknown one (reported once the
  // element is named).
  struct Layout {
    Slots slots{};
    const std::string_view* unknown = nullptr;
    bool copy = false;
  };

  // One pass over the keys; worked out once for an element inside a repeat (`keep`), which
  // every copy reads alike.
  const Layout& layoutOf(const Value& data, bool copy, bool keep) {
    if (keep) {
      const auto found = layouts_.find(&data);
      if (found != layouts_.end() && found->second.copy == copy) return found->second;
    }
    Layout layout;
    layout.copy = copy;
    for (const auto& member : data.members()) {
      std::size_t k = 0;
      while (k < kKeyCount && kKeyNames[k] != member.key) ++k;
      if (k == kKeyCount || (k == kRepeat && !copy)) {
        if (layout.unknown == nullptr) layout.unknown = &member.key;
        continue;
      }
      layout.slots[k] = &member.value;
    }
    if (keep) return layouts_.insert_or_assign(&data, layout).first->second;
    single_ = layout;
    return single_;
  }

  // `offset` is set for a copy of a repeat: where the copy stands.
  void buildElement(const Value& data, Element* parent, const Substitutions& substitutions, const Offset* offset,
                    int depth) {
    const Layout& layout = layoutOf(data, offset != nullptr, !substitutions.empty());
    const std::string_view* unknown = layout.unknown;
    Slots slots = layout.slots;
    for (std::size_t k = 0; k < kKeyCount; ++k) {
      // The children are substituted as they are built, each on its own; the name and the
      // parts (label, image, animation, sound) string by string as they are read.
      const bool asRead = k == kChildren || k == kRepeat || k == kName || k == kLabel || k == kImage ||
                          k == kAnimation || k == kSound;
      if (slots[k] != nullptr && !asRead) slots[k] = &substituted(*slots[k], substitutions);
    }
    std::string name;
    if (slots[kName] != nullptr) {
      if (slots[kName]->is_string()) {
        name = slots[kName]->asString();
        substituteText(name, substitutions);
      } else {
        readAuthored(slots[kName]->toJson(), name, ctx_);
      }
    }
    Element& element = parent == &screen_.root() && name.empty() ? *parent
                                                                  : screen_.createElement(name, parent);
    // Name the element in error paths: "/root/children/2(shop)/...".
    const Value* file = slots[kFile];
    if (file != nullptr && !file->is_string()) ctx_.fail("'$file' is the loader's own key");
    std::size_t outer = 0;
    const bool renamed = ctx_.depth() > 0 && (!name.empty() || file != nullptr);
    if (renamed) {
      std::string& last = ctx_.last();
      outer = last.size();
      if (file != nullptr) {
        last += '[';
        last += file->asString();
        last += ']';
      }
      if (!name.empty()) {
        last += '(';
        last += name;
        last += ')';
      }
    }
    if (unknown != nullptr) ctx_.fail("unknown key '" + std::string(*unknown) + "'");
    readElement(slots, offset, substitutions, element);
    if (slots[kChildren] != nullptr) buildChildren(*slots[kChildren], element, substitutions, depth);
    if (renamed) ctx_.last().resize(outer);
  }

  void readElement(const Slots& slots, const Offset* offset, const Substitutions& substitutions, Element& element) {
    auto field = [&](Key key, auto& out) {
      if (slots[key] == nullptr) return false;
      readAt(*slots[key], kKeyNames[key], out);
      return true;
    };
    bool active = true;
    if (field(kActive, active)) element.setActive(active);
    Vec3 v;
    if (field(kPosition, v) || offset != nullptr) {
      // A copy's place is worked out in double precision from the authored numbers.
      if (offset != nullptr) v = {static_cast<float>(offset->x), static_cast<float>(offset->y), v.z};
      element.setLocalPosition(v);
    }
    if (field(kScale, v)) element.setLocalScale({v.x, v.y, slots[kScale]->size() == 3 ? v.z : 1.0f});
    if (field(kSize, v)) element.setSize({v.x, v.y});
    if (field(kPivot, v)) element.setPivot({v.x, v.y});
    float rotation = 0;
    if (field(kRotation, rotation)) element.setRotation(rotation);
    if (slots[kAnchor] != nullptr || slots[kStretch] != nullptr || slots[kBleed] != nullptr ||
        slots[kLandscape] != nullptr)
      layoutRule(slots, element);
    if (slots[kHit] != nullptr) {
      ctx_.push("hit");
      element.setHitPadding(pair(*slots[kHit], "hit", 0, 1000));
      ctx_.pop();
    }
    const Substitutions* tokens = substitutions.empty() ? nullptr : &substitutions;
    if (slots[kLabel] != nullptr) readLabel(*slots[kLabel], element.addLabel(), tokens);
    if (slots[kImage] != nullptr) readImage(*slots[kImage], element.addImage(), tokens);
    if (slots[kAnimation] != nullptr) readAnimation(*slots[kAnimation], element.addAnimation(), tokens);
    if (slots[kSound] != nullptr) readSound(*slots[kSound], element.addSound(), tokens);
    if (slots[kScroll] != nullptr) {
      element.addScrollView();
      scrolls_.push_back({&element, slots[kScroll], pathHere("scroll")});
    }
    if (slots[kComponents] != nullptr) createComponents(*slots[kComponents], element);
    if (slots[kTap] != nullptr) taps_.push_back({&element, slots[kTap], pathHere("tap")});
    if (slots[kCloses] != nullptr || slots[kPressKey] != nullptr)
      controls_.push_back({&element, slots[kCloses], slots[kPressKey], pathHere()});
  }

  // A number or [x, y] within [least, most]: "hit": 20 pads every side alike.
  Vec2 pair(const Value& value, std::string_view what, float least, float most) {
    float c[2] = {0, 0};
    if (readWellFormed(value, c[0])) {
      c[1] = c[0];
    } else if (!readNumbers(value, 2, 2, c)) {
      ctx_.fail("'" + std::string(what) + "' must be a number or [x, y]");
    }
    for (float v : c) {
      if (!(v >= least && v <= most))
        ctx_.fail("'" + std::string(what) + "' must be from " + std::to_string(static_cast<int>(least)) + " to " +
                  std::to_string(static_cast<int>(most)));
    }
    return {c[0], c[1]};
  }

  // "top", "bottom left", "center", ... or [x, y] of fractions, null where the element stays.
  Vec2 anchor(const Value& value) {
    Vec2 out{Placement::kStays, Placement::kStays};
    if (value.is_string()) {
      std::istringstream words{std::string(value.asString())};
      std::string word;
      bool any = false;
      while (words >> word) {
        any = true;
        if (word == "left") out.x = 0;
        else if (word == "right") out.x = 1;
        else if (word == "center") out.x = 0.5f;
        else if (word == "bottom") out.y = 0;
        else if (word == "top") out.y = 1;
        else if (word == "middle") out.y = 0.5f;
        else ctx_.fail("unknown anchor '" + word + "' (left, center, right, bottom, middle, top)");
      }
      if (!any) ctx_.fail("an empty anchor");
      return out;
    }
    if (!value.is_array() || value.size() != 2) ctx_.fail("'anchor' must be words or [x, y]");
    for (std::size_t i = 0; i < 2; ++i) {
      if (value[i].is_null()) continue;
      float f = 0;
      if (!readWellFormed(value[i], f) || !(f >= 0 && f <= 1)) ctx_.fail("an anchor's fractions go from 0 to 1");
      (i == 0 ? out.x : out.y) = f;
    }
    return out;
  }

  // Anchor, stretch and bleed read into `p`, from `slots` or a "landscape" object.
  void placementRules(const Value* anchorGiven, const Value* stretchGiven, const Value* bleedGiven, Placement& p) {
    if (anchorGiven != nullptr) {
      ctx_.push("anchor");
      p.anchor = anchor(*anchorGiven);
      ctx_.pop();
    }
    if (stretchGiven != nullptr) {
      ctx_.push("stretch");
      p.stretch = pair(*stretchGiven, "stretch", 0, 1);
      ctx_.pop();
    }
    if (bleedGiven != nullptr) readAt(*bleedGiven, "bleed", p.bleed);
  }

  void layoutRule(const Slots& slots, Element& element) {
    LayoutRule rule;
    rule.element = &element;
    Placement& p = rule.upright;
    p.position = element.localPosition();
    p.size = element.size();
    p.pivot = element.pivot();
    p.scale = element.localScale();
    placementRules(slots[kAnchor], slots[kStretch], slots[kBleed], p);
    if (const Value* given = slots[kLandscape]) {
      ctx_.push("landscape");
      if (!given->is_object()) ctx_.fail("expected an object");
      checkKeys(*given, {"position", "size", "pivot", "scale", "anchor", "stretch", "bleed"});
      // What the landscape layout does not say is as upright, its rules too.
      Placement side = p;
      Vec3 v;
      if (const Value* at = given->find("position")) {
        readAt(*at, "position", v);
        side.position = v;
      }
      if (const Value* at = given->find("size")) {
        readAt(*at, "size", v);
        side.size = {v.x, v.y};
      }
      if (const Value* at = given->find("pivot")) {
        readAt(*at, "pivot", v);
        side.pivot = {v.x, v.y};
      }
      if (const Value* at = given->find("scale")) {
        readAt(*at, "scale", v);
        side.scale = {v.x, v.y, at->size() == 3 ? v.z : 1.0f};
      }
      placementRules(given->find("anchor"), given->find("stretch"), given->find("bleed"), side);
      rule.sideways = side;
      ctx_.pop();
    }
    screen_.addLayoutRule(rule);
  }

  template <class F>
  void part(const Value& data, const char* key, std::initializer_list<std::string_view> keys, F&& body) {
    ctx_.push(key);
    if (!data.is_object()) ctx_.fail("expected an object");
    // The parts of a repeated element are checked once, not once a copy: their keys are the
    // same in every copy.
    if (!checkedParts_.contains(&data)) {
      checkKeys(data, keys);
      checkedParts_.insert(&data);
    }
    body();
    ctx_.pop();
  }

  // `substitutions`: the current copy's tokens, for a part read straight from a repeated
  // element (its strings are replaced one by one rather than copying the part).
  template <class T>
  bool optionalValue(const Value& data, const char* key, T& out, const Substitutions* substitutions = nullptr) {
    const Value* it = data.find(key);
    if (it == nullptr) return false;
    if constexpr (std::is_same_v<T, std::string>) {
      if (it->is_string()) {
        out = it->asString();
        if (substitutions != nullptr) substituteText(out, *substitutions);
        return true;
      }
    }
    readAt(substitutions != nullptr ? substituted(*it, *substitutions) : *it, key, out);
    return true;
  }

  void readLabel(const Value& data, Label& label, const Substitutions* tokens) {
    part(data, "label", {"text", "fontSize", "color", "align"}, [&] {
      std::string& text = partText_;  // its buffer kept from part to part
      if (optionalValue(data, "text", text, tokens)) label.setText(text);
      float size = 0;
      if (optionalValue(data, "fontSize", size, tokens)) label.setFontSize(size);
      Color color{};
      if (optionalValue(data, "color", color, tokens)) label.setColor(color);
      std::string align;
      if (optionalValue(data, "align", align, tokens)) {
        if (align != "left" && align != "center" && align != "right") ctx_.fail("align must be left, center or right");
        label.setAlign(align);
      }
    });
  }

  void readImage(const Value& data, Image& image, const Substitutions* tokens) {
    part(data, "image", {"picture", "color", "enabled"}, [&] {
      std::string& picture = partText_;
      if (optionalValue(data, "picture", picture, tokens)) image.setPicture(picture);
      Color color{};
      if (optionalValue(data, "color", color, tokens)) image.setColor(color);
      bool enabled = true;
      if (optionalValue(data, "enabled", enabled, tokens)) image.setEnabled(enabled);
    });
  }

  void readAnimation(const Value& data, Animation& animation, const Substitutions* tokens) {
    part(data, "animation", {"clip", "index", "speed", "enabled"}, [&] {
      std::string& clip = partText_;
      if (optionalValue(data, "clip", clip, tokens)) animation.setClip(clip);
      std::int32_t index = 0;
      if (optionalValue(data, "index", index, tokens)) animation.setInteger("index", index);
      float speed = 1;
      if (optionalValue(data, "speed", speed, tokens)) animation.setSpeed(speed);
      bool enabled = true;
      if (optionalValue(data, "enabled", enabled, tokens)) animation.setEnabled(enabled);
    });
  }

  void readSound(const Value& data, SoundSource& sound, const Substitutions* tokens) {
    part(data, "sound", {"clip", "loop", "muted"}, [&] {
      std::string& clip = partText_;
      if (optionalValue(data, "clip", clip, tokens)) sound.setClip(clip);
      bool flag = false;
      if (optionalValue(data, "loop", flag, tokens)) sound.setLoop(flag);
      if (optionalValue(data, "muted", flag, tokens)) sound.setMuted(flag);
    });
  }

  // The place here, with `last` after it; an empty `last` stands for the place itself.
  Place pathHere(std::string_view last = {}) {
    const auto first = static_cast<std::uint32_t>(places_.size());
    ctx_.appendPlace(places_);
    if (!last.empty()) {
      places_ += '/';
      places_ += last;
    }
    return {first, static_cast<std::uint32_t>(places_.size() - first)};
  }

  void createComponents(const Value& list, Element& element) {
    ctx_.push("components");
    if (!list.is_array()) ctx_.fail("expected an array of components");
    std::size_t i = 0;
    for (const auto& entry : list.items()) {
      ctx_.push(std::to_string(i++));
      if (!entry.is_object()) ctx_.fail("a component must be an object");
      checkKeys(entry, {"type", "fields"});
      std::string type;
      const Value* typeGiven = entry.find("type");
      if (typeGiven == nullptr) ctx_.fail("missing 'type'");
      readHere(*typeGiven, type);
      const TypeInfo* info = runtime_.registry().find(type);
      if (info == nullptr) ctx_.fail("unknown component '" + type + "'");
      Component& component = screen_.addComponent(element, *info);
      static const Value kNoFields = Value::object({});
      const Value* given = entry.find("fields");
      const Value* fields = given != nullptr ? given : &kNoFields;
      if (!fields->is_object()) ctx_.fail("'fields' must be an object");
      components_.push_back({&component, fields, pathHere()});
      ctx_.pop();
    }
    ctx_.pop();
  }

  // Runs `body` with the context standing at a recorded place.
  template <class F>
  void at(Place place, F&& body) {
    const std::string saved = ctx_.place();
    ctx_.setPlace(std::string_view(places_).substr(place.first, place.size));
    body();
    ctx_.setPlace(saved);
  }

  void wire(const PendingComponent& pending) {
    at(pending.place, [&] {
      const TypeInfo& type = pending.component->type();
      for (const auto& [key, value] : pending.fields->members()) {
        const FieldInfo* field = type.field(key);
        if (field == nullptr) ctx_.fail("unknown field '" + std::string(key) + "' of " + type.name);
        if (field->kind == FieldKind::State) ctx_.fail("field '" + std::string(key) + "' of " + type.name + " is not authored");
        ctx_.push("fields/" + std::string(key));
        // The component's readers take nlohmann values (game types add their own).
        field->read(*pending.component, value.toJson(), ctx_);
        ctx_.pop();
      }
      for (const FieldInfo& field : type.fields) {
        if (field.kind == FieldKind::Authored && !pending.fields->contains(field.name))
          ctx_.fail("missing authored field '" + field.name + "' of " + type.name);
      }
    });
  }


  void bind(const PendingTap& pending) {
    at(pending.place, [&] {
      const Value& list = *pending.calls;
      if (!list.is_array()) ctx_.fail("'tap' must be an array of calls");
      calls_.clear();
      std::size_t i = 0;
      for (const auto& entry : list.items()) {
        ctx_.push(std::to_string(i++));
        calls_.push_back(bindCall(entry, *pending.element));
        ctx_.pop();
      }
      screen_.addTapBinding(*pending.element, std::span<const BoundCall>(calls_));
    });
  }

  BoundCall bindCall(const Value& entry, Element& self) {
    if (!entry.is_object()) ctx_.fail("a call must be an object");
    BoundCall call;
    for (auto [key, op] : {std::pair{"show", BoundCall::ElementOp::Show},
                           std::pair{"hide", BoundCall::ElementOp::Hide},
                           std::pair{"toggle", BoundCall::ElementOp::Toggle}}) {
      const Value* target = entry.find(key);
      if (target == nullptr) continue;
      checkKeys(entry, {key});
      call.elementOp = op;
      ctx_.push(key);
      call.target = isSelf(*target) ? &self : elementAt(*target);
      ctx_.pop();
      return call;
    }
    checkKeys(entry, {"call", "arg"});
    const Value* named = entry.find("call");
    if (named == nullptr || !named->is_string())
      ctx_.fail(R"(a call needs "call": "COMPONENT.operation" (or show, hide, toggle))");
    const std::string_view text = named->asString();
    const auto dot = text.rfind('.');
    if (dot == std::string::npos) ctx_.fail("'" + std::string(text) + "' is not COMPONENT.operation");
    ctx_.push("call");
    call.component = componentAt(text.substr(0, dot));
    const TypeInfo& type = call.component->type();
    call.op = type.op(text.substr(dot + 1));
    if (call.op == nullptr) ctx_.fail("unknown operation '" + std::string(text.substr(dot + 1)) + "' of " + type.name);
    ctx_.pop();
    call.arg = bindArg(entry, call.op->arg, self);
    return call;
  }

  // The component at an address a tap calls: the rows of a shop call the same one, looked
  // up once; an address that names none fails as it always did.
  Component* componentAt(std::string_view address) {
    if (const auto found = tapTargets_.find(address); found != tapTargets_.end()) return found->second;
    Component* component = ctx_.componentAddressed(address);
    tapTargets_.emplace(address, component);
    return component;
  }

  static bool isSelf(const Value& value) { return value.is_string() && value.asString() == "$self"; }

  BoundArg bindArg(const Value& entry, ArgKind kind, Element& self) {
    const Value* given = entry.find("arg");
    if (kind == ArgKind::None) {
      if (given) ctx_.fail("this operation takes no argument");
      return {};
    }
    if (given == nullptr) ctx_.fail("this operation needs an 'arg'");
    ctx_.push("arg");
    const Value& arg = *given;
    BoundArg out;
    switch (kind) {
      case ArgKind::Element: out = isSelf(arg) ? &self : elementAt(arg); break;
      case ArgKind::Bool: { bool b = false; readHere(arg, b); out = b; break; }
      case ArgKind::Int: { std::int32_t n = 0; readHere(arg, n); out = n; break; }
      case ArgKind::Float: { float f = 0; readHere(arg, f); out = f; break; }
      case ArgKind::String: { std::string s; readHere(arg, s); out = std::move(s); break; }
      case ArgKind::None: break;
    }
    ctx_.pop();
    return out;
  }

  void scroll(const PendingScroll& pending) {
    at(pending.place, [&] {
      const Value& data = *pending.content;
      if (!data.is_object()) ctx_.fail("expected an object");
      checkKeys(data, {"content"});
      if (const Value* content = data.find("content")) {
        ctx_.push("content");
        pending.element->scrollView()->setContent(elementAt(*content, true));
        ctx_.pop();
      }
    });
  }

  // `"closes": true` (the panel is the control itself, shown only with it) or the panel's
  // name; `"key": NAME`. Either way the control must be tappable: the key and the back
  // gesture tap it.
  void declare(const PendingControl& pending) {
    at(pending.place, [&] {
      DeclaredControl control;
      control.control = pending.element;
      if (!pending.element->tappable()) ctx_.fail("a control with 'closes' or 'key' needs a 'tap'");
      if (const Value* closes = pending.closes) {
        ctx_.push("closes");
        if (closes->is_boolean()) {
          if (closes->asBoolean()) control.panel = pending.element;
        } else if (closes->is_string()) {
          control.panel = elementAt(*closes);
        } else {
          ctx_.fail("expected true or the name of the panel it closes");
        }
        ctx_.pop();
      }
      if (const Value* key = pending.key) {
        ctx_.push("key");
        if (!key->is_string() || key->asString().empty() || key->asString().size() > kMaxKeyName)
          ctx_.fail(R"(expected a key name ("1", "M", "Escape"))");
        control.key = key->asString();
        ctx_.pop();
      }
      screen_.declareControl(std::move(control));
    });
  }

  void activationOrder(const Value& list) {
    ctx_.push("activationOrder");
    if (!list.is_array()) ctx_.fail("expected an array of component addresses");
    std::vector<Component*> order;
    std::set<Component*> seen;
    for (const auto& address : list.items()) {
      if (!address.is_string()) ctx_.fail(R"(expected a component address ("Type" or "ELEMENT/Type"))");
      Component* c = ctx_.componentAddressed(address.asString());
      if (!seen.insert(c).second) ctx_.fail("'" + std::string(address.asString()) + "' is listed twice");
      order.push_back(c);
    }
    screen_.setActivationOrder(std::move(order));
    ctx_.pop();
  }

  static constexpr int kMaxIncludes = 256;
  static constexpr std::size_t kMaxKeyName = 31;

  Runtime& runtime_;
  Screen& screen_;
  std::filesystem::path includeDir_;
  int includes_ = 0;
  int repeatCopies_ = 0;
  WireContext ctx_;
  // The texts read, the values read from them, included parts and substituted copies of
  // values, all kept until the load ends (the wiring reads them after the elements are
  // built); a deque keeps the texts' addresses.
  std::deque<std::string> texts_;
  JsonArena arena_;
  std::unordered_map<const Value*, bool> braces_;
  std::unordered_map<const Value*, Layout> layouts_;
  Layout single_;
  std::unordered_set<const Value*> checkedParts_;
  std::vector<const Value*> resolved_;  // the children being built, level by level
  std::string scratch_;
  std::string partText_;  // a label's text, a picture or a clip while it is read
  std::unordered_map<std::string, Component*, TextHash, std::equal_to<>> tapTargets_;
  std::vector<PendingComponent> components_;
  std::vector<PendingTap> taps_;
  std::vector<PendingScroll> scrolls_;
  std::vector<PendingControl> controls_;
  std::string places_;
  std::vector<BoundCall> calls_;  // one tap's, while it is bound
};

}  // namespace

std::unique_ptr<Screen> loadScreenFromJson(Runtime& runtime, const json& data,
                                           const std::string& fileName, int number,
                                           TimerOwner owner, const std::filesystem::path& includeDir) {
  auto screen = std::make_unique<Screen>(runtime, number, owner);
  Loader loader(runtime, *screen, fileName, includeDir);
  loader.load(data);
  return screen;
}

std::unique_ptr<Screen> loadScreen(Runtime& runtime, const std::filesystem::path& file,
                                   int number, TimerOwner owner) {
  std::string text;
  if (!readFile(file, text)) throw ScreenDataError(file.string() + ": cannot be read");
  auto screen = std::make_unique<Screen>(runtime, number, owner);
  Loader loader(runtime, *screen, file.string(), file.parent_path());
  loader.loadText(std::move(text), file);
  return screen;
}

}  // namespace coinrig::runtime
