// Leaving out the refreshes whose result is already shown (the affordability pass, the
// sliding menus at rest, the heat labels) must not change what the game shows: the same game
// runs twice side by side, once skipping and once doing every refresh in full, with the same
// taps and drags, and every element of the screen (and every component field) is compared at
// every frame of the busy stretches and every few seconds of the long ones.

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "GameHost.h"
#include "LateGame.h"
#include "ScriptHarness.h"
#include "coinrig/runtime/Inspect.h"
#include "coinrig/runtime/Registry.h"
#include "economy/Score.h"
#include "shops/CPUShop.h"

namespace coinrig::app {
namespace {

using runtime::Element;

template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Whether two elements show the same, bit for bit: only their own state, not their children.
bool sameElement(const Element& a, const Element& b) {
  if (a.name() != b.name() || a.activeSelf() != b.activeSelf() || !sameBits(a.localPosition(), b.localPosition()) ||
      !sameBits(a.localScale(), b.localScale()) || !sameBits(a.rotation(), b.rotation()) ||
      !sameBits(a.size(), b.size()) || !sameBits(a.pivot(), b.pivot()) ||
      a.children().size() != b.children().size())
    return false;
  const runtime::Label* la = a.label();
  const runtime::Label* lb = b.label();
  if ((la == nullptr) != (lb == nullptr)) return false;
  if (la != nullptr && (la->text() != lb->text() || !sameBits(la->fontSize(), lb->fontSize()) ||
                        !sameBits(la->color(), lb->color()) || la->align() != lb->align()))
    return false;
  const runtime::Image* ia = a.image();
  const runtime::Image* ib = b.image();
  if ((ia == nullptr) != (ib == nullptr)) return false;
  if (ia != nullptr && (ia->picture() != ib->picture() || !sameBits(ia->color(), ib->color()) ||
                        ia->enabled() != ib->enabled()))
    return false;
  const runtime::Animation* aa = a.animation();
  const runtime::Animation* ab = b.animation();
  if ((aa == nullptr) != (ab == nullptr)) return false;
  return aa == nullptr || (aa->enabled() == ab->enabled() && aa->index() == ab->index() &&
                           sameBits(aa->speed(), ab->speed()) && aa->clip() == ab->clip());
}

bool sameTree(const Element& a, const Element& b) {
  if (!sameElement(a, b)) return false;
  for (std::size_t i = 0; i < a.children().size(); ++i)
    if (!sameTree(*a.children()[i], *b.children()[i])) return false;
  return true;
}

// What the script's `element` and `inspect` print, for the first difference's message.
void describeAll(const Element& e, std::vector<std::string>& out) {
  out.push_back(runtime::describeElement(e).dump());
  for (const Element* child : e.children()) describeAll(*child, out);
}

std::vector<std::string> describeComponents(const runtime::Screen& screen) {
  std::vector<std::string> out;
  for (const runtime::Component* c : screen.components()) {
    runtime::Json fields = runtime::Json::object();
    for (const auto& field : c->type().fields) fields[field.name] = field.inspect(*c);
    out.push_back(c->element().name() + "/" + std::string(c->typeName()) + " " + fields.dump());
  }
  return out;
}

// One game, twice: `skipping` leaves out unchanged refreshes, `full` does every one.
class SideBySide {
 public:
  explicit SideBySide(bool lateGame) {
    if (lateGame) {
      soak::writeLateGame(skipDir_.dir());
      soak::writeLateGame(fullDir_.dir());
    }
    skipping_ = std::make_unique<GameHost>(options(skipDir_, true));
    full_ = std::make_unique<GameHost>(options(fullDir_, false));
    for (GameHost* host : {skipping_.get(), full_.get()}) {
      host->clock().set(platform::DateTime::fromCivil(2026, 3, 14, 9, 26, 53));
      host->launch(1);
    }
  }
  ~SideBySide() {
    skipping_->quit();
    full_->quit();
  }

  runtime::Screen& screen(GameHost& host) { return *host.runtime().screen(); }

  // `n` frames at 60 a second, comparing after every `every`-th.
  void frames(int n, int every = 1) {
    for (int i = 1; i <= n; ++i) {
      ++frame_;
      for (GameHost* host : {skipping_.get(), full_.get()})
        host->runtime().runFrame(frame_ * platform::kTicksPerSecond / 60);
      if (i % every == 0 && !same()) return;
    }
  }
  void seconds(double s, double compareEvery) {
    frames(static_cast<int>(s * 60), std::max(1, static_cast<int>(compareEvery * 60)));
  }

  void tap(const char* name) {
    for (GameHost* host : {skipping_.get(), full_.get()}) {
      Element* e = screen(*host).find(name);
      ASSERT_NE(e, nullptr) << name;
      if (e->shown()) screen(*host).tap(*e);
    }
    same();
  }

