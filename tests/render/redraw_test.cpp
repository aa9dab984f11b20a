/*
 * Checks that a frame updated piece by piece has the same bytes as one drawn whole, and that
 * unchanged parts are not drawn again. Stage builds one scene on RenderFixture; the tests change
 * it, step the tree and then call differs_from_full_redraw() or read the renderer's statistics.
 * That comparison ends with a forced whole redraw, so it also resets what the renderer has kept,
 * which matters for the order of the checks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/ui/box_container.h"
#include "engine/ui/scroll_container.h"
#include "tests/render/render_fixture.h"

namespace zk::test {
namespace {

// A stage with something of every kind the renderer draws: opaque and see-through fills,
// pictures at their own size, scaled, mirrored and rotated, text, a scrolled list under a clip,
// and overlapping nodes whose order matters.
struct Stage : RenderFixture {
  // The base fixture is fully built before this initialiser runs, so the tree and its services are
  // ready for the scene.
  Node2D* root = scene<Node2D>();
  ColorRect* sky = nullptr;
  ColorRect* low = nullptr;
  ColorRect* high = nullptr;
  Sprite* card = nullptr;
  Sprite* patch = nullptr;
  Sprite* tilted = nullptr;
  Label* label = nullptr;
  ScrollContainer* scroll = nullptr;

  Stage() {
    // Covers the whole field and is added first, so it lies beneath everything else.
    sky = add_rect(root, "Sky", {0, 0, 2560, 1440}, Color::rgb8(120, 180, 230));
    card = root->add<Sprite>("Card", "dev/test_card.svg");
    card->set_position({700, 500});
    patch = root->add<Sprite>("Patch", "dev/patch_half_white.svg");
    patch->set_position({760, 520});
    patch->set_scale({1.7, 1.7});
    tilted = root->add<Sprite>("Tilted", "dev/test_card.svg");
    tilted->set_position({1500, 700});
    tilted->set_rotation(0.2);
    tilted->set_flip_h(true);
    low = add_rect(root, "Low", {300, 300, 200, 200}, Color{1, 0, 0, 1});
    // Overlaps the red fill in the square from 380 to 500 and is see-through, so a wrong order or
    // a blend applied twice changes pixels there.
    high = add_rect(root, "High", {380, 380, 200, 200}, Color{0, 0, 1, 0.6});
    label = root->add<Label>("Label", "Score 120");
    label->set_position({1200, 200});
    label->set_font_size(60);
    scroll = root->add<ScrollContainer>();
    scroll->set_rect({1800, 200, 400, 300});
    auto* list = scroll->add<VBoxContainer>();
    list->set_separation(0);
    // Five rows of 120 make 600 pixels in a box 300 high, so part of the list is cut by the clip
    // and there is room to scroll.
    for (int i = 0; i < 5; ++i) {
      auto* row = list->add<Control>("Row");
      row->set_size({0, 120});
      add_rect(row, "Band", {0, 0, 300, 120}, i % 2 ? Color{0, 1, 0, 1} : Color{1, 1, 0, 0.7});
    }
    tree.step();
  }
  // The parent owns the new node; the returned pointer is for later changes and is good until the
  // node is freed.
  static ColorRect* add_rect(Node* parent, const char* name, Rect r, Color c) {
    auto* n = parent->add<ColorRect>(name);
    n->set_position({r.x, r.y});
    n->set_size({r.w, r.h});
    n->set_color(c);
    return n;
  }
};

TEST(RendererRedraw, FrameKeptBetweenDrawsMatchesAFrameDrawnWhole) {
  Stage s;
  // Gives the renderer a kept frame, so the first step below is already an update and not a first
  // draw.
  s.draw();
  struct Step {
    const char* what;
    std::function<void(Stage&)> change;
  };
  // The steps run in order on one stage and build on each other. The red fill is freed partway
  // through, so no later step may touch g.low.
  const Step steps[] = {
      {"a picture moves", [](Stage& g) { g.card->set_position({737, 530}); }},
      {"a fill changes colour", [](Stage& g) { g.low->set_color({1, 0.5, 0, 1}); }},
      {"a node is hidden", [](Stage& g) { g.patch->hide(); }},
      {"it is shown again, rotated", [](Stage& g) {
         g.patch->show();
         g.patch->set_rotation(0.3);
       }},
      {"the lower fill is raised above", [](Stage& g) { g.low->set_z_index(1); }},
      {"it is lowered again", [](Stage& g) { g.low->set_z_index(0); }},
      {"two overlapping nodes swap in tree order", [](Stage& g) {
         // The last index puts the red fill after the blue one, so at equal z it is now drawn on
         // top.
         g.root->move_child(g.low, g.root->children().size() - 1);
       }},
      {"a node is added", [](Stage& g) {
         auto* n = g.root->add<Sprite>("New", "dev/test_card.svg");
         n->set_position({420, 420});
       }},
      {"a node is freed", [](Stage& g) { g.low->queue_free(); }},
      {"the list scrolls under its clip", [](Stage& g) { g.scroll->set_scroll(70); }},
      {"the text changes", [](Stage& g) { g.label->set_text("Score 1250"); }},
      {"a scaled picture grows", [](Stage& g) { g.patch->set_scale({1.9, 1.9}); }},
      {"a rotated picture turns", [](Stage& g) { g.tilted->set_rotation(0.25); }},
      {"the backdrop changes", [](Stage& g) { g.sky->set_color(Color::rgb8(200, 150, 90)); }},
  };
  for (const Step& step : steps) {
    step.change(s);
    s.tree.step();
    // The comparison leaves a frame drawn whole, so each step starts from a full picture and a
    // difference belongs to the step named.
    EXPECT_EQ(s.differs_from_full_redraw(), 0u) << step.what;
  }
}

TEST(RendererRedraw, UnchangedBackdropIsKeptDrawnAndWhatMovesIsLeftOut) {
  Stage s;
  auto settle = [&] {
    // Many quiet frames in a row let the renderer see which nodes are at rest and settle on what
    // to keep.
    for (int i = 0; i < 30; ++i) {
      s.tree.step();
      s.draw();
    }
  };
  settle();
  EXPECT_EQ(s.renderer->stats().regions_drawn, 0u) << "nothing changed: nothing drawn";
  s.card->set_position({900, 640});
  s.tree.step();
  EXPECT_EQ(s.differs_from_full_redraw(), 0u) << "a picture moves over the kept stage";
  settle();
  // The card has moved lately: what is below it (the scene's root and the sky) is kept without it.
  EXPECT_EQ(s.renderer->stats().base_items, 2u);
  s.card->set_position({950, 600});
  s.tree.step();
  // Draws plainly here, because the comparison would end in a whole redraw and the statistics
  // below would describe that instead.
  s.draw();
  EXPECT_EQ(s.renderer->stats().base_items, 2u);
  EXPECT_FALSE(s.renderer->stats().full_redraw);
  EXPECT_EQ(s.differs_from_full_redraw(), 0u) << "a picture moves over the kept backdrop";
}

TEST(RendererRedraw, ScreenshotAtAnotherScaleLeavesTheWindowFrameAlone) {
  Stage s;
  s.renderer->set_render_scale(0.5);
  s.renderer->draw_tree(s.tree);
  // The second draw finds nothing changed, so the texture size is taken from a renderer at rest.
  s.renderer->draw_tree(s.tree);
  size_t before = s.renderer->texture_bytes();
  int w = 0, h = 0;
  std::vector<uint8_t> shot = s.renderer->read_frame(w, h);
  // The frame read back is full size although the window's scale is 0.5.
  EXPECT_EQ(w, 2560);
  EXPECT_EQ(h, 1440);
  EXPECT_EQ(s.renderer->texture_bytes(), before) << "pictures made for the screenshot are freed";
  s.renderer->draw_tree(s.tree);
  EXPECT_EQ(s.renderer->stats().regions_drawn, 0u) << "the window's frame was kept";
}

}  // namespace
}  // namespace zk::test
