/*
 * Checks single pixels of frames drawn in memory: blending, drawing order, camera zoom, mirroring,
 * typed text, screenshots and missing pictures. Each test builds a small scene on RenderFixture,
 * draws it and reads channels at field coordinates of 2560 x 1440, chosen to fall just inside or
 * outside an edge. The last test compares a whole developer scene with a stored frame. Tests that
 * replace the log sink put the old one back themselves, as their lambdas write to a local string.
 */
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "scene/dev_scenes.h"
#include "tests/render/render_fixture.h"

namespace zk::test {
namespace {

// The parent owns the node; returning it lets a caller chain one more setting, such as the z index
// or opacity.
ColorRect* rect(Node* parent, const char* name, Rect r, Color c) {
  auto* n = parent->add<ColorRect>(name);
  n->set_position({r.x, r.y});
  n->set_size({r.w, r.h});
  n->set_color(c);
  return n;
}

// Cairo pixels are premultiplied; drawn naively a 50% white patch over black reads 64.
TEST(RendererBlend, HalfTransparentWhiteOverBlackReadsHalfGrey) {
  struct Case {
    const char* what;
    bool picture;      // the 50% white SVG patch, else an opaque white rect
    double opacity;    // of the node
    int expected;
    double rotation = 0.0;  // rotated pictures take another drawing path
  };
  // White at half strength over black gives 255 * 0.5, about 128. A half-white picture on a node
  // at opacity 0.5 is halved twice: 255 * 0.25, about 64.
  const Case cases[] = {
      {"svg patch at 50% alpha", true, 1.0, 128},
      {"opaque rect at node opacity 0.5", false, 0.5, 128},
      {"svg patch at node opacity 0.5", true, 0.5, 64},
      {"rotated svg patch at node opacity 0.5", true, 0.5, 64, 0.05},
  };
  for (const Case& c : cases) {
    RenderFixture f;
    Node2D* scene = f.scene<Node2D>();
    if (c.picture) {
      auto* s = scene->add<Sprite>("Patch", "dev/patch_half_white.svg");
      // With centring off the position is the top-left corner, as it is for the rect in the other
      // case, so both can be sampled at the same point.
      s->set_centered(false);
      s->set_position({100, 100});
      s->set_opacity(c.opacity);
      s->set_rotation(c.rotation);
    } else {
      rect(scene, "Patch", {100, 100, 64, 64}, {1, 1, 1, 1})->set_opacity(c.opacity);
    }
    f.draw();
    ASSERT_EQ(f.width, 2560) << c.what;
    // (132, 132) is the middle of a 64 pixel square at 100. All three channels are read, since a
    // grey must be equal in each; the tolerance of 1 is for rounding.
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(f.at(132, 132, ch), c.expected, 1) << c.what;
    EXPECT_EQ(f.at(90, 90, 0), 0) << c.what << ": outside the patch stays black";
  }
}

TEST(RendererOrder, ZIndexThenTreeOrderAndHiddenBranchesSkipped) {
  RenderFixture f;
  Node2D* scene = f.scene<Node2D>();
  // Red spans x 0 to 100 and blue 50 to 150, so x = 75 lies in both. Green starts at 120, so 130
  // and 140 lie in blue and green.
  rect(scene, "RedOnTop", {0, 0, 100, 100}, {1, 0, 0, 1})->set_z_index(1);
  rect(scene, "Blue", {50, 0, 100, 100}, {0, 0, 1, 1});
  rect(scene, "GreenAfterBlue", {120, 0, 100, 100}, {0, 1, 0, 1});
  auto* hidden = scene->add<Node2D>("Hidden");
  rect(hidden, "Child", {300, 0, 50, 50}, {1, 1, 1, 1});
  // The parent is hidden and not the child, which shows that hiding reaches the whole branch.
  hidden->hide();
  f.draw();
  EXPECT_EQ(f.at(75, 50, 0), 255);   // red drawn over blue despite coming first
  EXPECT_EQ(f.at(130, 50, 1), 255);  // green over blue: same z, later in the tree
  EXPECT_EQ(f.at(140, 50, 2), 0);
  EXPECT_EQ(f.at(320, 20, 0), 0);    // the hidden branch drew nothing
}

TEST(RendererCamera, ZoomAppliesToTheWorldButNotToCanvasLayers) {
  RenderFixture f;
  Node2D* scene = f.scene<Node2D>();
  // A white square whose top-left is the screen centre.
  rect(scene, "World", {1280, 720, 100, 100}, {1, 1, 1, 1});
  auto* cam = scene->add<Camera>("Camera");
  // The zoom spreads the world from the screen centre, so the square keeps its corner there while
  // its far edges move from 100 to 200 pixels away.
  cam->set_zoom(2.0);
  auto* layer = scene->add<CanvasLayer>("Hud");
  rect(layer, "Overlay", {0, 0, 40, 40}, {1, 0, 0, 1});
  f.draw();
  EXPECT_EQ(f.at(1280 + 190, 720 + 190, 1), 255);  // 100 px drawn as 200
  EXPECT_EQ(f.at(1280 + 210, 720 + 10, 1), 0);
  EXPECT_EQ(f.at(30, 30, 0), 255);  // the overlay keeps its place and size
  EXPECT_EQ(f.at(50, 30, 0), 0);
}

TEST(RendererTransform, MirroredParentMirrorsItsChildren) {
  RenderFixture f;
  Node2D* scene = f.scene<Node2D>();
  auto* pivot = scene->add<Node2D>("Pivot");
  pivot->set_position({500, 500});
  // The child spans 10 to 60 right of the pivot; mirrored it spans 440 to 490, which holds x =
  // 470. Unmirrored it would span 510 to 560 and cover x = 530.
  pivot->set_flip_h(true);
  rect(pivot, "Right", {10, 0, 50, 50}, {1, 1, 1, 1});  // lands left of the pivot when mirrored
  f.draw();
  EXPECT_EQ(f.at(470, 520, 0), 255);
  EXPECT_EQ(f.at(530, 520, 0), 0);
}

// A typed line must not shift: the characters already shown stay where the full line puts them.
TEST(RendererText, TypingRevealsCharactersInPlace) {
  RenderFixture f;
  Node2D* scene = f.scene<Node2D>();
  auto* label = scene->add<Label>("Line", "Hi 熊 and fox");
  // Centring in a box as wide as the field makes the full line straddle x = 1280, so each half of
  // the frame holds part of it.
  label->set_size({2560, 0});
  label->set_align(Label::Align::kCenter);
  label->set_font_size(60);
  // Sums the red channel over the top 90 rows, enough for one line at size 60. The background is
  // black, so 0 means that no text was drawn there.
  auto ink = [&](int x0, int x1) {
    long sum = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = x0; x < x1; ++x) sum += f.at(x, y, 0);
    return sum;
  };
  f.draw();
  ASSERT_GT(ink(0, 2560), 0) << "the font must draw something";
  long left_full = ink(0, 1280), right_full = ink(1280, 2560);
  label->set_shown_fraction(4.0 / 12.0);  // "Hi 熊"
  EXPECT_EQ(label->shown_characters(), 4);
  f.draw();
  // Were the four shown characters centred on their own, they would straddle the middle and leave
  // ink on this side.
  EXPECT_EQ(ink(1280, 2560), 0) << "the hidden half stays empty";
  EXPECT_GT(ink(0, 1280), 0);
  EXPECT_LE(ink(0, 1280), left_full);
  EXPECT_GT(right_full, 0);
  label->set_shown_fraction(0.0);
  f.draw();
  EXPECT_EQ(ink(0, 2560), 0);
}

TEST(RendererScreenshot, ScalesTheFrameForArchives) {
  RenderFixture f;
  Node2D* scene = f.scene<Node2D>();
  rect(scene, "Left", {0, 0, 1280, 1440}, {1, 0, 0, 1});
  rect(scene, "Right", {1280, 0, 1280, 1440}, {0, 0, 1, 1});
  f.renderer->set_render_scale(0.5);  // as in a small window: screenshots are still full size
  f.renderer->draw_tree(f.tree);
  auto dir = std::filesystem::temp_directory_path() / "zk_render_test";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "snapshot.png").string();
  ASSERT_TRUE(f.renderer->save_png(path, 477, 268));
  SDL_Surface* img = IMG_Load(path.c_str());
  ASSERT_NE(img, nullptr);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_RGBA32, 0);
  EXPECT_EQ(rgba->w, 477);
  EXPECT_EQ(rgba->h, 268);
  auto* p = static_cast<uint8_t*>(rgba->pixels);
  // Rows are reached through the pitch, because SDL may pad them beyond four bytes a pixel.
  auto px = [&](int x, int y, int c) { return p[y * rgba->pitch + x * 4 + c]; };
  EXPECT_EQ(px(10, 130, 0), 255);
  EXPECT_EQ(px(466, 130, 2), 255);
  // Bilinear: the seam blends the two halves.
  int seam_r = px(238, 130, 0);
  // One output pixel covers 2560 / 477, about 5.37 frame pixels. Column 238 spans roughly 1277 to
  // 1283, across the seam at 1280, so it must mix red and blue.
  EXPECT_GT(seam_r, 0);
  EXPECT_LT(seam_r, 255);
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(img);
  // No temporary file may stay beside a finished picture.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  std::string lines;
  auto old = Log::set_sink([&](std::string_view l) { lines += std::string(l) + "\n"; });
  // The directory is not created on demand: the save returns false and logs the reason.
  EXPECT_FALSE(f.renderer->save_png((dir / "missing_dir" / "x.png").string(), 477, 268));
  Log::set_sink(old);
  EXPECT_NE(lines.find("cannot write"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(RendererPictures, MissingPictureIsSkippedAndLogged) {
  RenderFixture f;
  std::string lines;
  // Set before the sprite exists, so the message is caught whether the picture is looked up on
  // creation or while drawing.
  auto old = Log::set_sink([&](std::string_view l) { lines += std::string(l) + "\n"; });
  Node2D* scene = f.scene<Node2D>();
  scene->add<Sprite>("Ghost", "dev/no_such_picture.svg");
  f.draw();
  Log::set_sink(old);
  // A picture that cannot be loaded has size zero, so callers need no separate error check.
  EXPECT_EQ(f.renderer->picture_size("dev/no_such_picture.svg"), Vec2{});
  EXPECT_NE(lines.find("no_such_picture.svg"), std::string::npos);
}

// The developer scene against a stored frame, with a tolerance for font and rasteriser versions.
// ZK_UPDATE_GOLDEN=1 rewrites the stored frame.
TEST(RendererGolden, RenderTestSceneMatchesStoredFrame) {
  RenderFixture f;
  f.tree.change_scene(make_render_test_scene());
  // 120 steps are 2 s of scene time, so anything that moves is at the same point on each run.
  f.tree.step_frames(120);
  f.draw();
  ASSERT_EQ(f.width, 2560);
  std::string golden = std::string(ZK_TEST_DATA_DIR) + "/render/render_test.png";
  const int gw = 640, gh = 360;
  // After a rewrite the test goes on and compares the frame with what it has just stored.
  if (const char* u = std::getenv("ZK_UPDATE_GOLDEN"); u && std::string(u) == "1") {
    ASSERT_TRUE(write_png_scaled(f.pixels.data(), f.width, f.height, golden, gw, gh));
  }
  std::string actual_path = (std::filesystem::temp_directory_path() / "zk_render_test_actual.png").string();
  // The new frame takes the same path through scaling and PNG as the stored one, so both carry the
  // same losses. The file is left in place to look at after a failure.
  ASSERT_TRUE(write_png_scaled(f.pixels.data(), f.width, f.height, actual_path, gw, gh));
  SDL_Surface* a0 = IMG_Load(actual_path.c_str());
  SDL_Surface* g0 = IMG_Load(golden.c_str());
  ASSERT_NE(a0, nullptr);
  ASSERT_NE(g0, nullptr) << "missing golden frame " << golden;
  // Both are brought to one byte order, since the loader may return different formats for the two
  // files.
  SDL_Surface* a = SDL_ConvertSurfaceFormat(a0, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_Surface* g = SDL_ConvertSurfaceFormat(g0, SDL_PIXELFORMAT_RGBA32, 0);
  // The loop below uses the size of one surface to index both, so a mismatch must stop the test
  // here.
  ASSERT_EQ(a->w, g->w);
  ASSERT_EQ(a->h, g->h);
  long total = 0, far = 0;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w * 4; ++x) {
      int d = std::abs(static_cast<uint8_t*>(a->pixels)[y * a->pitch + x] -
                       static_cast<uint8_t*>(g->pixels)[y * g->pitch + x]);
      total += d;
      // Large differences are counted apart, because a small region that is plainly wrong hardly
      // moves the mean of the whole frame.
      if (d > 48) ++far;
    }
  double mean = static_cast<double>(total) / (a->w * a->h * 4);
  EXPECT_LT(mean, 1.5) << "see " << actual_path;
  // With 640 x 360 x 4 = 921600 channel values, fewer than 4608, or half a percent, may be off by
  // more than 48.
  EXPECT_LT(far, a->w * a->h * 4 / 200) << "see " << actual_path;
  SDL_FreeSurface(a);
  SDL_FreeSurface(g);
  SDL_FreeSurface(a0);
  SDL_FreeSurface(g0);
}

}  // namespace
}  // namespace zk::test
