// Builds a screen from its screen-data file. Everything is checked here, at load, so a
// mistake in the data is an error naming the file and the place, never a crash later.

#include <algorithm>
#include <fstream>
#include <sstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Screen.h"

namespace coinrig::runtime {

using nlohmann::json;

namespace {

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

// Replaces "{VAR}" by `value` in every string of a JSON tree.
void substitute(json& node, const std::string& token, const std::string& value) {
  if (node.is_string()) {
    std::string text = node.get<std::string>();
    for (auto pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos + value.size())) {
      text.replace(pos, token.size(), value);
    }
    node = text;
  } else if (node.is_array() || node.is_object()) {
    for (auto& child : node) substitute(child, token, value);
  }
}

struct PendingComponent {
  Component* component;
  const json* fields;
  std::vector<std::string> path;
};

struct PendingTap {
  Element* element;
  const json* calls;
  std::vector<std::string> path;
};

struct PendingScroll {
  Element* element;
  const json* content;
  std::vector<std::string> path;
};

class Loader {
 public:
  Loader(Runtime& runtime, Screen& screen, std::string file, std::filesystem::path includeDir)
      : runtime_(runtime), screen_(screen), includeDir_(std::move(includeDir)), ctx_(screen, std::move(file)) {}

  void load(const json& data) {
    if (jsonDepth(data) > kMaxJsonDepth) ctx_.fail("the screen data is nested too deeply");
    // A value of a kind no check expected stops the load with the place it was found at,
    // like every other mistake in the data.
    try {
      loadChecked(data);
    } catch (const json::exception& e) {
      ctx_.fail(std::string("unexpected value: ") + e.what());
    }
  }

 private:
  void loadChecked(const json& data) {
    if (!data.is_object()) ctx_.fail("the screen data must be a JSON object");
    checkKeys(data, {"screen", "root", "activationOrder"});
    if (!data.contains("root")) ctx_.fail("missing 'root'");
    // Repeats are expanded into a tree of our own, which must outlive the pending lists.
    expanded_ = data.at("root");
    ctx_.push("root");
    expand(expanded_, 0);
    buildElement(expanded_, &screen_.root());
    ctx_.pop();
    for (auto& pending : components_) wire(pending);
    for (auto& pending : taps_) bind(pending);
    for (auto& pending : scrolls_) scroll(pending);
    if (data.contains("activationOrder")) activationOrder(data.at("activationOrder"));
  }

  void checkKeys(const json& object, std::initializer_list<std::string_view> allowed) {
    for (const auto& [key, value] : object.items()) {
      bool known = false;
      for (auto a : allowed) known = known || key == a;
      if (!known) ctx_.fail("unknown key '" + key + "'");
    }
  }

  // Reads the elements of an included part file: one element or an array of them. Part
  // files sit in the screen file's folder tree; a name that could leave it is refused.
  json readInclude(const json& include) {
    if (!include.is_string()) ctx_.fail("'include' must be a file name");
    const std::string name = include.get<std::string>();
    const std::filesystem::path relative(name);
    bool safe = !name.empty() && relative.is_relative() && !relative.has_root_name();
    for (const auto& part : relative) safe = safe && part != ".." && part != ".";
    if (!safe) ctx_.fail("'include' must name a file below the screen's folder: '" + name + "'");
    if (includeDir_.empty()) ctx_.fail("'include' needs a screen read from a file");
    if (++includes_ > kMaxIncludes) ctx_.fail("too many included files");
    std::string text;
    if (!readFile(includeDir_ / relative, text)) ctx_.fail("included file '" + name + "' cannot be read");
    json part;
    try {
      part = json::parse(text);
    } catch (const json::exception& e) {
      ctx_.fail("included file '" + name + "' is not valid JSON: " + e.what());
    }
    if (jsonDepth(part) > kMaxJsonDepth) ctx_.fail("included file '" + name + "' is nested too deeply");
    if (part.is_object()) part = json::array({std::move(part)});
    if (!part.is_array()) ctx_.fail("included file '" + name + "' must hold an element or an array of them");
    // Error paths name the file the element came from.
    for (auto& element : part) {
      if (element.is_object()) element["$file"] = name;
    }
    return part;
  }

