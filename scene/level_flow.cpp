/*
 * Carries a level from play to departure: a check picks the ending, dialogs pop in and shrink
 * away, and a scene is left through one guarded step. Most button handlers only pass an action to
 * the level, here or over the network, and the action comes back through the level's hooks to the
 * methods below. Closing animations run on the level's shared tween while a task waits the same
 * time and then hides the panel; a flag covers the gap so that a second press does nothing. What
 * the HUD shows is also state: a visible pause button permits pausing, and a visible completion
 * dialog permits a rebirth. Once a scene change is accepted, the leaving flag stays set and turns
 * further exits away.
 */
#include "scene/level_flow.h"

#include <cmath>

#include "element/UI/hud.h"
#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/physics/area.h"
#include "engine/physics/physics_body.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/animation_player.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/texture_button.h"
#include "global/advert_plugin.h"
#include "global/game_workflow.h"
#include "global/global_progress.h"
#include "global/global_util.h"
#include "scene/base_level.h"
#include "scene/level_hints.h"
#include "scene/level_player_records.h"
#include "scene/level_spawner.h"
#include "scene/level_sync.h"

namespace zk {

namespace {

// A panel pops in from half its size with a small overshoot and shrinks away quickly.
constexpr double kPopDuration = 0.2;
// Both the shrinking tween and the tasks that hide the dialogs afterwards use this value, so the
// panel disappears just as the animation ends.
constexpr double kShrinkDuration = 0.1;
constexpr double kScoreCountDuration = 0.6;

// The starting scale is set directly as well as through the tween, so a panel with a delay is
// already small while it waits. The tween keeps the bare pointer, so the panel has to outlive the
// animation.
void pop_in(Tween& tween, Node2D* panel, double from = 0.5, double duration = kPopDuration,
            double delay = 0.0) {
  panel->set_scale({from, from});
  tween.interpolate_value<Vec2>([panel](const Vec2& s) { panel->set_scale(s); }, {from, from},
                                {1.0, 1.0}, duration, Trans::kBack, Ease::kOut, delay);
}

// Ends at 0.8 with the panel still visible: the caller has to hide it after kShrinkDuration. The
// next pop_in sets the scale afresh, so nothing needs restoring here.
void shrink_away(Tween& tween, Node2D* panel) {
  tween.interpolate_value<Vec2>([panel](const Vec2& s) { panel->set_scale(s); }, {1.0, 1.0},
                                {0.8, 0.8}, kShrinkDuration, Trans::kCubic, Ease::kInOut);
}

}  // namespace

// Only a reference is kept, so the level has to outlive this object and its running tasks, which
// read the level again after each wait.
LevelFlow::LevelFlow(BaseLevel& level) : level_(level) {}

// ---------------------------------------------------------------------------------------------
// Losing and winning

void LevelFlow::checkGame() {
  auto* wf = level_.workflow();
  if (!wf) return;
  const GameScene scene = level_.scene();
  if (wf->game_mode == GameMode::STORY &&
      scene_in_range(scene, GameScene::LEVEL0, GameScene::LEVEL3_3)) {
    // Kept in a variable because the clue branch below asks again whether this same check found
    // the level lost.
    const bool lost = conditionLose();
    if (lost)
      level_.actHereOrSend(
          API_COMPLETE, [this] { level_.complete(false); }, GameCompleteData{false});
    if (conditionWin()) {
      // A level lost in this very frame brings no clue out behind its failure dialog.
      if (level_.isClueLevel() && !level_.is_clue_showed && !lost) {
        // Set before the request goes out, so the next check does not ask again while a message
        // may still be under way. showClue sets it too, for a device that reaches it without
        // passing here.
        level_.is_clue_showed = true;
        level_.actHereOrSend(API_SHOW_CLUE, [this] {
          level_.showClue();
          level_.hints().showHintAfter(2.0, "hint_level_clue");
        });
      }
      // LEVEL0 is named separately, so it waits for a found clue whatever isClueLevel says. The
      // found flag is raised only when the medal has faded out, which keeps the completion dialog
      // from covering the medal.
      bool needs_clue = scene == GameScene::LEVEL0 || level_.isClueLevel();
      bool passed = !needs_clue || level_.is_clue_found;
      if (passed)
        level_.actHereOrSend(
            API_COMPLETE, [this] { level_.complete(true); }, GameCompleteData{true});
    }
  } else if (wf->game_mode == GameMode::STORY && scene == GameScene::LEVEL_BOSS) {
    level_.checkBossGame();
  } else if (wf->game_mode == GameMode::ENDLESS && scene == GameScene::LEVEL_ENDLESS) {
    level_.watchGameOver();
  }
}

// One player whose pivot lies strictly between the top and bottom of the view keeps the game
// going. Only the height counts, an expired reference counts as gone, and an empty map is a loss.
bool LevelFlow::conditionLose() const {
  if (level_.player_node_map.empty()) return true;
  for (const auto& [id, ref] : level_.player_node_map) {
    PlayerPivot* p = ref.get();
    if (p && p->position().y > 0.0 && p->position().y < kViewSize.y) return false;
  }
  return true;
}

// A monster holds the win back only while both its anchor and its body are within the limits, so
// one of them leaving is enough: an anchor at y 300 with its body at y -5 counts as gone. The
// lower limit lies kBottomDeathMargin beyond the view's edge, unlike the one for players. Missing
// monsters or bodies are passed over.
bool LevelFlow::conditionWin() const {
  if (level_.monster_node_map.empty()) return true;
  const double bottom = kViewSize.y + kBottomDeathMargin;
  for (const auto& [id, ref] : level_.monster_node_map) {
    MonsterPivot* m = ref.get();
    if (!m) continue;
    Monster* body = m->getMonster();
    if (!body) continue;
    double anchor_y = m->position().y;
    double body_y = body->levelPosition().y;
    if (anchor_y > 0.0 && anchor_y < bottom && body_y > 0.0 && body_y < bottom) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Pause

bool LevelFlow::isPaused() const {
  // Both conditions are needed, since a paused tree alone does not mean that the pause dialog
  // caused it. The answer stays true while the dialog shrinks, because the task hides it and
  // restarts the tree only at the end.
  return level_.tree() && level_.tree()->paused() && level_.hud()->pauseDialog()->visible();
}

// Nothing is changed until the workflow has accepted the new scene, so a refused change leaves the
// level playable. The result tells callers whether to do their own follow-up, such as restoring
// the records or letting the tree run again.
bool LevelFlow::leaveTo(GameScene scene) {
  auto* wf = level_.workflow();
  if (!wf || leaving_) return false;
  if (!wf->transferScene(scene)) return false;  // a change already under way
  leaving_ = true;
  // Home ends this device's part in the network game: a host closes its room (telling its guests
  // first), a guest gives its seat up.
  if (scene == GameScene::HOME && wf->is_network_game) level_.levelSync()->leaveRoom();
  // Play time is still open only when the level is left in the middle of play; after an ending,
  // complete() has already closed it.
  if (level_.records().playTimeOpen()) level_.countPlayTime();
  wf->game_playing = false;
  return true;
}

void LevelFlow::on_pause_button_pressed() {
  log("BaseLevel on_pause_button_pressed");
  HUD* hud = level_.hud();
  // No pausing before play starts, once the clue shows or after the end: the button is hidden.
  if (!hud->pauseButton()->visible() || hud->pauseDialog()->visible()) return;
  // The host-lost dialog has its own ways on.
  if (level_.levelSync() && level_.levelSync()->hostLostDialog()) return;
  // A guest without its room pauses by itself, so that it can leave.
  level_.actHereOrSend(BaseLevel::CutOff::kActsAlone, API_PAUSE, [this] { level_.pause(); });
}

// The handler's visibility checks are repeated because this action may arrive from another device,
// at a moment when this one already has the dialog open, has hidden the button or is leaving.
void LevelFlow::pause() {
  log("BaseLevel pause");
  HUD* hud = level_.hud();
  if (hud->pauseDialog()->visible() || !hud->pauseButton()->visible() || leaving_) return;
  level_.playEffect(BaseLevel::kPanelSound);
  if (level_.tree()) level_.tree()->set_paused(true);
  pause_closing_ = false;
  hud->pauseDialog()->show();
  pop_in(*level_.levelTween(), hud->pausePanel());
  hud->pauseContinueButton()->grab_focus();
  auto* wf = level_.workflow();
  if (wf && wf->advertsEnabled())
    if (auto* ads = level_.context()->find<AdvertPlugin>())
      ads->loadInterstitial(wf->build.interstitial_ad_id);
}

void LevelFlow::on_pause_continue_button_pressed() {
  log("BaseLevel on_pause_continue_button_pressed");
  level_.actHereOrSend(BaseLevel::CutOff::kActsAlone, API_PAUSE_CONTINUE,
                       [this] { level_.pause_continue(); });
}

// The dialog remains visible during the shrink, so visibility alone would let a second press start
// a second closing task; pause_closing_ prevents that.
void LevelFlow::pause_continue() {
  if (!level_.hud()->pauseDialog()->visible() || pause_closing_) return;
  log("BaseLevel pause_continue");
  level_.playEffect(BaseLevel::kClickSound);
  pause_closing_ = true;
  shrink_away(*level_.levelTween(), level_.hud()->pausePanel());
  level_.run(pauseContinueTask());
}

Task LevelFlow::pauseContinueTask() {
  // This wait has to run on in a paused tree: the tree is released only at the end of this task,
  // so a wait that stopped with it would not return.
  co_await level_.wait_always(kShrinkDuration);
  pause_closing_ = false;
  level_.hud()->pauseDialog()->hide();
  level_.hud()->confirmDialog()->hide();
  if (level_.tree()) level_.tree()->set_paused(false);
}

void LevelFlow::on_pause_replay_button_pressed() {
  log("BaseLevel on_pause_replay_button_pressed");
  level_.actHereOrSend(API_PAUSE_REPLAY, [this] { level_.pause_replay(); });
}

void LevelFlow::pause_replay() {
  replay("pause_replay");
}

// Asks for the current scene again. The records are put back only after the change is accepted;
// otherwise a refused replay would wipe what the players earned while the level goes on.
void LevelFlow::replay(std::string_view action) {
  auto* wf = level_.workflow();
  if (!wf || leaving_) return;
  log("BaseLevel {}", action);
  level_.playEffect(BaseLevel::kClickSound);
  if (leaveTo(wf->cur_game_scene)) level_.revertGameInfo();
}

void LevelFlow::on_pause_setting_button_pressed() {
  log("BaseLevel on_pause_setting_button_pressed");
  level_.playEffect(BaseLevel::kClickSound);
  // Goes to the workflow directly and not through leaveTo, because the level is not being given
  // up: the leaving flag, the play time and the network room stay as they are.
  if (auto* wf = level_.workflow()) wf->transferScene(GameScene::SETTING, true);
}

void LevelFlow::on_pause_home_button_pressed() {
  log("BaseLevel on_pause_home_button_pressed");
  level_.playEffect(BaseLevel::kClickSound);
  openConfirmDialog();
}

void LevelFlow::on_complete_home_button_pressed() {
  log("BaseLevel on_complete_home_button_pressed");
  // The level is over: nothing is lost by leaving, so nobody is asked.
  leaveForHome();
}

// The tree is released only after the change is accepted, so a refusal leaves a paused level
// paused behind its dialog.
void LevelFlow::leaveForHome() {
  level_.playEffect(BaseLevel::kClickSound);
  if (!leaveTo(GameScene::HOME)) return;
  if (level_.tree()) level_.tree()->set_paused(false);
}

void LevelFlow::openConfirmDialog() {
  confirm_closing_ = false;
  level_.hud()->confirmDialog()->show();
  pop_in(*level_.levelTween(), level_.hud()->confirmPanel());
  // The focus starts on No, so a hasty Enter keeps the player in the level.
  level_.hud()->confirmNoButton()->grab_focus();
}

void LevelFlow::on_confirm_yes_button_pressed() {
  log("BaseLevel on_confirm_yes_button_pressed");
  // Only this device leaves, also in a network game.
  leaveForHome();
}

void LevelFlow::on_confirm_no_button_pressed() {
  log("BaseLevel on_confirm_no_button_pressed");
  if (!level_.hud()->confirmDialog()->visible() || confirm_closing_) return;
  level_.playEffect(BaseLevel::kClickSound);
  confirm_closing_ = true;
  shrink_away(*level_.levelTween(), level_.hud()->confirmPanel());
  level_.run(confirmNoTask());
}

// The confirmation can lie over either the pause or the completion dialog. Which one gets the
// focus back is decided after the wait, since the dialog beneath may have changed meanwhile.
Task LevelFlow::confirmNoTask() {
  HUD* hud = level_.hud();
  co_await level_.wait_always(kShrinkDuration);
  confirm_closing_ = false;
  hud->confirmDialog()->hide();
  if (hud->pauseDialog()->visible())
    hud->pauseContinueButton()->grab_focus();
  else if (hud->completeDialog()->visible())
    hud->completeHomeButton()->grab_focus();
}

// ---------------------------------------------------------------------------------------------
// The clue

void LevelFlow::showClue() {
  log("BaseLevel showClue");
  level_.playEffect(BaseLevel::kClueFoundSound);
  level_.is_clue_showed = true;
  if (level_.tree()) clue_shown_at_ = level_.tree()->clock().now();
  if (Area* clue = level_.clue_node.get()) {
    // Monitoring lets the area report bodies, and it doubles as the mark that the clue has not
    // been caught yet: on_clue_body_entered turns it off at the first catch.
    clue->set_monitoring(true);
    clue->set_monitorable(true);
    clue->show();
    if (AnimationPlayer* a = level_.clue_animation_player_node.get()) a->play("suspend");
  }
  level_.removeMonsters();
  level_.removeProps();
  // With the button hidden, pause() refuses as well, so the clue scene cannot be paused from here
  // on.
  level_.hud()->pauseButton()->hide();
}

void LevelFlow::networkShowClue() {
  level_.showClue();
  if (level_.scene() != GameScene::LEVEL0) level_.hints().showHintAfter(2.0, "hint_level_clue");
}

// Other bodies and players outside the screen are ignored before the clue is touched, so it stays
// there to be caught.
void LevelFlow::on_clue_body_entered(PhysicsBody* body) {
  auto* player = dynamic_cast<Player*>(body);
  if (!player || !player->is_in_group("Player")) return;
  log("BaseLevel on_clue_body_entered by player:{}", player->player_id);
  if (!player->is_in_screen) return;
  Area* clue = level_.clue_node.get();
  // Two players reaching it in one frame catch it once.
  if (clue && !clue->monitoring()) return;
  if (clue) {
    clue->set_monitoring(false);
    clue->set_monitorable(false);
    clue->hide();
  }
  level_.displayClueMedal();
}

void LevelFlow::displayClueMedal() {
  log("BaseLevel displayClueMedal");
  HUD* hud = level_.hud();
  level_.playEffect(BaseLevel::kClueCaughtSound);
  // The hint to go for the clue has done its work.
  hud->controlHint()->hide();
  BaseLevel::ClueMedalLook look = BaseLevel::clueMedalLook(level_.scene());
  hud->clueMedalSprite()->play(look.animation);
  hud->clueMedalShine()->play(look.shine);
  hud->clueMedalLabel()->set_key(look.label);
  level_.run(clueMedalTask(0.5));
}

// Shows the medal in stages: the picture grows for 0.5 s, the label fades in for 1 s, then the
// delay passes. With the delay of 0.5 that displayClueMedal gives, the button comes after 2 s.
Task LevelFlow::clueMedalTask(double delay) {
  HUD* hud = level_.hud();
  Tween* tween = level_.levelTween();
  Node2D* medal = hud->clueMedal();
  AnimatedSprite* picture = hud->clueMedalSprite();
  Label* label = hud->clueMedalLabel();
  Button* button = hud->clueMedalButton();
  medal_hiding_ = false;
  medal->set_opacity(1.0);
  picture->show();
  label->set_opacity(0.0);
  label->show();
  button->hide();
  medal->show();
  // Each step waits for its own duration: the level's tween also runs hints and notices.
  tween->interpolate_value<Vec2>([picture](const Vec2& s) { picture->set_scale(s); }, {0.3, 0.3},
                                 {1.0, 1.0}, 0.5, Trans::kCubic, Ease::kInOut);
  co_await level_.wait_always(0.5);
  tween->interpolate([label](double a) { label->set_opacity(a); }, 0.0, 1.0, 1.0, Trans::kCubic,
                     Ease::kInOut);
  co_await level_.wait_always(1.0);
  co_await level_.wait_always(delay);
  // The medal may have been dismissed during the waits, for instance by a message; without this
  // test the button would reappear on a medal that is fading or gone.
  if (medal_hiding_ || !medal->visible()) co_return;
  button->show();
  if (!button->disabled()) button->grab_focus();
}

void LevelFlow::on_clue_medal_button_pressed() {
  log("BaseLevel on_clue_medal_button_pressed");
  level_.actHereOrSend(API_HIDE_CLUE, [this] { level_.hideClueMedal(); });
}

// The medal stays visible through its fade, so medal_hiding_ is what stops a second dismissal. It
// stays set until clueMedalTask begins anew.
void LevelFlow::hideClueMedal() {
  if (!level_.hud()->clueMedal()->visible() || medal_hiding_) return;
  log("BaseLevel hideClueMedal");
  medal_hiding_ = true;
  level_.playEffect(BaseLevel::kClickSound);
  level_.run(hideClueMedalTask());
}

Task LevelFlow::hideClueMedalTask() {
  HUD* hud = level_.hud();
  Node2D* medal = hud->clueMedal();
  hud->clueMedalSprite()->hide();
  hud->clueMedalButton()->hide();
  level_.levelTween()->interpolate([medal](double a) { medal->set_opacity(a); }, 1.0, 0.0, 0.5,
                                   Trans::kCubic, Ease::kInOut);
  co_await level_.wait_always(0.5);
  hud->clueMedalLabel()->hide();
  medal->hide();
  co_await level_.wait_always(0.3);
  // Raised last, 0.8 s after the dismissal (0.5 s of fading and 0.3 s of rest), because checkGame
  // takes it as leave to pass the level.
  level_.is_clue_found = true;
}

// ---------------------------------------------------------------------------------------------
// Completion

void LevelFlow::complete(bool is_win) {
  auto* wf = level_.workflow();
  if (!wf) return;
  completions_.push_back(is_win);
  log("BaseLevel complete, is_win: {}", is_win);
  // Closed first, so that leaving from the completion dialog does not count the play time a second
  // time.
  level_.records().closePlayTime();
  wf->game_playing = false;
  level_.hideProps();
  auto* progress = level_.context()->find<GlobalProgress>();
  if (is_win) {
    // The stored level is read before updateProgress runs at the end of this method, so the test
    // sees the progress as it stood before this win. A player already further on gets no notice.
    if (level_.scene() == GameScene::LEVEL1_3 && progress &&
        progress->progress.game_max_level == GameScene::LEVEL1_3)
      level_.showUnlockNotice("ui/hud/unlock_endless.svg", "unlock_endless_scene");
  } else {
    level_.playEffect(BaseLevel::kLevelLostSound);
  }
  for (const auto& [id, ref] : level_.player_node_map)
    if (PlayerPivot* p = ref.get()) p->setPlayerDisabled();
  if (level_.isGuardedLevel())
    if (Node2D* g = level_.guard_node.get()) g->hide();
  level_.showCompleteDialog(is_win);
  // Every device that runs this shows the dialog, but only the deciding one writes the win into
  // its progress.
  if (is_win && level_.isDecidingDevice() && progress) {
    progress->updateProgress(level_.scene(), false);
    progress->saveProgress();
  }
}

void LevelFlow::showCompleteDialog(bool is_win) {
  auto* wf = level_.workflow();
  if (!wf) return;
  log("BaseLevel showCompleteDialog, is_win: {}", is_win);
  HUD& h = *level_.hud();
  Tween* tween = level_.levelTween();
  h.pauseButton()->hide();
  h.magicButton()->hide();
  level_.setTouchControlsVisible(false);
  // The completion dialog replaces the pause dialog should both meet (a late message).
  if (h.pauseDialog()->visible()) {
    // The tree has to be released here: once the pause dialog is hidden, pause_continue returns
    // early and would leave the level frozen.
    h.pauseDialog()->hide();
    if (level_.tree()) level_.tree()->set_paused(false);
  }
  bool ads = wf->advertsEnabled();
  bool endless = wf->game_mode == GameMode::ENDLESS;
  if (is_win) {
    h.completePicture()->set_picture("ui/panel/success.svg");
    level_.playEffect(BaseLevel::kLevelSummarySound);
    h.completeReplayButton()->show();
    h.nextButton()->set_visible(!endless);
    h.completeLabel()->set_key("level_passed");
    h.rebornButton()->hide();
  } else {
    h.completePicture()->set_picture(endless ? "ui/panel/game_over.svg" : "ui/panel/failure.svg");
    h.completeLabel()->set_key(endless ? "level_game_over" : "level_failed");
    h.nextButton()->hide();
    if (ads) h.rebornButton()->show();
  }
  h.levelLabel()->set_key(BaseLevel::levelTitleKey(level_.scene()));
  // All four summaries are hidden first, so that a seat without an entry in player_info_map does
  // not show up.
  for (int i = 0; i < 4; ++i) h.playerSummary(static_cast<PlayerType>(i)).root->hide();
  int shown = 0;
  for (const auto& [id, info] : wf->player_info_map) {
    HUD::PlayerSummary& sum = h.playerSummary(info.player_type);
    sum.frame->set_picture(HUD::summaryPicture(info.player_type));
    sum.avatar->set_picture(HUD::avatarPicture(info.character_type));
    sum.lives->set_text(std::to_string(info.lives));
    sum.root->show();
    // The summaries land one after another once the panel has popped in, then the scores
    // count up to what each player earned.
    double land = kPopDuration + 0.08 * shown++;
    // The first summary starts at 0.2 s, the second at 0.28 s and the third at 0.36 s. Each takes
    // 0.3 s to land, so the first score counts from 0.5 s to 1.1 s.
    pop_in(*tween, sum.root, 0.0, 0.3, land);
    Label* score = sum.score;
    // Copied because the tween's function runs after this method has returned and must not depend
    // on the player's record.
    int64_t earned = info.score;
    // A score of zero or less is written out at once, as there is nothing to count up.
    score->set_text(earned > 0 ? "0" : std::to_string(earned));
    if (earned > 0)
      tween->interpolate(
          [score, earned](double k) {
            // Rounding gives whole points along the way: 250 earned shows 125 at k = 0.5 and
            // exactly 250 at k = 1.
            score->set_text(std::to_string(
                static_cast<int64_t>(std::llround(k * static_cast<double>(earned)))));
          },
          0.0, 1.0, kScoreCountDuration, Trans::kCubic, Ease::kOut, land + 0.3);
  }
  h.layoutCompleteButtons();
  h.layoutPlayerSummaries();
  h.completeDialog()->show();
  pop_in(*tween, h.completePanel());
  // Enter goes on: to the next level after a win, another try after a loss (home where this
  // device may not choose those).
  Button* first = is_win ? h.nextButton() : h.completeReplayButton();
  // A win in endless mode has no next level and its button is hidden, so the focus goes to home
  // there.
  if (!first->visible() || first->disabled()) first = h.completeHomeButton();
  first->grab_focus();
}

void LevelFlow::on_complete_replay_button_pressed() {
  log("BaseLevel on_complete_replay_button_pressed");
  level_.actHereOrSend(API_COMPLETE_REPLAY, [this] { level_.complete_replay(); });
}

void LevelFlow::complete_replay() {
  replay("complete_replay");
}

void LevelFlow::on_complete_next_button_pressed() {
  log("BaseLevel on_complete_next_button_pressed");
  level_.actHereOrSend(API_COMPLETE_NEXT, [this] { level_.complete_next(); });
}

void LevelFlow::complete_next() {
  if (leaving_) return;
  log("BaseLevel complete_next");
  level_.playEffect(BaseLevel::kClickSound);
  // The records carry over as they are.
  leaveTo(BaseLevel::nextScene(level_.scene()));
}

void LevelFlow::on_complete_reborn_button_pressed() {
  log("BaseLevel on_complete_reborn_button_pressed");
  auto* wf = level_.workflow();
  SceneTree* tree = level_.tree();
  if (!wf || !tree) return;
  int64_t t = level_.now();
  // The required gap is drawn anew at each press. If the draw is 3.5, a press 3 s after the last
  // accepted one is turned away and one after 4 s passes. A refused press does not move the stored
  // time.
  double d = tree->random().randf_range(1.0, static_cast<double>(kADClickMaxInterval));
  if (static_cast<double>(t - wf->latest_ad_click_time) < d) {
    log("BaseLevel click AD too frequently, please click after {:f} seconds", d);
    return;
  }
  wf->latest_ad_click_time = t;
  if (GlobalUtil::OSName() != "Android") return;
  if (auto* ads = level_.context()->find<AdvertPlugin>())
    ads->loadRewardVideo(wf->build.reward_video_ad_id);
}

// The rebirth hangs on the reward report, not on the button: a loaded video is shown, a reward
// starts the rebirth, and other reports change nothing.
void LevelFlow::onRewardVideoADrResult(const std::string& type) {
  log("BaseLevel onRewardVideoADrResult, type: {}", type);
  if (type == "onADLoaded") {
    if (auto* ads = level_.context()->find<AdvertPlugin>()) ads->showRewardVideo();
  } else if (type == "onReward") {
    level_.hud()->pauseButton()->show();
    level_.actHereOrSend(API_COMPLETE_REBORN, [this] { level_.complete_reborn(); });
  }
}

// Undoes complete() and the dialog. The dialog must still be visible, and it is hidden straight
// away, so a repeated or late message does not revive the players twice.
void LevelFlow::complete_reborn() {
  auto* wf = level_.workflow();
  HUD* hud = level_.hud();
  if (!wf || leaving_ || !hud->completeDialog()->visible()) return;
  log("BaseLevel complete_reborn");
  level_.playEffect(BaseLevel::kClickSound);
  hud->completeDialog()->hide();
  hud->confirmDialog()->hide();
  for (auto& [id, info] : wf->player_info_map) {
    level_.playEffect(BaseLevel::kRebornSound);
    // Everyone in the map gets exactly one life, whatever the count was; the indicator is set
    // along with it so that the HUD agrees.
    info.lives = 1;
    hud->setIndicatorLives(info.player_type, 1);
    // The old player is taken out before a new one is spawned for the same record, so the two do
    // not exist side by side.
    level_.spawner().removePlayer(id);
    // Wrappers start hidden, and a hidden body takes no part in play.
    level_.spawnPlayer(info)->show();
  }
  level_.showProps();
  if (level_.isGuardedLevel())
    if (Node2D* g = level_.guard_node.get()) g->show();
  level_.setTouchControlsVisible(true);
  hud->pauseButton()->show();
  hud->magicButton()->show();
  // complete() closed the play time, so a new stretch starts now and the time spent in the dialog
  // is not counted as play.
  level_.start_time = level_.now();
  level_.records().openPlayTime();
  wf->game_playing = true;
}

}  // namespace zk
