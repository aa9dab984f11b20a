/*
 * Runs the boss fight from its opening to the clue and the end of the game. startUp() builds the
 * hidden boss, the attack places, the warnings and the life bars, and play begins through
 * introduction() or openingTask(). checkBossGame() moves the boss on by its lives and phase and,
 * with the cutscene on, by dialogue_phase. changeLevelPhase() stops play and brings the players
 * back, directly or after a story. Attacks wait out kAttackWarning and then check the boss's phase
 * again, as the fight may have moved on meanwhile.
 */
#include "scene/level_boss.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "element/UI/hud.h"
#include "element/bot_sight.h"
#include "element/bubble.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "element/stone.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"
#include "engine/text/label.h"
#include "engine/ui/texture_button.h"
#include "global/game_workflow.h"
#include "global/global_setting.h"
#include "scene/level_sync.h"
#include "scene/story_director.h"

namespace zk {

namespace {


constexpr Color kBarFrame = Color::rgb8(0x3a, 0x28, 0x33);
constexpr Color kBarBack = Color::rgb8(0x1d, 0x24, 0x45);
constexpr Color kFirstLifeFill = Color::rgb8(0xb3, 0x6b, 0xf0);
constexpr Color kSecondLifeFill = Color::rgb8(0xff, 0x6f, 0xd0);
constexpr Color kSliceFill{1.0, 0.93, 0.75, 0.95};
constexpr Color kDangerFill{1.0, 0.25, 0.45, 0.28};
constexpr Color kDangerEdge{1.0, 0.35, 0.55, 0.9};

// A blinking box that marks where an attack is about to land.
class DangerMark : public Node2D {
 public:
  DangerMark(std::string name, Rect box) : Node2D(std::move(name)), box_(box) {}
  void draw(Canvas& canvas) override {
    canvas.fill_rect(box_, kDangerFill);
    canvas.stroke_rect(box_, kDangerEdge, 6.0);
  }