  // Appends `child` to `out`, or the elements of its file when it is an include.
  void resolveIncludes(json child, json& out) {
    if (!child.is_object() || !child.contains("include")) {
      out.push_back(std::move(child));
      return;
    }
    checkKeys(child, {"include", "$file"});
    for (auto& included : readInclude(child["include"])) resolveIncludes(std::move(included), out);
  }

  // Expands every "include" into the elements of its file and every "repeat" into copies:
  // "{VAR}" in each string becomes the index, and the position moves by "step" per copy.
  void expand(json& element, int depth) {
    if (!element.is_object()) ctx_.fail("an element must be a JSON object");
    if (depth > kMaxElementDepth) ctx_.fail("elements nested more than " + std::to_string(kMaxElementDepth) + " deep");
    if (!element.contains("children")) return;
    json& children = element["children"];
    if (!children.is_array()) ctx_.fail("'children' must be an array");
    json resolved = json::array();
    for (auto& child : children) resolveIncludes(std::move(child), resolved);
    json out = json::array();
    for (auto& child : resolved) {
      if (!child.is_object() || !child.contains("repeat")) {
        out.push_back(child);
        continue;
      }
      const json repeat = child["repeat"];
      if (!repeat.is_object()) ctx_.fail("'repeat' must be an object");
      checkKeys(repeat, {"count", "from", "var", "step", "values"});
      std::int32_t count = 0;
      std::int32_t from = 0;
      std::string var = "N";
      ctx_.push("repeat");
      optionalValue(repeat, "count", count);
      optionalValue(repeat, "from", from);
      optionalValue(repeat, "var", var);
      ctx_.pop();
      if (count < 0 || count > 10000) ctx_.fail("'repeat' count out of range");
      repeatCopies_ += count;
      if (repeatCopies_ > kMaxRepeatCopies) ctx_.fail("repeats make more than " + std::to_string(kMaxRepeatCopies) + " copies");
      json step = repeat.value("step", json::array({0, 0}));
      if (!step.is_array() || step.size() < 2 || !step[0].is_number() || !step[1].is_number())
        ctx_.fail("'repeat' step must be [dx, dy]");
      // "values": {"NAME": [...]} gives copy k the k-th text for "{NAME}".
      json values = repeat.value("values", json::object());
      if (!values.is_object()) ctx_.fail("'repeat' values must be an object of arrays");
      for (const auto& [token, list] : values.items()) {
        if (!list.is_array() || list.size() != static_cast<std::size_t>(count))
          ctx_.fail("'repeat' values '" + token + "' must be an array of " + std::to_string(count) + " texts");
        for (const auto& text : list) {
          if (!text.is_string() && !text.is_number()) ctx_.fail("'repeat' values '" + token + "' must hold texts");
        }
      }
      child.erase("repeat");
      for (int k = 0; k < count; ++k) {
        json copy = child;
        substitute(copy, "{" + var + "}", std::to_string(std::int64_t{from} + k));
        for (const auto& [token, list] : values.items()) {
          const json& text = list[static_cast<std::size_t>(k)];
          substitute(copy, "{" + token + "}", text.is_string() ? text.get<std::string>() : text.dump());
        }
        json position = copy.value("position", json::array({0, 0}));
        if (!position.is_array() || position.size() < 2 || !position[0].is_number() || !position[1].is_number())
          ctx_.fail("'position' must be [x, y]");
        position[0] = position[0].get<double>() + step[0].get<double>() * k;
        position[1] = position[1].get<double>() + step[1].get<double>() * k;
        copy["position"] = position;
        out.push_back(std::move(copy));
      }
    }
    children = std::move(out);
    std::size_t i = 0;
    for (auto& child : children) {
      ctx_.push("children/" + std::to_string(i++));
      expand(child, depth + 1);
      ctx_.pop();
    }
  }

