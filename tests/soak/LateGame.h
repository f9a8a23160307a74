#pragma once

// A late-game rig as the thirteen save files of a data directory, written with the record
// codec: every shop partly bought (counted rows with several units each), both card slots
// and all four memory slots unlocked, the case fans owned, a rich balance. Shared by the
// benchmarks and the steady-state allocation test.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nrbf/SnapshotRecords.h"

namespace coinrig::soak {

namespace lategame {

template <class R>
void write(const std::filesystem::path& dir, const R& record) {
  const auto bytes = persistence::encodeRecord(record);
  const std::string name(R::kFileName);
  std::ofstream out(dir / name.substr(1), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// `rows` rows of `count` entries bought, the lower rows several times, plus `extra` (an
// unlock entry, -1 for none) once.
inline void counted(persistence::BoolArray& bought, persistence::Int32Array& owned, int count, int rows,
                    int extra = -1) {
  bought.assign(static_cast<std::size_t>(count), false);
  owned.assign(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < rows; ++i) {
    bought[static_cast<std::size_t>(i)] = true;
    owned[static_cast<std::size_t>(i)] = 1 + (rows - i) / 3;
  }
  if (extra >= 0) {
    bought[static_cast<std::size_t>(extra)] = true;
    owned[static_cast<std::size_t>(extra)] = 1;
  }
}

inline persistence::BoolArray firstBought(int count, int rows) {
  persistence::BoolArray bought(static_cast<std::size_t>(count), false);
  for (int i = 0; i < rows; ++i) bought[static_cast<std::size_t>(i)] = true;
  return bought;
}

}  // namespace lategame

inline void writeLateGame(const std::filesystem::path& dir) {
  using namespace persistence;
  using lategame::counted;
  using lategame::write;
  std::filesystem::create_directories(dir);
  write(dir, ScoreData{1e15, 1e15});

  CPUShopData cpu;
  counted(cpu.bought.emplace(), cpu.owned.emplace(), 50, 30);
  write(dir, cpu);

  GPUShopData gpu;
  counted(gpu.bought.emplace(), gpu.owned.emplace(), 50, 25, 34);  // 34: the second slot
  counted(gpu.bought2.emplace(), gpu.owned2.emplace(), 50, 15);
  write(dir, gpu);

  // Entries 24, 39 and 49 of the first three memory shops unlock the next slot.
  RAMShopOneData ram1;
  counted(ram1.bought.emplace(), ram1.owned.emplace(), 50, 20, 24);
  write(dir, ram1);
  RAMShopTwoData ram2;
  counted(ram2.bought.emplace(), ram2.owned.emplace(), 50, 20, 39);
  write(dir, ram2);
  RAMShopThreeData ram3;
  counted(ram3.bought.emplace(), ram3.owned.emplace(), 50, 20, 49);
  write(dir, ram3);
  RAMShopFourData ram4;
  counted(ram4.bought.emplace(), ram4.owned.emplace(), 50, 20);
  write(dir, ram4);

  write(dir, PSUShopData{lategame::firstBought(17, 10)});
  write(dir, CoolingShopData{lategame::firstBought(50, 20)});
  write(dir, CaseFanData{true, true, true, 3, 3, 3});
  write(dir, RamSlotData{true, true, true, true, 20, 20, 20, 20});
  write(dir, GPUSlotData{true, true, 25, 15});
  write(dir, InstalledData{30, 20, 25, 15, 10});
}

}  // namespace coinrig::soak