 private:
  Rect box_;
};

// The dark frame behind both life bars.
class BarFrame : public Node2D {
 public:
  explicit BarFrame(std::string name) : Node2D(std::move(name)) {}
  void draw(Canvas& canvas) override {
    // Stands out 8 pixels on all four sides of a life bar, hence 16 more in width and height.
    const Rect r{-8.0, -8.0, BossLifeBar::kSize.x + 16.0, BossLifeBar::kSize.y + 16.0};
    canvas.fill_rect(r, kBarBack);
    canvas.stroke_rect(r, kBarFrame, 7.0);
  }
};

}  // namespace

// --- The boss bar ------------------------------------------------------------------------------

BossLifeBar::BossLifeBar(std::string name, Color fill) : Node2D(std::move(name)), fill_(fill) {}

void BossLifeBar::setValue(double v) {
  // Values are percentages of the bar's width, so anything outside 0 to 100 would draw beyond the
  // frame or backwards.
  value_ = std::clamp(v, 0.0, 100.0);
}

void BossLifeBar::setSliceValue(double v) {
  slice_ = std::clamp(v, 0.0, 100.0);
}

void BossLifeBar::draw(Canvas& canvas) {
  const double w = kSize.x;
  // Drawn before the fill, so only the part just lost shows. With slice_ at 80 and value_ at 60
  // the pale strip is seen from 60 to 80 percent of the width.
  if (slice_ > value_) canvas.fill_rect({0.0, 0.0, w * slice_ / 100.0, kSize.y}, kSliceFill);
  if (value_ > 0.0) {
    canvas.fill_rect({0.0, 0.0, w * value_ / 100.0, kSize.y}, fill_);
    // A soft highlight along the top, as on the rest of the game's art.
    canvas.fill_rect({6.0, 5.0, std::max(0.0, w * value_ / 100.0 - 12.0), 8.0},
                     Color{1.0, 1.0, 1.0, 0.35});
  }
}

// --- The level ---------------------------------------------------------------------------------

LevelBoss::LevelBoss() : BaseLevel("LevelBoss", GameScene::LEVEL_BOSS, "level/level_boss.json") {}

// Gives the new node the HUD's index among the children, which keeps the nodes of the field ahead
// of the HUD. Without a HUD the node stays where add() put it.
template <class T>
T* LevelBoss::addFieldNode(const std::string& name) {
  auto* node = add<T>(name);
  if (HUD* h = hud()) move_child(node, static_cast<size_t>(h->index_in_parent()));
  return node;
}

std::vector<Node2D*> LevelBoss::markers(const char* prefix, const std::vector<Vec2>& places,
                                        const std::vector<Vec2>& fallback) {
  // The layout's list is used whole or not at all: two monster places against three defaults give
  // the three defaults. Places beyond the number of defaults are left out, so callers can count on
  // the fallback's size.
  const std::vector<Vec2>& use = places.size() >= fallback.size() ? places : fallback;
  if (&use != &places)
    log("LevelBoss startUp, too few {} in the layout, using the default", prefix);
  std::vector<Node2D*> out;
  for (size_t i = 0; i < fallback.size(); ++i) {
    auto* m = addFieldNode<Node2D>(fmt::format("{}{}", prefix, i + 1));
    m->set_position(use[i]);
    out.push_back(m);
  }
  return out;
}

void LevelBoss::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL_BOSS;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });

  // The boss, hidden until it fades in.
  boss_ = addFieldNode<Boss>("Boss");
  boss_->set_position(layout().boss.value_or(Vec2{1280.0, 560.0}));
  // In a network game only the host's boss acts by itself.
  if (isNetworkGame() && !isRoomHost()) boss_->setControlMode(ControlMode::REMOTE);
  boss_node = boss_->ref<Node2D>();
  boss_->hide();

  // The bands the twisting hands sweep: off and hidden until a twist.
  const Rect bands[2] = {kTwistAreaLeft, kTwistAreaRight};
  for (int i = 0; i < 2; ++i) {
    auto* a = addFieldNode<Area>(fmt::format("BossAttackArea{}", i + 1));
    a->add_to_group("BossAttack");
    a->set_position(bands[i].center());
    a->add_rect_shape(bands[i].size());
    // The area does not look for bodies itself; setTwistAreasOn() switches whether others can
    // notice it.
    a->set_monitoring(false);
    twist_areas_[static_cast<size_t>(i)] = a;
  }
  setTwistAreasOn(false);

  monster_places_ = markers("MonsterBornPlace", layout().monster_places,
                            {{380.0, 300.0}, {1280.0, 180.0}, {2180.0, 300.0}});
  stone_places_ =
      markers("StonePlace", layout().stone_places,
              {{420.0, -60.0}, {860.0, -60.0}, {1280.0, -60.0}, {1700.0, -60.0}, {2140.0, -60.0}});
  bubble_places_ =
      markers("BubblePlace", layout().bubble_places, {{1060.0, 900.0}, {1500.0, 900.0}});

  warnings_ = addFieldNode<Node2D>("Warnings");
  warnings_->set_z_index(5);
  warning_tween_ = add<Tween>("WarningTween");

  boss_mini_ = addFieldNode<AnimatedSprite>("BossMini");
  boss_mini_->set_frames_path("actor/boss_mini.frames.json");
  boss_mini_->play("boss_mini");
  boss_mini_->set_position(layout().boss.value_or(Vec2{1280.0, 560.0}));
  boss_mini_->hide();

  // The boss bar, on its own layer just under the HUD.
  bar_layer_ = add<CanvasLayer>("BossBarLayer", HUD::kLayer - 1);
  boss_bar_ = bar_layer_->add<Node2D>("BossBar");
  boss_bar_->set_position(kBossBarPlace);
  boss_bar_->add<BarFrame>("Frame");
  // The second life's bar goes in before the first's, so it lies beneath and comes into view as
  // the first one empties.
  life_bars_[1] = boss_bar_->add<BossLifeBar>("LifeBar2", kSecondLifeFill);
  life_bars_[0] = boss_bar_->add<BossLifeBar>("LifeBar1", kFirstLifeFill);
  lives_label_ = boss_bar_->add<Label>("Lives");
  lives_label_->set_position({0.0, BossLifeBar::kSize.y + 10.0});
  lives_label_->set_size({BossLifeBar::kSize.x, 50.0});
  lives_label_->set_align(Label::Align::kCenter);
  lives_label_->set_font_size(40);
  lives_label_->set_color(Color::rgb8(0xff, 0xe0, 0x5a));
  lives_label_->set_outline(kBarFrame, 4);
  lives_label_->set_text(fmt::format("x {}", Boss::kInitLives));
  // Shared by the bar's slices and fades, the intro's zoom and the small octopus's escape, so
  // remove_all() on it stops all of these.
  bar_tween_ = boss_bar_->add<Tween>("Tween");
  boss_bar_->hide();

  registerClue();

  director_ = add<StoryDirector>("level_boss");
  if (!cutsceneOn()) {
    director_->hideCast();
    return;
  }
  // Created only for the cutscene, which starts zoomed and eases to a zoom of 1.0 after the second
  // phase.
  camera_ = add<Camera>("Camera");
  camera_->set_position({1280.0, 720.0});
  camera_->set_zoom(kIntroZoom);
  run(introduction());
}

