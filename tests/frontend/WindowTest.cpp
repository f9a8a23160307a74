// The window played headless with a mouse: purchases by pointer taps, lists scrolled by
// drags and the wheel, and what changes on screen checked by the pixels of known elements.

#include <SDL.h>
#include <gtest/gtest.h>

#include "DataPanel.h"
#include "WindowHarness.h"
#include "coinrig/platform/Ads.h"
#include "persistence/SaveSet.h"

namespace coinrig::app {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  WindowHarness h;
};

TEST_F(WindowTest, FirstCardPurchaseShowsTheCardPicture) {
  h.writeBalance(1e6);
  h.open();
  // A first start shows the tutorial, whose bubble sits over the card slot.
  h.element("tutorial").setActive(false);
  h.openMenu();
  h.tap("shop_gpu");
  const Rect card = h.placedRect("gpu_card");
  const Region before = h.capture(card);
  ASSERT_FALSE(before.pixels.empty());

  h.tap("gpu1_0");
  EXPECT_EQ(h.element("gpu1_0_count").label()->text(), "1");
  EXPECT_EQ(h.element("gpu_card").image()->picture(), "gpus/gpu1");
  const Region after = h.capture(card);
  // The card art covers most of its rectangle: a large share of it must have changed.
  EXPECT_GT(changedShare(before, after), 0.3);

  // A card of a later generation looks different again.
  h.wheel(h.drawnRect("gpu_shop").centre(), -3);
  h.tap("gpu1_5");
  EXPECT_EQ(h.element("gpu_card").image()->picture(), "gpus/gpu6");
  EXPECT_GT(changedShare(after, h.capture(card)), 0.05);
}

TEST_F(WindowTest, BoughtUnlockRowIsTakenByTheNextRow) {
  h.writeBalance(1e15);
  h.open();
  h.openMenu();
  h.tap("shop_gpu");
  // Down to the unlock entry of the second slot (row 34) with the wheel.
  const Rect list = h.drawnRect("gpu_shop");
  ASSERT_FALSE(list.empty());
  while (h.drawnRect("gpu1_35").height() < 95) {
    h.wheel(list.centre(), -1);
    ASSERT_LT(h.element("gpu_shop").scrollView()->offset, 5000) << "never reached the row";
  }
  EXPECT_EQ(h.element("gpu1_34_name").label()->text(), "UNLOCK GPU SLOT #2");
  const Rect unlockName = h.drawnRect("gpu1_34_name");
  const Rect nextName = h.drawnRect("gpu1_35_name");
  ASSERT_FALSE(unlockName.empty());
  ASSERT_FALSE(nextName.empty());
  const Region nextBefore = h.capture(nextName);
  const Region unlockBefore = h.capture(unlockName);

  h.tap("gpu1_34");
  EXPECT_TRUE(h.element("gpu1_34").destroyed());
  // The next card's name is drawn, pixel for pixel, where the unlock entry's was.
  const Region there = h.capture(unlockName);
  EXPECT_GT(changedShare(unlockBefore, there), 0.01);
  EXPECT_LT(changedShare(nextBefore, there, 8), 0.001);
}

TEST_F(WindowTest, DragScrollsTheListAndBuysNothing) {
  h.writeBalance(1e6);
  h.open();
  h.openMenu();
  const Rect row = h.drawnRect("cpu_0");
  ASSERT_FALSE(row.empty());
  const Region top = h.capture(h.drawnRect("cpu_0_name"));

  h.drag(row.centre(), {row.centre().x, row.centre().y + 330});
  EXPECT_NEAR(h.element("cpu_shop").scrollView()->offset, 330, 30);
  EXPECT_EQ(h.element("cpu_0_count").label()->text(), "0") << "a drag is not a tap";
  // Row 3 now sits about where row 0 was.
  const Rect row3 = h.drawnRect("cpu_3");
  EXPECT_NEAR(row3.centre().y, row.centre().y, 30);
  EXPECT_GT(changedShare(top, h.capture(h.placedRect("cpu_0_name"))), 0.01);

  // A short wobble under the threshold is still a tap.
  h.drag(row3.centre(), {row3.centre().x + 6, row3.centre().y + 6}, 2);
  EXPECT_EQ(h.element("cpu_3_count").label()->text(), "1");
}

