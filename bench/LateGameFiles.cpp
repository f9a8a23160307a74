// Writes the thirteen late-game save files into a data directory, for measuring the real
// executable (bench/startup.py, /usr/bin/time).

#include <cstdio>

#include "LateGame.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: late_game_files DATA_DIR\n");
    return 2;
  }
  coinrig::soak::writeLateGame(argv[1]);
  return 0;
}
