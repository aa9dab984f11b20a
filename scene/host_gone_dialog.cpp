/*
 * Builds a modal dialog with a title, a body and two choices, and reports the choice through one
 * of two signals. Both buttons lead to close(), which hides the dialog before it emits. A choice
 * made during a scene transition is held in chosen_, and _process carries it out once the
 * transition is over. In the waiting kind, setSecondsLeft feeds the countdown in the body until
 * the dialog is dismissed, turned into the left kind or closed by a choice.
 */
#include "scene/host_gone_dialog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/input/actions.h"
#include "engine/input/input_map.h"
#include "engine/render/color_rect.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "global/scene_transition.h"
#include "scene/lobby_button.h"
#include "scene/lobby_plate.h"

namespace zk {

namespace {

// Centred on (1280, 720): 680 + 1200 / 2 and 390 + 660 / 2. The boxes in the constructor are
// relative to this plate.
constexpr Rect kPlate{680, 390, 1200, 660};

Label* add_text(Node& parent, const char* name, const char* key, Rect box, int size) {
  auto* l = parent.add<Label>(name);
  l->set_position(box.position());
  l->set_size(box.size());
  l->set_font_size(size);
  l->set_color(LobbyPlate::kInk);
  l->set_align(Label::Align::kCenter);
  l->set_valign(Label::VAlign::kCenter);
  l->set_wrap(true);
  l->set_key(key);
  return l;
}

LobbyButton* add_choice(Node& parent, const char* name, const char* key, Rect r, Color fill, Color shade) {
  auto* b = parent.add<LobbyButton>(name, key, fill, shade);
  b->set_rect(r);
  b->set_focusable(true);
  return b;
}

}  // namespace

HostGoneDialog::HostGoneDialog(Kind kind) : Control("HostGoneDialog"), kind_(kind) {
  set_full_rect();
  set_modal(true);
  // Over a level its guest may have paused: the countdown and the ways on keep working.
  set_pause_mode(PauseMode::kAlways);
  set_z_index(30);
  add<ColorRect>("Dim")->set_color(Color::rgb8(30, 20, 40, 140));
  auto* plate = add<LobbyPlate>("Plate");
  plate->set_rect(kPlate);
  plate->set_header(LobbyButton::kPink, 28.0);
  const bool waiting = kind == Kind::kWaiting;
  title_ = add_text(*plate, "Title", waiting ? kWaitingTitleKey : kTitleKey, {40, 60, kPlate.w - 80, 110}, 72);
  body_ = add_text(*plate, "Body", waiting ? kWaitingBodyKey : kBodyKey, {70, 180, kPlate.w - 140, 220}, 50);
  entry_ = add_choice(*plate, "EntryButton", kEntryKey, {110, 450, 460, 140}, LobbyButton::kGreen,
                      LobbyButton::kGreenShade);
  home_ = add_choice(*plate, "HomeButton", kHomeKey, {630, 450, 460, 140}, LobbyButton::kBlue,
                     LobbyButton::kBlueShade);
  entry_->pressed.connect(this, [this] { close(false); });
  home_->pressed.connect(this, [this] { close(true); });
}

void HostGoneDialog::_ready() {
  if (kind_ == Kind::kWaiting)
    log("HostGoneDialog waiting for the host");
  else
    log("HostGoneDialog shown");
  entry_->grab_focus();
}

// Rounds up, so 4.2 seconds show as 5, and 0 appears only when no time is left; negative input
// counts as 0. seconds_shown_ starts at -1, so the first call draws even a 0, and further calls
// within the same second return early.
void HostGoneDialog::setSecondsLeft(double seconds) {
  const int whole = static_cast<int>(std::ceil(std::max(0.0, seconds)));
  if (kind_ != Kind::kWaiting || whole == seconds_shown_) return;
  seconds_shown_ = whole;
  showBody();
}

void HostGoneDialog::showBody() {
  // Translated here (the count is put in); each new second follows a change of language too.
  std::string text = kWaitingBodyKey;
  if (auto* tr = context() ? context()->find<Translation>() : nullptr) text = tr->tr(kWaitingBodyKey);
  // The 9 is the length of "{seconds}"; a text without it is shown unchanged.
  if (auto at = text.find("{seconds}"); at != std::string::npos) text.replace(at, 9, std::to_string(seconds_shown_));
  body_->set_text(text);
}

// Once kind_ has changed, setSecondsLeft returns early, so a late countdown tick can't overwrite
// the new body.
void HostGoneDialog::turnToLeft() {
  if (kind_ == Kind::kLeft) return;
  kind_ = Kind::kLeft;
  title_->set_key(kTitleKey);
  body_->set_key(kBodyKey);
  log("HostGoneDialog shown");
}

void HostGoneDialog::dismiss() {
  if (!visible()) return;
  log("HostGoneDialog closed, the host is back");
  hide();
}

void HostGoneDialog::_process(double) {
  if (!visible()) return;
  if (chosen_ != Choice::kNone && !changingScene()) {
    close(chosen_ == Choice::kHome);
    return;
  }
  auto* input = context() ? context()->find<InputMap>() : nullptr;
  if (input && input->is_action_just_pressed(actions::kUiCancel)) entry_->press();
}

bool HostGoneDialog::changingScene() const {
  auto* t = context() ? context()->find<SceneTransition>() : nullptr;
  return t && t->is_running();
}

void HostGoneDialog::close(bool home) {
  if (!visible()) return;
  // A choice made while the room entry still fades in waits for it (no scene change may start
  // during another).
  if (changingScene()) {
    // Another press during the transition replaces the held choice, so the last one counts.
    chosen_ = home ? Choice::kHome : Choice::kEntry;
    return;
  }
  // Cleared before the signal goes out, so a handler that shows the dialog again finds no old
  // choice waiting.
  chosen_ = Choice::kNone;
  log("HostGoneDialog closed, to {}", home ? "home" : "the room entry");
  hide();
  (home ? home_chosen : entry_chosen).emit();
}

}  // namespace zk