void LevelBoss::setupCustomLevelScene() {
  if (cutsceneOn()) {
    // The story starts play.
    for (const auto& [id, ref] : player_node_map)
      if (PlayerPivot* w = ref.get()) w->hide();
    return;
  }
  run(openingTask());
}

// --- The story ---------------------------------------------------------------------------------

Task LevelBoss::storyPhase(int n) {
  // Set before the dialogue plays, as checkBossGame() and phaseChangeStory() go by this number and
  // not by the dialogue's end.
  dialogue_phase = n;
  co_await director_->phase(n);
}

// Pairs cutScene(0), (1) and (2) with story phases 1, 2 and 3. It leaves dialogue_phase at 3, the
// value checkBossGame() asks for before it lets the boss into its second phase.
Task LevelBoss::introduction() {
  StoryDirector* d = director_;
  co_await d->storyboard();
  d->step(cutScene(0));
  co_await wait(4.5);
  co_await storyPhase(1);
  boss_->appear();
  playEffect(kAppearSound);
  co_await wait(2.0);
  d->step(cutScene(1));
  co_await wait(2.5);
  co_await storyPhase(2);
  if (camera_) {
    Camera* cam = camera_;
    bar_tween_->interpolate([cam](double z) { cam->set_zoom(z); }, cam->zoom(), 1.0, 3.0,
                            Trans::kQuad, Ease::kInOut);
  }
  co_await wait(3.5);
  d->step(cutScene(2));
  co_await wait(2.5);
  co_await storyPhase(3);
  d->allDisappear();
  co_await wait(1.5);
  // Only the deciding device starts the fight, and the test for 0 keeps a boss that is already
  // further on from being set back.
  if (isDecidingDevice() && boss_->phase == 0) boss_->changePhase(1);
  readyForPlay();
  displayBossBar();
  if (isDecidingDevice()) {
    // Counted once, so a change to the map during the waits does not alter the number of props.
    // With two players the props come at 0 s and 1 s.
    size_t wrappers = player_node_map.size();
    for (size_t i = 0; i < wrappers; ++i) {
      if (i > 0) co_await wait(1.0);
      on_prop_generate(true, PropType::LIFE);
    }
  }
  log("LevelBoss ready");
  co_await wait(2.0);
  showControlHint("", "hint_boss_weak");
  co_await wait(5.0);
  showControlHint("", "hint_boss_danger");
  co_await wait(5.0);
  showControlHint("", "hint_boss_mushroom");
  co_await wait(5.0);
  if (isDecidingDevice()) {
    on_prop_generate(true, PropType::THROW);
    co_await wait(1.0);
  }
  showControlHint("prop/throw_secret_0.svg", "hint_random_throw");
}

