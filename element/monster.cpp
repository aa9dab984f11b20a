/*
 * Simulates a monster that hangs from a balloon: it wanders, chases players, sinks when its
 * balloon bursts, recovers on the ground or dies. A monster may exist as two copies under one
 * MonsterPivot; only the lead runs the physics step, which ends by placing the other as its
 * mirror, and calls that change the monster are passed to the lead through actor(). The timer and
 * the chase area choose between wandering and chasing, and the balloon area turns touches into
 * hits. On devices that follow a host, processInjured() and processState() take the place of those
 * decisions.
 */
#include "element/monster.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "element/actor_mirror.h"
#include "element/actor_wrap.h"
#include "element/monster_pivot.h"
#include "element/net_sender.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "element/throwable.h"
#include "element/throwable_pivot.h"
#include "engine/audio/sound_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/animated_sprite.h"

namespace zk {

namespace {

constexpr const char* kHurtSound = "sfx/monster_hurt.wav";
constexpr const char* kDieSound = "sfx/monster_die.wav";
constexpr const char* kRecoverSound = "sfx/monster_recover.wav";
constexpr const char* kBalloonFrames = "actor/monster_balloon.frames.json";
constexpr double kDeathY = kViewSize.y + kBottomDeathMargin;  // 1690

}  // namespace

Monster::Monster(std::string name) : KinematicBody(std::move(name)) {
  add_to_group("Monster");
  set_collision_layer(kCollisionLayer1);
  set_collision_mask(kCollisionLayer1);
  shape_ = add_rect_shape({90.0, 66.0}, {0.0, 2.0});

  sprite_ = add<AnimatedSprite>("AnimatedSprite");

  balloon_area_ = add<Area>("BalloonArea");
  // Trample areas and throwables come on layers of their own; the handler sorts them by group.
  balloon_area_->set_collision_mask(0xffffffffu);
  balloon_area_->add_circle_shape(32.0, {0.0, -104.0});
  balloon_sprite_ = balloon_area_->add<AnimatedSprite>("AnimatedSprite");
  balloon_sprite_->set_frames_path(kBalloonFrames);

  attack_area_ = add<Area>("AttackArea");
  attack_area_->add_to_group("MonsterAttack");
  // This area is only there to be detected, while the chase area below is the opposite: it detects
  // and cannot be detected.
  attack_area_->set_monitoring(false);
  attack_area_->add_rect_shape({96.0, 72.0}, {0.0, 2.0});

  chase_area_ = add<Area>("ChaseArea");
  chase_area_->set_collision_mask(Player::kPlayerLayer);
  chase_area_->set_monitorable(false);
  // Centred on the monster, so it reaches 380 to each side and 280 up and down.
  chase_area_->add_rect_shape({760.0, 560.0});

  tween_ = add<Tween>("Tween");
  effect_sound_ = add<SoundPlayer>("EffectSound");
  move_adjust_timer_ = add<Timer>("MoveAdjustTimer");
  move_adjust_timer_->set_wait_time(kMonsterMoveAdjustInterval);
  // Goes through actor() because the timer runs in the wrapper's first copy, which need not be the
  // lead when it fires.
  move_adjust_timer_->timeout.connect(this, [this] { actor()->on_move_adjust_timeout(); });

  balloon_area_->area_entered.connect(this, [this](Area* a) { on_balloon_area_entered(a); });
  chase_area_->body_entered.connect(this,
                                    [this](PhysicsBody* b) { on_chase_area_body_entered(b); });
  chase_area_->body_exited.connect(this, [this](PhysicsBody* b) { on_chase_area_body_exited(b); });

  // Sets speed and frames directly and not through setType(), which would also call patrol();
  // _ready() does that later.
  speed = speedOf(monster_type);
  sprite_->set_frames_path("actor/" + kindName(monster_type) + ".frames.json");
  updateState();
}

int Monster::speedOf(MonsterType type) {
  switch (type) {
    case MonsterType::CRAB:
      return kCrabSpeed;
    case MonsterType::MARMOT:
      return kMarmotSpeed;
    case MonsterType::PENGUIN:
      return kPenguinSpeed;
  }
  return kMarmotSpeed;
}

// Gives the y of the whole balloon area, in which the touch circle sits another 104 higher. For a
// crab the circle's centre is therefore at -42 - 104 = -146, for a marmot at -192.
double Monster::balloonHeightOf(MonsterType type) {
  switch (type) {
    case MonsterType::CRAB:
      return -42.0;
    case MonsterType::MARMOT:
      return -88.0;
    case MonsterType::PENGUIN:
      return -93.0;
  }
  return -42.0;
}

// The word is used in asset and animation names: "crab" leads to "actor/crab.frames.json" and to
// "crab_walk", "crab_happy" and "crab_drop".
std::string Monster::kindName(MonsterType type) {
  switch (type) {
    case MonsterType::CRAB:
      return "crab";
    case MonsterType::MARMOT:
      return "marmot";
    case MonsterType::PENGUIN:
      return "penguin";
  }
  return "crab";
}

void Monster::_entered_tree() {
  // The parent is either a pivot holding the two copies or the level itself. In the first case the
  // level is looked up from the pivot. Both pointers are cleared again when the monster leaves the
  // tree.
  pivot_ = dynamic_cast<MonsterPivot*>(parent());
  level_ = pivot_ ? actor_level_of(pivot_) : dynamic_cast<ActorLevel*>(parent());
}

void Monster::_exiting_tree() {
  pivot_ = nullptr;
  level_ = nullptr;
}

// A copy's own position is relative to its pivot: with the pivot at (100, 50) and the copy at (20,
// 5) this gives (120, 55). setLevelPosition() is the inverse, and the two must change together.
Vec2 Monster::levelPosition() const {
  return pivot_ ? pivot_->position() + position() : position();
}

void Monster::setLevelPosition(Vec2 p) {
  set_position(pivot_ ? p - pivot_->position() : p);
}

// --- One simulation -----------------------------------------------------------------------------

MonsterPivot* Monster::pivot() const {
  // Outside the tree pivot_ is null even under a pivot, as it is set on entry, so the parent is
  // asked directly.
  return tree() ? pivot_ : dynamic_cast<MonsterPivot*>(parent());
}

// Methods that change the monster begin by comparing this with themselves and hand the call over
// if they differ. Without that, a hit on the mirror would be lost when the lead is next copied
// over it. A monster without a pivot is its own actor.
Monster* Monster::actor() {
  if (MonsterPivot* w = pivot()) return w->lead();
  return this;
}

bool Monster::isLead() const {
  const MonsterPivot* w = pivot();
  return !w || w->lead() == this;
}

// Position is left out because the copies stand at different places; placeAsMirrorOf() sets it. A
// new field that affects play or looks has to be added here, or the copies drift apart.
void Monster::mirrorFrom(const Monster& o) {
  monster_type = o.monster_type;
  action = o.action;
  face_direction = o.face_direction;
  velocity = o.velocity;
  speed = o.speed;
  balloons = o.balloons;
  lives = o.lives;
  is_moving = o.is_moving;
  is_flying = o.is_flying;
  latest_land_time = o.latest_land_time;
  patrol_direction = o.patrol_direction;
  chase_direction = o.chase_direction;
  if (chase_target.get() != o.chase_target.get()) chase_target = o.chase_target;
  on_floor_ = o.on_floor_;
  // The record of the last hit travels along, so a second touch in the same frame is still
  // recognised if the other copy becomes the lead.
  last_hit_frame_ = o.last_hit_frame_;
  if (last_hit_by_ != o.last_hit_by_) last_hit_by_ = o.last_hit_by_;
  if (collision_layer() != o.collision_layer()) set_collision_layer(o.collision_layer());
  set_collision_mask(o.collision_mask());
  shape_->set_flip_h(o.shape_->flip_h());
  actor_mirror::area_like(balloon_area_, o.balloon_area_);
  actor_mirror::area_like(attack_area_, o.attack_area_);
  actor_mirror::area_like(chase_area_, o.chase_area_);
  actor_mirror::sprite_like(sprite_, o.sprite_);
  actor_mirror::sprite_like(balloon_sprite_, o.balloon_sprite_);
}

void Monster::placeAsMirrorOf(const Monster& lead) {
  mirrorFrom(lead);
  const Vec2 at = lead.levelPosition();
  // Same height, with x moved to the twin's place. The snapshot is refreshed afterwards so that it
  // holds the new position.
  setLevelPosition({actor_wrap::twin_x(at.x), at.y});
  updateState();
}

void Monster::_ready() {
  // Every draw comes from the tree's seeded generator, so a run repeats under the same seed.
  ActorLevel* l = level();
  // One decision stream per monster: the wrapper's first copy keeps the timer for the lead.
  if ((!l || l->isDecidingDevice()) && (!pivot_ || pivot_->body() == this))
    move_adjust_timer_->start(kMonsterMoveAdjustInterval);
  updateState();
  // Starts the walk and balloon animations, which the constructor leaves unplayed. It also sets
  // the action to PATROL, whatever was set before.
  patrol();
}

// --- Settings -----------------------------------------------------------------------------------

void Monster::setType(MonsterType type) {
  monster_type = type;
  speed = speedOf(type);
  sprite_->set_frames_path("actor/" + kindName(type) + ".frames.json");
  // Needed to play the walk under the new type's name, but it also puts the monster back into
  // PATROL, whatever it was doing. Balloons and lives stay as they are.
  patrol();
}

void Monster::setAreaOn(Area* area, bool on) {
  area->set_monitoring(on);
  area->set_monitorable(on);
}

void Monster::setControlMode(ControlMode mode) {
  control_mode = mode;
  // A REMOTE monster neither notices players nor takes hits by itself; both come from the host.
  // The attack area stays on, so it can still be detected. Setting LOCAL later does not switch the
  // two areas on again.
  if (mode == ControlMode::REMOTE) {
    setAreaOn(chase_area_, false);
    setAreaOn(balloon_area_, false);
  }
}

void Monster::appear() {
  // Made transparent before it is shown, so it does not flash at full opacity before the
  // one-second fade begins.
  set_opacity(0.0);
  show();
  tween_->interpolate([this](double a) { set_opacity(a); }, 0.0, 1.0, 1.0, Trans::kSine,
                      Ease::kInOut);
}

// --- Actions ------------------------------------------------------------------------------------

void Monster::setBalloonHeight() {
  Vec2 p = balloon_area_->position();
  balloon_area_->set_position({p.x, balloonHeightOf(monster_type)});
}

void Monster::playKind(const char* what) {
  // The balloon's height depends on the type, so it is set again with every change of the body's
  // animation.
  setBalloonHeight();
  sprite_->play(kindName(monster_type) + "_" + what);
}

void Monster::patrol() {
  action = MonsterAction::PATROL;
  playKind("walk");
  // If the burst animation has not finished yet, its pending link would open a parachute over the
  // fresh balloon.
  parachute_.disconnect();
  balloon_area_->show();
  balloon_sprite_->play("balloon_normal");
}

// Differs from patrol() only in the action. The caller sets chase_target first, as the physics
// step steers by it.
void Monster::chase() {
  action = MonsterAction::CHASE;
  playKind("walk");
  parachute_.disconnect();
  balloon_area_->show();
  balloon_sprite_->play("balloon_normal");
}

void Monster::injured() {
  if (Monster* a = actor(); a != this) {
    a->injured();
    return;
  }
  log("Monster injured");
  effect_sound_->play(kHurtSound);
  action = MonsterAction::INJURED;
  // With one balloon and two lives, the first hit leaves 0 and 1 and the monster sinks; a second
  // hit before recovery brings lives to 0 and it dies. The max keeps both from going below zero.
  balloons = std::max(0, balloons - 1);
  lives = std::max(0, lives - 1);
  playKind("happy");
  if (lives > 0) {
    // Once its balloon has gone a monster never chases again.
    setAreaOn(chase_area_, false);
    balloon_area_->show();
    balloon_sprite_->play("balloon_explode");
    parachute_.disconnect();
    // Connected for one firing: the parachute opens when the burst has played to its end.
    // patrol(), chase() and die() cut this link.
    parachute_ = balloon_sprite_->animation_finished.connect_once(
        this, [this] { balloon_sprite_->play("parachute_open"); });
  } else {
    die();
  }
}

void Monster::die() {
  if (Monster* a = actor(); a != this) {
    a->die();
    return;
  }
  effect_sound_->play(kDieSound);
  parachute_.disconnect();
  balloon_area_->hide();
  // With all three areas off, the falling body no longer bursts balloons, notices players or takes
  // further hits.
  setAreaOn(attack_area_, false);
  setAreaOn(chase_area_, false);
  setAreaOn(balloon_area_, false);
  balloons = 0;
  // Out of the first layer: it falls through the level's floors.
  set_collision_layer_bit(0, false);
  set_collision_mask_bit(0, false);
  action = MonsterAction::DIE;
  lives = 0;
  // The fall starts at drop_speed and gains die_gravity in each step. The monster is not removed
  // here; the physics step reports it to the level once it has dropped below the field.
  velocity.y = drop_speed;
  playKind("drop");
}

void Monster::recover() {
  if (Monster* a = actor(); a != this) {
    a->recover();
    return;
  }
  effect_sound_->play(kRecoverSound);
  balloon_area_->show();
  balloon_sprite_->play("balloon_normal");
  // Back to full values. The balloon area stayed on while the monster was injured, so the new
  // balloon can be hit at once.
  lives = 2;
  balloons = 1;
  latest_land_time = 0;
  patrol();
}

void Monster::bounce(Vec2 collide_location) {
  // A push felt by the mirror is felt by the lead, from the same side.
  if (Monster* a = actor(); a != this) {
    // Shifts the point by the distance between the copies. With the mirror at x 2660 and the lead
    // at 100, a push at 2700 becomes 2700 - 2560 = 140, still 40 to the right.
    a->bounce(collide_location + (a->levelPosition() - levelPosition()));
    return;
  }
  Vec2 here = levelPosition();
  // y grows downwards, so a touch from below throws the monster up and one from above pushes it
  // down. On an axis where both coordinates are equal the velocity is kept.
  if (collide_location.y > here.y)
    velocity.y = -bounce_force;
  else if (collide_location.y < here.y)
    velocity.y = bounce_force;
  if (collide_location.x > here.x)
    velocity.x = -bounce_force;
  else if (collide_location.x < here.x)
    velocity.x = bounce_force;
  velocity = move_and_slide(velocity, {0.0, -1.0});
  on_floor_ = is_on_floor();
  // This move happens outside the physics step, so the mirror has to be placed here as well.
  if (pivot_) pivot_->placeMirror();
}

// --- Decisions and motion -----------------------------------------------------------------------

void Monster::on_move_adjust_timeout() {
  ActorLevel* l = level();
  if (!l || !l->isGamePlaying() || control_mode != ControlMode::LOCAL ||
      action != MonsterAction::PATROL)
    return;
  Random& rng = tree()->random();
  int64_t h = rng.randi_range(0, 4);
  // Of the five draws, 0 and 1 head right, 2 and 3 left, and 4 gives no direction, in which case
  // the monster keeps its sideways speed.
  patrol_direction.x = h <= 1 ? 1.0 : (h <= 3 ? -1.0 : 0.0);
  // Even odds of flapping up or sinking. Both draws come from the shared seeded generator, so
  // adding, dropping or reordering one changes everything drawn after it under the same seed.
  patrol_direction.y = rng.randi_range(0, 1) == 0 ? -1.0 : 1.0;
}

void Monster::applyFacing() {
  // At zero speed neither branch applies and the last facing is kept, so a monster dropping
  // straight down does not turn.
  if (velocity.x < 0.0)
    face_direction = {-1.0, 0.0};
  else if (velocity.x > 0.0)
    face_direction = {1.0, 0.0};
  const bool right = face_direction.x > 0.0;
  sprite_->set_flip_h(right);
  shape_->set_flip_h(right);
  balloon_area_->set_flip_h(right);
}

// The action first adjusts the velocity, then gravity or sinking is applied, then the body moves
// and the floor is tested. A monster that is not LOCAL skips all this and only refreshes its
// snapshot and mirror.
void Monster::_physics_process(double /*delta*/) {
  ActorLevel* l = level();
  // The mirror runs no step of its own: the lead's step ends by placing it.
  if (!l || !isLead() || !l->isGamePlaying()) return;
  if (control_mode == ControlMode::LOCAL) {
    const double quarter = static_cast<double>(speed / 4);  // a whole-number quotient
    const double top = static_cast<double>(speed);
    switch (action) {
      case MonsterAction::PATROL:
        is_moving = true;
        if (patrol_direction.x == 1.0) {
          // While it still moves left faster than a quarter of its speed, a turn to the right uses
          // kSlowWeight, and kBriskWeight after that. At speed 200 the change comes at -50. The
          // branch for the left mirrors this.
          double w = velocity.x < -quarter ? kSlowWeight : kBriskWeight;
          velocity.x = lerp(velocity.x, top, w);
        } else if (patrol_direction.x == -1.0) {
          double w = velocity.x > quarter ? kSlowWeight : kBriskWeight;
          velocity.x = lerp(velocity.x, -top, w);
        }
        if (patrol_direction.y == -1.0) {
          is_flying = true;
          // Added up in every step while flying; the gravity applied further down works against
          // it.
          velocity.y -= fly_force;
        } else {
          is_flying = false;
        }
        break;
      case MonsterAction::CHASE:
        // The target is held through a reference that can come up empty; the steering is then
        // skipped and the velocity stays.
        if (Node2D* target = chase_target.get()) {
          chase_direction = (chaseTargetPosition(target) - global_position()).normalized();
          if (chase_direction.x != 0.0) {
            is_moving = true;
            double w = std::abs(velocity.x) > quarter ? kSlowWeight : kBriskWeight;
            velocity.x = lerp(velocity.x, chase_direction.x * top, w);
          } else {
            is_moving = false;
          }
          if (chase_direction.y < 0.0) {
            is_flying = true;
            velocity.y -= fly_force;
          } else {
            is_flying = false;
          }
        }
        break;
      case MonsterAction::INJURED:
        // on_floor_ is the result of the previous step's move, since this step has not moved yet.
        if (on_floor_) {
          const int64_t now = tree()->clock().unix_seconds();
          // Zero means not landed yet. The clock counts whole seconds, so landing at 100.9 records
          // 100 and recovery comes at 103, after 2.1 s; the wait is between two and three seconds.
          // Leaving the floor again does not restart it.
          if (latest_land_time == 0) latest_land_time = now;
          if (now - latest_land_time >= 3) {
            // Under a pivot the recovery is started through the pivot, and a monster standing
            // alone recovers directly.
            if (MonsterPivot* w = pivot())
              w->processMonsterRecover();
            else
              recover();
            latest_land_time = 0;
            if (is_in_screen && l->isNetworkGame() && l->isRoomHost())
              sendEvent(API_MONSTER_RECOVER, MonsterRecoverdData{monster_id});
          }
        }
        break;
      case MonsterAction::DIE:
        velocity.x = 0.0;
        // Dying monsters have no lives, so the gravity block below skips them and this is their
        // only downward pull.
        velocity.y += die_gravity;
        break;
    }
    applyFacing();
    if (!is_moving) velocity.x = lerp(velocity.x, 0.0, kBriskWeight);
    if (lives > 0) {
      // With a balloon the fall speeds up step by step; without one the speed is set afresh each
      // time, which gives the steady sinking under the parachute.
      if (balloons > 0)
        velocity.y += gravity;
      else
        velocity.y = land_speed;
    }
    velocity = move_and_slide(velocity, {0.0, -1.0});
    on_floor_ = is_on_floor();
    // Applies to living monsters as well as dying ones: whatever sinks past this depth counts as
    // killed. Only a copy on screen reports it.
    if (is_in_screen && levelPosition().y > kDeathY) l->monsterKilled(monster_id);
  }
  updateState();
  // Has to come last, so that the mirror copies the finished step and not a half-updated one.
  if (pivot_) pivot_->placeMirror();
}

Vec2 Monster::chaseTargetPosition(Node2D* target) const {
  Vec2 best = target->global_position();
  // A player is chased where its nearer copy is, so the course does not flip at the edge.
  if (auto* w = dynamic_cast<PlayerPivot*>(target->parent())) {
    const Vec2 here = global_position();
    for (Player* p : {w->body(), w->ghost()}) {
      Vec2 at = p->global_position();
      // Picks the shorter way across the wrapping edge. For a monster at x 2500 and a player with
      // copies at 60 and 2620, the copy at 2620 wins and the monster goes on to the right instead
      // of crossing the whole field.
      if ((at - here).length() < (best - here).length()) best = at;
    }
  }
  return best;
}

void Monster::updateState() {
  // In place: nothing here allocates.
  state.monster_type = monster_type;
  state.face_direction = face_direction;
  state.velocity = velocity;
  // Level coordinates, so the receiver can place its monster whatever its pivot's position;
  // processState() converts back.
  state.location = levelPosition();
  state.is_moving = is_moving;
  state.is_flying = is_flying;
  state.action = action;
  state.balloons = balloons;
  state.lives = lives;
}

// --- Areas --------------------------------------------------------------------------------------

void Monster::on_chase_area_body_entered(PhysicsBody* body) {
  if (!body || !body->is_in_group("Player")) return;
  if (Monster* a = actor(); a != this) {
    a->on_chase_area_body_entered(body);
    return;
  }
  // An injured or dying monster must not enter the chase, because chase() would show a whole
  // balloon again.
  if (action != MonsterAction::PATROL && action != MonsterAction::CHASE) return;
  // Either copy of the player may come near either copy of the monster: the player is chased as
  // one, through the copy that decides.
  auto* w = dynamic_cast<PlayerPivot*>(body->parent());
  // The player who entered last becomes the target.
  chase_target = w ? w->lead()->ref<Node2D>() : body->ref<Node2D>();
  chase();
}

void Monster::on_chase_area_body_exited(PhysicsBody* body) {
  if (!body || !body->is_in_group("Player")) return;
  if (Monster* a = actor(); a != this) {
    a->on_chase_area_body_exited(body);
    return;
  }
  // The same guard as on entering: patrol() would otherwise end an injury or a death early.
  if (action != MonsterAction::PATROL && action != MonsterAction::CHASE) return;
  chase_target.reset();
  patrol();
}

Vec2 Monster::balloonLevelPosition() const {
  // This is the area's origin, 42 above a crab's centre, and not the middle of the touch circle,
  // which is 104 higher.
  return levelPosition() + balloon_area_->position();
}

void Monster::rewardPlayer(const std::string& player_id) {
  ActorLevel* l = level();
  if (!l) return;
  PlayerPivot* w = l->player_node_map.get(player_id);
  Player* p = w ? w->getPlayer() : nullptr;
  // Only the device on which the player is LOCAL adds the score, so it is not counted again
  // elsewhere. An unknown id or a missing wrapper pays nothing.
  if (p && p->control_mode == ControlMode::LOCAL) p->gainScore(kMonsterScore);
}

// Returns whether the hit counted. The frame and attacker are kept on the lead, so touches on
// either copy are compared with the same record: one player touching both copies in frame 500 gets
// true, then false. A different attacker in that frame still counts.
bool Monster::injuredBy(const std::string& attacker_id) {
  Monster* a = actor();
  const uint64_t frame = tree() ? tree()->physics_frame_count() : 0;
  if (a->last_hit_frame_ == frame && a->last_hit_by_ == attacker_id) return false;
  a->last_hit_frame_ = frame;
  a->last_hit_by_ = attacker_id;
  a->injured();
  return true;
}

void Monster::on_balloon_area_entered(Area* area) {
  if (!area) return;
  // An attacker half across the edge touches both copies in one frame: the monster takes the hit
  // once, and the attacker's copy on screen alone scores, bounces and reports it.
  ActorLevel* l = level();
  const bool host_of_network_game = l && l->isNetworkGame() && l->isRoomHost();
  if (area->is_in_group("PlayerTrample")) {
    auto* trampler = dynamic_cast<Player*>(area->parent());
    const std::string trampler_id = trampler ? trampler->player_id : std::string{};
    log("monster: {} on_balloon_area_entered injured by player: {}", monster_id, trampler_id);
    const bool taken = injuredBy(trampler_id);
    // Bounce and score do not depend on taken, because the attacker's other copy may have claimed
    // the hit earlier in this frame.
    if (trampler && trampler->is_in_screen) {
      if (trampler->control_mode == ControlMode::LOCAL) {
        trampler->bounce(balloonLevelPosition());
        trampler->gainScore(kMonsterScore);
      }
      if (taken && host_of_network_game)
        sendEvent(API_MONSTER_INJURED, MonsterInjuredData{monster_id, trampler_id, ""});
    }
  }
  if (area->is_in_group("Throwable")) {
    auto* throwable = dynamic_cast<Throwable*>(area);
    const std::string throwable_id = throwable ? throwable->throwable_id : std::string{};
    log("monster: {} on_balloon_area_entered injured by throwable: {}", monster_id, throwable_id);
    const bool taken = injuredBy(throwable_id);
    if (throwable && throwable->is_in_screen) {
      // The throwable carries its thrower's id, so the score goes to that player, and nobody is
      // bounced.
      rewardPlayer(throwable->player_id);
      if (taken && host_of_network_game)
        sendEvent(API_MONSTER_INJURED, MonsterInjuredData{monster_id, "", throwable_id});
    }
  }
}

template <class R>
void Monster::sendEvent(std::string_view method, const R& record) {
  // Without a context or a NetSender the event is dropped silently, so callers need no check of
  // their own.
  Context* c = context();
  if (NetSender* s = c ? c->find<NetSender>() : nullptr) s->send(method, record);
}

// --- Mirroring ----------------------------------------------------------------------------------

void Monster::processInjured(const MonsterInjuredData& data) {
  if (Monster* a = actor(); a != this) {
    a->processInjured(data);
    return;
  }
  // Skips the check in injuredBy(): one event stands for one hit the host has already accepted.
  injured();
  if (!is_in_screen) return;
  ActorLevel* l = level();
  if (!l) return;
  if (!data.player_id.empty()) {
    PlayerPivot* w = l->player_node_map.get(data.player_id);
    Player* p = w ? w->getPlayer() : nullptr;
    // Players of other devices are passed over here; they get their bounce and score where they
    // are LOCAL.
    if (p && p->control_mode == ControlMode::LOCAL) {
      p->bounce(balloonLevelPosition());
      p->gainScore(kMonsterScore);
    }
  } else if (!data.throwable_id.empty()) {
    // The thrower is found through the throwable's wrapper, so if that is no longer in the map
    // nobody scores.
    if (ThrowablePivot* t = l->throwable_node_map.get(data.throwable_id)) rewardPlayer(t->getPlayerId());
  }
}

void Monster::processState(const MonsterStateData& data) {
  if (Monster* a = actor(); a != this) {
    a->processState(data);
    return;
  }
  // A monster carries at most one balloon and two lives.
  if (data.balloons > 1 || data.lives > 2) {
    log("Monster processState, bad balloons or lives in snapshot of monster: {}", monster_id);
    return;
  }
  if (monster_type != data.monster_type) {
    monster_type = data.monster_type;
    speed = speedOf(data.monster_type);
  }
  face_direction = data.face_direction;
  sprite_->set_flip_h(face_direction.x > 0.0);
  velocity = data.velocity;
  setLevelPosition(data.location);
  is_moving = data.is_moving;
  is_flying = data.is_flying;
  // Set without starting an animation: patrol and chase share the walk, and a hit plays its own
  // through processInjured(). The mirror follows at the end of the lead's next physics step.
  action = data.action;
  balloons = data.balloons;
  lives = data.lives;
}

}  // namespace zk