TEST_F(WindowTest, DragsMoveTheSlidingMenuAndTheTaskManager) {
  h.open();
  h.element("tutorial").setActive(false);
  // Up from the menu's handle: the menu follows and, let go higher up, slides open.
  const float closedY = h.element("main_menu").position().y;
  const Rect handle = h.drawnRect("menu_button");
  ASSERT_FALSE(handle.empty());
  h.drag(handle.centre(), {handle.centre().x, handle.centre().y + 250});
  h.run(1.0);
  EXPECT_GT(h.element("main_menu").position().y, closedY + 200);
  EXPECT_GT(h.drawnRect("cpu_0").height(), 90) << "the open menu shows its first row";
  EXPECT_EQ(h.element("cpu_0_count").label()->text(), "0") << "a drag is not a tap";

  // The task manager goes up and down with the pointer, not sideways.
  h.tap("menu_button");
  h.run(1.0);
  const runtime::Vec3 before = h.element("task_manager").position();
  const Rect title = h.drawnRect("task_manager_title");
  ASSERT_FALSE(title.empty());
  h.drag(title.centre(), {title.centre().x + 120, title.centre().y + 300});
  const runtime::Vec3 after = h.element("task_manager").position();
  EXPECT_NEAR(after.x, before.x, 0.5f);
  EXPECT_NEAR(after.y, title.centre().y + 300, 1.0f);
}

TEST_F(WindowTest, AffordableAndUnaffordableButtonsLookDifferent) {
  ASSERT_NE(h.open().host().runtime().screen()->findComponent("ScoreFormat"), nullptr)
      << "the main screen greys what the balance cannot buy through its ScoreFormat";
  h.window().host().quit();
  h.writeBalance(500);  // the first processors are affordable, the later ones not
  h.open();
  h.openMenu();
  const Region cheap = h.capture(h.drawnRect("cpu_0"));
  const Region dear = h.capture(h.drawnRect("cpu_3"));
  EXPECT_NE(h.element("cpu_0").image()->picture(), h.element("cpu_3").image()->picture());
  EXPECT_GT(changedShare(cheap, dear), 0.3);
}

TEST_F(WindowTest, MuteSilencesPurchasesAndTheRunningSounds) {
  h.writeBalance(1e6);
  GameWindow& window = h.open();
  h.openMenu();
  ASSERT_NE(window.audio(), nullptr);
  ASSERT_TRUE(window.audio()->open()) << "the dummy audio driver should open";
  EXPECT_EQ(window.audio()->looping(), 4);  // processor, both cards, power supply

  const int before = window.audio()->started();
  h.tap("cpu_0");
  EXPECT_EQ(window.audio()->started(), before + 1);

  const Rect button = h.drawnRect("mute_button");
  const Region unmuted = h.capture(button);
  h.tap("mute_button");
  EXPECT_GT(changedShare(unmuted, h.capture(button)), 0.05);
  EXPECT_EQ(window.audio()->looping(), 0);
  // Muted, a purchase is silent; unmuted again, it sounds and the hum comes back.
  const int muted = window.audio()->started();
  EXPECT_TRUE(h.element("cpu_shop").sound()->muted());
  h.tap("cpu_0");
  EXPECT_EQ(h.element("cpu_0_count").label()->text(), "2");
  EXPECT_EQ(window.audio()->started(), muted);
  h.tap("mute_button");
  EXPECT_EQ(window.audio()->looping(), 4);
  const int loud = window.audio()->started();
  h.tap("cpu_0");
  EXPECT_EQ(window.audio()->started(), loud + 1);
}

