#include "element/monster.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "element/monster_pivot.h"
#include "element/net_sender.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "element/snapshot_json.h"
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

using json = nlohmann::ordered_json;

constexpr const char* kHurtSound = "sfx/monster_hurt.wav";
constexpr const char* kDieSound = "sfx/monster_die.wav";
constexpr const char* kRecoverSound = "sfx/monster_recover.wav";
constexpr const char* kBalloonFrames = "actor/monster_balloon.frames.json";
constexpr double kDeathY = kViewSize.y + kBottomDeathMargin;  // 1690

json vec_json(Vec2 v) {
  return json{{"x", v.x}, {"y", v.y}};
}


std::string text_field(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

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
  attack_area_->set_monitoring(false);
  attack_area_->add_rect_shape({96.0, 72.0}, {0.0, 2.0});

  chase_area_ = add<Area>("ChaseArea");
  chase_area_->set_collision_mask(Player::kPlayerLayer);
  chase_area_->set_monitorable(false);
  chase_area_->add_rect_shape({760.0, 560.0});

  tween_ = add<Tween>("Tween");
  effect_sound_ = add<SoundPlayer>("EffectSound");
  move_adjust_timer_ = add<Timer>("MoveAdjustTimer");
  move_adjust_timer_->set_wait_time(kMonsterMoveAdjustInterval);
  move_adjust_timer_->timeout.connect(this, [this] { on_move_adjust_timeout(); });

  balloon_area_->area_entered.connect(this, [this](Area* a) { on_balloon_area_entered(a); });
  chase_area_->body_entered.connect(this,
                                    [this](PhysicsBody* b) { on_chase_area_body_entered(b); });
  chase_area_->body_exited.connect(this, [this](PhysicsBody* b) { on_chase_area_body_exited(b); });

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
  pivot_ = dynamic_cast<MonsterPivot*>(parent());
  level_ = pivot_ ? actor_level_of(pivot_) : dynamic_cast<ActorLevel*>(parent());
}

void Monster::_exiting_tree() {
  pivot_ = nullptr;
  level_ = nullptr;
}

Vec2 Monster::levelPosition() const {
  return pivot_ ? pivot_->position() + position() : position();
}

void Monster::setLevelPosition(Vec2 p) {
  set_position(pivot_ ? p - pivot_->position() : p);
}

void Monster::_ready() {
  // Every draw comes from the tree's seeded generator, so a run repeats under the same seed.
  ActorLevel* l = level();
  if (!l || l->isDecidingDevice()) move_adjust_timer_->start(kMonsterMoveAdjustInterval);
  updateState();
  patrol();
}

// --- Settings -----------------------------------------------------------------------------------

void Monster::setType(MonsterType type) {
  monster_type = type;
  speed = speedOf(type);
  sprite_->set_frames_path("actor/" + kindName(type) + ".frames.json");
  patrol();
}

void Monster::setAreaOn(Area* area, bool on) {
  area->set_monitoring(on);
  area->set_monitorable(on);
}

void Monster::setControlMode(ControlMode mode) {
  control_mode = mode;
  if (mode == ControlMode::REMOTE) {
    setAreaOn(chase_area_, false);
    setAreaOn(balloon_area_, false);
  }
}

void Monster::appear() {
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
  setBalloonHeight();
  sprite_->play(kindName(monster_type) + "_" + what);
}

void Monster::patrol() {
  action = MonsterAction::PATROL;
  playKind("walk");
  parachute_.disconnect();
  balloon_area_->show();
  balloon_sprite_->play("balloon_normal");
}

void Monster::chase() {
  action = MonsterAction::CHASE;
  playKind("walk");
  parachute_.disconnect();
  balloon_area_->show();
  balloon_sprite_->play("balloon_normal");
}

void Monster::injured() {
  log("Monster injured");
  effect_sound_->play(kHurtSound);
  action = MonsterAction::INJURED;
  balloons = std::max(0, balloons - 1);
  lives = std::max(0, lives - 1);
  playKind("happy");
  if (lives > 0) {
    // Once its balloon has gone a monster never chases again.
    setAreaOn(chase_area_, false);
    balloon_area_->show();
    balloon_sprite_->play("balloon_explode");
    parachute_.disconnect();
    parachute_ = balloon_sprite_->animation_finished.connect_once(
        this, [this] { balloon_sprite_->play("parachute_open"); });
  } else {
    die();
  }
}

void Monster::die() {
  effect_sound_->play(kDieSound);
  parachute_.disconnect();
  balloon_area_->hide();
  setAreaOn(attack_area_, false);
  setAreaOn(chase_area_, false);
  setAreaOn(balloon_area_, false);
  balloons = 0;
  // Out of the first layer: it falls through the level's floors.
  set_collision_layer_bit(0, false);
  set_collision_mask_bit(0, false);
  action = MonsterAction::DIE;
  lives = 0;
  velocity.y = drop_speed;
  playKind("drop");
}