// Picks its scenes from dialogue_phase. Entered at 3 it plays cutScene(3) and phase 4, and the
// fight goes on. Entered at 4 it plays cutScene(4) and phase 5, then cutScene(5) and phase 6,
// after which the clue can be shown.
Task LevelBoss::phaseChangeStory() {
  StoryDirector* d = director_;
  co_await wait(1.5);
  d->step(cutScene(dialogue_phase));
  co_await wait(3.5);
  int set = dialogue_phase + 1;
  co_await storyPhase(set);
  if (set == 5) {
    d->step(cutScene(5));
    co_await wait(9.0);
    co_await storyPhase(6);
  }
  d->allDisappear();
  co_await wait(1.5);
  showPlayerIndicator();
  // Brings back what changeLevelPhase() hid, but only for the second fight; after the boss's
  // defeat props and monsters stay hidden.
  if (set == 4) {
    showProps();
    showMonsters();
  }
  if (HUD* h = hud()) h->pauseButton()->show();
  bringPlayersBack();
}

// The friends' moves around the fight, by the phase of the story they come in.
Task LevelBoss::cutScene(int n) {
  StoryDirector* d = director_;
  Player* bear = d->bear();
  Player* fox = d->fox();
  // Needs both friends: with either one missing the whole scene is skipped, including what the
  // boss and its small picture do in it.
  if (!bear || !fox) co_return;
  switch (n) {
    case 0:
      bear->set_position({945.0, -55.0});
      fox->set_position({1145.0, -105.0});
      co_await d->flight({1245.0, 392.0}, {1445.0, 342.0}, PlayerEmotion::SAD,
                         PlayerEmotion::PUZZLED);
      break;
    case 1:
      co_await d->flyApart({-500.0, 200.0}, false, {500.0, 200.0}, true, PlayerEmotion::SAD,
                           PlayerEmotion::PUZZLED, false);
      break;
    case 2:
      co_await d->flyApart({-100.0, 100.0}, false, {100.0, 100.0}, true, PlayerEmotion::ANGRY,
                           PlayerEmotion::ANGRY, false);
      break;
    case 3:
    case 5: {
      // Not awaited, so the octopus flees while the friends come back.
      if (n == 5) run(miniEscape());
      bear->appear();
      fox->appear();
      StoryDirector::face(bear, true);
      StoryDirector::face(fox, false);
      co_await wait(1.0);
      double dy = n == 3 ? 100.0 : 0.0;
      co_await d->flyApart({100.0, dy}, true, {-100.0, dy}, false, PlayerEmotion::HAPPY,
                           PlayerEmotion::HAPPY, true);
      break;
    }
    case 4:
      boss_->disappear();
      // Waits out the fade, so that the small picture replaces the boss and does not overlap it.
      co_await wait(Boss::kFadeTime);
      boss_mini_->set_position(boss_->position());
      boss_mini_->set_rotation(0.0);
      boss_mini_->show();
      break;
    default:
      break;
  }
}

// The beaten octopus, small now, scuttles off and jumps away.
Task LevelBoss::miniEscape() {
  co_await wait(1.5);
  AnimatedSprite* mini = boss_mini_;
  Vec2 from = mini->position();
  Vec2 run_to = from + Vec2{350.0, 0.0};
  auto id = bar_tween_->interpolate_value<Vec2>([mini](const Vec2& p) { mini->set_position(p); },
                                                from, run_to, 350.0 / boss_speed);
  // Waits for this one movement by its id, since the tween may be carrying others as well.
  co_await bar_tween_->finished(id);
  Vec2 jump = {50.0, 500.0};
  // The jump goes at twice the running speed. At a boss_speed of 100 the run of 350 takes 3.5 s,
  // and the jump, about 502.5 long, takes about 2.5 s.
  double seconds = jump.length() / (2.0 * boss_speed);
  bar_tween_->interpolate([mini](double deg) { mini->set_rotation(deg * M_PI / 180.0); }, 0.0,
                          150.0, seconds);
  id = bar_tween_->interpolate_value<Vec2>([mini](const Vec2& p) { mini->set_position(p); },
                                           run_to, run_to + jump, seconds);
  co_await bar_tween_->finished(id);
  playEffect("sfx/boss_jump.wav");
  mini->hide();
}

