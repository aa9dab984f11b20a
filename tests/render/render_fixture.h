#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <vector>

#include "engine/render/asset_locator.h"
#include "engine/render/presentation.h"
#include "engine/render/renderer.h"
#include "tests/engine/tree_fixture.h"

namespace zk::test {

// A headless tree with the presentation services and a software renderer drawing into memory
// (no window, no video driver needed).
struct RenderFixture : TreeFixture {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<Renderer> renderer;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;

  explicit RenderFixture(int w = 256, int h = 144) {
    install_presentation(context, compiled_asset_dir(), "en");
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = SDL_CreateSoftwareRenderer(surface);
    renderer = std::make_unique<Renderer>(sdl, context);
  }
  ~RenderFixture() {
    renderer.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }

  // Draws the tree at scale 1 and reads the 2560 x 1440 frame back.
  void draw() {
    renderer->set_render_scale(1.0);
    renderer->draw_tree(tree);
    pixels = renderer->read_frame(width, height);
  }
  // Bytes that differ between this frame (kept from the last draw) and the same tree drawn whole.
  size_t differs_from_full_redraw() {
    draw();
    std::vector<uint8_t> kept = pixels;
    renderer->invalidate();
    draw();
    size_t n = 0;
    for (size_t i = 0; i < kept.size() && i < pixels.size(); ++i) n += kept[i] != pixels[i];
    return kept.size() == pixels.size() ? n : kept.size();
  }
  // One channel (0 = red, 1 = green, 2 = blue, 3 = alpha) of a frame pixel.
  int at(int x, int y, int channel) const {
    return pixels[(static_cast<size_t>(y) * width + x) * 4 + channel];
  }
};

}  // namespace zk::test
