/*
 * Drives the boss from construction to death: all its parts are built once, then switched on and
 * off as phases and attacks change. On the deciding device a timer runs on_action_cycle, which
 * alternates two attacks per phase; each attack closes some weak spots and starts attackEnd, which
 * waits and restores the pose. Hits come in through the weak areas of a LOCAL boss and pass
 * through weak_injured, which takes health and rewards the player. A network host sends phase
 * changes, attacks and hits as events, and the process methods replay them through the same code.
 * The phase and attack_serial_ tie these paths together: they tell a waiting attackEnd whether its
 * attack still counts.
 */
#include "element/boss.h"

#include <algorithm>

#include "element/monster_pivot.h"
#include "element/net_sender.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "element/throwable.h"
#include "element/throwable_pivot.h"
#include "engine/audio/sound_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/animation_player.h"
#include "engine/render/sprite.h"

namespace zk {

namespace {


constexpr const char* kWeakFrames = "actor/boss_weak.frames.json";
// A hit tints the octopus this colour and fades back.
constexpr Color kHitTint{1.0, 0.45, 0.55, 1.0};
// Shared by the tint and the pop of the weak spot, so both end together.
constexpr double kHitFlashTime = 0.35;

// The name serves the log alone; the hit itself is told apart by the enum value.
const char* weak_area_handler(BossWeakPoint point) {
  switch (point) {
    case BossWeakPoint::BODY:
      return "on_body_weak_area_entered";
    case BossWeakPoint::LEFT_HAND:
      return "on_left_hand_weak_area_entered";
    case BossWeakPoint::RIGHT_HAND:
      return "on_right_hand_weak_area_entered";
  }
  // Reached only by a value that none of the cases names.
  return "on_body_weak_area_entered";
}

}  // namespace

// The order matters: the hands must exist before buildAnimations reads their positions and before
// their weak areas are connected.
Boss::Boss(std::string name) : StaticBody(std::move(name)) {
  add_to_group("Boss");
  body_shape_ = add_rect_shape(kBodyShapeSize, kBodyShapeOffset, "BodyShape");

  sprite_ = add<AnimatedSprite>("AnimatedSprite");
  sprite_->set_frames_path("actor/boss.frames.json");

  body_ = add<Node2D>("Body");
  body_weak_ = body_->add<Area>("WeakArea");
  body_weak_->set_position(kBodyWeakOffset);
  // Every layer is let in here; on_weak_area_entered then sorts the visitors by group.
  body_weak_->set_collision_mask(0xffffffffu);
  body_weak_->add_circle_shape(kWeakRadius);
  body_weak_mark_ = body_weak_->add<AnimatedSprite>("Sprite");
  // The member is used as a plain Node2D for scaling, so the frame calls need the cast; it is
  // valid because the node was created as an AnimatedSprite just above.
  static_cast<AnimatedSprite*>(body_weak_mark_)->set_frames_path(kWeakFrames);
  static_cast<AnimatedSprite*>(body_weak_mark_)->play("boss_weak");
  body_attack_ = body_->add<Area>("AttackArea");
  body_attack_->add_to_group("BossAttack");
  body_attack_->add_rect_shape(kBodyAttackSize, kBodyAttackOffset);

  left_ = buildHand("LeftHand", true);
  right_ = buildHand("RightHand", false);
  // The arms are drawn behind the body, so their roots tuck in under it.
  move_child(left_.root, 0);
  // With the left root at 0 and the right at 1, the body sprite added earlier moves behind them in
  // child order and so is drawn over both.
  move_child(right_.root, 1);

  anim_player_ = add<AnimationPlayer>("AnimationPlayer");
  buildAnimations();
  tween_ = add<Tween>("Tween");
  flash_tween_ = add<Tween>("FlashTween");
  effect_sound_ = add<SoundPlayer>("EffectSound");
  action_timer_ = add<Timer>("ActionTimer");
  // Only prepared here. changePhase starts it for phases 1 and 2, on the deciding device.
  action_timer_->set_wait_time(kBossActionInterval);
  action_timer_->timeout.connect(this, [this] { on_action_cycle(); });

  body_weak_->area_entered.connect(
      this, [this](Area* a) { on_weak_area_entered(BossWeakPoint::BODY, a); });
  left_.weak->area_entered.connect(
      this, [this](Area* a) { on_weak_area_entered(BossWeakPoint::LEFT_HAND, a); });
  right_.weak->area_entered.connect(
      this, [this](Area* a) { on_weak_area_entered(BossWeakPoint::RIGHT_HAND, a); });
}

// Builds one hand under its own root, so moving or flipping the root carries the arm, its solid
// shape, the twist sprite and both areas along. The returned Hand holds pointers to these nodes.
Boss::Hand Boss::buildHand(const char* name, bool left) {
  Hand h;
  h.root = add<Node2D>(name);
  // A left root at (x, y) puts the right one at (-x, y).
  h.root->set_position(left ? kHandRoot : Vec2{-kHandRoot.x, kHandRoot.y});
  // The right hand is the left one mirrored; its arm keeps the art's own right-hand shading.
  h.root->set_flip_h(!left);
  h.arm = h.root->add<Sprite>("Arm", left ? "actor/boss/arm_left.svg" : "actor/boss/arm_right.svg");
  h.arm->set_position(kArmOffset);
  h.arm->set_flip_picture(!left);
  h.arm_shape = h.root->add<CollisionShape>("ArmShape");
  h.arm_shape->set_rect(kArmShapeSize);
  h.arm_shape->set_position(kArmShapeOffset);
  h.twist = h.root->add<AnimatedSprite>("Twist");
  h.twist->set_frames_path("actor/boss_hand.frames.json");
  h.twist->set_position(kTwistOffset);
  // The hand unrolls once and stays stretched until the attack ends.
  AnimatedSprite* twist = h.twist;
  // Captures the node pointer, not h, which is a local of this call. With 5 frames the sprite
  // stops on frame 4.
  twist->frame_changed.connect(this, [twist] {
    if (twist->frame() == twist->frame_count() - 1) twist->stop();
  });
  h.weak = h.root->add<Area>("WeakArea");
  h.weak->set_position(kHandWeakOffset);
  h.weak->set_collision_mask(0xffffffffu);
  h.weak->add_circle_shape(kWeakRadius);
  auto* mark = h.weak->add<AnimatedSprite>("Sprite");
  mark->set_frames_path(kWeakFrames);
  mark->play("boss_weak");
  h.weak_mark = mark;
  h.attack = h.root->add<Area>("AttackArea");
  h.attack->add_to_group("BossAttack");
  h.attack->add_rect_shape(kHandAttackSize, kHandAttackOffset);
  return h;
}

// Each track captures raw node pointers and writes absolute values, so the base position is read
// once here, while the hands are still at rest.
void Boss::buildAnimations() {
  // Phase 1: the hands rise and sink a little, as if floating.
  auto& arms = anim_player_->add_animation("arm_motion", 2.0, true);
  for (Hand* h : {&left_, &right_}) {
    Node2D* root = h->root;
    const Vec2 base = root->position();
    // dy runs 0, -14, 0 over two seconds: a root at y = 500 goes to 486 and back. Equal first and
    // last keys make the loop seamless.
    arms.track([root, base](double dy) {
          root->set_position({base.x, base.y + dy});
        })
        .key(0.0, 0.0, Trans::kSine)
        .key(1.0, -14.0, Trans::kSine)
        .key(2.0, 0.0);
  }
  // Phase 2: the open spot on the head throbs.
  auto& weak = anim_player_->add_animation("body_weak", 0.8, true);
  Node2D* mark = body_weak_mark_;
  weak.track([mark](double s) {
        mark->set_scale({s, s});
      })
      .key(0.0, 1.0, Trans::kSine)
      .key(0.4, 1.18, Trans::kSine)
      .key(0.8, 1.0);
}

// --- Start-up and control -------------------------------------------------------------------

void Boss::_ready() {
  // Weak and attack areas start off, as do the arms. The body picture and its solid shape are
  // untouched by these calls.
  hideBody();
  hideArms();
  hideTwistHands();
  idle();
}

// Null when the boss has no parent or the parent is no level; callers check before use.
ActorLevel* Boss::actorLevel() const {
  return dynamic_cast<ActorLevel*>(parent());
}
BossLevel* Boss::bossLevel() const {
  return dynamic_cast<BossLevel*>(parent());
}

// A boss without a level counts as deciding, so it can run its own timer.
bool Boss::isDecidingDevice() const {
  ActorLevel* l = actorLevel();
  return !l || l->isDecidingDevice();
}

// Unlike isDecidingDevice, false without a level and in a local game: it answers whether events
// have to be sent.
bool Boss::isNetworkHost() const {
  ActorLevel* l = actorLevel();
  return l && l->isNetworkGame() && l->isRoomHost();
}

// on = true with detects = false gives an area that others can find but that looks for nothing
// itself, as the attack areas are used. With on = false the value of detects has no effect.
void Boss::setAreaOn(Area* area, bool on, bool detects) {
  area->set_visible(on);
  area->set_monitoring(on && detects);
  area->set_monitorable(on);
}

// REMOTE stops hit detection at once, even on spots already open. After a return to LOCAL,
// detection resumes when showBody, showArms or showBodyWeak next opens a spot.
void Boss::setControlMode(ControlMode mode) {
  control_mode = mode;
  if (mode == ControlMode::REMOTE)
    for (Area* a : {body_weak_, left_.weak, right_.weak}) a->set_monitoring(false);
}

void Boss::appear() {
  // Made transparent before it is shown, so the full picture does not flash up ahead of the fade.
  set_opacity(0.0);
  show();
  tween_->interpolate([this](double a) { set_opacity(a); }, 0.0, 1.0, kFadeTime, Trans::kSine,
                      Ease::kInOut);
}

void Boss::disappear() {
  body_shape_->set_disabled(true);
  for (Area* a : {body_weak_, left_.weak, right_.weak, left_.attack, right_.attack})
    setAreaOn(a, false, false);
  // Starts from the current opacity, so a boss still fading in at 0.4 fades out from 0.4 without a
  // jump.
  tween_->interpolate([this](double a) { set_opacity(a); }, opacity(), 0.0, kFadeTime, Trans::kSine,
                      Ease::kInOut);
  // Hiding waits as long as the fade lasts; done sooner, it would cut the fade short.
  tween_->interpolate_callback([this] { hide(); }, kFadeTime);
}

// --- Parts ----------------------------------------------------------------------------------

Area* Boss::weakArea(BossWeakPoint point) const {
  switch (point) {
    case BossWeakPoint::BODY:
      return body_weak_;
    case BossWeakPoint::LEFT_HAND:
      return left_.weak;
    case BossWeakPoint::RIGHT_HAND:
      return right_.weak;
  }
  return body_weak_;
}

void Boss::showBody() {
  // The attack area never detects. The weak area detects only on a LOCAL boss, so a remote copy
  // waits for the host's event instead of counting the hit itself.
  setAreaOn(body_attack_, true, false);
  setAreaOn(body_weak_, true, control_mode == ControlMode::LOCAL);
}

void Boss::hideBody() {
  // Leaves the sprite and the solid body shape as they are: the boss stays visible and solid.
  setAreaOn(body_attack_, false, false);
  setAreaOn(body_weak_, false, false);
}

void Boss::showArms() {
  for (Hand* h : {&left_, &right_}) {
    h->arm->show();
    h->arm_shape->set_disabled(false);
    setAreaOn(h->attack, true, false);
    setAreaOn(h->weak, true, control_mode == ControlMode::LOCAL);
  }
}

void Boss::hideArms() {
  for (Hand* h : {&left_, &right_}) {
    h->arm->hide();
    h->arm_shape->set_disabled(true);
    setAreaOn(h->attack, false, false);
    setAreaOn(h->weak, false, false);
  }
}

void Boss::showTwistHands() {
  for (Hand* h : {&left_, &right_}) {
    h->twist->show();
    // The previous stretch stopped on its last frame, so the sprite is rewound before it plays
    // again.
    h->twist->set_frame(0);
    h->twist->play("stretch");
  }
}

void Boss::hideTwistHands() {
  for (Hand* h : {&left_, &right_}) {
    h->twist->stop();
    h->twist->hide();
  }
}

void Boss::showBodyWeak() {
  // Opens the weak spot alone; the body's attack area stays on throughout roar and spray, so it
  // needs no restoring.
  setAreaOn(body_weak_, true, control_mode == ControlMode::LOCAL);
}

void Boss::hideBodyWeak() {
  setAreaOn(body_weak_, false, false);
}

// --- Phases ---------------------------------------------------------------------------------

void Boss::idle() {
  // Sets the resting look for the current phase, so phase must be assigned before the call. Phase
  // 3 matches no case and keeps what die left.
  log("Boss idle");
  switch (phase) {
    case 0:
      sprite_->play("idle");
      break;
    case 1:
      sprite_->play("angry");
      anim_player_->play("arm_motion");
      break;
    case 2:
      sprite_->play("angry2");
      anim_player_->play("body_weak");
      break;
    default:
      break;
  }
}

void Boss::changePhase(int new_phase) {
  log("Boss changePhase, phase: {}", new_phase);
  // Assigned first because idle reads it, and because an attackEnd still waiting from the old
  // phase sees the difference and gives up.
  phase = new_phase;
  BossLevel* level = bossLevel();
  if (phase == 1) {
    idle();
    showArms();
  } else if (phase == 2) {
    // The change may come in the middle of an attack whose attackEnd will no longer tidy up, so
    // the twist hands are hidden here too. The arm motion stops before idle starts the throbbing
    // of the head.
    anim_player_->stop();
    hideTwistHands();
    hideArms();
    showBody();
    idle();
    if (level) level->changeLevelPhase();
  } else if (phase == 3) {
    die();
    if (level) level->changeLevelPhase();
  }
  // Other devices get their attacks as events, so they start no timer. Stopping first ends the old
  // interval, and phase 3 leaves the timer stopped.
  if (isDecidingDevice()) {
    action_timer_->stop();
    if (phase == 1)
      action_timer_->start(kBossActionInterval);
    else if (phase == 2)
      action_timer_->start(kBossActionIntervalFast);
  }
  // Sent after the change is applied here. A device that replays the event is not the host, so it
  // sends nothing back.
  if (isNetworkHost()) sendEvent(API_BOSS_CHANGE_PHASE, BossChangePhaseData{phase});
}

// --- Attacks --------------------------------------------------------------------------------

void Boss::on_action_cycle() {
  ActorLevel* l = actorLevel();
  // Leaves before attack_flag is flipped, so the alternation resumes where it stood.
  if (l && !l->isGamePlaying()) return;
  log("Boss on_action_cycle");
  if (phase == 1) {
    if (attack_flag) {
      // The map keeps weak handles, and a freed monster's entry may still be there, so only living
      // wrappers are counted instead of taking size().
      size_t monsters = 0;
      if (l)
        for (const auto& entry : l->monster_node_map)
          if (entry.second.get()) ++monsters;
      // The limit is inclusive: with a limit of 3, three living monsters still allow a summon and
      // four do not.
      if (monsters <= static_cast<size_t>(kBossSummonMonsterNum)) summon();
    } else {
      twist();
    }
  } else if (phase == 2) {
    if (attack_flag)
      roar();
    else
      spray();
  }
  attack_flag = !attack_flag;
  if (isNetworkHost()) sendEvent(API_BOSS_ACTION, BossActionData{action});
}

Task Boss::attackEnd(double seconds, int started_in_phase, BossActioon what) {
  // Taken before the wait. If this attack has number 5 and another starts meanwhile, the counter
  // reads 6 on waking and this coroutine leaves the boss alone.
  const int serial = attack_serial_;
  co_await wait(seconds);
  // A newer attack or a change of phase has taken the boss over meanwhile.
  if (serial != attack_serial_ || phase != started_in_phase) co_return;
  // Undoes just what the attack closed: the arms after twist and summon, the head's weak spot
  // after roar and spray.
  switch (what) {
    case BossActioon::TWIST:
      hideTwistHands();
      idle();
      showArms();
      break;
    case BossActioon::SUMMON:
      idle();
      showArms();
      break;
    case BossActioon::ROAR:
    case BossActioon::SPRAY:
      idle();
      showBodyWeak();
      break;
    default:
      break;
  }
}

void Boss::twist() {
  log("Boss twist");
  action = BossActioon::TWIST;
  // Raised before attackEnd starts, so the number it remembers is this attack's own.
  ++attack_serial_;
  effect_sound_->play(kTwistSound);
  anim_player_->stop();
  // Hiding the arms also closes the hands' weak spots, so they cannot be hit until attackEnd shows
  // the arms again.
  hideArms();
  showTwistHands();
  if (BossLevel* l = bossLevel()) l->bossTwistHands();
  run(attackEnd(kTwistTime, phase, BossActioon::TWIST));
}

void Boss::summon() {
  log("Boss summon");
  action = BossActioon::SUMMON;
  ++attack_serial_;
  effect_sound_->play(kSummonSound);
  anim_player_->stop();
  hideArms();
  sprite_->play("summon");
  // Only the deciding device asks the level for monsters, while twist, roar and spray call the
  // level on each device that plays them.
  if (isDecidingDevice())
    if (BossLevel* l = bossLevel()) l->bossSummonMonsters();
  run(attackEnd(kSummonTime, phase, BossActioon::SUMMON));
}

void Boss::roar() {
  log("Boss roar");
  action = BossActioon::ROAR;
  ++attack_serial_;
  effect_sound_->play(kRoarSound);
  // Only the weak spot closes. The animation player keeps running, unlike in the phase 1 attacks,
  // which stop it.
  hideBodyWeak();
  sprite_->play("roar");
  if (BossLevel* l = bossLevel()) l->bossRoarStones();
  run(attackEnd(kRoarTime, phase, BossActioon::ROAR));
}

void Boss::spray() {
  log("Boss spray");
  action = BossActioon::SPRAY;
  ++attack_serial_;
  effect_sound_->play(kSpraySound);
  hideBodyWeak();
  sprite_->play("spray");
  if (BossLevel* l = bossLevel()) l->bossSprayBubbles();
  run(attackEnd(kSprayTime, phase, BossActioon::SPRAY));
}

void Boss::die() {
  log("Boss die");
  action = BossActioon::DIE;
  // Makes a waiting attackEnd stale; otherwise it could bring back parts hidden below.
  ++attack_serial_;
  action_timer_->stop();
  anim_player_->stop();
  body_shape_->set_disabled(true);
  hideArms();
  hideTwistHands();
  hideBody();
}

// --- Hits -----------------------------------------------------------------------------------

void Boss::on_weak_area_entered(BossWeakPoint point, Area* area) {
  // Damage is decided on the LOCAL boss alone; a remote one takes it through processWeakInjured.
  if (!area || control_mode != ControlMode::LOCAL) return;
  const char* handler = weak_area_handler(point);
  if (area->is_in_group("PlayerTrample")) {
    // A trample area is a child of the player, so the player is its parent, while a throwable is
    // itself the area. If the cast fails the id stays empty: the hit still costs health but
    // rewards nobody.
    auto* trampler = dynamic_cast<Player*>(area->parent());
    const std::string player_id = trampler ? trampler->player_id : std::string{};
    log("boss: {} {} injured by player: {}", boss_id, handler, player_id);
    weak_injured(point, player_id, "");
  } else if (area->is_in_group("Throwable")) {
    auto* throwable = dynamic_cast<Throwable*>(area);
    const std::string throwable_id = throwable ? throwable->throwable_id : std::string{};
    log("boss: {} {} injured by throwable: {}", boss_id, handler, throwable_id);
    weak_injured(point, "", throwable_id);
  }
}

// Shared by local hits and the host's event. Normally one of the two ids is filled, naming who is
// rewarded.
void Boss::weak_injured(BossWeakPoint point, const std::string& player_id,
                        const std::string& throwable_id) {
  log("Boss weak_injured, weak_point: {}, player_id: {}, throwable_id: {}", to_int(point),
      player_id, throwable_id);
  effect_sound_->play(kHurtSound);
  flashHit(point);
  BossLevel* level = bossLevel();
  health -= kBossWeakDeltaHealth;
  // Shows the health as the hit left it, before a lost life refills it; the second call below
  // shows the settled values.
  if (level) level->updateBossBar(health, lives);
  // Losing the first of two lives refills the bar completely. Damage beyond zero is not carried
  // over: -1 becomes kInitHealth, not one less.
  if (lives == 2 && health <= 0) {
    health = kInitHealth;
    lives = 1;
  } else if (lives == 1 && health <= 0) {
    health = 0;
    lives = 0;
    effect_sound_->play(kDieSound);
  }
  if (level) level->updateBossBar(health, lives);
  rewardPlayer(point, player_id, throwable_id);
}

void Boss::rewardPlayer(BossWeakPoint point, const std::string& player_id,
                        const std::string& throwable_id) {
  ActorLevel* l = actorLevel();
  if (!l) return;
  const bool host = isNetworkHost();
  if (!player_id.empty()) {
    PlayerPivot* w = l->player_node_map.get(player_id);
    Player* p = w ? w->getPlayer() : nullptr;
    if (!p) return;
    // Each device rewards only the player it controls, so a replayed hit does not score twice for
    // the same player. The bounce pushes away from the spot that was hit.
    if (p->control_mode == ControlMode::LOCAL) {
      p->bounce(weakArea(point)->global_position());
      p->gainScore(kBossWeakScore);
    }
    if (p->is_in_screen && host)
      sendEvent(API_BOSS_WEAK_INJURED, BossWeakInjuredData{point, player_id, ""});
  } else if (!throwable_id.empty()) {
    ThrowablePivot* t = l->throwable_node_map.get(throwable_id);
    if (!t) return;
    // The score goes to the thrower, found through the throwable's wrapper. There is no bounce, as
    // the thrower did not touch the boss.
    PlayerPivot* w = l->player_node_map.get(t->getPlayerId());
    Player* p = w ? w->getPlayer() : nullptr;
    if (!p) return;
    if (p->control_mode == ControlMode::LOCAL) p->gainScore(kBossWeakScore);
    if (p->is_in_screen && host)
      sendEvent(API_BOSS_WEAK_INJURED, BossWeakInjuredData{point, "", throwable_id});
  }
}

// Runs on its own tween, so clearing an earlier flash does not cut off a fade of appear or
// disappear on tween_.
void Boss::flashHit(BossWeakPoint point) {
  // The octopus blushes and the hit spot pops, so every hit reads at a glance.
  flash_tween_->remove_all();
  AnimatedSprite* body = sprite_;
  flash_tween_->interpolate_value<Color>([body](const Color& c) { body->set_self_modulate(c); },
                                         kHitTint, Color{1.0, 1.0, 1.0, 1.0}, kHitFlashTime,
                                         Trans::kQuad, Ease::kOut);
  Node2D* mark = point == BossWeakPoint::BODY        ? body_weak_mark_
                 : point == BossWeakPoint::LEFT_HAND ? left_.weak_mark
                                                     : right_.weak_mark;
  // The spot starts at one and a half times its size; the back easing carries it slightly below 1
  // before it settles.
  flash_tween_->interpolate(
      [mark](double s) {
        mark->set_scale({s, s});
      },
      1.5, 1.0, kHitFlashTime, Trans::kBack, Ease::kOut);
}

// Drops the record silently when there is no context or no NetSender. Callers check isNetworkHost
// themselves, since nothing here does.
template <class R>
void Boss::sendEvent(std::string_view method, const R& record) {
  Context* c = context();
  if (NetSender* s = c ? c->find<NetSender>() : nullptr) s->send(method, record);
}

// --- The host's events ----------------------------------------------------------------------

void Boss::processWeakInjured(const BossWeakInjuredData& data) {
  // Takes the same path as a local hit, so health, sound and flash match the host's, and the
  // reward falls to the device that controls the player.
  weak_injured(data.weak_point, data.player_id, data.throwable_id);
}

void Boss::processChangePhase(const BossChangePhaseData& data) {
  phase = data.phase;
  changePhase(phase);
}

void Boss::processAction(const BossActionData& data) {
  // Each attack starts its own attackEnd, so the host sends no event for the end of one. DIE needs
  // no case: death arrives as phase 3.
  switch (data.action) {
    case BossActioon::SUMMON:
      summon();
      break;
    case BossActioon::TWIST:
      twist();
      break;
    case BossActioon::ROAR:
      roar();
      break;
    case BossActioon::SPRAY:
      spray();
      break;
    default:
      break;
  }
}

}  // namespace zk
