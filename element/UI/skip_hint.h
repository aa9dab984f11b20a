#pragma once

#include "engine/core/signal.h"
#include "engine/render/camera.h"

namespace zk {

class ColorRect;
class Label;
class Node2D;
class ProgressBar;
class Tween;

// "Hold Esc to skip" in a corner while a scripted scene plays: holding the skip action (Escape,
// or Start on a gamepad) for kHoldSeconds fills its bar and asks for the skip. While the scene
// runs on fast, a black cover hides it; the cover fades when play begins.
class SkipHint : public CanvasLayer {
 public:
  static constexpr int kLayer = 35;  // above the dialogue and the storyboard, below the credits
  static constexpr double kHoldSeconds = 1.0;
  static constexpr double kCoverFade = 0.5;
  static constexpr const char* kSkipAction = "ui_skip";

  SkipHint();

  // Offers the skip (shows the hint and listens to the key) or not.
  void setAvailable(bool available);
  bool available() const { return available_; }
  double heldSeconds() const { return held_; }
  // Covers the screen while the scene is skipped; uncovering fades the cover out.
  void setCovered(bool covered);
  bool covered() const { return covered_; }

  Signal<> skip_requested;

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  void applyText();

  Node2D* plate_ = nullptr;
  Label* label_ = nullptr;
  ProgressBar* bar_ = nullptr;
  ColorRect* cover_ = nullptr;
  Tween* tween_ = nullptr;
  bool available_ = false;
  bool covered_ = false;
  double held_ = 0.0;
};

}  // namespace zk