// The way into the fight without a cutscene. It does on its own what introduction() does there:
// shows the boss, starts its first phase, opens play and brings up the bar.
Task LevelBoss::openingTask() {
  auto* gs = context()->find<GlobalSetting>();
  if (gs && gs->setting.music)
    if (auto* wf = workflow()) wf->playMusic();
  boss_->appear();
  playEffect(kAppearSound);
  // Play starts with the fight: once the boss has faded in and spread its arms.
  co_await wait(Boss::kFadeTime);
  if (isDecidingDevice() && boss_->phase == 0) boss_->changePhase(1);
  readyForPlay();
  displayBossBar();
  if (HUD* h = hud()) h->pauseButton()->show();
  // Props are generated by the deciding device alone, so the others are done here.
  if (!isDecidingDevice()) co_return;
  // Three life props a second apart, then a throw prop.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) co_await wait(1.0);
    on_prop_generate(true, PropType::LIFE);
  }
  // The life props come at 0, 1 and 2 s, so the throw prop follows 19 s after the first of them.
  co_await wait(17.0);
  on_prop_generate(true, PropType::THROW);
}

// --- Deciding the end --------------------------------------------------------------------------

void LevelBoss::checkBossGame() {
  if (player_node_map.empty()) {
    actHereOrSend(API_COMPLETE, [this] { complete(false); }, GameCompleteData{false});
    return;
  }
  if (!boss_) return;
  // Here lives and phase are not enough: dialogue_phase must have caught up too. A boss at 1 life
  // in phase 1 moves on only at dialogue_phase 3, and the clue waits for 6.
  if (cutsceneOn()) {
    // The story between the fights decides when the boss moves on.
    if (dialogue_phase == 3 && boss_->lives == 1 && boss_->phase == 1) {
      boss_->changePhase(2);
    } else if (dialogue_phase == 4 && boss_->lives == 0 && boss_->phase == 2) {
      boss_->changePhase(3);
    } else if (dialogue_phase == 6 && boss_->lives == 0) {
      if (!is_clue_showed) {
        // Set before the clue is shown or sent, so that later calls do not show it again.
        is_clue_showed = true;
        actHereOrSend(API_SHOW_CLUE, [this] {
          showClue();
          showControlHint("", "hint_level_clue");
        });
      }
      if (is_clue_found) actHereOrSend(API_COMPLETE, [this] { complete(true); }, GameCompleteData{true});
    }
    return;
  }
  if (boss_->lives == 1 && boss_->phase == 1) {
    boss_->changePhase(2);
    return;
  }
  // Tests for anything but 3, so a boss that has lost both lives while still in phase 1 goes
  // straight to the last phase.
  if (boss_->lives == 0 && boss_->phase != 3) {
    boss_->changePhase(3);
    return;
  }
  if (boss_->lives == 0) {
    if (!is_clue_showed) {
      is_clue_showed = true;
      actHereOrSend(API_SHOW_CLUE, [this] { showClue(); });
    }
    if (is_clue_found) actHereOrSend(API_COMPLETE, [this] { complete(true); }, GameCompleteData{true});
  }
}

