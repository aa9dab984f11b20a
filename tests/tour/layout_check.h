#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace zk {
class Context;
class Node;
class SceneTree;
}  // namespace zk

namespace zk::test {

// The screen as rectangles, read from the scene tree without a renderer: every visible node draws
// into a recording canvas in its place on the 2560 x 1440 field, so each text is known with the
// box it was given, where its letters fall (measured with the game's font), the plate it sits on
// and what is drawn above it. Finds the layout faults a player sees:
//  - letters outside their box or their plate (clipped by a border, running into a frame);
//  - two texts on top of each other;
//  - a text cut by a plate drawn over part of it (half a title showing above a panel);
//  - a badge touching a button or lying on words.
// What lies under a dimming shade or a full cover (the background of a dialog) is left out.
class LayoutCheck {
 public:
  struct Text {
    std::string where;  // the node's path and the text
    Rect box;           // the box the text was laid out in (the drawn size when it had none)
    Rect ink;           // the letters, outline included
    Rect plate;         // what it sits on (w = 0: nothing found)
    double outline = 0; // the letters' outline width
    const Node* node = nullptr;
    size_t order = 0;   // drawing order
  };
  struct Cover {
    Rect rect;
    const Node* node = nullptr;
    size_t order = 0;
    bool full_screen_shade = false;  // a dimming veil: what lies below is background
  };

  LayoutCheck(SceneTree& tree, Context& context);

  // Texts in front (not under a shade or a cover), in drawing order.
  const std::vector<Text>& texts() const { return front_; }
  // One line per fault; empty when the screen is clean.
  std::vector<std::string> faults() const;
  // The text whose node path ends with `suffix` (null if none is in front).
  const Text* find(const std::string& suffix) const;

  static bool overlaps(const Rect& a, const Rect& b, double slack = 2.0);
  static bool inside(const Rect& inner, const Rect& outer, double slack = 1.5);

 private:
  std::vector<Text> all_;
  std::vector<Text> front_;
  std::vector<Cover> covers_;
  std::vector<Cover> marks_;    // badges ("NewBadge", a seat card's "CurrentMark" ...)
  std::vector<Cover> buttons_;
};

// The same as text: "PlayerCard1/ControlsLabel 'Arrows' ink {x, y, w, h}".
std::string describe(const Rect& r);

}  // namespace zk::test
