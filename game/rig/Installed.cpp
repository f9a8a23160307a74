#include "rig/Installed.h"

#include <array>

#include "coinrig/platform/Log.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "persistence/SaveLoad.h"
#include "rig/CPUFan.h"
#include "rig/CaseFans.h"

namespace coinrig::game {

namespace {

// What a cooler does to the processor: nothing, an animation clip, or a still picture; the
// all-in-one coolers switch the processor fan off.
enum class OnCpu : std::uint8_t { Unchanged, Animation, Picture, FanOff };
// What it shows as the all-in-one cooler.
enum class OnAio : std::uint8_t { None, Picture, StillPicture, Animation };

struct CoolerLook {
  OnCpu cpu;
  std::int8_t cpuNumber;  // clip index or picture number
  bool enableAnimation;   // the animation rows from 34 on also switch it on
  std::int8_t left;       // case fan models; 0 leaves the position untouched
  std::int8_t top;
  std::int8_t right;
  OnAio aio;
  std::int8_t aioNumber;
};

constexpr CoolerLook anim(std::int8_t k, std::int8_t left = 0, std::int8_t top = 0) {
  return {OnCpu::Animation, k, false, left, top, 0, OnAio::None, 0};
}
constexpr CoolerLook animOn(std::int8_t k, std::int8_t left, std::int8_t top, std::int8_t right) {
  return {OnCpu::Animation, k, true, left, top, right, OnAio::None, 0};
}
constexpr CoolerLook picture(std::int8_t k, std::int8_t fans = 0) {
  return {OnCpu::Picture, k, false, fans, fans, 0, OnAio::None, 0};
}
constexpr CoolerLook aio(OnAio kind, std::int8_t k, std::int8_t fans) {
  return {OnCpu::FanOff, 0, false, fans, fans, 0, kind, k};
}

// Row n - 1 is cooler n of the cooling catalogue. Rows of a case fan ("(Fan)") repeat the
// cooler of the row before, with their fans.
constexpr std::array<CoolerLook, 50> kCoolerLooks = {{
    anim(1),                                   // 1 Stock Wintel Fan
    anim(2),                                   // 2 ARCTIC Alpine AM4
    anim(3),                                   // 3 ARCTIC Alpine 12
    anim(4),                                   // 4 ARCTIC Alpine 64
    {OnCpu::Unchanged, 0, false, 0, 0, 0, OnAio::None, 0},  // 5 UNLOCK CASE FAN 1
    anim(5),                                   // 6 Thermaltake CL-P0497
    anim(6),                                   // 7 ARCTIC Alpine 12 CO
    anim(6, 1),                                // 8 ARCTIC F9 TC (Fan)
    anim(7),                                   // 9 Deepcool THETA 20
    anim(8),                                   // 10 Thermaltake CLP0556
    anim(8, 1),                                // 11 Apevia CF4S-BK (Fan)
    anim(9, 1),                                // 12 ARCTIC Alpine 7 Pro
    anim(10, 1),                               // 13 ARCTIC Alpine 12 Pro
    picture(11),                               // 14 Rosewill ROCC-16002
    picture(11),                               // 15 UNLOCK CASE FAN 2
    picture(11, 2),                            // 16 ARCTIC Arctic F8 (Fan)
    picture(12),                               // 17 upHere C92
    picture(13),                               // 18 Silverstone HE02-V2
    picture(14),                               // 19 Prolimatech PRO
    picture(14, 3),                            // 20 ARCTIC P12 (Fan)
    picture(15, 3),                            // 21 Silverstone HE02
    picture(16, 3),                            // 22 be quiet! Dark Rock 4
    picture(17, 3),                            // 23 Noctua TR4-SP3
    picture(17, 3),                            // 24 ARCTIC P8 Silent (Fan)
    picture(18, 3),                            // 25 Scythe Mugen 5
    picture(19, 3),                            // 26 be quiet! Dark Rock Pro TR4
    picture(20, 3),                            // 27 Deepcool ASSASSIN III
    picture(21, 4),                            // 28 Logisys CF120RD (Fan)
    picture(21, 5),                            // 29 Thermaltake CLP0579
    picture(22, 5),                            // 30 ARCTIC Freezer 33 Plus
    picture(23, 5),                            // 31 Scythe Kotetsu Mark II
    picture(23, 6),                            // 32 Kingwin CFMC-012LB (Fan)
    picture(24, 6),                            // 33 Antec Performance Max
    animOn(25, 6, 6, 0),                       // 34 Cooler Master MA410M
    animOn(25, 6, 6, 6),                       // 35 UNLOCK DOUBLE FAN
    animOn(25, 7, 7, 7),                       // 36 Antec True Quiet 120 (Fan)
    animOn(25, 8, 8, 8),                       // 37 In Win Sirius ASL120 (Fan)
    aio(OnAio::Picture, 1, 8),                 // 38 Corsair H80i (AIO)
    aio(OnAio::Picture, 2, 8),                 // 39 Alphacool Eisbaer (AIO)
    aio(OnAio::Picture, 3, 8),                 // 40 Fractal Design Celsius (AIO)
    aio(OnAio::Picture, 3, 9),                 // 41 Fractal Design Prisma (Fan)
    aio(OnAio::Picture, 4, 9),                 // 42 NZXT Kraken X62 (AIO)
    aio(OnAio::Animation, 5, 9),               // 43 Deepcool CASTLE 360EX (AIO)
    aio(OnAio::Animation, 6, 9),               // 44 EVGA CLC 360 (AIO)
    aio(OnAio::Animation, 6, 6),               // 45 SilenX EFX-12-15B (Fan)
    aio(OnAio::StillPicture, 7, 6),            // 46 SilentiumPC Navis 120 (AIO)
    aio(OnAio::Animation, 8, 6),               // 47 Corsair H115i (AIO)
    aio(OnAio::Animation, 9, 6),               // 48 Thermaltake Water 360 (AIO)
    aio(OnAio::Animation, 9, 10),              // 49 Cooler Master MF120R (Fan)
    aio(OnAio::Animation, 10, 10),             // 50 Thermaltake Floe 360 (AIO)
}};

// Writes the name of entry `index` - 1 of a catalogue of `entries` (`name` gives it), after
// `prefix`; `fallback` while nothing is bought. An index beyond the catalogue can only come
// from a damaged record: it is logged and shows the fallback, never reads past the catalogue.
template <class Name>
void writeName(runtime::Label* label, std::string& text, std::string_view prefix, std::int32_t index,
               int entries, Name name, std::string_view fallback, std::string_view socket,
               platform::Log& log) {
  if (index >= 1 && index <= entries) {
    text.assign(prefix);
    text += name(index - 1);
    label->setText(text);
    return;
  }
  if (index > entries) {
    text = "Installed: ";
    text += socket;
    text += " index ";
    text += std::to_string(index);
    text += " names no entry of its shop; shown as nothing bought";
    log.info(text);
  }
  label->setText(fallback);
}

}  // namespace

void Installed::activate() {
  installedData = runtime().extension<persistence::SaveLoad>().load<persistence::InstalledData>();
  if (!installedData) return;
  cpuInstalled = installedData->cpuInstalled.value_or(0);
  coolerInstalled = installedData->coolerInstalled.value_or(0);
  gpuInstalled = installedData->gpuInstalled.value_or(0);
  gpu2Installed = installedData->gpu2Installed.value_or(0);
  psuInstalled = installedData->psuInstalled.value_or(0);
  if (gpuInstalled > 0) showCard(gpu1Image, gpuInstalled);
  if (gpu2Installed > 0) showCard(gpu2Image, gpu2Installed);
  if (coolerInstalled >= 1) applyCooler(coolerInstalled, Moment::Restore);
}

void Installed::setCpu(std::int32_t n) {
  cpuInstalled = n;
  save();
}

void Installed::setCooler(std::int32_t n) {
  coolerInstalled = n;
  applyCooler(n, Moment::Purchase);
  save();
}

void Installed::setGpu(std::int32_t n) {
  // Line-one entry 34 unlocks the second slot; it is no card, so the card before it stays.
  gpuInstalled = n == 35 ? 34 : n;
  showCard(gpu1Image, gpuInstalled);
  save();
}

void Installed::setGpu2(std::int32_t n) {
  gpu2Installed = n;
  showCard(gpu2Image, n);
  save();
}

void Installed::setPsu(std::int32_t n) {
  psuInstalled = n;
  save();
}

void Installed::updateText() {
  platform::Log& log = services().log;
  writeName(cpuText, path_, "Wintel ", cpuInstalled, cpuShop->nameCount(),
            [this](std::int32_t i) -> const std::string& { return cpuShop->nameOf(0, i); },
            "Wintel i3 2000", "processor", log);
  // A 35 from an older record is the second-slot unlock, named as the card before it.
  const std::int32_t gpu = gpuInstalled == 35 ? 34 : gpuInstalled;
  writeName(gpu1Text, path_, "", gpu, gpuShop->nameCount(),
            [this](std::int32_t i) -> const std::string& { return gpuShop->nameOf(0, i); }, "N/A",
            "first card", log);
  writeName(gpu2Text, path_, "", gpu2Installed, gpuShop->nameCount(),
            [this](std::int32_t i) -> const std::string& { return gpuShop->nameOf(1, i); }, "N/A",
            "second card", log);
  writeName(psuText, path_, "", psuInstalled, psuShop->nameCount(),
            [this](std::int32_t i) -> const std::string& { return psuShop->nameOf(0, i); }, "150 Watts",
            "power supply", log);
}

void Installed::showCard(runtime::Image* image, std::int32_t n) {
  path_ = "gpus/gpu";
  path_ += std::to_string(n);
  image->setPicture(path_);
}

// The processor cooler of row n; a row that leaves it unchanged changes nothing.
void Installed::applyCpu(std::int32_t n) {
  const CoolerLook& look = kCoolerLooks[static_cast<std::size_t>(n - 1)];
  switch (look.cpu) {
    case OnCpu::Unchanged:
      break;
    case OnCpu::Animation:
      if (look.enableAnimation) cpuFanAnim->setEnabled(true);
      cpuFanAnim->setInteger("index", look.cpuNumber);
      break;
    case OnCpu::Picture:
      cpuFanAnim->setEnabled(false);
      path_ = "coolers/cooler";
      path_ += std::to_string(look.cpuNumber);
      cpuFanImage->setPicture(path_);
      break;
    case OnCpu::FanOff:
      cpufan->setEnabled(false);
      break;
  }
}

// The cooler a row that leaves the processor cooler unchanged sits on: the best one bought below
// it, which is the one the purchases showed when they came in the shop's order; 0 for none.
std::int32_t Installed::coolerBelow(std::int32_t n) {
  const auto cooling = runtime().extension<persistence::SaveLoad>().load<persistence::CoolingShopData>();
  for (std::int32_t m = n - 1; m >= 1; --m) {
    if (kCoolerLooks[static_cast<std::size_t>(m - 1)].cpu == OnCpu::Unchanged) continue;
    if (cooling && cooling->bought && static_cast<std::size_t>(m - 1) < cooling->bought->size() &&
        (*cooling->bought)[static_cast<std::size_t>(m - 1)]) {
      return m;
    }
  }
  return 0;
}

void Installed::applyCooler(std::int32_t n, Moment moment) {
  // An index outside the catalogue (a damaged record) has no look; the record keeps it as it is.
  if (n < 1 || n > static_cast<std::int32_t>(kCoolerLooks.size())) {
    services().log.info("Installed: cooler index " + std::to_string(n) +
                        " names no entry of the cooling shop; the case is left as it is");
    return;
  }
  const CoolerLook& look = kCoolerLooks[static_cast<std::size_t>(n - 1)];
  if (look.cpu != OnCpu::Unchanged) {
    applyCpu(n);
  } else if (moment == Moment::Restore) {
    if (const std::int32_t below = coolerBelow(n); below >= 1) applyCpu(below);
  }

  if (look.left != 0) caseFans->setLeftInstalled(look.left);
  if (look.top != 0) caseFans->setTopInstalled(look.top);
  if (look.right != 0) caseFans->setRightInstalled(look.right);

  if (look.aio == OnAio::None) return;
  // Buying an all-in-one gives the right fan's place up. On a restore the saved case fans
  // already say so, unless the double fan was bought after the cooler: giving it up again
  // would take a fan the player paid for at every restart.
  if (moment == Moment::Purchase) caseFans->setRightOwned(false);
  aioImage->element().setActive(true);
  switch (look.aio) {
    case OnAio::Picture:
    case OnAio::StillPicture:
      if (look.aio == OnAio::StillPicture) aioAnimator->setEnabled(false);
      path_ = "AIO/aio_";
      path_ += std::to_string(look.aioNumber);
      aioImage->setPicture(path_);
      break;
    case OnAio::Animation:
      aioAnimator->setEnabled(true);
      aioAnimator->setInteger("index", look.aioNumber);
      break;
    case OnAio::None:
      break;
  }
}

void Installed::save() { runtime().extension<persistence::SaveLoad>().save(snapshot()); }

}  // namespace coinrig::game
