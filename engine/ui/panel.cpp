#include "engine/ui/panel.h"

#include "engine/core/tween.h"
#include "engine/render/canvas.h"

namespace zk {

Panel::Panel(std::string name) : Control(std::move(name)) {}

Tween* Panel::tween() {
  if (auto* t = find_as<Tween>("ResizeTween")) return t;
  auto* t = add<Tween>("ResizeTween");
  t->tween_completed.connect(this, [this](Tween::Id done) {
    if (done != 0 && done == resize_id_) {
      resize_id_ = 0;
      resize_finished.emit();
    }
  });
  return t;
}

void Panel::resize_to(Vec2 target, double duration, bool from_centre, Trans trans, Ease ease) {
  Tween* t = tween();
  if (resize_id_) t->remove(resize_id_);
  Vec2 from = size();
  Vec2 centre = position() + from * 0.5;
  Vec2 corner = position();
  resize_id_ = t->interpolate(
      [this, from, target, centre, corner, from_centre](double k) {
        Vec2 s = lerp(from, target, k);
        set_rect({from_centre ? centre.x - s.x / 2 : corner.x, from_centre ? centre.y - s.y / 2 : corner.y, s.x, s.y});
      },
      0.0, 1.0, std::max(duration, 0.0), trans, ease);
}

bool Panel::is_resizing() const {
  auto* t = find_as<Tween>("ResizeTween");
  return t && resize_id_ && t->has(resize_id_);
}

void Panel::draw(Canvas& canvas) {
  const UiTheme& t = theme();
  Rect r{0, 0, size().x, size().y};
  if (!picture_.empty()) {
    canvas.picture(picture_, r, Color{});
    return;
  }
  canvas.fill_rect(r, has_color_ ? color_ : t.panel);
  canvas.stroke_rect(r, has_border_ ? border_ : t.panel_border, has_border_ ? border_width_ : t.border_width);
}

}  // namespace zk