  void buildElement(const json& data, Element* parent) {
    std::string name;
    if (data.contains("name")) readAuthored(data["name"], name, ctx_);
    Element& element = parent == &screen_.root() && name.empty() ? *parent
                                                                  : screen_.createElement(name, parent);
    // Name the element in error paths: "/root/children/2(shop)/...".
    const std::vector<std::string> outer = ctx_.path();
    if (data.contains("$file") && !data["$file"].is_string()) ctx_.fail("'$file' is the loader's own key");
    if (!outer.empty() && (!name.empty() || data.contains("$file"))) {
      std::vector<std::string> named = outer;
      if (data.contains("$file")) named.back() += "[" + data["$file"].get<std::string>() + "]";
      if (!name.empty()) named.back() += "(" + name + ")";
      ctx_.setPath(std::move(named));
    }
    checkKeys(data, {"$file", "name", "active", "position", "size", "pivot", "scale", "rotation", "label", "image",
                     "animation", "sound", "scroll", "components", "tap", "children"});
    readElement(data, element);
    if (data.contains("children")) {
      std::size_t i = 0;
      for (const auto& child : data["children"]) {
        ctx_.push("children/" + std::to_string(i++));
        buildElement(child, &element);
        ctx_.pop();
      }
    }
    ctx_.setPath(outer);
  }

  void readElement(const json& data, Element& element) {
    auto field = [&](const char* key, auto& out) {
      if (!data.contains(key)) return false;
      ctx_.push(key);
      readAuthored(data[key], out, ctx_);
      ctx_.pop();
      return true;
    };
    bool active = true;
    if (field("active", active)) element.setActive(active);
    Vec3 v;
    if (field("position", v)) element.setLocalPosition(v);
    if (field("scale", v)) element.setLocalScale({v.x, v.y, data["scale"].size() == 3 ? v.z : 1.0f});
    if (field("size", v)) element.setSize({v.x, v.y});
    if (field("pivot", v)) element.setPivot({v.x, v.y});
    float rotation = 0;
    if (field("rotation", rotation)) element.setRotation(rotation);
    if (data.contains("label")) readLabel(data["label"], element.addLabel());
    if (data.contains("image")) readImage(data["image"], element.addImage());
    if (data.contains("animation")) readAnimation(data["animation"], element.addAnimation());
    if (data.contains("sound")) readSound(data["sound"], element.addSound());
    if (data.contains("scroll")) {
      element.addScrollView();
      scrolls_.push_back({&element, &data["scroll"], pathHere("scroll")});
    }
    if (data.contains("components")) createComponents(data["components"], element);
    if (data.contains("tap")) taps_.push_back({&element, &data["tap"], pathHere("tap")});
  }

  template <class F>
  void part(const json& data, const char* key, std::initializer_list<std::string_view> keys, F&& body) {
    ctx_.push(key);
    if (!data.is_object()) ctx_.fail("expected an object");
    checkKeys(data, keys);
    body();
    ctx_.pop();
  }

  template <class T>
  bool optionalValue(const json& data, const char* key, T& out) {
    if (!data.contains(key)) return false;
    ctx_.push(key);
    readAuthored(data[key], out, ctx_);
    ctx_.pop();
    return true;
  }

  void readLabel(const json& data, Label& label) {
    part(data, "label", {"text", "fontSize", "color", "align"}, [&] {
      std::string text;
      if (optionalValue(data, "text", text)) label.setText(text);
      float size = 0;
      if (optionalValue(data, "fontSize", size)) label.setFontSize(size);
      Color color{};
      if (optionalValue(data, "color", color)) label.setColor(color);
      std::string align;
      if (optionalValue(data, "align", align)) {
        if (align != "left" && align != "center" && align != "right") ctx_.fail("align must be left, center or right");
        label.setAlign(align);
      }
    });
  }

  void readImage(const json& data, Image& image) {
    part(data, "image", {"picture", "color", "enabled"}, [&] {
      std::string picture;
      if (optionalValue(data, "picture", picture)) image.setPicture(picture);
      Color color{};
      if (optionalValue(data, "color", color)) image.setColor(color);
      bool enabled = true;
      if (optionalValue(data, "enabled", enabled)) image.setEnabled(enabled);
    });
  }