TEST_F(WindowTest, AdOverlayCountsDownAndItsCloseControlEndsIt) {
  GameWindow& window = h.open();
  auto ad = window.host().ads().createRewardedAd("test-unit");
  bool closed = false;
  bool rewarded = false;
  ad->events.closed.push_back([&] { closed = true; });
  ad->events.earnedReward.push_back([&](const platform::AdReward&) { rewarded = true; });
  ad->load();
  h.run(1.2);
  ASSERT_TRUE(ad->isLoaded());
  const Rect show{240, 780, 830, 870};
  const Region game = h.capture(show);
  ad->show();
  h.run(0.5);
  ASSERT_TRUE(window.host().ads().playing());
  EXPECT_GT(changedShare(game, h.capture(show)), 0.3);
  EXPECT_EQ(h.element("ad_countdown").label()->text(), "Your reward comes in 5 s");
  h.run(1.0);
  EXPECT_EQ(h.element("ad_countdown").label()->text(), "Your reward comes in 4 s");

  // Taps outside the close control reach neither the overlay nor the game.
  h.tapAt({540, 300});
  EXPECT_TRUE(window.host().ads().playing());
  const Rect close = h.drawnRect("ad_close");
  ASSERT_FALSE(close.empty());
  h.tapAt(close.centre());
  EXPECT_FALSE(window.host().ads().playing());
  h.run(0.1);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(rewarded);
  EXPECT_FALSE(h.element("ad_overlay").shown());
}

TEST_F(WindowTest, LeaderboardOverlayHoldsThePointerUntilClosed) {
  h.writeBalance(1e6);
  GameWindow& window = h.open();
  h.openMenu();
  window.host().games().showLeaderboard();
  h.run(0.1);
  const Rect close = h.drawnRect("leaderboard_close");
  ASSERT_FALSE(close.empty());
  // A row of the shop lies under the overlay: a tap on it, beside the close control, must
  // not buy it.
  const Rect row = h.drawnRect("cpu_0");
  ASSERT_FALSE(row.empty());
  h.tapAt({row.x0 + 40, row.centre().y});
  EXPECT_EQ(h.element("cpu_0_count").label()->text(), "0");
  EXPECT_TRUE(window.host().games().leaderboardShown());
  h.tapAt(close.centre());
  EXPECT_FALSE(window.host().games().leaderboardShown());
  h.run(0.1);
  h.tap("cpu_0");
  EXPECT_EQ(h.element("cpu_0_count").label()->text(), "1");
}

TEST_F(WindowTest, AResizedWindowIsLaidOutForItsShapeAndItsTapsLand) {
  h.writeBalance(1e6);
  GameWindow& window = h.open();
  h.openMenu();
  // Upright and taller than 9:16: the canvas takes the window's shape, the background
  // reaches every edge, and the taps still find their buttons. On its side the main screen,
  // which has no landscape layout, keeps its upright canvas with bars beside it.
  struct Case {
    int width, height;
    Vec2 canvas;
  };
  int bought = 0;
  for (const Case& c : {Case{400, 900, {1080, 2430}}, Case{900, 700, {1080, 1920}}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    SDL_SetWindowSize(window.sdlWindow(), c.width, c.height);
    h.run(0.1);
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(window.sdlRenderer(), &pw, &ph);
    if (pw != c.width) GTEST_SKIP() << "this video driver does not resize windows";
    const Vec2 canvas = window.host().runtime().shape().canvas;
    EXPECT_NEAR(canvas.x, c.canvas.x, 0.01);
    EXPECT_NEAR(canvas.y, c.canvas.y, 0.01);
    const frontend::Viewport view = frontend::Viewport::letterbox(pw, ph, canvas);
    const bool bars = c.width > c.height;
    EXPECT_EQ(view.offsetX > 0.5f, bars);
    EXPECT_NEAR(view.offsetY, 0, 0.5);
    for (const Rect edge : {Rect{2, 2, 6, canvas.y - 2}, Rect{canvas.x - 6, 2, canvas.x - 2, canvas.y - 2},
                            Rect{2, canvas.y - 6, canvas.x - 2, canvas.y - 2}}) {
      for (Uint32 pixel : h.capture(edge).pixels) EXPECT_NE(pixel & 0xffffff, 0u);
    }
    if (bars) {
      for (Uint32 pixel : h.capture({-60, 0, -10, 1920}).pixels) EXPECT_EQ(pixel & 0xffffff, 0u);
    }
    h.tap("cpu_0");
    EXPECT_EQ(h.element("cpu_0_count").label()->text(), std::to_string(++bought));
  }
}

TEST_F(WindowTest, EscapeAndClosingTheWindowQuit) {
  h.open();
  h.tap("tutorial_close");  // else Escape closes the tutorial first
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&key);
  EXPECT_FALSE(h.window().step(kFrame));

  WindowHarness other;
  other.open();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(other.window().step(kFrame));
}