void LevelBoss::changeLevelPhase() {
  log("LevelBoss changeLevelPhase, phase: {}", boss_ ? boss_->phase : 0);
  auto* wf = workflow();
  auto* gs = context() ? context()->find<GlobalSetting>() : nullptr;
  if (wf && gs && gs->setting.music) wf->playMusic(true);
  // Play stays off until bringPlayersBack() turns it on again, which all the routes below lead to.
  if (wf) wf->game_playing = false;
  // Whatever was about to strike is called off with the change.
  setTwistAreasOn(false);
  clearWarnings();
  if (cutsceneOn()) {
    for (const auto& [id, ref] : player_node_map)
      if (PlayerPivot* w = ref.get()) w->playerDisappear();
    // phaseChangeStory() has to undo the hiding done here, so anything added to this list needs
    // its counterpart there.
    hideMonsters();
    hideProps();
    hidePlayerIndicator();
    if (HUD* h = hud()) h->pauseButton()->hide();
    run(phaseChangeStory());
    return;
  }
  if (boss_ && boss_->phase == 3) {
    boss_->disappear();
    // Leaves kDefeatPause for the boss to vanish before the players return.
    run(resumeAfterDefeat());
  } else {
    bringPlayersBack();
    if (HUD* h = hud()) h->pauseButton()->show();
  }
}

Task LevelBoss::resumeAfterDefeat() {
  co_await wait(kDefeatPause);
  bringPlayersBack();
  if (HUD* h = hud()) h->pauseButton()->show();
}

void LevelBoss::bringPlayersBack() {
  for (const auto& [id, ref] : player_node_map) {
    PlayerPivot* w = ref.get();
    if (!w) continue;
    // The copy that decides; its twin follows it.
    if (Player* body = w->lead()) {
      Node2D* born = bornPlace(body->player_type);
      // Falls back on the wrapper's own position when the player's type has no birth place.
      body->setLevelPosition(born ? born->position() : w->position());
      // Clears the speed from before the change, which would otherwise carry the player away from
      // the birth place.
      body->velocity = {};
      // The lead has just jumped to a new place, so its twin is brought along before both are
      // shown.
      w->keepInStep();
    }
    w->show();
    w->playerAppear();
  }
  if (auto* wf = workflow()) wf->game_playing = true;
}

// --- The boss bar ------------------------------------------------------------------------------

void LevelBoss::updateBossBar(int health, int lives) {
  lives_label_->set_text(fmt::format("x {}", lives));
  if (lives <= 0) {
    // Slices still on their way would go on moving the bars after they are set to zero.
    bar_tween_->remove_all();
    life_bars_[0]->setValue(0.0);
    life_bars_[1]->setValue(0.0);
    Node2D* bar = boss_bar_;
    bar_tween_->interpolate([bar](double a) { bar->set_opacity(a); }, bar->opacity(), 0.0,
                            kBarFadeTime, Trans::kSine, Ease::kInOut);
    bar_tween_->interpolate_callback([bar] { bar->hide(); }, kBarFadeTime);
    return;
  }
  // With 2 lives left the first bar is at work, otherwise the second.
  BossLifeBar* bar = life_bars_[lives == 2 ? 0 : 1];
  const double from = bar->sliceValue();
  bar->setValue(health);
  // A gain moves the slice along at once. A loss from 80 to 60 drops the fill immediately, while
  // the slice stays at 80 for kSliceDelay and then slides to 60 in 0.2 s.
  if (from < health) {
    bar->setSliceValue(health);
  } else {
    bar_tween_->interpolate([bar](double v) { bar->setSliceValue(v); }, from,
                            static_cast<double>(health), 0.2, Trans::kQuad, Ease::kOut,
                            kSliceDelay);
  }
}

void LevelBoss::displayBossBar() {
  // Made transparent before it is shown, so the bar does not flash up whole ahead of its fade.
  boss_bar_->set_opacity(0.0);
  boss_bar_->show();
  Node2D* bar = boss_bar_;
  bar_tween_->interpolate([bar](double a) { bar->set_opacity(a); }, 0.0, 1.0, kBarFadeTime,
                          Trans::kSine, Ease::kInOut);
}

void LevelBoss::showPlayerIndicator() {
  auto* wf = workflow();
  if (!wf || !hud()) return;
  // Goes by the players in the game, so indicators of unused player types are left alone.
  for (const auto& [id, info] : wf->player_info_map)
    hud()->indicator(info.player_type).root->show();
}

void LevelBoss::hidePlayerIndicator() {
  auto* wf = workflow();
  if (!wf || !hud()) return;
  for (const auto& [id, info] : wf->player_info_map)
    hud()->indicator(info.player_type).root->hide();
}