  void readAnimation(const json& data, Animation& animation) {
    part(data, "animation", {"clip", "index", "speed", "enabled"}, [&] {
      std::string clip;
      if (optionalValue(data, "clip", clip)) animation.setClip(clip);
      std::int32_t index = 0;
      if (optionalValue(data, "index", index)) animation.setInteger("index", index);
      float speed = 1;
      if (optionalValue(data, "speed", speed)) animation.setSpeed(speed);
      bool enabled = true;
      if (optionalValue(data, "enabled", enabled)) animation.setEnabled(enabled);
    });
  }

  void readSound(const json& data, SoundSource& sound) {
    part(data, "sound", {"clip", "loop", "muted"}, [&] {
      std::string clip;
      if (optionalValue(data, "clip", clip)) sound.setClip(clip);
      bool flag = false;
      if (optionalValue(data, "loop", flag)) sound.setLoop(flag);
      if (optionalValue(data, "muted", flag)) sound.setMuted(flag);
    });
  }

  std::vector<std::string> pathHere(const std::string& last) {
    std::vector<std::string> path = ctx_.path();
    path.push_back(last);
    return path;
  }

  void createComponents(const json& list, Element& element) {
    ctx_.push("components");
    if (!list.is_array()) ctx_.fail("expected an array of components");
    std::size_t i = 0;
    for (const auto& entry : list) {
      ctx_.push(std::to_string(i++));
      if (!entry.is_object()) ctx_.fail("a component must be an object");
      checkKeys(entry, {"type", "fields"});
      std::string type;
      if (!entry.contains("type")) ctx_.fail("missing 'type'");
      readAuthored(entry["type"], type, ctx_);
      const TypeInfo* info = runtime_.registry().find(type);
      if (info == nullptr) ctx_.fail("unknown component '" + type + "'");
      Component& component = screen_.addComponent(element, *info);
      static const json kNoFields = json::object();
      const json* fields = entry.contains("fields") ? &entry["fields"] : &kNoFields;
      if (!fields->is_object()) ctx_.fail("'fields' must be an object");
      components_.push_back({&component, fields, ctx_.path()});
      ctx_.pop();
    }
    ctx_.pop();
  }

  // Runs `body` with the context's path set to a recorded place.
  template <class F>
  void at(const std::vector<std::string>& path, F&& body) {
    std::vector<std::string> saved = ctx_.path();
    ctx_.setPath(path);
    body();
    ctx_.setPath(std::move(saved));
  }

  void wire(const PendingComponent& pending) {
    at(pending.path, [&] {
      const TypeInfo& type = pending.component->type();
      for (const auto& [key, value] : pending.fields->items()) {
        const FieldInfo* field = type.field(key);
        if (field == nullptr) ctx_.fail("unknown field '" + key + "' of " + type.name);
        if (field->kind == FieldKind::State) ctx_.fail("field '" + key + "' of " + type.name + " is not authored");
        ctx_.push("fields/" + key);
        field->read(*pending.component, value, ctx_);
        ctx_.pop();
      }
      for (const FieldInfo& field : type.fields) {
        if (field.kind == FieldKind::Authored && !pending.fields->contains(field.name))
          ctx_.fail("missing authored field '" + field.name + "' of " + type.name);
      }
    });
  }


  void bind(const PendingTap& pending) {
    at(pending.path, [&] {
      const json& list = *pending.calls;
      if (!list.is_array()) ctx_.fail("'tap' must be an array of calls");
      std::vector<BoundCall> calls;
      std::size_t i = 0;
      for (const auto& entry : list) {
        ctx_.push(std::to_string(i++));
        calls.push_back(bindCall(entry, *pending.element));
        ctx_.pop();
      }
      screen_.addTapBinding(*pending.element, std::move(calls));
    });
  }