TEST_F(WindowTest, APanelAddedInDataAloneOpensByItsKeyAndClosesWithEscape) {
  h.useContent(contentWithDataPanel(COINRIG_TEST_CONTENT_DIR, h.root()));
  h.open();
  h.tap("tutorial_close");
  const auto press = [&](SDL_Keycode code) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = code;
    SDL_PushEvent(&key);
    return h.window().step(kFrame);
  };
  ASSERT_TRUE(press(SDLK_p));
  ASSERT_TRUE(h.element("fixture_panel").shown());
  const Region open = h.capture({140, 560, 940, 1360});
  ASSERT_TRUE(press(SDLK_ESCAPE)) << "Escape closed the panel, not the game";
  EXPECT_FALSE(h.element("fixture_panel").shown());
  EXPECT_GT(changedShare(open, h.capture({140, 560, 940, 1360})), 0.5) << "and it is gone from the window";
  EXPECT_FALSE(press(SDLK_ESCAPE));
}

TEST_F(WindowTest, OpeningScreenGoesOnToTheMainScreen) {
  GameWindow& window = h.open(0);
  EXPECT_EQ(window.host().runtime().screen()->number(), 0);
  const Region boot = h.capture({0, 0, 1080, 1920});
  ASSERT_TRUE(h.run(3.5));
  EXPECT_EQ(window.host().runtime().screen()->number(), 1);
  EXPECT_GT(changedShare(boot, h.capture({0, 0, 1080, 1920})), 0.3);
}

TEST_F(WindowTest, AfterAStallTheGameReadsTheDeviceClockAndTheOverclockEndsOnTime) {
  GameWindow& window = h.open();
  GameHost& host = window.host();
  auto overclocked = [&] {
    runtime::Component* overclock = host.runtime().screen()->findComponent("Overclock");
    for (const auto& field : overclock->type().fields)
      if (field.name == "overClocked") return field.inspect(*overclock).get<bool>();
    throw std::runtime_error("no overClocked field");
  };
  h.run(0.5);  // the ad has loaded
  host.runtime().screen()->tap(h.element("overclock_watch"));
  h.run(5.2);  // played: the boost runs from here for 15 minutes of the device's clock
  ASSERT_TRUE(overclocked());

  // A stall of 14 minutes (a suspended laptop): one frame, whose game time is clamped.
  const platform::Ticks minute = 60 * platform::kTicksPerSecond;
  const platform::Ticks gameBefore = host.loop().now();
  h.step(14 * minute);
  EXPECT_LE(host.loop().now() - gameBefore, platform::kTicksPerSecond / 4);
  EXPECT_EQ(host.wallClock().utcNow().ticks, h.deviceClock().utcNow().ticks);
  EXPECT_EQ(host.wallClock().localNow().ticks, h.deviceClock().localNow().ticks);
  h.run(0.1);
  EXPECT_TRUE(overclocked());
  // One more minute of the device's clock ends it, whatever the game time says.
  h.step(minute);
  h.run(0.6);  // its countdown looks every half second of game time
  EXPECT_FALSE(overclocked());
  EXPECT_EQ(host.wallClock().utcNow().ticks, h.deviceClock().utcNow().ticks);
}

