/*
 * Draws the platforms of six level files without their backdrop over a magenta sky, saves the
 * picture as a PNG, reads it back and searches its pixels. Sky inside a platform's body means a
 * gap between pieces, and a lower edge that changes height means they are out of line. The game is
 * started only for its context, its assets and a folder for the picture. Rectangles from the
 * layout are in field units and are multiplied by the window's scale before pixels are read.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/node2d.h"
#include "engine/render/asset_locator.h"
#include "engine/render/renderer.h"
#include "scene/level_layout.h"
#include "tests/tour/tour_fixture.h"

namespace zk::test {
namespace {

// Every region's platforms and floors, drawn alone over a magenta sky at the sizes of small and
// middling windows: a row through the pieces' bodies must show no sky between two pieces.
TEST(TourArt, PlatformAndGroundPiecesJoinWithoutSeams) {
  TourGame g("home", "en");
  const auto& assets = g.game.context.get<AssetLocator>();
  const Color sky{1.0, 0.0, 1.0, 1.0};
  for (const char* file : {"level/level0.json", "level/level1_2.json", "level/level2_2.json",
                           "level/level3_2.json", "level/level_boss.json", "level/level_endless.json"}) {
    auto layout = LevelLayout::load(assets, file);
    ASSERT_TRUE(layout) << file;
    Node2D root("Root");
    layout->build(root);
    // A backdrop would cover the magenta and hide the very gaps the test looks for.
    if (Node* backdrop = root.find("Backdrop")) backdrop->hide();
    for (int w : {960, 1440}) {
      int h = w * 9 / 16;
      SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
      std::string png = (std::filesystem::path(g.game.data_dir) / "seams.png").string();
      {
        Renderer renderer(sdl, g.game.context);
        renderer.set_render_scale(static_cast<double>(w) / 2560.0);
        renderer.set_clear_color(sky);
        renderer.draw_nodes(&root);
        ASSERT_TRUE(renderer.save_png(png, w, h));
      }
      SDL_DestroyRenderer(sdl);
      SDL_FreeSurface(target);
      SDL_Surface* loaded = IMG_Load(png.c_str());
      ASSERT_NE(loaded, nullptr);
      // The pixel test below shifts out red, green and blue by fixed amounts, so the loaded
      // picture is first brought to ARGB8888.
      SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(loaded);
      double k = static_cast<double>(w) / 2560.0;
      auto* px = static_cast<uint32_t*>(surface->pixels);
      // SDL gives the pitch in bytes; dividing by 4 turns it into pixels, the step from one row to
      // the next.
      int pitch = surface->pitch / 4;
      for (const auto& p : layout->platforms) {
        if (p.style == LevelLayout::Style::kBlock) continue;
        // Every row through the pieces (inside their outlines and the rounded ends).
        bool ground = p.style == LevelLayout::Style::kGround;
        double top = ground ? 10.0 / 160.0 : 10.0 / 64.0, bottom = ground ? 150.0 / 160.0 : 50.0 / 64.0;
        // Rounding goes inward so that half-covered border pixels stay out. A platform of height
        // 64 at y 640 in the 960 window (scale 0.375) is read from row 244 (243.75 rounded up) to
        // row 258 (258.75 rounded down).
        int y0 = std::max(0, static_cast<int>(std::ceil((p.rect.y + p.rect.h * top) * k)));
        int y1 = std::min(h - 1, static_cast<int>(std::floor((p.rect.y + p.rect.h * bottom) * k)));
        int x0 = std::max(0, static_cast<int>(std::ceil((p.rect.x + 32.0) * k)));
        int x1 = std::min(w - 1, static_cast<int>(std::floor((p.rect.right() - 32.0) * k)));
        auto sky_at = [&](int x, int y) {
          uint32_t c = px[y * pitch + x];
          return ((c >> 16) & 0xff) > 200 && ((c >> 8) & 0xff) < 90 && (c & 0xff) > 200;
        };
        // A platform's lower edge runs straight along all its pieces: no step where they meet.
        if (!ground) {
          // With these start values a platform too short for any column gives a negative
          // difference and passes.
          int low = h, high = -1;
          int yb = std::min(h - 1, static_cast<int>(std::ceil(p.rect.bottom() * k)) + 1);
          // From where the caps' rounding ends, across the joins, to the other cap.
          int j0 = static_cast<int>(std::ceil((p.rect.x + 52.0) * k)), j1 = static_cast<int>((p.rect.right() - 52.0) * k);
          for (int x = std::max(j0, 0); x <= std::min(j1, w - 1); ++x) {
            // Starts just below the platform and climbs until the first pixel that is not sky,
            // stopping at y0 at the latest. That row is the lower edge in this column.
            int y = yb;
            while (y > y0 && sky_at(x, y)) --y;
            low = std::min(low, y);
            high = std::max(high, y);
          }
          EXPECT_LE(high - low, 1) << file << " at " << w << " px wide: the lower edge of " << describe(p.rect)
                                   << " steps between rows " << low << " and " << high;
        }
        int seams = 0;
        // The first sky pixel ends both loops, so a platform reports one seam at most instead of
        // one for each pixel.
        for (int y = y0; y <= y1 && seams == 0; ++y)
          for (int x = x0; x <= x1; ++x) {
            if (sky_at(x, y)) {
              ADD_FAILURE() << file << " at " << w << " px wide: the sky shows at x " << x << ", y " << y
                            << " in the platform " << describe(p.rect);
              ++seams;
              break;
            }
          }
      }
      SDL_FreeSurface(surface);
    }
  }
}

}  // namespace
}  // namespace zk::test
