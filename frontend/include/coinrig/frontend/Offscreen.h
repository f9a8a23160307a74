#pragma once

#include <filesystem>
#include <string>

#include "coinrig/frontend/Renderer.h"

struct SDL_Renderer;

namespace coinrig::frontend {

// Starts the font and picture libraries once per process; false with the reason when they
// cannot start.
bool startLibraries(std::string& error);

// Draws `screen` (null: an empty frame) with the game's renderer into a PNG file of
// `width` x `height` pixels, in memory, with no window and no display.
bool saveScreenshot(runtime::Screen* screen, platform::Ticks now,
                    const runtime::Resources& resources, platform::Log& log,
                    const std::filesystem::path& file, int width, int height, std::string& error);

// What `renderer` holds now, as a PNG file.
bool saveRendererPng(SDL_Renderer* renderer, const std::filesystem::path& file, std::string& error);

}  // namespace coinrig::frontend