  // A drag on `name` from (x1, y1) to (x2, y2) in ten moves, as the script's `drag` makes it.
  void drag(const char* name, runtime::Vec2 from, runtime::Vec2 to) {
    for (GameHost* host : {skipping_.get(), full_.get()}) {
      Element* e = screen(*host).find(name);
      ASSERT_NE(e, nullptr) << name;
      const auto handlers = e->dragHandlers();
      for (auto* h : handlers) h->dragBegin(from);
      for (int i = 1; i <= 10; ++i) {
        const float t = static_cast<float>(i) / 10.0f;
        for (auto* h : handlers) h->dragMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
      }
      for (auto* h : handlers) h->dragEnd(to);
    }
    same();
  }

  // The balance of both games, moved by the same amount.
  void moveBalance(void (game::Score::*op)()) {
    for (GameHost* host : {skipping_.get(), full_.get()}) {
      auto* score = dynamic_cast<game::Score*>(screen(*host).findComponent("Score"));
      ASSERT_NE(score, nullptr);
      (score->*op)();
    }
    same();
  }

  double balance() { return score(*skipping_).getScore(); }
  void addBalance(double amount) {
    for (GameHost* host : {skipping_.get(), full_.get()}) score(*host).addOffline(amount);
    same();
  }
  // Every price of every shop, as the inspector prints them.
  std::vector<double> allPrices() {
    std::vector<double> out;
    for (const runtime::Component* c : screen(*skipping_).components()) {
      for (const auto& field : c->type().fields) {
        if (field.name != "prices" && field.name != "prices2") continue;
        for (const auto& p : field.inspect(*c)) out.push_back(p.get<double>());
      }
    }
    return out;
  }
  float cpuPrice(int n) {
    return screen(*skipping_).componentsOf<game::CPUShop>().at(0)->getPrice(n);
  }

  bool same() {
    ++compared_;
    // Every component's fields too, now and then: they cost far more to print.
    const bool fields = compared_ % 64 == 0;
    if (sameTree(screen(*skipping_).root(), screen(*full_).root()) &&
        (!fields || describeComponents(screen(*skipping_)) == describeComponents(screen(*full_))))
      return true;
    // Name the first element or component that differs.
    std::vector<std::string> x, y;
    describeAll(screen(*skipping_).root(), x);
    describeAll(screen(*full_).root(), y);
    const auto cx = describeComponents(screen(*skipping_)), cy = describeComponents(screen(*full_));
    x.insert(x.end(), cx.begin(), cx.end());
    y.insert(y.end(), cy.begin(), cy.end());
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
      if (x[i] != y[i]) {
        ADD_FAILURE() << "at frame " << frame_ << ":\n skipping: " << x[i] << "\n full:     " << y[i];
        return false;
      }
    }
    ADD_FAILURE() << "at frame " << frame_ << ": the trees differ (" << x.size() << " against " << y.size() << ")";
    return false;
  }

  int compared() const { return compared_; }

  // What the way-on hint says in the skipping game; empty while it is hidden.
  std::string hint() {
    const Element* goal = screen(*skipping_).find("next_goal");
    return goal != nullptr && goal->shown() && goal->label() != nullptr ? goal->label()->text() : "";
  }
  // A processor's price set in both games from outside: no tap moves a price without a
  // purchase, and a purchase moves pictures too. (The shop's list is its own, not const.)
  void setCpuPrice(int n, float price) {
    for (GameHost* host : {skipping_.get(), full_.get()}) {
      const game::CPUShop* shop = screen(*host).componentsOf<game::CPUShop>().at(0);
      const_cast<std::vector<float>&>(shop->priceList(0)).at(static_cast<std::size_t>(n)) = price;
    }
  }

 private:
  static game::Score& score(GameHost& host) {
    auto* score = dynamic_cast<game::Score*>(host.runtime().screen()->findComponent("Score"));
    if (score == nullptr) throw std::runtime_error("no Score");
    return *score;
  }

  static HostOptions options(const ScriptHarness& dir, bool skip) {
    HostOptions o{dir.dir(), COINRIG_TEST_CONTENT_DIR, platform::PlatformId::Android, false, false, 1};
    o.skipUnchanged = skip;
    return o;
  }

