/*
 * Keeps one number per socket and tells the rest of the game what the rig is made of. Other
 * components read the numbers through getters that do nothing but return the field; PartPictures,
 * for one, compares the processor and power supply numbers on every GUI pass and redraws on a
 * difference. Changes come in through the setters, and snapshot() gathers the five numbers into a
 * single record value. describe() ties the fields to the string names under which a visitor meets
 * them.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "coinrig/runtime/Component.h"
#include "persistence/RecordInspect.h"
#include "nrbf/SnapshotRecords.h"
#include "rig/EntryNames.h"

namespace coinrig::game {

// Only pointers to these two are held here, so a declaration is enough. Register.cpp includes
// their full headers because registration checks the wiring.
class CaseFans;
class CPUFan;

// Which catalogue entry sits in each of the rig's five sockets (0 = nothing bought, k = entry
// k - 1), and the case's look for it: card pictures, the cooler, the fans that come with it
// and the name labels.
class Installed : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "Installed";
  template <class V>
  static void describe(V& v) {
    v.state("installedData", &Installed::installedData);
    v.authored("caseFans", &Installed::caseFans);
    v.authored("cpufan", &Installed::cpufan);
    v.authored("cpuShop", &Installed::cpuShop);
    v.authored("gpuShop", &Installed::gpuShop);
    v.authored("psuShop", &Installed::psuShop);
    v.state("cpuInstalled", &Installed::cpuInstalled);
    v.state("coolerInstalled", &Installed::coolerInstalled);
    v.state("gpuInstalled", &Installed::gpuInstalled);
    v.state("gpu2Installed", &Installed::gpu2Installed);
    v.state("psuInstalled", &Installed::psuInstalled);
    v.authored("cpuText", &Installed::cpuText);
    v.authored("gpu1Text", &Installed::gpu1Text);
    v.authored("gpu1Image", &Installed::gpu1Image);
    v.authored("gpu2Text", &Installed::gpu2Text);
    v.authored("gpu2Image", &Installed::gpu2Image);
    v.authored("psuText", &Installed::psuText);
    v.authored("aioImage", &Installed::aioImage);
    v.authored("aioAnimator", &Installed::aioAnimator);
    v.authored("cpuFanAnim", &Installed::cpuFanAnim);
    v.authored("cpuFanImage", &Installed::cpuFanImage);
    v.authored("topFanAnim", &Installed::topFanAnim);
    v.op("updateText", &Installed::updateText);
  }

  void activate() override;

  std::int32_t getCpu() const { return cpuInstalled; }
  std::int32_t getCooler() const { return coolerInstalled; }
  std::int32_t getGpu() const { return gpuInstalled; }
  std::int32_t getGpu2() const { return gpu2Installed; }
  std::int32_t getPsu() const { return psuInstalled; }
  void setCpu(std::int32_t n);
  void setCooler(std::int32_t n);
  void setGpu(std::int32_t n);
  void setGpu2(std::int32_t n);
  void setPsu(std::int32_t n);
  void updateText();

  // The record is filled by position, and all five values have the same type, so a swapped pair
  // would still compile. With processor 3 and supply 2 alone it is {3, 0, 0, 0, 2}.
  persistence::InstalledData snapshot() const {
    return {cpuInstalled, coolerInstalled, gpuInstalled, gpu2Installed, psuInstalled};
  }

 private:
  void save();
  // Shows cooler n (1..50) on the processor, the all-in-one cooler and the case fans.
  enum class Moment { Purchase, Restore };
  void applyCooler(std::int32_t n, Moment moment);
  void applyCpu(std::int32_t n);
  std::int32_t coolerBelow(std::int32_t n);
  void showCard(runtime::Image* image, std::int32_t n);

  // Empty means no record is held, which differs from a record of five zeros, where nothing is
  // bought.
  std::optional<persistence::InstalledData> installedData;
  CaseFans* caseFans = nullptr;
  CPUFan* cpufan = nullptr;
  EntryNames* cpuShop = nullptr;
  EntryNames* gpuShop = nullptr;
  EntryNames* psuShop = nullptr;
  // PartPictures starts from a last shown index of -1, so even 0 counts as a change on its first
  // pass and gets the index 0 picture.
  std::int32_t cpuInstalled = 0;
  std::int32_t coolerInstalled = 0;
  std::int32_t gpuInstalled = 0;
  std::int32_t gpu2Installed = 0;
  std::int32_t psuInstalled = 0;
  runtime::Label* cpuText = nullptr;
  runtime::Label* gpu1Text = nullptr;
  runtime::Image* gpu1Image = nullptr;
  runtime::Label* gpu2Text = nullptr;
  runtime::Image* gpu2Image = nullptr;
  runtime::Label* psuText = nullptr;
  runtime::Image* aioImage = nullptr;
  runtime::Animation* aioAnimator = nullptr;
  runtime::Animation* cpuFanAnim = nullptr;
  runtime::Image* cpuFanImage = nullptr;
  runtime::Animation* topFanAnim = nullptr;

  std::string path_;  // reused for picture paths and label texts
};

}  // namespace coinrig::game