TEST_F(WindowTest, ExportWritesAnArchiveBesideTheDataAndADroppedArchiveImports) {
  h.writeBalance(1e6);
  GameWindow& window = h.open();
  auto status = [&] { return h.element("save_status").label()->text(); };
  auto tapOnScreen = [&](const std::string& name) {
    window.host().runtime().screen()->tap(h.element(name));
    h.run(0.3);
  };
  tapOnScreen("stats_button");

  // Folders where the archive would go (12:00 on 1 June by the device's clock, a second or so
  // in): the export is refused, and says so.
  std::vector<std::filesystem::path> inTheWay;
  for (int second = 0; second < 10; ++second) {
    inTheWay.push_back(h.root() / ("coinrig-save-2026-06-01-12000" + std::to_string(second) + ".tar"));
    std::filesystem::create_directory(inTheWay.back());
  }
  tapOnScreen("save_export");
  EXPECT_EQ(status().rfind("Not exported: ", 0), 0U) << status();
  EXPECT_GT(status().size(), std::string("Not exported: ").size()) << "a reason follows";
  for (const auto& folder : inTheWay) std::filesystem::remove(folder);

  tapOnScreen("save_export");
  std::vector<std::filesystem::path> archives;
  for (const auto& entry : std::filesystem::directory_iterator(h.root()))
    if (entry.is_regular_file() && entry.path().extension() == ".tar") archives.push_back(entry.path());
  ASSERT_EQ(archives.size(), 1U) << status();
  EXPECT_EQ(archives[0].filename().string().rfind("coinrig-save-2026-06-01-1200", 0), 0U) << archives[0];
  EXPECT_EQ(status(), "Saved to " + archives[0].string());

  const std::filesystem::path broken = h.root() / "broken.tar";
  std::ofstream(broken) << "not an archive";
  struct Drop {
    std::filesystem::path file;
    bool imports;
  };
  for (const Drop& d : {Drop{broken, false}, Drop{h.root() / "missing.tar", false}, Drop{archives[0], true}}) {
    h.drop(d.file);
    EXPECT_EQ(h.element("import_question").shown(), d.imports) << d.file;
    if (d.imports) {
      h.tap("import_confirm");  // asked first, as the next test shows
      EXPECT_EQ(status(), "Imported " + d.file.string());
    } else {
      EXPECT_EQ(status().rfind("Not imported: ", 0), 0U) << d.file << ": " << status();
      EXPECT_GT(status().size(), std::string("Not imported: ").size()) << "a reason follows";
    }
  }
  EXPECT_TRUE(window.host().running());
}

// A dropped archive first asks, on the window, what replaces what: a click on import_cancel
// (or Escape) keeps the rig as it was, import_confirm takes the other one.
TEST_F(WindowTest, ADroppedArchiveAsksBeforeItReplacesTheRig) {
  h.writeBalance(1e6);
  GameWindow& window = h.open();
  std::string error;
  const std::vector<std::uint8_t> mine = window.host().exportSaveArchive(error);
  ASSERT_FALSE(mine.empty()) << error;
  // The other rig: the same set on a balance of 5.
  persistence::FileSet other = *persistence::readArchive(mine, error);
  other["score.data"] = persistence::encodeRecord(persistence::ScoreData{5.0, 5.0});
  const std::filesystem::path archive = h.root() / "other.tar";
  {
    const std::vector<std::uint8_t> bytes = persistence::writeArchive(other, 0);
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const auto balance = [&] { return window.host().runtime().screen()->find("balance")->label()->text(); };

  h.drop(archive);
  ASSERT_TRUE(h.element("import_question").shown());
  const std::string question = h.element("import_question_text").label()->text();
  EXPECT_EQ(question.substr(question.find(')')), ") with the one in other.tar (5.0)? Yours is kept as a backup.");
  EXPECT_FALSE(h.drawnRect("import_confirm").empty()) << "drawn on the window";
  h.tap("import_cancel");
  EXPECT_FALSE(h.element("import_question").shown());
  EXPECT_EQ(h.element("save_status").label()->text(), "Nothing changed: your rig is as it was");
  EXPECT_EQ(balance().rfind("1000", 0), 0U) << balance();

  h.drop(archive);
  ASSERT_TRUE(h.element("import_question").shown());
  h.tap("import_confirm");
  EXPECT_FALSE(h.element("import_question").shown());
  h.run(1.2);
  EXPECT_LT(std::stod(balance()), 100.0) << "the other rig's balance of 5 plays on";
  EXPECT_TRUE(window.host().running());
}

TEST_F(WindowTest, AnExportGoesBesideTheDataDirectoryHoweverItsNameEnds) {
  h.giveDataDirAs(h.dir().string() + "/");
  GameWindow& window = h.open();
  window.host().runtime().screen()->tap(h.element("stats_button"));
  h.run(0.3);
  window.host().runtime().screen()->tap(h.element("save_export"));
  h.run(0.3);
  const std::string status = h.element("save_status").label()->text();
  ASSERT_EQ(status.rfind("Saved to ", 0), 0U) << status;
  const std::filesystem::path file = status.substr(std::string("Saved to ").size());
  EXPECT_EQ(file.parent_path(), h.root().lexically_normal()) << "not inside the data directory";
  EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
}

}  // namespace
}  // namespace coinrig::app