void Monster::recover() {
  effect_sound_->play(kRecoverSound);
  balloon_area_->show();
  balloon_sprite_->play("balloon_normal");
  lives = 2;
  balloons = 1;
  latest_land_time = 0;
  patrol();
}

void Monster::bounce(Vec2 collide_location) {
  Vec2 here = levelPosition();
  if (collide_location.y > here.y)
    velocity.y = -bounce_force;
  else if (collide_location.y < here.y)
    velocity.y = bounce_force;
  if (collide_location.x > here.x)
    velocity.x = -bounce_force;
  else if (collide_location.x < here.x)
    velocity.x = bounce_force;
  velocity = move_and_slide(velocity, {0.0, -1.0});
}

// --- Decisions and motion -----------------------------------------------------------------------

void Monster::on_move_adjust_timeout() {
  ActorLevel* l = level();
  if (!l || !l->isGamePlaying() || control_mode != ControlMode::LOCAL ||
      action != MonsterAction::PATROL)
    return;
  Random& rng = tree()->random();
  int64_t h = rng.randi_range(0, 4);
  patrol_direction.x = h <= 1 ? 1.0 : (h <= 3 ? -1.0 : 0.0);
  patrol_direction.y = rng.randi_range(0, 1) == 0 ? -1.0 : 1.0;
}

void Monster::applyFacing() {
  if (velocity.x < 0.0)
    face_direction = {-1.0, 0.0};
  else if (velocity.x > 0.0)
    face_direction = {1.0, 0.0};
  const bool right = face_direction.x > 0.0;
  sprite_->set_flip_h(right);
  shape_->set_flip_h(right);
  balloon_area_->set_flip_h(right);
}

