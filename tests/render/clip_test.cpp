/*
 * Draws small scenes into a frame and reads single pixels back to check clipping and pictures
 * loaded from files. Drawing code is handed to a node as a function, which runs during the
 * fixture's draw() and not when the node is added. Pixels are then read by x, y and colour
 * channel, 0 for red, 1 for green and 2 for blue, so distinct colours tell overlapping shapes
 * apart. The clip tests go from plain nesting through transforms and child nodes to a scroll
 * container. The file tests share a fixture that owns a temporary directory and collects log
 * lines.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/render/color_rect.h"
#include "engine/ui/box_container.h"
#include "engine/ui/scroll_container.h"
#include "tests/render/render_fixture.h"

namespace zk::test {
namespace {

// A node whose drawing is given by the test.
struct Drawn : Node2D {
  using Node2D::Node2D;
  // Stays empty until drawn() fills it in; draw() checks for that, because calling an empty
  // std::function throws.
  std::function<void(Canvas&)> fn;
  void draw(Canvas& c) override {
    if (fn) fn(c);
  }
};

// The function is kept and run at each later draw, so whatever it captures by reference must live
// as long as the node.
Drawn* drawn(Node* parent, std::function<void(Canvas&)> fn) {
  auto* n = parent->add<Drawn>("Drawn");
  n->fn = std::move(fn);
  return n;
}

// Places are relative to the parent, so nested rectangles add up: one at 0 inside one at 50 starts
// at 50 on the frame.
ColorRect* rect(Node* parent, Rect r, Color c) {
  auto* n = parent->add<ColorRect>("Rect");
  n->set_position({r.x, r.y});
  n->set_size({r.w, r.h});
  n->set_color(c);
  return n;
}

const Color kWhite{1, 1, 1, 1};

TEST(RendererClip, FillIsCutToTheClipAndNestedClipsIntersect) {
  RenderFixture f;
  Node2D* scene = f.scene<Node2D>();
  drawn(scene, [](Canvas& c) {
    c.push_clip({100, 100, 200, 200});
    c.fill_rect({0, 0, 1000, 1000}, {1, 0, 0, 1});  // red only inside 100..300
    c.push_clip({250, 250, 200, 200});
    c.fill_rect({0, 0, 1000, 1000}, {0, 1, 0, 1});  // green only inside 250..300
    c.pop_clip();
    c.pop_clip();
    c.fill_rect({500, 0, 10, 10}, {0, 0, 1, 1});  // no clip left
  });
  f.draw();
  EXPECT_EQ(f.at(100, 100, 0), 255);
  EXPECT_EQ(f.at(299, 120, 0), 255);
  EXPECT_EQ(f.at(99, 150, 0), 0) << "left of the clip stays untouched";
  EXPECT_EQ(f.at(300, 150, 0), 0) << "right of the clip stays untouched";
  EXPECT_EQ(f.at(150, 300, 0), 0) << "below the clip stays untouched";
  EXPECT_EQ(f.at(50, 50, 0), 0);
  EXPECT_EQ(f.at(275, 275, 1), 255);
  EXPECT_EQ(f.at(240, 275, 1), 0) << "the inner clip is cut by the outer one";
  // This pixel lies inside the inner clip, 250..450, but outside the outer one, which ends at 300.
  EXPECT_EQ(f.at(320, 320, 1), 0) << "nested clips intersect, the inner does not widen";
  EXPECT_EQ(f.at(505, 5, 2), 255) << "popping every clip draws freely again";
}

TEST(RendererClip, ClipFollowsTheNodeTransform) {
  RenderFixture f;
  Node2D* scene = f.scene<Node2D>();
  auto* parent = scene->add<Node2D>("Scaled");
  parent->set_position({400, 200});
  parent->set_scale({2, 2});
  drawn(parent, [](Canvas& c) {
    c.push_clip({0, 0, 50, 50});  // 400..500 x 200..300 on the frame
    // The fill covers 200..1000 by 0..800 on the frame, well past the clip on each side, so only
    // the clip can shape the result.
    c.fill_rect({-100, -100, 400, 400}, kWhite);
    c.pop_clip();
  });
  f.draw();
  EXPECT_EQ(f.at(401, 201, 0), 255);
  EXPECT_EQ(f.at(498, 298, 0), 255);
  EXPECT_EQ(f.at(398, 250, 0), 0);
  EXPECT_EQ(f.at(502, 250, 0), 0);
  EXPECT_EQ(f.at(450, 302, 0), 0);
}

// A clip left pushed by draw() cuts the node's children, and only them.
TEST(RendererClip, ClipLeftPushedCutsDescendantsOnly) {
  RenderFixture f;
  Node2D* scene = f.scene<Node2D>();
  // The surplus pop must not upset the stack, so the push after it still has to take effect. That
  // last clip, 100..200 both ways, stays in force while the children are drawn.
  auto* holder = drawn(scene, [](Canvas& c) {
    c.push_clip({100, 100, 100, 100});
    c.pop_clip();
    c.pop_clip();  // one too many: harmless
    c.push_clip({100, 100, 100, 100});
  });
  // Covers 50..250, so it sticks out of the clip on all sides; the pixels at 90 and 210 check the
  // cut to the left and right.
  auto* child = rect(holder, {50, 50, 200, 200}, {1, 0, 0, 1});
  rect(child, {0, 0, 40, 40}, {0, 1, 0, 1});  // a grandchild at 50..90: wholly cut
  // A grandchild that pops more than it pushed cannot escape its ancestor's clip.
  drawn(child, [](Canvas& c) {
    c.pop_clip();
    c.fill_rect({150, 0, 100, 100}, {0, 0, 1, 1});  // 200..300 x 50..150: outside
  });
  rect(scene, {300, 100, 50, 50}, {0, 1, 0, 1});  // a later sibling: not cut
  f.draw();
  EXPECT_EQ(f.at(150, 150, 0), 255);
  EXPECT_EQ(f.at(60, 60, 1), 0);
  EXPECT_EQ(f.at(90, 150, 0), 0);
  EXPECT_EQ(f.at(210, 150, 0), 0);
  EXPECT_EQ(f.at(250, 120, 2), 0);
  EXPECT_EQ(f.at(320, 120, 1), 255);
}

TEST(ScrollContainerDrawing, RowCutAtTheBottomEdgeDrawsOnlyItsVisiblePart) {
  RenderFixture f;
  Node2D* scene = f.scene<Node2D>();
  auto* scroll = scene->add<ScrollContainer>();
  scroll->set_rect({100, 100, 400, 300});
  auto* list = scroll->add<VBoxContainer>();
  list->set_separation(0);
  for (int i = 0; i < 5; ++i) {
    auto* row = list->add<Control>("Row");
    row->set_size({0, 120});
    rect(row, {0, 0, 300, 120}, i % 2 ? Color{0, 0, 1, 1} : Color{1, 0, 0, 1});
  }
  f.tree.step();
  f.draw();
  // Rows at 100, 220, 340 (cut at 400), 460 (wholly out).
  EXPECT_EQ(f.at(150, 350, 0), 255) << "the cut row shows its visible part";
  EXPECT_EQ(f.at(150, 398, 0), 255);
  EXPECT_EQ(f.at(150, 402, 0), 0) << "nothing of it below the edge";
  EXPECT_EQ(f.at(150, 440, 0), 0);
  EXPECT_EQ(f.at(150, 480, 2), 0);
  // Moves the rows up by 90: the first now spans 10..130 and the fourth 370..490, so each is cut
  // by one edge of the 100..400 view. The fourth is blue, hence channel 2 below.
  scroll->set_scroll(90);
  f.tree.step();
  f.draw();
  EXPECT_EQ(f.at(150, 101, 0), 255) << "the first row, cut at the top edge";
  EXPECT_EQ(f.at(150, 98, 0), 0);
  EXPECT_EQ(f.at(150, 398, 2), 255) << "the fourth row comes in cut at the bottom";
  EXPECT_EQ(f.at(150, 402, 2), 0);
}

// --- Pictures from files outside the assets ---------------------------------------------------

struct ImageFileFixture : RenderFixture {
  // The process id keeps test runs going on at the same time out of each other's directory.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zk_image_file_" + std::to_string(::getpid()));
  std::string lines;
  Log::Sink old;
  Drawn* node = nullptr;
  std::string path;
  bool shown = false;

  ImageFileFixture() {
    std::filesystem::create_directories(dir);
    // The sink holds this, so it must not outlive the fixture; the previous one is kept to be put
    // back.
    old = Log::set_sink([this](std::string_view l) { lines += std::string(l) + "\n"; });
    node = drawn(scene<Node2D>(), [this](Canvas& c) {
      // path is read at draw time, so a test sets it after construction, and shown holds the
      // result of the latest draw only.
      shown = c.image_file(path, {200, 100, 400, 200}, Color{1, 1, 1, 1});
    });
  }
  ~ImageFileFixture() {
    // Restored before the members go, as a later log line would otherwise be appended to a
    // destroyed string.
    Log::set_sink(old);
    std::filesystem::remove_all(dir);
  }
  // A 4 x 2 PNG of one colour.
  void write_png(const std::string& p, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px;
    for (int i = 0; i < 8; ++i) px.insert(px.end(), {r, g, b, 255});
    // A failed ASSERT here leaves only this helper; the calling test carries on.
    ASSERT_TRUE(write_png_scaled(px.data(), 4, 2, p, 0, 0));
  }
  size_t count(std::string_view what) const {
    size_t n = 0;
    for (size_t at = lines.find(what); at != std::string::npos; at = lines.find(what, at + 1)) ++n;
    return n;
  }
};

TEST(RendererImageFile, DrawsThePngScaledIntoPlaceAndReloadsWhenItChanges) {
  ImageFileFixture f;
  f.path = (f.dir / "snapshot_a.png").string();
  f.write_png(f.path, 0, 255, 0);
  f.draw();
  EXPECT_TRUE(f.shown);
  // The picture fills 200..600 by 100..300, so these two pixels lie 5 px inside opposite corners
  // and the next two 5 px outside the left and right edges.
  EXPECT_EQ(f.at(205, 105, 1), 255);
  EXPECT_EQ(f.at(595, 295, 1), 255);
  EXPECT_EQ(f.at(195, 150, 1), 0);
  EXPECT_EQ(f.at(605, 150, 1), 0);
  // Rewritten with a later time: the new picture shows.
  f.write_png(f.path, 255, 0, 0);
  // Both writes can fall within the resolution of the file time, and the change would then go
  // unnoticed; moving the time on by 5 s makes it certain.
  std::filesystem::last_write_time(
      f.path, std::filesystem::last_write_time(f.path) + std::chrono::seconds(5));
  f.draw();
  EXPECT_EQ(f.at(300, 200, 0), 255);
  EXPECT_EQ(f.at(300, 200, 1), 0);
}

TEST(RendererImageFile, MissingOrBrokenFileReturnsFalseAndLogsOnce) {
  struct Case {
    const char* what;
    const char* contents;  // nullptr = no file
  };
  const Case cases[] = {{"missing", nullptr}, {"not a png", "hello"}, {"empty", ""}};
  for (const Case& c : cases) {
    // A new fixture for each case starts with no log lines, which the count of exactly one relies
    // on.
    ImageFileFixture f;
    f.path = (f.dir / "snapshot_x.png").string();
    // The temporary stream closes at the end of the statement, so the contents are on disk before
    // the first draw.
    if (c.contents) std::ofstream(f.path) << c.contents;
    f.draw();
    EXPECT_FALSE(f.shown) << c.what;
    f.draw();
    EXPECT_FALSE(f.shown) << c.what;
    // Two draws have failed by now, so a count of one shows that the second failure was not logged
    // again.
    EXPECT_EQ(f.count("snapshot_x.png"), 1u) << c.what << "\n" << f.lines;
    EXPECT_EQ(f.at(300, 200, 0), 0) << c.what;
    // The file put right later is shown.
    f.write_png(f.path, 255, 255, 255);
    std::filesystem::last_write_time(
        f.path, std::filesystem::last_write_time(f.path) + std::chrono::seconds(5));
    f.draw();
    EXPECT_TRUE(f.shown) << c.what;
  }
}

}  // namespace
}  // namespace zk::test