  BoundCall bindCall(const json& entry, Element& self) {
    if (!entry.is_object()) ctx_.fail("a call must be an object");
    BoundCall call;
    for (auto [key, op] : {std::pair{"show", BoundCall::ElementOp::Show},
                           std::pair{"hide", BoundCall::ElementOp::Hide},
                           std::pair{"toggle", BoundCall::ElementOp::Toggle}}) {
      if (!entry.contains(key)) continue;
      checkKeys(entry, {key});
      call.elementOp = op;
      ctx_.push(key);
      call.target = entry[key] == "$self" ? &self : ctx_.element(entry[key]);
      ctx_.pop();
      return call;
    }
    checkKeys(entry, {"call", "arg"});
    if (!entry.contains("call") || !entry["call"].is_string())
      ctx_.fail(R"(a call needs "call": "COMPONENT.operation" (or show, hide, toggle))");
    const auto text = entry["call"].get<std::string>();
    const auto dot = text.rfind('.');
    if (dot == std::string::npos) ctx_.fail("'" + text + "' is not COMPONENT.operation");
    ctx_.push("call");
    call.component = ctx_.component(json(text.substr(0, dot)));
    const TypeInfo& type = call.component->type();
    call.op = type.op(text.substr(dot + 1));
    if (call.op == nullptr) ctx_.fail("unknown operation '" + text.substr(dot + 1) + "' of " + type.name);
    ctx_.pop();
    call.arg = bindArg(entry, call.op->arg, self);
    return call;
  }

  BoundArg bindArg(const json& entry, ArgKind kind, Element& self) {
    const bool given = entry.contains("arg");
    if (kind == ArgKind::None) {
      if (given) ctx_.fail("this operation takes no argument");
      return {};
    }
    if (!given) ctx_.fail("this operation needs an 'arg'");
    ctx_.push("arg");
    const json& arg = entry["arg"];
    BoundArg out;
    switch (kind) {
      case ArgKind::Element: out = arg == "$self" ? &self : ctx_.element(arg); break;
      case ArgKind::Bool: { bool b = false; readAuthored(arg, b, ctx_); out = b; break; }
      case ArgKind::Int: { std::int32_t n = 0; readAuthored(arg, n, ctx_); out = n; break; }
      case ArgKind::Float: { float f = 0; readAuthored(arg, f, ctx_); out = f; break; }
      case ArgKind::String: { std::string s; readAuthored(arg, s, ctx_); out = s; break; }
      case ArgKind::None: break;
    }
    ctx_.pop();
    return out;
  }

  void scroll(const PendingScroll& pending) {
    at(pending.path, [&] {
      const json& data = *pending.content;
      if (!data.is_object()) ctx_.fail("expected an object");
      checkKeys(data, {"content"});
      if (data.contains("content")) {
        ctx_.push("content");
        pending.element->scrollView()->setContent(ctx_.element(data["content"], true));
        ctx_.pop();
      }
    });
  }

  void activationOrder(const json& list) {
    ctx_.push("activationOrder");
    if (!list.is_array()) ctx_.fail("expected an array of component addresses");
    std::vector<Component*> order;
    std::set<Component*> seen;
    for (const auto& address : list) {
      Component* c = ctx_.component(address);
      if (!seen.insert(c).second) ctx_.fail("'" + address.get<std::string>() + "' is listed twice");
      order.push_back(c);
    }
    screen_.setActivationOrder(std::move(order));
    ctx_.pop();
  }

  static constexpr int kMaxIncludes = 256;

  Runtime& runtime_;
  Screen& screen_;
  std::filesystem::path includeDir_;
  int includes_ = 0;
  int repeatCopies_ = 0;
  WireContext ctx_;
  json expanded_;
  std::vector<PendingComponent> components_;
  std::vector<PendingTap> taps_;
  std::vector<PendingScroll> scrolls_;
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
  json data;
  try {
    data = json::parse(text);
  } catch (const json::exception& e) {
    throw ScreenDataError(file.string() + ": not valid JSON: " + e.what());
  }
  return loadScreenFromJson(runtime, data, file.string(), number, owner, file.parent_path());
}

}  // namespace coinrig::runtime
