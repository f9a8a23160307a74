// The shop page switches on a screen of their own: which page shows and what the scroll
// view scrolls after the delayed reset and after each page button.

#include <gtest/gtest.h>

#include "ShellScreen.h"
#include "shell/ChangeContent.h"
#include "shell/ChangeGPUContent.h"

namespace coinrig::game {
namespace {

using nlohmann::json;

// Each button's tap entry names its target as component type and method, so the buttons can be
// separate elements from the one that holds both switches.
json pagesScreen() {
  // Page three is the one shown in the layout and the scroll view starts on it, so the reset
  // has something to undo.
  return json::parse(R"({"root": {"children": [
    {"name": "ram_shop", "scroll": {"content": "ram_page_c"}, "children": [
      {"name": "ram_page_a", "active": false}, {"name": "ram_page_b", "active": false},
      {"name": "ram_page_c"}, {"name": "ram_page_d", "active": false}]},
    {"name": "gpu_shop", "scroll": {"content": "gpu_page_b"}, "children": [
      {"name": "gpu_page_a", "active": false}, {"name": "gpu_page_b"}]},
    {"name": "switches", "components": [
      {"type": "ChangeContent", "fields": {"ram_shop": "ram_shop",
        "slot_one_content": "ram_page_a", "slot_two_content": "ram_page_b",
        "slot_three_content": "ram_page_c", "slot_four_content": "ram_page_d"}},
      {"type": "ChangeGPUContent", "fields": {"gpu_shop": "gpu_shop",
        "slot_one_content": "gpu_page_a", "slot_two_content": "gpu_page_b"}}]},
    {"name": "ram_1", "tap": [{"call": "ChangeContent.changeOne"}]},
    {"name": "ram_2", "tap": [{"call": "ChangeContent.changeTwo"}]},
    {"name": "ram_3", "tap": [{"call": "ChangeContent.changeThree"}]},
    {"name": "ram_4", "tap": [{"call": "ChangeContent.changeFour"}]},
    {"name": "gpu_1", "tap": [{"call": "ChangeGPUContent.changeOne"}]},
    {"name": "gpu_2", "tap": [{"call": "ChangeGPUContent.changeTwo"}]}
  ]}})");
}

// "abcd" style: which of the pages are shown, '-' for hidden.
std::string shownPages(ShellScreen& s, const std::vector<std::string>& names) {
  // Each page contributes the last letter of its name, in list order: with only ram_page_c active,
  // kRam gives "--c-".
  std::string out;
  for (const auto& name : names) out += s.element(name).activeSelf() ? name.back() : '-';
  return out;
}

const std::vector<std::string> kRam{"ram_page_a", "ram_page_b", "ram_page_c", "ram_page_d"};
const std::vector<std::string> kGpu{"gpu_page_a", "gpu_page_b"};

std::string scrolled(ShellScreen& s, const char* view) {
  runtime::Element* content = s.element(view).scrollView()->content();
  return content ? content->name() : "none";
}

// The page shown and the content scrolled are separate states, and the reset changes just the
// first.
TEST(PageSwitch, TheResetShowsPageOneHalfASecondInButLeavesTheScrollViewAlone) {
  ShellScreen s(pagesScreen());
  // At 60 fps this runs 29 frames, the last at about 0.483 s. The next advance adds frame 30 at
  // 0.5 s, and the reset has happened once that frame is done.
  s.advance(0.49);
  EXPECT_EQ(shownPages(s, kRam), "--c-");
  EXPECT_EQ(shownPages(s, kGpu), "-b");
  s.advance(0.02);
  EXPECT_EQ(shownPages(s, kRam), "a---");
  EXPECT_EQ(shownPages(s, kGpu), "a-");
  EXPECT_EQ(scrolled(s, "ram_shop"), "ram_page_c");
  EXPECT_EQ(scrolled(s, "gpu_shop"), "gpu_page_b");
}

TEST(PageSwitch, EachButtonShowsOnlyItsPageAndMakesItTheScrolledContent) {
  ShellScreen s(pagesScreen());
  // Running past the reset first gives the cases a known start, with page one shown in both shops.
  s.advance(1);
  struct Case {
    const char* button;
    const char* view;
    const std::vector<std::string>* pages;
    const char* shown;
    const char* content;
  };
  // The rows build on each other. Opening with ram_4 moves the scroll view off its authored
  // ram_page_c, so the later ram_3 row has to bring it back. The repeated ram_1 row checks that
  // tapping the button of the page already shown changes nothing.
  const Case cases[] = {
      {"ram_4", "ram_shop", &kRam, "---d", "ram_page_d"},
      {"ram_2", "ram_shop", &kRam, "-b--", "ram_page_b"},
      {"ram_3", "ram_shop", &kRam, "--c-", "ram_page_c"},
      {"ram_1", "ram_shop", &kRam, "a---", "ram_page_a"},
      {"ram_1", "ram_shop", &kRam, "a---", "ram_page_a"},
      {"gpu_2", "gpu_shop", &kGpu, "-b", "gpu_page_b"},
      {"gpu_1", "gpu_shop", &kGpu, "a-", "gpu_page_a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // No frame runs between the tap and the checks, so the switch must take effect within the tap
    // itself.
    s.tap(c.button);
    EXPECT_EQ(shownPages(s, *c.pages), c.shown);
    EXPECT_EQ(scrolled(s, c.view), c.content);
  }
  // One switch never touches the other shop's pages.
  EXPECT_EQ(shownPages(s, kRam), "a---");
}

TEST(PageSwitch, AButtonBeforeTheResetIsUndoneByItExceptForTheScrollView) {
  ShellScreen s(pagesScreen());
  // Both taps come before any frame has run, so the reset is still pending. ram_4 moves the
  // scrolled content from ram_page_c to ram_page_d, and that choice outlasts the reset although
  // page one is shown again.
  s.tap("ram_4");
  s.tap("gpu_2");
  s.advance(0.6);
  EXPECT_EQ(shownPages(s, kRam), "a---");
  EXPECT_EQ(shownPages(s, kGpu), "a-");
  EXPECT_EQ(scrolled(s, "ram_shop"), "ram_page_d");
  EXPECT_EQ(scrolled(s, "gpu_shop"), "gpu_page_b");
}

}  // namespace
}  // namespace coinrig::game
