#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/gpu_probe.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "tests/render/render_fixture.h"

namespace zk::test {
namespace {

constexpr const char* kBear = "actor/bear/glide_0.svg";  // 160 x 160, not symmetric

struct Pictures : RenderFixture {
  Node2D* root = scene<Node2D>();
  Pictures() {
    auto* sky = root->add<ColorRect>("Sky");
    sky->set_size({2560, 1440});
    sky->set_color(Color::rgb8(120, 180, 230));
  }
  Sprite* add(Vec2 at, double scale = 1.0) {
    auto* s = root->add<Sprite>("Bear", kBear);
    s->set_position(at);
    s->set_scale({scale, scale});
    return s;
  }
  // The largest channel difference between the w x h blocks at (ax, ay) and (bx, by), the
  // second read mirrored as asked.
  int block_difference(int ax, int ay, int bx, int by, int w, int h, bool mirror_x, bool mirror_y) const {
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          int sx = mirror_x ? bx + w - 1 - x : bx + x, sy = mirror_y ? by + h - 1 - y : by + y;
          worst = std::max(worst, std::abs(at(ax + x, ay + y, c) - at(sx, sy, c)));
        }
    return worst;
  }
};

// The software renderer mirrors pictures once when it rasterises them; what shows must be the
// picture mirrored, pixel for pixel, in the same place.
TEST(SoftwareRaster, MirroredPicturesAreThePictureMirrored) {
  struct Case {
    const char* what;
    bool flip_h, flip_v;
  } cases[] = {{"left to right", true, false}, {"top to bottom", false, true}, {"both", true, true}};
  for (const Case& c : cases) {
    Pictures f;
    f.add({400, 400});
    Sprite* m = f.add({800, 400});
    m->set_flip_picture(c.flip_h);
    m->set_flip_v(c.flip_v);
    f.tree.step();
    f.draw();
    EXPECT_LE(f.block_difference(320, 320, 720, 320, 160, 160, c.flip_h, c.flip_v), 2) << c.what;
    EXPECT_GT(f.block_difference(320, 320, 720, 320, 160, 160, false, false), 40)
        << c.what << ": the picture is not symmetric, so the mirrored copy must differ";
    // A node mirrored as a whole, with its picture drawn mirrored within it.
    Sprite* n = f.add({1200, 400});
    n->set_flip_h(c.flip_h);
    n->set_flip_v(c.flip_v);
    f.tree.step();
    EXPECT_EQ(f.differs_from_full_redraw(), 0u) << c.what;
  }
}

// A picture held at a size between the raster steps is drawn from a raster of its own size after
// a few frames: in the same place and at the same size as before, and the kept frame stays the
// frame drawn whole through the change.
TEST(SoftwareRaster, PictureHeldAtOneSizeKeepsItsPlaceWhenRasterisedAtThatSize) {
  Pictures f;
  Sprite* s = f.add({600, 500}, 1.37);
  s->set_flip_h(true);
  f.tree.step();
  f.draw();
  std::vector<uint8_t> first = f.pixels;
  for (int i = 0; i < 6; ++i) {
    f.tree.step();
    EXPECT_EQ(f.differs_from_full_redraw(), 0u) << "frame " << i;
  }
  long total = 0, count = 0;
  for (int y = 380; y < 620; ++y)
    for (int x = 480; x < 720; ++x)
      for (int c = 0; c < 3; ++c, ++count)
        total += std::abs(f.at(x, y, c) - first[(static_cast<size_t>(y) * f.width + x) * 4 + c]);
  EXPECT_LT(static_cast<double>(total) / count, 3.0) << "the sharper raster shows the same picture";
}

// A see-through fill over the whole frame, on top (a fade), is laid over the kept frame rather
// than drawn into it: what shows must be what blending it in would give.
TEST(SoftwareRaster, FadeOverTheFrameLooksAsTheFillBlendedIn) {
  Pictures f;
  Sprite* bear = f.add({700, 500});
  f.add({1500, 800}, 1.37)->set_flip_h(true);
  auto* fade = f.root->add<ColorRect>("Fade");
  fade->set_color(Color::rgb8(29, 35, 64));
  // Something drawn above the fill makes it an ordinary fill, drawn into the frame.
  auto* speck = f.root->add<ColorRect>("Speck");
  speck->set_size({4, 4});
  speck->set_color(Color{1, 1, 1, 0.02});
  for (double opacity : {0.0, 0.25, 0.6, 1.0}) {
    fade->set_opacity(opacity);
    speck->show();
    f.tree.step();
    f.draw();
    std::vector<uint8_t> blended = f.pixels;
    f.renderer->present();
    int ww = 0, wh = 0;
    std::vector<uint8_t> blended_window = f.renderer->read_window(ww, wh);
    speck->hide();
    f.tree.step();
    EXPECT_EQ(f.differs_from_full_redraw(), 0u) << opacity;
    // Compared away from the speck, in the frame and in the window it is presented to.
    auto worst = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width) {
      int most = 0;
      for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (i % 4 != 3 && (i / 4) % static_cast<size_t>(width) >= 8) most = std::max(most, std::abs(a[i] - b[i]));
      return most;
    };
    EXPECT_LE(worst(blended, f.pixels, f.width), 1) << "frame, opacity " << opacity;
    f.renderer->present();
    std::vector<uint8_t> window = f.renderer->read_window(ww, wh);
    ASSERT_EQ(window.size(), blended_window.size());
    EXPECT_LE(worst(blended_window, window, ww), 2) << "window, opacity " << opacity;
  }
  // What moves under the fade is drawn again under it.
  fade->set_opacity(0.5);
  f.tree.step();
  f.draw();
  bear->set_position({760, 540});
  f.tree.step();
  EXPECT_EQ(f.differs_from_full_redraw(), 0u) << "a picture moves under the fade";
}

