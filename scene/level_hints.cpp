/*
 * Runs the level's short-lived banners and marks as coroutines on the level's tween, while the HUD
 * owns the nodes they move and fade. Control hints go through controlHintTask, which takes a new
 * number from hint_serial_ and compares it after each wait. hideControlHint raises the same
 * counter, so a task that wakes to another number ends without touching the banner again. The
 * borrow hint and the delayed hint go out through the level's own showControlHint, while the save
 * mark and the unlock notice keep no state here.
 */
#include "scene/level_hints.h"

#include <algorithm>
#include <vector>

#include "element/UI/hud.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "global/game_workflow.h"
#include "global/global_choices.h"
#include "global/global_setting.h"
#include "scene/base_level.h"

namespace zk {

namespace {

constexpr Color kBlack{0.0, 0.0, 0.0, 1.0};

}  // namespace

LevelHints::LevelHints(BaseLevel& level) : level_(level) {}

// Touch is asked first, and a device that is neither mobile nor desktop gets no icon. Without a
// GlobalSetting a desktop falls back to the keyboard picture. Family "borrow" on a desktop with
// the gamepad setting on gives "ui/hint/gamepad_borrow.svg".
std::optional<std::string> LevelHints::deviceHintIcon(const std::string& family) const {
  if (level_.isMobileDevice()) return "ui/hint/touch_" + family + ".svg";
  if (!level_.isDesktopDevice()) return std::nullopt;
  auto* gs = level_.context() ? level_.context()->find<GlobalSetting>() : nullptr;
  bool pad = gs && gs->setting.gamepad;
  return std::string(pad ? "ui/hint/gamepad_" : "ui/hint/keyboard_") + family + ".svg";
}

void LevelHints::showControlHint(const std::string& icon, const std::string& hint, int seat,
                                 bool tag_seat) {
  level_.run(controlHintTask(icon, hint, seat, tag_seat));
}

// The strings are taken by value because the task sleeps across several waits, when the caller's
// own strings may be gone.
Task LevelHints::controlHintTask(std::string icon, std::string hint, int seat, bool tag_seat) {
  HUD* hud = level_.hud();
  Tween* tween = level_.levelTween();
  // How to fly or move, told for the handling of the seat the hint speaks to.
  if (auto* choices = level_.context() ? level_.context()->find<GlobalChoices>() : nullptr)
    hint = GlobalChoices::handlingKey(
        hint, choices->seatHandling(static_cast<PlayerType>(std::clamp(seat, 0, 3))),
        level_.context()->find<Translation>());
  log("BaseLevel showControlHint, hint: {}", hint);
  showing_hint_ = true;
  // A newer hint takes the banner over: this one stops fading it and leaves it shown.
  const uint64_t mine = ++hint_serial_;
  // The key is kept as it stands after the handling lookup, and lifeBorrowed compares against this
  // form together with the seat.
  hint_key_ = hint;
  hint_seat_ = seat;
  Node2D* banner = hud->controlHint();
  hud->setControlHintPicture(icon, seat, tag_seat);
  hud->controlHintIcon()->set_size(icon.empty() ? Vec2{} : Vec2{220.0, 160.0});
  hud->controlHintLabel()->set_key(hint);
  hud->controlHintLabel()->set_color(kBlack);  // on the hint's paper plate
  double width = hud->layoutControlHint(!icon.empty());
  // Made transparent before it is shown, so it does not flash at full strength ahead of the first
  // fade.
  banner->set_opacity(0.0);
  banner->show();
  // An older hint's tween may still be running while a newer one fades the same banner, so the
  // write itself is guarded too.
  auto fade = [this, banner, mine](double a) {
    if (hint_serial_ == mine) banner->set_opacity(a);
  };
  for (int i = 0; i < 3; ++i) {
    // Each time it comes back it goes where it hides none of the players.
    banner->set_position({kViewSize.x * 0.5 - width * 0.5, hintTop(width)});
    co_await tween->finished(tween->interpolate(fade, 0.0, 1.0, 0.5, Trans::kSine, Ease::kInOut));
    // Leaves without hideControlHint: the banner belongs to the newer hint by now, and hiding it
    // here would take that one down.
    if (hint_serial_ != mine) co_return;
    co_await tween->finished(
        tween->interpolate(fade, 1.0, 0.0, 0.5, Trans::kSine, Ease::kInOut, 0.5));
    if (hint_serial_ != mine) co_return;
  }
  hideControlHint();
}

// Raising the serial ends a controlHintTask that is still waiting. Clearing the key stops
// lifeBorrowed from matching, and clearing showing_hint_ lets showBorrowHint speak again.
void LevelHints::hideControlHint() {
  HUD* hud = level_.hud();
  ++hint_serial_;
  hint_key_.clear();
  hud->setControlHintPicture("");
  hud->controlHintLabel()->set_text("");
  hud->controlHint()->hide();
  showing_hint_ = false;
}

double LevelHints::hintTop(double width) const {
  // Low over the field first, else high below the status panels: the one that covers no player,
  // or the fewer of them.
  Rect low{kViewSize.x * 0.5 - width * 0.5, BaseLevel::kHintLowTop, width, HUD::kControlHintSize.y};
  Rect high{low.x, BaseLevel::kHintHighTop, width, HUD::kControlHintSize.y};
  auto hidden = [this](const Rect& banner) {
    const Vec2 margin = BaseLevel::kHintPlayerMargin;
    int n = 0;
    for (const auto& [id, ref] : level_.player_node_map) {
      const PlayerPivot* p = ref.get();
      if (!p || !p->visible()) continue;
      // A player is measured at its lead when it has one, since the pivot's own position is only
      // the fallback.
      Vec2 at = p->lead() ? p->lead()->global_position() : p->global_position();
      Rect around{at.x - margin.x, at.y - margin.y, 2.0 * margin.x,
                  margin.y + BaseLevel::kHintPlayerBelow};
      if (around.intersects(banner)) ++n;
    }
    return n;
  };
  // The high place must be strictly better: two players hidden low against one high moves the
  // banner up, while one against one keeps it low.
  return hidden(high) < hidden(low) ? BaseLevel::kHintHighTop : BaseLevel::kHintLowTop;
}

// Called again and again from LevelPlayerRecords::step, so it returns at once while a hint is up
// instead of restarting it.
void LevelHints::showBorrowHint() {
  auto* wf = level_.workflow();
  if (!wf || showing_hint_) return;
  std::vector<int> out;
  for (const auto& [id, info] : wf->player_info_map)
    if (!info.is_bot && info.lives <= 0) out.push_back(to_int(info.player_type));
  if (out.empty()) return;
  std::sort(out.begin(), out.end());
  // Finds the first waiting seat above the last one spoken to, else starts over. With seats 0 and
  // 2 out of lives and 0 spoken to last, it picks 2, and the time after that it wraps to 0. The
  // initial -1 picks the lowest seat.
  auto next = std::upper_bound(out.begin(), out.end(), borrow_hint_seat_);
  int seat = next != out.end() ? *next : out.front();
  // Stored before the icon is looked up, so the turn moves on even on a device without an icon.
  borrow_hint_seat_ = seat;
  auto icon = deviceHintIcon("borrow");
  if (!icon) return;
  // With more than one person at the keyboard each hint says whose key it is.
  int people = 0;
  for (const auto& [id, info] : wf->player_info_map) people += info.is_bot ? 0 : 1;
  level_.showControlHint(*icon, "hint_borrow", seat, people > 1);
}

void LevelHints::lifeBorrowed(int seat) {
  if (hint_key_ == "hint_borrow" && hint_seat_ == seat) hideControlHint();
}

void LevelHints::showHintAfter(double seconds, std::string hint) {
  level_.run(hintAfter(seconds, std::move(hint)));
}

// The clue is looked at after the wait, so one caught during the delay also silences the hint.
Task LevelHints::hintAfter(double seconds, std::string hint) {
  co_await level_.wait(seconds);
  // No pointing at the clue once somebody has caught it.
  if (hint == "hint_level_clue" && (level_.hud()->clueMedal()->visible() || level_.is_clue_found))
    co_return;
  level_.showControlHint("", hint);
}

void LevelHints::showSaveMark() {
  log("BaseLevel showSaveMark");
  level_.run(saveMarkTask());
}

Task LevelHints::saveMarkTask() {
  Tween* tween = level_.levelTween();
  Sprite* mark = level_.hud()->saveMark();
  mark->set_opacity(0.0);
  mark->show();
  auto fade = [mark](double a) { mark->set_opacity(a); };
  for (int i = 0; i < 3; ++i) {
    co_await tween->finished(tween->interpolate(fade, 0.0, 1.0, 0.3, Trans::kSine, Ease::kInOut));
    co_await tween->finished(
        tween->interpolate(fade, 1.0, 0.0, 0.3, Trans::kSine, Ease::kInOut, 0.2));
  }
  mark->hide();
}

void LevelHints::showUnlockNotice(const std::string& picture, const std::string& key) {
  log("BaseLevel showUnlockNotice, text: {}", key);
  level_.playEffect(BaseLevel::kUnlockSound);
  level_.hud()->unlockNoticePicture()->set_picture(picture);
  level_.hud()->unlockNoticeLabel()->set_key(key);
  level_.run(unlockNoticeTask());
}

Task LevelHints::unlockNoticeTask() {
  Tween* tween = level_.levelTween();
  Node2D* notice = level_.hud()->unlockNotice();
  notice->show();
  Vec2 from = notice->position();
  // In the 2560 wide field the notice stops at x = 1790. Its y is kept, so it only slides
  // sideways.
  Vec2 to{kViewSize.x - 760.0 - 10.0, from.y};
  // Each notice waits for its own animation only: the level's tween also runs the dialogs.
  co_await tween->finished(
      tween->interpolate_value<Vec2>([notice](const Vec2& p) { notice->set_position(p); }, from, to,
                                     1.0, Trans::kSine, Ease::kInOut));
  co_await level_.wait_always(3.0);
  notice->hide();
}

}  // namespace zk
