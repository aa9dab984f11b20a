#pragma once

#include <array>
#include <string>

#include "engine/ui/base_button.h"

namespace zk {

// A button drawn with pictures (SVG paths under asset/), one per look; a missing look falls back
// to the normal picture (the focused one to the hover one, then to the normal one with a ring).
class TextureButton : public BaseButton {
 public:
  explicit TextureButton(std::string name = "TextureButton");

  void set_texture(DrawState state, std::string path);
  const std::string& texture(DrawState state) const;
  // The picture for the look it has now, after fallbacks.
  const std::string& current_texture() const;
  // Draws the theme's focus ring around it when focused (default on).
  void set_focus_ring(bool on) { focus_ring_ = on; }
  bool focus_ring() const { return focus_ring_; }

  void draw(Canvas& canvas) override;

 private:
  std::array<std::string, 5> textures_;
  bool focus_ring_ = true;
};

}  // namespace zk
