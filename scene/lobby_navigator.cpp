/*
 * Moves the lobby between its panels and remembers the way back. attach must come first, then
 * start, which places the panels and sets the bottom of the stack. next and back change the stack
 * and hand over to go, which starts the slide as a coroutine on the scene. sliding_ makes next and
 * back ignore calls until the slide ends.
 */
#include "scene/lobby_navigator.h"

#include "engine/audio/sound_player.h"
#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/core/tween.h"
#include "scene/lobby_button.h"
#include "scene/lobby_plate.h"
#include "scene/lobby_view.h"
#include "scene/lobby_widgets.h"

namespace zk {

namespace {

constexpr double kSlideSeconds = 0.4;

}  // namespace

void LobbyNavigator::attach(Node2D& scene, LobbyView& view, Tween* tween, SoundPlayer* effects,
                            std::function<void()> arrived) {
  scene_ = &scene;
  view_ = &view;
  tween_ = tween;
  effects_ = effects;
  arrived_ = std::move(arrived);
}

void LobbyNavigator::start(LobbyPanelStage first) {
  init_stage = first;
  cur_stage = first;
  for (auto& [stage, panel] : view_->panels) {
    panel->set_visible(stage == first);
    panel->set_position(LobbyView::anchorPosition(stage == first ? view_->anchor_cur : view_->anchor_next, panel));
  }
  stack = {first};
}

void LobbyNavigator::next(LobbyPanelStage stage) {
  // Checked before the push, so an ignored step leaves the stack matching the panel on screen.
  if (sliding_) {
    log("Lobby transferPanelNext, ignored while the panels slide");
    return;
  }
  stack.push_back(stage);
  go(stage);
}

void LobbyNavigator::back() {
  // The first panel is never popped, so stack.back() below has a panel to return to.
  if (stack.size() < 2) {
    log("cannot transfer back, this is the bottom panel");
    return;
  }
  if (sliding_) {
    log("Lobby transferPanelBack, ignored while the panels slide");
    return;
  }
  stack.pop_back();
  go(stack.back(), true);
}

void LobbyNavigator::go(LobbyPanelStage stage, bool go_back) {
  log("Lobby transferPanel, panel_stage: {}, go_back: {}", enum_name(stage), go_back);
  effects_->play(lobby_widgets::kSlideSound);
  // Nothing in this class shows the back button again.
  view_->back_button->hide();
  // slide reads the new stage from cur_stage, so the old one has to be saved before it is
  // overwritten.
  LobbyPanelStage old_stage = cur_stage;
  cur_stage = stage;
  scene_->run(slide(old_stage, go_back));
}

Task LobbyNavigator::slide(LobbyPanelStage old_stage, bool go_back) {
  sliding_ = true;
  LobbyPlate* old_panel = view_->panels[old_stage];
  LobbyPlate* new_panel = view_->panels[cur_stage];
  // Going on, the old panel leaves towards anchor_pre and the new one comes from anchor_next;
  // going back swaps the two.
  Node2D* old_to = go_back ? view_->anchor_next : view_->anchor_pre;
  Node2D* new_from = go_back ? view_->anchor_pre : view_->anchor_next;
  Vec2 a0 = LobbyView::anchorPosition(view_->anchor_cur, old_panel), a1 = LobbyView::anchorPosition(old_to, old_panel);
  Vec2 b0 = LobbyView::anchorPosition(new_from, new_panel), b1 = LobbyView::anchorPosition(view_->anchor_cur, new_panel);
  new_panel->set_position(b0);
  new_panel->show();
  // When the stage is already the current one, a single panel slides in; a second tween would
  // fight over its position, and hiding it afterwards would leave nothing shown.
  if (old_panel != new_panel) {
    tween_->interpolate_value<Vec2>([old_panel](const Vec2& v) { old_panel->set_position(v); }, a0, a1, kSlideSeconds,
                                    Trans::kSine, Ease::kInOut);
  }
  tween_->interpolate_value<Vec2>([new_panel](const Vec2& v) { new_panel->set_position(v); }, b0, b1, kSlideSeconds,
                                  Trans::kSine, Ease::kInOut);
  co_await tween_->all_finished();
  if (old_panel != new_panel) old_panel->hide();
  // Cleared before the callback, so that arrived_ may itself start another step.
  sliding_ = false;
  if (arrived_) arrived_();
}

}  // namespace zk
