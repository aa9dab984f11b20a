/*
 * Turns a held key into a single skip request and blacks out the screen on demand. While the hint
 * is available, _process adds up the time the action is held, shows it on the bar and emits
 * skip_requested once the limit is reached. The cover is independent of that: whoever handles the
 * request switches it through setCovered. Both switches ignore a call that changes nothing, and
 * both need the children made in _ready.
 */
#include "element/UI/skip_hint.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/input/input_map.h"
#include "engine/render/color_rect.h"
#include "engine/text/label.h"
#include "engine/ui/progress_bar.h"
#include "global/global_setting.h"

namespace zk {

namespace {
constexpr Rect kPlate{1900.0, 36.0, 620.0, 110.0};
}  // namespace

SkipHint::SkipHint() : CanvasLayer("SkipHint", kLayer) {}

void SkipHint::_ready() {
  tween_ = add<Tween>("Tween");
  cover_ = add<ColorRect>("Cover");
  cover_->set_color(Color{0.0, 0.0, 0.0, 1.0});
  cover_->hide();
  plate_ = add<Node2D>("Plate");
  plate_->set_position(kPlate.position());
  auto* back = plate_->add<ColorRect>("Back");
  back->set_size(kPlate.size());
  back->set_color(Color{0.05, 0.06, 0.12, 0.72});
  label_ = plate_->add<Label>("HintLabel");
  label_->set_position({20.0, 6.0});
  label_->set_size({kPlate.w - 40.0, 72.0});
  label_->set_font_size(40);
  label_->set_color(Color::rgb8(255, 248, 232));
  label_->set_align(Label::Align::kCenter);
  label_->set_valign(Label::VAlign::kCenter);
  bar_ = plate_->add<ProgressBar>("HoldBar");
  bar_->set_rect({20.0, 82.0, kPlate.w - 40.0, 16.0});
  bar_->set_percent_visible(false);
  bar_->set_fill_color(Color::rgb8(255, 210, 63));
  bar_->set_range(0.0, kHoldSeconds);
  plate_->hide();
}

// Runs each time the hint is offered, so it follows the gamepad setting of that moment; without a
// GlobalSetting the keyboard text is used.
void SkipHint::applyText() {
  auto* gs = context() ? context()->find<GlobalSetting>() : nullptr;
  label_->set_key(gs && gs->setting.gamepad ? "skip_hint_pad" : "skip_hint_key");
}

void SkipHint::setAvailable(bool available) {
  if (available == available_) return;
  available_ = available;
  // Drops a half-finished hold, so every new offer starts from an empty bar.
  held_ = 0.0;
  bar_->set_value(0.0);
  if (available) applyText();
  plate_->set_visible(available);
}

void SkipHint::setCovered(bool covered) {
  if (covered == covered_) return;
  covered_ = covered;
  // A fade still running would go on changing the alpha, and its last callback would hide a cover
  // that has just been put up again.
  tween_->remove_all();
  if (covered) {
    cover_->set_color(Color{0.0, 0.0, 0.0, 1.0});
    cover_->show();
    return;
  }
  ColorRect* cover = cover_;
  tween_->interpolate([cover](double a) { cover->set_color(Color{0.0, 0.0, 0.0, a}); }, 1.0, 0.0, kCoverFade,
                      Trans::kQuad, Ease::kInOut);
  // Hides the cover as the fade ends; covered() has been false since the fade began.
  tween_->interpolate_callback([cover] { cover->hide(); }, kCoverFade);
}

void SkipHint::_process(double delta) {
  if (!available_) return;
  auto* input = context() ? context()->find<InputMap>() : nullptr;
  if (input && input->is_action_pressed(kSkipAction)) {
    held_ += delta;
  } else {
    // Letting go loses all progress; a missing InputMap counts as letting go.
    held_ = 0.0;
  }
  bar_->set_value(held_);
  // The small margin absorbs rounding in the sum: ten steps of 0.1 add up to slightly less than
  // 1.0 and would otherwise need one more frame.
  if (held_ + 1e-9 < kHoldSeconds) return;
  log("SkipHint skip_requested");
  // Withdrawn before the signal, so one hold asks only once and a handler that offers the skip
  // again is not overruled afterwards.
  setAvailable(false);
  skip_requested.emit();
}

}  // namespace zk
