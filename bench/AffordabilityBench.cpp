// One `checkAffordable` pass: 417 shop buttons of the real main screen, each price read up
// to twice and each button's picture set again.

#include <benchmark/benchmark.h>

#include "GameHost.h"
#include "TestSupport.h"
#include "economy/ScoreFormat.h"

namespace {

using coinrig::app::GameHost;
using coinrig::app::HostOptions;

// The main screen on simulated services, in a new data directory of its own (mkdtemp). The
// directory outlives the host, whose last writes land on its way out, and goes after it.
class MainScreen {
 public:
  MainScreen()
      : host_(HostOptions{dir_.path(), COINRIG_BENCH_CONTENT_DIR, coinrig::platform::PlatformId::Other, false, false,
                          1}) {
    host_.launch(1);
    format_ = dynamic_cast<coinrig::game::ScoreFormat*>(host_.runtime().screen()->findComponent("ScoreFormat"));
  }
  ~MainScreen() { host_.quit(); }
  coinrig::game::ScoreFormat& format() { return *format_; }

 private:
  coinrig::platform::test::TempDir dir_;
  GameHost host_;
  coinrig::game::ScoreFormat* format_ = nullptr;
};

MainScreen& screen() {
  static MainScreen main;
  return main;
}

// A balance in the middle of the catalogues: some buttons of every shop affordable, the
// rest not, the same pictures on every pass.
void BM_checkAffordableSteady(benchmark::State& state) {
  coinrig::game::ScoreFormat& format = screen().format();
  for (auto _ : state) {
    format.checkAffordable(1e6);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 417);
}
BENCHMARK(BM_checkAffordableSteady);

// Every picture flips on every pass: nothing and everything affordable in turn.
void BM_checkAffordableFlipping(benchmark::State& state) {
  coinrig::game::ScoreFormat& format = screen().format();
  bool rich = false;
  for (auto _ : state) {
    format.checkAffordable(rich ? 1e30 : 0);
    rich = !rich;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 417);
}
BENCHMARK(BM_checkAffordableFlipping);

}  // namespace