// --- The boss's attacks ------------------------------------------------------------------------

void LevelBoss::addBotSight(BotSight& sight) const {
  // While the boss is out of sight the bots get neither targets nor dangers from here.
  if (!boss_ || !boss_->is_visible_in_tree()) return;
  for (BossWeakPoint point : {BossWeakPoint::BODY, BossWeakPoint::LEFT_HAND, BossWeakPoint::RIGHT_HAND})
    if (const Area* weak = boss_->weakArea(point); weak && weak->monitoring() && weak->is_visible_in_tree())
      sight.targets.push_back({weak->global_position(), Boss::kWeakRadius});
  sight.dangers.insert(sight.dangers.end(), warned_.begin(), warned_.end());
  // Every part that hurts, wherever it hangs in the level; falling ones reach further down.
  std::vector<const Node*> open{this};
  while (!open.empty()) {
    const Node* n = open.back();
    open.pop_back();
    for (const auto& child : n->children()) open.push_back(child.get());
    const auto* area = dynamic_cast<const Area*>(n);
    // Parts that are switched off or hidden do no harm at the moment, such as the twist bands
    // between two twists.
    if (!area || !area->is_in_group("BossAttack") || !area->monitorable() || !area->is_visible_in_tree())
      continue;
    for (const CollisionShape* shape : area->shapes()) {
      Rect b = shape->global_bounds();
      if (dynamic_cast<const Stone*>(area)) {
        // A stone falls on to the floor, quicker and quicker.
        b.h = kViewSize.y - b.y;
      } else if (const auto* bubble = dynamic_cast<const Bubble*>(area)) {
        // A bubble sweeps on sideways.
        const double sweep = bubble->speed * kBotForewarning;
        // A bubble going left has its box moved as well as widened. With a sweep of 90, a box from
        // 500 to 560 becomes 410 to 560 going left and 500 to 650 going right.
        if (bubble->direction.x < 0.0) b.x -= sweep;
        b.w += sweep;
      } else {
        b.h += 120.0;
      }
      sight.dangers.push_back(b);
    }
  }
  // The boss keeps a steady rhythm: the next attack's places are kept clear a moment before it
  // is even warned of.
  const Timer* timer = boss_->actionTimer();
  if (!timer || timer->time_left() <= 0.0 || timer->time_left() > kBotForewarning) return;
  // attack_flag tells which of the phase's two attacks is next; only the twist and the stones have
  // places that are kept clear ahead of their warning.
  if (boss_->phase == 1 && !boss_->attack_flag) {
    sight.dangers.push_back(kTwistAreaLeft);
    sight.dangers.push_back(kTwistAreaRight);
  } else if (boss_->phase == 2 && boss_->attack_flag) {
    // A column 100 wide about the stone's place and as high as the view: a place at x 420 covers
    // 370 to 470.
    for (Node2D* s : stone_places_) sight.dangers.push_back({s->position().x - 50.0, 0.0, 100.0, kViewSize.y});
  }
}

// Replaces any warning still showing, so there is one set of boxes at a time. Over kAttackWarning
// the cosine runs through three full turns, taking the opacity from 1 down to 0 and back three
// times.
void LevelBoss::showWarnings(const std::vector<Rect>& boxes) {
  clearWarnings();
  // Kept for addBotSight(), so that bots avoid the same boxes the players see.
  warned_ = boxes;
  for (const Rect& b : boxes) warnings_->add<DangerMark>("DangerMark", b);
  warnings_->show();
  Node2D* w = warnings_;
  // Three quick blinks, then gone as the attack lands.
  warning_tween_->interpolate(
      [w](double t) { w->set_opacity(0.5 + 0.5 * std::cos(t * 6.0 * M_PI)); }, 0.0, 1.0,
      kAttackWarning);
  warning_tween_->interpolate_callback([this] { clearWarnings(); }, kAttackWarning);
}