// A swaying branch (a turn range) has its turned pictures made ahead by the workers: sweeping it
// through its range then rasterises nothing in the frame, and every frame is the frame a branch
// without the hint draws, pixel for pixel. Mirrored, the angles run the other way.
TEST(SoftwareRaster, SwayingPicturesMadeAheadAreTheOnesMadeInTheFrame) {
  struct Swing : Pictures {
    Node2D* swing = root->add<Node2D>("Swing");
    AnimatedSprite* body = swing->add<AnimatedSprite>("Body");
    Swing(bool hinted, bool mirrored) {
      swing->set_position({600, 500});
      swing->set_flip_h(mirrored);
      if (hinted) swing->set_turn_range(-0.1, 0.1);
      body->set_frames_path("actor/bear.frames.json");
      body->set_animation("bear_fly");
    }
    void pose(double rotation, int frame) {
      swing->set_rotation(rotation);
      body->set_frame(frame);
      tree.step();
      draw();
    }
  };
  for (bool mirrored : {false, true}) {
    Swing ahead(true, mirrored), plain(false, mirrored);
    ahead.pose(0.01, 0);
    plain.pose(0.01, 0);
    ahead.renderer->finish_ahead();
    EXPECT_GT(ahead.renderer->stats().pictures_made_ahead, 40u) << "every angle step of four frames";
    const uint64_t ahead_before = ahead.renderer->stats().pictures_rasterised;
    const uint64_t plain_before = plain.renderer->stats().pictures_rasterised;
    size_t differing = 0;
    for (int k = 0; k <= 40; ++k) {
      const double rotation = -0.1 + 0.2 * k / 40.0;
      ahead.pose(rotation, k % 4);
      plain.pose(rotation, k % 4);
      for (size_t i = 0; i < ahead.pixels.size(); ++i) differing += ahead.pixels[i] != plain.pixels[i];
    }
    EXPECT_EQ(differing, 0u) << "mirrored " << mirrored;
    EXPECT_EQ(ahead.renderer->stats().pictures_rasterised, ahead_before) << "mirrored " << mirrored;
    EXPECT_GT(plain.renderer->stats().pictures_rasterised, plain_before + 20) << "the sweep needs new steps";
  }
}

// The frames of every animation of a sprite that shows after its scene started (its scene's
// start rasterised what showed then) are made by the workers, so flipping through them later
// rasterises nothing in the frame.
TEST(SoftwareRaster, AnimationFramesAreMadeAheadOnceTheSpriteShows) {
  Pictures f;
  auto* body = f.root->add<AnimatedSprite>("Body");
  body->set_position({600, 500});
  body->set_frames_path("actor/bear.frames.json");
  body->set_animation("bear_glide");
  body->hide();
  f.tree.step();
  f.draw();
  body->show();
  f.tree.step();
  f.draw();
  f.renderer->finish_ahead();
  const uint64_t before = f.renderer->stats().pictures_rasterised;
  for (const char* animation : {"bear_fly", "bear_drop", "bear_glide"}) {
    body->set_animation(animation);
    for (int frame = 0; frame < body->frame_count(); ++frame) {
      body->set_frame(frame);
      f.tree.step();
      f.draw();
    }
  }
  EXPECT_EQ(f.renderer->stats().pictures_rasterised, before);
  EXPECT_EQ(f.differs_from_full_redraw(), 0u);
}

TEST(GlProbe, RasterisersOnTheCpuAreKnownByName) {
  struct Case {
    const char* name;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 swrast", true},
      {"Software Rasterizer", true},
      {"GDI Generic", true},
      {"Google SwiftShader", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(software_gl_renderer(c.name), c.software) << c.name;
}

}  // namespace
}  // namespace zk::test
