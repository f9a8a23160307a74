/*
 * Keeps SDL_mixer in step with the current screen's sound sources by polling them once a frame. A
 * change of screen rebuilds the source list; after that, each update compares a source's loop
 * conditions and play count with what it last saw, and starts or halts channels to match. Clips
 * are loaded on first use and kept until the mixer closes.
 */
#include "coinrig/frontend/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <filesystem>

namespace coinrig::frontend {

namespace {
constexpr int kChannels = 24;
constexpr int kLoopVolume = MIX_MAX_VOLUME / 5;
constexpr int kShotVolume = MIX_MAX_VOLUME * 3 / 4;

// Whether the machine has a sound card that ALSA could play on.
bool alsaHasPlayback() {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("pcmC") && name.ends_with('p')) return true;
  }
  return false;
}

// Without a card, SDL's probe of ALSA (and of sndio, which plays through it) fills the
// terminal with the libraries' own errors before giving up. Then only the sound servers,
// which may play elsewhere, are tried. A driver the player names is left alone.
void skipCardDriversWithoutACard() {
  // SDL picks its driver while the audio subsystem starts, so the hint has to be set before that.
  if (std::getenv("SDL_AUDIODRIVER") != nullptr || alsaHasPlayback()) return;
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio");
}
}  // namespace

Audio::Audio(const runtime::Resources& resources, platform::Log& log) : resources_(resources), log_(log) {
  skipCardDriversWithoutACard();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_.info(std::string("No sound: ") + SDL_GetError());
    return;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    log_.info(std::string("No sound: ") + Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(kChannels);
  open_ = true;
}

Audio::~Audio() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (auto& [clip, c] : chunks_) Mix_FreeChunk(c);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int Audio::looping() const {
  int n = 0;
  for (const Source& s : sources_) n += s.channel >= 0 ? 1 : 0;
  return n;
}

void Audio::gather(runtime::Element& element) {
  // Starting from the current count keeps plays made before the screen was gathered from sounding
  // now.
  if (runtime::SoundSource* sound = element.sound()) sources_.push_back({sound, sound->plays(), -1});
  for (runtime::Element* child : element.children()) gather(*child);
}

void Audio::stopAll() {
  // Halts only the loops; one-shots ring on into the next screen. Only channel numbers are used,
  // so the old screen's sounds need not exist any more.
  for (Source& s : sources_)
    if (s.channel >= 0 && open_) Mix_HaltChannel(s.channel);
  sources_.clear();
}

Mix_Chunk* Audio::chunk(const std::string& clip) {
  auto found = chunks_.find(clip);
  if (found != chunks_.end()) return found->second;
  Mix_Chunk* c = nullptr;
  const auto file = resources_.soundFile(clip);
  if (file.empty()) {
    log_.error("Sound '" + clip + "': no file");
  } else if ((c = Mix_LoadWAV(file.string().c_str())) == nullptr) {
    log_.error("Sound '" + clip + "': " + Mix_GetError());
  }
  // A failed load is kept as null too, so a missing clip is logged once and not looked for again
  // every frame.
  chunks_[clip] = c;
  return c;
}

void Audio::update(runtime::Screen* screen) {
  const ScreenIdentity now = ScreenIdentity::of(screen);
  if (!(now == screen_)) {
    stopAll();
    screen_ = now;
    if (screen != nullptr) gather(screen->root());
  }
  for (Source& s : sources_) {
    runtime::SoundSource& sound = *s.sound;
    if (sound.loop()) {
      const bool hum = !sound.muted() && sound.element().shown() && !sound.element().destroyed();
      if (hum && s.channel < 0 && open_) {
        if (Mix_Chunk* c = chunk(sound.clip())) {
          s.channel = Mix_PlayChannel(-1, c, -1);
          if (s.channel >= 0) {
            // A channel keeps its volume after its sound ends, so loops and shots both set theirs
            // on every start.
            Mix_Volume(s.channel, kLoopVolume);
            ++started_;
          }
        }
      } else if (!hum && s.channel >= 0) {
        Mix_HaltChannel(s.channel);
        s.channel = -1;
      }
    }
    // The count is taken over even while muted, so a muted play is not made up later. A rise from
    // 3 to 5 between two frames starts one shot.
    if (sound.plays() != s.plays) {
      const bool play = sound.plays() > s.plays && !sound.muted();
      s.plays = sound.plays();
      if (play && open_) {
        if (Mix_Chunk* c = chunk(sound.clip())) {
          const int channel = Mix_PlayChannel(-1, c, 0);
          if (channel >= 0) {
            Mix_Volume(channel, kShotVolume);
            ++started_;
          }
        }
      }
    }
  }
}

}  // namespace coinrig::frontend
