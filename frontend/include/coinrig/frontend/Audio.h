#pragma once

#include <map>
#include <string>
#include <vector>

#include "coinrig/frontend/Renderer.h"
#include "coinrig/platform/Log.h"
#include "coinrig/runtime/Resources.h"
#include "coinrig/runtime/Screen.h"

typedef struct Mix_Chunk Mix_Chunk;

namespace coinrig::frontend {

// Plays a screen's sound sources through SDL_mixer. A source plays its clip once each time
// the game calls play(); a looping source hums while its element is shown and it is not
// muted. Without an audio device it logs one line and stays quiet.
class Audio {
 public:
  Audio(const runtime::Resources& resources, platform::Log& log);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  bool open() const { return open_; }
  // Once per frame, after the game's frame.
  void update(runtime::Screen* screen);
  // How many one-shot plays and loop starts were sent to the mixer.
  int started() const { return started_; }
  int looping() const;

 private:
  struct Source {
    runtime::SoundSource* sound = nullptr;
    int plays = 0;
    int channel = -1;  // the loop's channel while it hums
  };
  void gather(runtime::Element& element);
  void stopAll();
  Mix_Chunk* chunk(const std::string& clip);

  const runtime::Resources& resources_;
  platform::Log& log_;
  bool open_ = false;
  ScreenIdentity screen_;
  std::vector<Source> sources_;
  std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
  int started_ = 0;
};

}  // namespace coinrig::frontend