void LevelBoss::clearWarnings() {
  // Also drops the pending callback of an earlier warning, which would otherwise clear the next
  // one too soon.
  warning_tween_->remove_all();
  for (const auto& c : warnings_->children()) c->queue_free();
  warned_.clear();
}

void LevelBoss::setTwistAreasOn(bool on) {
  for (Area* a : twist_areas_) {
    // Switched together, because addBotSight() counts an area as a danger only when it is both
    // visible and monitorable.
    a->set_visible(on);
    a->set_monitorable(on);
  }
}

void LevelBoss::bossTwistHands() {
  run(twistTask());
}

Task LevelBoss::twistTask() {
  showWarnings({kTwistAreaLeft, kTwistAreaRight});
  co_await wait(kAttackWarning);
  // The phase may have changed during the warning; without this test the bands would come on after
  // changeLevelPhase() had switched them off.
  if (!boss_ || boss_->phase != 1) co_return;
  setTwistAreasOn(true);
  co_await wait(kTwistAreaTime);
  setTwistAreasOn(false);
}

void LevelBoss::bossSummonMonsters() {
  run(summonTask());
}

Task LevelBoss::summonTask() {
  std::vector<Rect> boxes;
  for (Node2D* m : monster_places_)
    boxes.push_back({m->position().x - 80.0, m->position().y - 80.0, 160.0, 160.0});
  showWarnings(boxes);
  co_await wait(kAttackWarning);
  if (!boss_ || boss_->phase != 1) co_return;
  Random& rng = tree()->random();
  for (int i = 0; i < kBossSummonMonsterNum && i < static_cast<int>(monster_places_.size()); ++i) {
    // Raised before use for each monster, so that no two born here share an id.
    ++monster_index;
    std::string id = std::string(MonsterIdPrefix) + std::to_string(monster_index);
    // The upper bound is included in the draw, hence the - 1.
    auto type = static_cast<MonsterType>(rng.randi_range(0, enum_count<MonsterType>() - 1));
    Vec2 at = monster_places_[static_cast<size_t>(i)]->position();
    monsterBorn(id, type, at);
    // Type and id were drawn here, so the host passes them on for the others to create the same
    // monster.
    if (isRoomHost()) levelSync()->send(API_MONSTER_BORN, MonsterBornData{id, type, at});
  }
  playEffect(kMonsterArrivalSound);
}

void LevelBoss::bossRoarStones() {
  run(roarTask());
}

Task LevelBoss::roarTask() {
  std::vector<Rect> boxes;
  for (Node2D* s : stone_places_) boxes.push_back({s->position().x - 50.0, 0.0, 100.0, 40.0});
  // The marks drawn keep their height of 40 at the top of the view, as they hold their own boxes.
  // Only warned_, which the bots read, is stretched to the floor below.
  showWarnings(boxes);
  // The stones fall all the way down.
  for (Rect& r : warned_) r.h = kViewSize.y;
  co_await wait(kAttackWarning);
  if (!boss_ || boss_->phase != 2) co_return;
  // The default places lie at y -60, above the view, so the stones fall into sight.
  for (Node2D* s : stone_places_) addFieldNode<Stone>("Stone")->set_position(s->position());
}

void LevelBoss::bossSprayBubbles() {
  run(sprayTask());
}

Task LevelBoss::sprayTask() {
  // Waits as long as the other attacks do but shows no boxes for it.
  co_await wait(kAttackWarning);
  // Both places are used by index below, so fewer than two call the attack off.
  if (!boss_ || boss_->phase != 2 || bubble_places_.size() < 2) co_return;
  auto* left = addFieldNode<Bubble>("Bubble");
  left->set_position(bubble_places_[0]->position());
  // The two bubbles set off away from each other, the first to the left and the second to the
  // right.
  left->setDirection({-1.0, 0.0});
  auto* right = addFieldNode<Bubble>("Bubble");
  right->set_position(bubble_places_[1]->position());
  right->setDirection({1.0, 0.0});
}

}  // namespace zk