  ScriptHarness skipDir_, fullDir_;
  std::unique_ptr<GameHost> skipping_, full_;
  std::int64_t frame_ = 0;
  int compared_ = 0;
};

// The menus opened, dragged and closed, every shop shown and bought from, the number format
// switched, the balance moved across prices both ways, and long stretches with the heat at
// its ceiling.
void playTheDay(SideBySide& game) {
  game.seconds(3, 1.0 / 60);
  game.tap("menu_button");
  game.seconds(2, 1.0 / 60);  // easing open, then at rest
  for (const char* shop : {"shop_cpu", "shop_gpu", "shop_ram", "shop_psu", "shop_cooling"}) {
    game.tap(shop);
    game.seconds(0.5, 1.0 / 60);
  }
  game.tap("shop_cpu");
  for (const char* row : {"cpu_0", "cpu_0", "cpu_1", "cpu_5"}) {
    game.tap(row);
    game.seconds(0.4, 1.0 / 60);
  }
  game.tap("shop_gpu");
  game.tap("gpu1_0");
  game.tap("gpu2_0");
  game.tap("shop_ram");
  game.tap("ram1_0");
  game.tap("ram_page_2");
  game.tap("ram2_0");
  game.tap("shop_psu");
  game.tap("psu_0");
  game.tap("shop_cooling");
  game.tap("cooling_0");
  game.seconds(1, 1.0 / 60);
  game.tap("format_button");
  game.seconds(1, 1.0 / 60);
  // Down closes every menu; up opens again.
  game.drag("main_menu", {540, 900}, {540, 300});
  game.seconds(2, 1.0 / 60);
  game.tap("menu_button");
  game.seconds(1, 1.0 / 30);
  game.drag("main_menu", {540, 300}, {540, 700});
  game.seconds(2, 1.0 / 60);
  game.tap("overclock_button");
  game.seconds(1.5, 1.0 / 30);
  game.tap("overclock_watch");
  game.seconds(6, 1.0 / 10);
  // A windfall makes everything affordable, spending makes it dear again.
  game.moveBalance(&game::Score::add10Mill);
  game.seconds(1, 1.0 / 60);
  game.tap("shop_cpu");
  for (int i = 0; i < 6; ++i) game.tap("cpu_9");
  game.seconds(1, 1.0 / 60);
  game.moveBalance(&game::Score::remove10Mill);
  game.seconds(1, 1.0 / 60);
  game.tap("format_button");
  game.seconds(1, 1.0 / 60);
  game.tap("menu_button");
  // Long stretches: the heat climbs to its ceiling and stays there.
  game.seconds(300, 0.5);
  game.tap("menu_button");
  game.seconds(900, 3);
  game.same();
}

TEST(SkipUnchangedTest, FreshGameShowsTheSameWithAndWithoutSkipping) {
  SideBySide game(false);
  playTheDay(game);
  EXPECT_GT(game.compared(), 1500);
}

TEST(SkipUnchangedTest, LateGameShowsTheSameWithAndWithoutSkipping) {
  SideBySide game(true);
  playTheDay(game);
  EXPECT_GT(game.compared(), 1500);
}

// The price that moves without the balance leaving the range that keeps every picture: a
// row bought with a balance of about twice its price, no other price in between, is left
// with more than its old price but less than its new one, so only its own picture changes.
TEST(SkipUnchangedTest, ARowBoughtBecomesDearerThanTheBalanceLeftOver) {
  SideBySide game(false);
  game.seconds(1, 1.0 / 60);
  game.tap("menu_button");
  game.tap("shop_cpu");
  game.seconds(2, 1.0 / 60);
  std::vector<double> prices = game.allPrices();
  std::sort(prices.begin(), prices.end());
  int row = -1;
  double balance = 0;
  for (int n = 0; n < 50 && row < 0; ++n) {
    const double p = game.cpuPrice(n);
    const double wanted = 2.05 * p;
    const bool gap = std::none_of(prices.begin(), prices.end(), [&](double q) { return q > p && q <= 2.11 * p; });
    if (gap && wanted > game.balance()) {
      row = n;
      balance = wanted;
    }
  }
  ASSERT_GE(row, 0) << "no CPU row with a gap above its price";
  game.addBalance(balance - game.balance());
  game.seconds(0.5, 1.0 / 60);
  const float before = game.cpuPrice(row);
  game.tap(("cpu_" + std::to_string(row)).c_str());
  ASSERT_GT(game.cpuPrice(row), before) << "the row was not bought";
  game.seconds(1, 1.0 / 60);
}

// The hint names the cheapest row: a price that moves with no picture changing moves it too.
TEST(SkipUnchangedTest, TheHintFollowsAPriceThatMovesNoPicture) {
  SideBySide game(false);
  game.seconds(2.2, 1.0 / 60);
  const std::string before = game.hint();
  ASSERT_NE(before.find("Next: "), std::string::npos) << "the hint is shown in a fresh game: " << before;
  // The dearest processor, just above the balance: still out of reach, and now the cheapest.
  game.setCpuPrice(49, static_cast<float>(game.balance() + 1));
  game.seconds(1, 1.0 / 60);
  const std::string after = game.hint();
  EXPECT_NE(after, before);
  EXPECT_NE(after.find("Next: "), std::string::npos) << after;
}

}  // namespace
}  // namespace coinrig::app
