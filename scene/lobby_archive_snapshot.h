#pragma once

#include <string>

#include "engine/render/canvas.h"
#include "engine/render/sprite.h"

namespace zk {

// The archive's saved picture, or the level's scenery while there is none to show.
class LobbyArchiveSnapshot : public Sprite {
 public:
  using Sprite::Sprite;
  void set_file(std::string absolute_png_path) { file_ = std::move(absolute_png_path); }
  void draw(Canvas& canvas) override {
    if (!file_.empty() && canvas.image_file(file_, {offset().x, offset().y, size().x, size().y}, Color{}))
      return;
    Sprite::draw(canvas);
  }

 private:
  std::string file_;
};

}  // namespace zk