void Monster::_physics_process(double /*delta*/) {
  ActorLevel* l = level();
  if (!l || !l->isGamePlaying()) return;
  if (control_mode == ControlMode::LOCAL) {
    const double quarter = static_cast<double>(speed / 4);  // a whole-number quotient
    const double top = static_cast<double>(speed);
    switch (action) {
      case MonsterAction::PATROL:
        is_moving = true;
        if (patrol_direction.x == 1.0) {
          double w = velocity.x < -quarter ? kSlowWeight : kBriskWeight;
          velocity.x = lerp(velocity.x, top, w);
        } else if (patrol_direction.x == -1.0) {
          double w = velocity.x > quarter ? kSlowWeight : kBriskWeight;
          velocity.x = lerp(velocity.x, -top, w);
        }
        if (patrol_direction.y == -1.0) {
          is_flying = true;
          velocity.y -= fly_force;
        } else {
          is_flying = false;
        }
        break;
      case MonsterAction::CHASE:
        if (Node2D* target = chase_target.get()) {
          chase_direction = (target->global_position() - global_position()).normalized();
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
        if (is_on_floor()) {
          const int64_t now = tree()->clock().unix_seconds();
          if (latest_land_time == 0) latest_land_time = now;
          if (now - latest_land_time >= 3) {
            if (MonsterPivot* w = pivot())
              w->processMonsterRecover();
            else
              recover();
            latest_land_time = 0;
            if (is_in_screen && l->isNetworkGame() && l->isRoomHost())
              sendEvent("zephyrkin.game.monster_recover", json{{"monster_id", monster_id}});
          }
        }
        break;
      case MonsterAction::DIE:
        velocity.x = 0.0;
        velocity.y += die_gravity;
        break;
    }
    applyFacing();
    if (!is_moving) velocity.x = lerp(velocity.x, 0.0, kBriskWeight);
    if (lives > 0) {
      if (balloons > 0)
        velocity.y += gravity;
      else
        velocity.y = land_speed;
    }
    velocity = move_and_slide(velocity, {0.0, -1.0});
    if (is_in_screen && levelPosition().y > kDeathY) l->monsterKilled(monster_id);
  }
  updateState();
}

void Monster::updateState() {
  // Rebuilt every frame: after the first time the values are written in place, without
  // allocating.
  if (!state.is_object() || state.size() != 9) {
    state = json{{"monster_type", 0},
                 {"face_direction", vec_json({})},
                 {"velocity", vec_json({})},
                 {"location", vec_json({})},
                 {"is_moving", false},
                 {"is_flying", false},
                 {"action", 0},
                 {"balloons", 0},
                 {"lives", 0}};
  }
  const Vec2 at = levelPosition();
  state["monster_type"] = to_int(monster_type);
  put_vec(state["face_direction"], face_direction);
  put_vec(state["velocity"], velocity);
  put_vec(state["location"], at);
  state["is_moving"] = is_moving;
  state["is_flying"] = is_flying;
  state["action"] = to_int(action);
  state["balloons"] = balloons;
  state["lives"] = lives;
}

// --- Areas --------------------------------------------------------------------------------------

void Monster::on_chase_area_body_entered(PhysicsBody* body) {
  if (!body || !body->is_in_group("Player")) return;
  if (action != MonsterAction::PATROL && action != MonsterAction::CHASE) return;
  chase_target = body->ref<Node2D>();
  chase();
}

void Monster::on_chase_area_body_exited(PhysicsBody* body) {
  if (!body || !body->is_in_group("Player")) return;
  if (action != MonsterAction::PATROL && action != MonsterAction::CHASE) return;
  chase_target.reset();
  patrol();
}

Vec2 Monster::balloonLevelPosition() const {
  return levelPosition() + balloon_area_->position();
}

void Monster::rewardPlayer(const std::string& player_id) {
  ActorLevel* l = level();
  if (!l) return;
  PlayerPivot* w = l->player_node_map.get(player_id);
  Player* p = w ? w->getPlayer() : nullptr;
  if (p && p->control_mode == ControlMode::LOCAL) p->gainScore(kMonsterScore);
}

void Monster::on_balloon_area_entered(Area* area) {
  if (!area) return;
  ActorLevel* l = level();
  const bool host_of_network_game = l && l->isNetworkGame() && l->isRoomHost();
  if (area->is_in_group("PlayerTrample")) {
    auto* trampler = dynamic_cast<Player*>(area->parent());
    const std::string trampler_id = trampler ? trampler->player_id : std::string{};
    log("monster: {} on_balloon_area_entered injured by player: {}", monster_id, trampler_id);
    injured();
    if (trampler) {
      if (trampler->control_mode == ControlMode::LOCAL) {
        trampler->bounce(balloonLevelPosition());
        trampler->gainScore(kMonsterScore);
      }
      if (trampler->is_in_screen && host_of_network_game)
        sendEvent(
            "zephyrkin.game.monster_injured",
            json{{"monster_id", monster_id}, {"player_id", trampler_id}, {"throwable_id", ""}});
    }
  }
  if (area->is_in_group("Throwable")) {
    auto* throwable = dynamic_cast<Throwable*>(area);
    const std::string throwable_id = throwable ? throwable->throwable_id : std::string{};
    log("monster: {} on_balloon_area_entered injured by throwable: {}", monster_id, throwable_id);
    injured();
    // A throwable and its twin hit a monster and its twin together; the score comes through the
    // throwable's copy on screen only, so it counts once.
    if (throwable && throwable->is_in_screen) {
      rewardPlayer(throwable->player_id);
      if (host_of_network_game)
        sendEvent(
            "zephyrkin.game.monster_injured",
            json{{"monster_id", monster_id}, {"player_id", ""}, {"throwable_id", throwable_id}});
    }
  }
}

void Monster::sendEvent(const std::string& method, json payload) {
  Context* c = context();
  if (NetSender* s = c ? c->find<NetSender>() : nullptr) s->send(method, std::move(payload));
}

// --- Mirroring ----------------------------------------------------------------------------------

void Monster::processInjured(const json& data) {
  if (!data.is_object()) {
    log("Monster processInjured, not a record for monster: {}", monster_id);
    return;
  }
  const std::string player_id = text_field(data, "player_id");
  const std::string throwable_id = text_field(data, "throwable_id");
  injured();
  if (!is_in_screen) return;
  ActorLevel* l = level();
  if (!l) return;
  if (!player_id.empty()) {
    PlayerPivot* w = l->player_node_map.get(player_id);
    Player* p = w ? w->getPlayer() : nullptr;
    if (p && p->control_mode == ControlMode::LOCAL) {
      p->bounce(balloonLevelPosition());
      p->gainScore(kMonsterScore);
    }
  } else if (!throwable_id.empty()) {
    if (ThrowablePivot* t = l->throwable_node_map.get(throwable_id)) rewardPlayer(t->getPlayerId());
  }
}

void Monster::processState(const json& data) {
  if (!data.is_object()) return;
  static constexpr const char* kFields[] = {"monster_type", "face_direction", "velocity",
                                            "location",     "is_moving",      "is_flying",
                                            "action",       "balloons",       "lives"};
  for (const char* f : kFields)
    if (!data.contains(f)) return;
  auto type = enum_from_json<MonsterType>(data["monster_type"]);
  auto face = json_vec(data["face_direction"]);
  auto vel = json_vec(data["velocity"]);
  auto loc = json_vec(data["location"]);
  auto act = enum_from_json<MonsterAction>(data["action"]);
  auto bal = json_whole_number(data["balloons"], 0, 1);
  auto liv = json_whole_number(data["lives"], 0, 2);
  const json& moving = data["is_moving"];
  const json& flying = data["is_flying"];
  if (!type || !face || !vel || !loc || !act || !bal || !liv || !moving.is_boolean() ||
      !flying.is_boolean()) {
    log("Monster processState, bad field in snapshot of monster: {}", monster_id);
    return;
  }
  monster_type = *type;
  speed = speedOf(*type);
  face_direction = *face;
  sprite_->set_flip_h(face_direction.x > 0.0);
  velocity = *vel;
  setLevelPosition(*loc);
  is_moving = moving.get<bool>();
  is_flying = flying.get<bool>();
  action = *act;
  balloons = static_cast<int>(*bal);
  lives = static_cast<int>(*liv);
}

}  // namespace zk
