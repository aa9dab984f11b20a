/*
 * Moves, draws and arms one player character, whether keys, touch, a bot or network events drive
 * it. A character under a PlayerPivot has two copies, a lead and a mirror at the lead's twin place
 * across the edge; hits, pushes and pose changes that reach the mirror go to the lead. In each
 * physics frame of play a LOCAL lead turns its input into velocity, moves, looks whether it fell
 * out, then fills `state` and has the wrapper place the mirror. A REMOTE body takes its place from
 * processState and its hits from processInjured. Local changes are applied first and then reported
 * through sendsEvents, which stops a received event from being sent on again.
 */
#include "element/player.h"

#include <cmath>

#include "element/actor_mirror.h"
#include "element/actor_wrap.h"
#include "element/net_sender.h"
#include "element/player_pivot.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/audio/sound_player.h"
#include "engine/input/input_map.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/animation_player.h"
#include "engine/text/label.h"

namespace zk {

namespace {

// Texts that are mostly one and the same in memory: equal places answer at once.
bool same_text(std::string_view a, std::string_view b) {
  // The sizes come first, so two views that start at the same place but differ in length do not
  // count as equal.
  return a.size() == b.size() && (a.data() == b.data() || a == b);
}

// Indexed by to_int(character_type), so the order must follow the enum's: bear, fox, pig.
constexpr const char* kCharacterFrames[] = {"actor/bear.frames.json", "actor/fox.frames.json",
                                            "actor/pig.frames.json"};
constexpr const char* kBalloonFrames = "actor/balloon.frames.json";
constexpr const char* kEmojiFrames = "actor/emoji.frames.json";
// Indexed by to_int(emotion) in showEmoji; a new emotion needs its entry at the matching place.
constexpr const char* kEmotionAnimations[] = {"happy", "angry", "sad", "puzzled"};
// Indexed by Pose and joined to the character's name, as in "fox_glide"; playCharacter builds one
// name for each slot of pose_names_.
constexpr const char* kPoseNames[] = {"idle", "walk", "fly", "glide", "drop"};

// The character picture is 160 x 160 around the body's origin; the feet rest at y = +62 and the
// hands, where the balloon strings end, at (-40, -34) and (38, -34).
constexpr Vec2 kLeftHand{-40.0, -34.0};
constexpr Vec2 kRightHand{38.0, -34.0};
// Each balloon hangs tilted outward from its hand; its round part is centred here from the hand.
constexpr Vec2 kLeftBalloonCentre{-25.0, -115.0};
// Hand plus centre gives the balloon's place from the body's origin: left (-40 - 25, -34 - 115) =
// (-65, -149), right (38 + 25, -34 - 115) = (63, -149). PartnerBrain holds these sums as
// kLeftBalloon and kRightBalloon, and the radius as kBalloonRadius, so change both places together
// or the partner bot misjudges its own body.
constexpr Vec2 kRightBalloonCentre{25.0, -115.0};
constexpr double kBalloonRadius = 36.0;

}  // namespace

// The colour is the first part of the balloon animation names, as in "pink_left_balloon_normal",
// so it must match the names in the frames file.
std::string_view balloonColor(PlayerType player_type) {
  switch (player_type) {
    case PlayerType::P1: return "pink";
    case PlayerType::P2: return "blue";
    case PlayerType::P3: return "yellow";
    case PlayerType::P4: return "green";
  }
  // Reached when the value is none of the four enumerators, for instance after a cast from a
  // number.
  return "pink";
}

std::string_view characterName(CharacterType character_type) {
  switch (character_type) {
    case CharacterType::BEAR: return "bear";
    case CharacterType::FOX: return "fox";
    case CharacterType::PIG: return "pig";
  }
  return "bear";
}

// Builds the child nodes that the other methods reach through plain pointers. Nothing here needs
// the level or the wrapper, which are looked up on entering the tree; the bot's timer is wired but
// not started.
Player::Player(std::string name) : KinematicBody(std::move(name)) {
  add_to_group("Player");
  set_collision_layer(kPlayerLayer);
  set_collision_mask(kCollisionLayer1);
  // The middle lies 6 below the origin and half of 112 is 56, so the capsule ends at y = 62, where
  // the drawn feet rest.
  shape_ = add_capsule_shape(36.0, 112.0, {0.0, 6.0});

  sprite_ = add<AnimatedSprite>("AnimatedSprite");
  sprite_->set_position({kSpriteOffsetX, 0.0});

  // The area sits at the hand and the picture hangs from it, so turning the picture swings it
  // about the hand. The hit circle belongs to the area, not to the picture, and stays still during
  // the swing.
  auto make_balloon = [this](const char* area_name, Vec2 hand, Vec2 centre, AnimatedSprite** out) {
    auto* area = add<Area>(area_name);
    area->set_position(hand);
    // The mask takes in each layer; balloonEntered sorts out by group what can burst a balloon.
    area->set_collision_mask(0xffffffffu);
    area->add_circle_shape(kBalloonRadius, centre);
    auto* s = area->add<AnimatedSprite>("Sprite");
    s->set_frames_path(kBalloonFrames);
    *out = s;
    return area;
  };
  left_area_ = make_balloon("LeftBalloonArea", kLeftHand, kLeftBalloonCentre, &left_sprite_);
  right_area_ = make_balloon("RightBalloonArea", kRightHand, kRightBalloonCentre, &right_sprite_);
  // The character is drawn in front of its balloon strings.
  sprite_->set_z_index(1);

  // It must stay a direct child of the player: balloonEntered finds who trampled by casting this
  // area's parent. Its height, 60 below the origin, is also PartnerBrain::kFeet.
  trample_area_ = add<Area>("TrampleArea");
  trample_area_->add_to_group("PlayerTrample");
  trample_area_->set_collision_mask(0xffffffffu);
  trample_area_->add_rect_shape({56.0, 14.0}, {0.0, 60.0});

  emoji_ = add<AnimatedSprite>("Emoji");
  emoji_->set_frames_path(kEmojiFrames);
  emoji_->set_position({0.0, -245.0});
  emoji_->set_z_index(2);
  prop_label_ = add<Label>("PropLabel");
  prop_label_->set_position(kPropLabelStart);
  prop_label_->set_size({262.0, 0.0});
  prop_label_->set_align(Label::Align::kCenter);
  prop_label_->set_font_size(36);
  prop_label_->set_outline(Color{1, 1, 1, 1}, 3);
  prop_label_->set_z_index(3);

  anim_player_ = add<AnimationPlayer>("AnimationPlayer");
  {
    // The first and last keys are equal, so the loop closes without a jump in scale.
    auto& breath = anim_player_->add_animation("body_breath", 2.0, true);
    breath.track_vec2([this](Vec2 s) { sprite_->set_scale(s); })
        .key(0.0, Vec2{1.0, 1.0}, Trans::kSine)
        .key(1.0, Vec2{1.02, 0.97}, Trans::kSine)
        .key(2.0, Vec2{1.0, 1.0});
    // The balloon left hanging swings after its neighbour bursts.
    auto swing = [this](const char* name, AnimatedSprite* s, double dir) {
      // These are the same two extremes as in the keys below; change them together. With dir = -1
      // the right balloon swings as the left one's mirror image, between -0.22 and 0.12.
      s->set_turn_range(0.22 * dir, -0.12 * dir);
      auto& a = anim_player_->add_animation(name, 1.2);
      a.track([s](double r) { s->set_rotation(r); })
          .key(0.0, 0.0, Trans::kSine)
          .key(0.3, 0.22 * dir, Trans::kSine)
          .key(0.7, -0.12 * dir, Trans::kSine)
          .key(1.2, 0.0);
    };
    swing("left_balloon_rotate", left_sprite_, 1.0);
    swing("right_balloon_rotate", right_sprite_, -1.0);
  }
  tween_ = add<Tween>("Tween");
  effect_player_ = add<SoundPlayer>("EffectPlayer");
  loop_player_ = add<SoundPlayer>("LoopPlayer");
  loop_player_->set_loop(true);
  behaviour_timer_ = add<Timer>("BehaviourTimer");
  behaviour_timer_->set_wait_time(kPlayerBehaviourAdjustInerval);
  // The timer runs on the wrapper's first copy, which may be the mirror at that moment, so the
  // decision is handed to the lead.
  behaviour_timer_->timeout.connect(this, [this] { actor()->decideBehaviour(); });

  left_area_->area_entered.connect(this, [this](Area* a) { on_left_balloon_area_entered(a); });
  right_area_->area_entered.connect(this, [this](Area* a) { on_right_balloon_area_entered(a); });
}

Player::~Player() = default;

// --- Where it is ---------------------------------------------------------------------------------

Vec2 Player::levelPosition() const {
  // Under a wrapper the body's own position is relative: a wrapper at (500, 300) and a body at
  // (20, -10) give (520, 290) in the level. setLevelPosition undoes the same sum.
  if (const PlayerPivot* w = pivot()) return w->position() + position();
  return position();
}

void Player::setLevelPosition(Vec2 p) {
  if (const PlayerPivot* w = pivot()) p -= w->position();
  set_position(p);
}

ActorLevel* Player::level() const {
  if (level_) return level_;
  // Not in a tree yet (or in one without a level): ask the ancestors.
  if (!parent()) return nullptr;
  // The parent itself is tried before the search through the ancestors.
  if (auto* lv = dynamic_cast<ActorLevel*>(parent())) return lv;  // a puppet placed in its scene
  return actor_level_of(parent());
}

void Player::_entered_tree() {
  pivot_ = dynamic_cast<PlayerPivot*>(parent());
  // Cleared first because level() answers from this cache when it is set; otherwise a body moved
  // to another level would keep the old one.
  level_ = nullptr;
  level_ = level();
}

// Both cached pointers belong to the tree being left. Out of a tree, pivot() asks the parent
// directly and level() searches afresh.
void Player::_exiting_tree() {
  level_ = nullptr;
  pivot_ = nullptr;
}

bool Player::isGamePlaying() const {
  auto* lv = level();
  return lv && lv->isGamePlaying();
}

bool Player::isNetworkGame() const {
  auto* lv = level();
  return lv && lv->isNetworkGame();
}

// A body that applies a received event is REMOTE and so stays quiet here. That lets received
// events run through the same gainScore, throw_ and meetProp as local ones without being echoed.
bool Player::sendsEvents() const { return isNetworkGame() && control_mode == ControlMode::LOCAL; }

// --- One simulation ------------------------------------------------------------------------------

PlayerPivot* Player::pivot() const {
  // In the tree the wrapper is known from entering it (asked many times per frame).
  return tree() ? pivot_ : dynamic_cast<PlayerPivot*>(parent());
}

// Without a wrapper the body is its own lead. The answer can change while a Task waits, so code
// that resumes after a wait asks again.
Player* Player::actor() {
  PlayerPivot* w = pivot();
  return w ? w->lead() : this;
}

const Player* Player::actor() const {
  const PlayerPivot* w = pivot();
  return w ? w->lead() : this;
}

bool Player::isLead() const { return actor() == this; }

// Hands a call that reached the mirror to the lead; true when it did.
template <class Fn>
bool Player::forwarded(Fn&& fn) {
  Player* a = actor();
  // The lead, or a copy whose wrapper names no lead, gets false and does the work itself. On the
  // lead the forwarded call comes here again and stops, so one hand-over is enough.
  if (a == this || !a) return false;
  fn(*a);
  return true;
}

// Copies what the lead has decided as well as how it looks, so this copy can carry on in
// mid-movement if it becomes the lead. A new field that steering, hits or drawing depend on has to
// be added here too.
void Player::mirrorFrom(const Player& o) {
  lives = o.lives;
  balloons = o.balloons;
  throwables = o.throwables;
  face_direction = o.face_direction;
  velocity = o.velocity;
  speed = o.speed;
  throwable_index = o.throwable_index;
  is_moving = o.is_moving;
  is_flying = o.is_flying;
  is_gliding = o.is_gliding;
  is_walking = o.is_walking;
  action = o.action;
  wander_direction = o.wander_direction;
  bot_skill = o.bot_skill;
  handling = o.handling;
  brain_ = o.brain_;
  brain_flying_ = o.brain_flying_;
  left_intact_ = o.left_intact_;
  right_intact_ = o.right_intact_;
  on_floor_ = o.on_floor_;
  // The delayed hides compare their number with the lead's, so the numbers must travel along;
  // otherwise a hide started by one copy would not match after a change of lead.
  emoji_serial_ = o.emoji_serial_;
  label_serial_ = o.label_serial_;

  if (shape_->disabled() != o.shape_->disabled()) shape_->set_disabled(o.shape_->disabled());
  using actor_mirror::area_like;
  using actor_mirror::sprite_like;
  area_like(left_area_, o.left_area_);
  area_like(right_area_, o.right_area_);
  area_like(trample_area_, o.trample_area_);

  // The frames path comes from this copy's own character_type, which is not copied here, so both
  // copies must have been given the same one.
  if (!same_text(frames_character_, o.frames_character_)) {
    frames_character_ = o.frames_character_;
    pose_names_ = o.pose_names_;
    sprite_->set_frames_path(kCharacterFrames[to_int(character_type)]);
  }
  sprite_like(sprite_, o.sprite_);
  sprite_like(left_sprite_, o.left_sprite_);
  sprite_like(right_sprite_, o.right_sprite_);
  sprite_like(emoji_, o.emoji_);
  if (prop_label_->visible() != o.prop_label_->visible()) prop_label_->set_visible(o.prop_label_->visible());
  // A hidden label is left with its old text; key, colour and position are brought up to date
  // while the lead's label shows.
  if (o.prop_label_->visible()) {
    if (prop_label_->key() != o.prop_label_->key()) prop_label_->set_key(o.prop_label_->key());
    prop_label_->set_color(o.prop_label_->color());
    prop_label_->set_position(o.prop_label_->position());
  }
  // The mirror is silent: only the lead's sounds are heard.
  if (loop_player_->is_playing()) loop_player_->stop();
}

void Player::placeAsMirrorOf(const Player& lead, const Node2D& wrapper) {
  mirrorFrom(lead);
  // twin_x works in level coordinates, so the wrapper's x is added before and taken off after.
  // With the wrapper at x = 100 and the lead at 50, it is asked about 150, and the answer less 100
  // is the mirror's own x. The height is the same for both copies.
  const Vec2 origin = wrapper.position();
  const double x = origin.x + lead.position().x;
  set_position({actor_wrap::twin_x(x) - origin.x, lead.position().y});
  buildState();
}

// --- Start-up ------------------------------------------------------------------------------------

void Player::_ready() {
  auto* lv = level();
  // The two touch buttons work differently: a throw comes through its signal, once per press,
  // while lift is read in the physics step as long as the fly button is held. The fly signal is
  // just logged.
  if (lv && lv->isMobileDevice() && !is_npc) {
    if (auto* s = lv->flyTouchButtonPressed())
      touch_connections_.emplace_back(
          s->connect(this, [] { log("Player on_fly_touch_button_pressed"); }));
    if (auto* s = lv->throwTouchButtonPressed())
      touch_connections_.emplace_back(s->connect(this, [this] {
        log("Player on_throw_touch_button_pressed");
        throwPressed();
      }));
  }
  buildState();
  emoji_->hide();
  prop_label_->hide();
  if (is_npc) {
    setDisabled();
    hideBalloons();
  } else {
    // A body set to REMOTE before it entered the level keeps its balloon areas off.
    showBalloons(control_mode == ControlMode::LOCAL);
  }
  idle();
}

// In a network game the first key set serves whatever the player type; players sharing one device
// each get the row of their own type.
void Player::setControlKeys() {
  int seat = isNetworkGame() ? 0 : to_int(player_type);
  static constexpr const char* kKeys[4][4] = {
      {"ui_left", "ui_right", "fly_j", "throw_k"},
      {"move_left", "move_right", "fly_f", "throw_g"},
      {"move_left3", "move_right3", "fly3", "throw3"},
      {"move_left4", "move_right4", "fly4", "throw4"},
  };
  // Keeps the table lookup in bounds if the player type lies outside the four rows.
  if (seat < 0 || seat > 3) seat = 0;
  move_left_key = kKeys[seat][0];
  move_right_key = kKeys[seat][1];
  fly_key = kKeys[seat][2];
  throw_key = kKeys[seat][3];
}

void Player::setControlMode(ControlMode mode) {
  control_mode = mode;
  // One decision stream per player: only the wrapper's first copy keeps the bot's timer, and its
  // decisions go to the lead.
  PlayerPivot* w = pivot();
  if (mode == ControlMode::LOCAL && is_bot && (!w || w->body() == this))
    behaviour_timer_->start(kPlayerBehaviourAdjustInerval);
  // Hits on a REMOTE body are judged where it is LOCAL and arrive through processInjured; live
  // balloon areas here would count the same hit a second time. Going back to LOCAL does not switch
  // them on; showBalloons(true) does.
  if (mode == ControlMode::REMOTE) {
    setBalloonAreaActive(left_area_, false);
    setBalloonAreaActive(right_area_, false);
  }
}

// Both directions go together: the balloon neither notices other areas nor is noticed by them.
void Player::setBalloonAreaActive(Area* area, bool on) {
  area->set_monitoring(on);
  area->set_monitorable(on);
}

// With the shape off, a dying body drops through the ground, which is how it gets below the field
// for checkLive to find. reborn switches the shape on again.
void Player::setDisabled() {
  setBalloonAreaActive(left_area_, false);
  setBalloonAreaActive(right_area_, false);
  setBalloonAreaActive(trample_area_, false);
  shape_->set_disabled(true);
}

void Player::appear() {
  // A new number cancels a hide still waiting from disappear. If disappear made it 5 and appear
  // follows half a second later, it is 6 when the wait ends, and the body stays visible.
  ++fade_serial_;
  tween_->remove_all();
  set_opacity(0.0);
  show();
  tween_->interpolate([this](double a) { set_opacity(a); }, 0.0, 1.0, 1.0, Trans::kSine,
                      Ease::kInOut);
}

void Player::disappear() {
  ++fade_serial_;
  tween_->remove_all();
  tween_->interpolate([this](double a) { set_opacity(a); }, 1.0, 0.0, 1.0, Trans::kSine,
                      Ease::kInOut);
  run(fadeOutThenHide());
}

Task Player::fadeOutThenHide() {
  // Taken before the wait; read afterwards it would match itself and the hide could not be
  // cancelled.
  uint64_t serial = fade_serial_;
  co_await wait(1.0);
  if (serial == fade_serial_) hide();
}

// --- Actions -------------------------------------------------------------------------------------

void Player::playCharacter(Pose pose) {
  std::string_view character = characterName(character_type);
  // Frames and pose names change together when the character does, so a name is not asked of
  // another character's frames.
  if (!same_text(frames_character_, character)) {
    frames_character_ = character;
    sprite_->set_frames_path(kCharacterFrames[to_int(character_type)]);
    for (size_t i = 0; i < pose_names_.size(); ++i)
      pose_names_[i] = fmt::format("{}_{}", character, kPoseNames[i]);
  }
  // Played every physics frame: the names are made once per character.
  const std::string& name = pose_names_[static_cast<size_t>(pose)];
  // The pose is asked for in each physics frame, so one already running is left alone; one that
  // has stopped is started again.
  if (sprite_->animation() != name || !sprite_->is_playing()) sprite_->play(name);
}

// The pose and its loop play only on the copy that decides; the mirror takes them from it.
void Player::idle() {
  if (forwarded([](Player& a) { a.idle(); })) return;
  if (loop_player_->is_playing()) loop_player_->stop();
  action = PlayerAction::IDLE;
  playCharacter(Pose::kIdle);
}

void Player::walk() {
  if (forwarded([](Player& a) { a.walk(); })) return;
  if (!loop_player_->is_playing()) loop_player_->play(kWalkSound);
  action = PlayerAction::WALK;
  playCharacter(Pose::kWalk);
}

void Player::fly() {
  if (forwarded([](Player& a) { a.fly(); })) return;
  if (!loop_player_->is_playing()) loop_player_->play(kFlySound);
  action = PlayerAction::FLY;
  playCharacter(Pose::kFly);
}

void Player::glide() {
  if (forwarded([](Player& a) { a.glide(); })) return;
  if (loop_player_->is_playing()) loop_player_->stop();
  action = PlayerAction::GLIDE;
  playCharacter(Pose::kGlide);
}

// Gives a pose taken from a snapshot its picture and sound. DIE has none here because die() plays
// the drop itself and starts the rest of the dying.
void Player::updateAction() {
  switch (action) {
    case PlayerAction::IDLE: idle(); break;
    case PlayerAction::WALK: walk(); break;
    case PlayerAction::FLY: fly(); break;
    case PlayerAction::GLIDE: glide(); break;
    case PlayerAction::DIE: break;
  }
}

void Player::stop_animation() {
  if (loop_player_->is_playing()) loop_player_->stop();
  sprite_->stop();
}

void Player::bodyFloat() { anim_player_->play("body_breath"); }

// --- Steering and facing -------------------------------------------------------------------------

void Player::steerRight() {
  is_moving = true;
  face_direction = {1.0, 0.0};
  changeFaceDirection();
  approachSpeed(speed);
}

void Player::steerLeft() {
  is_moving = true;
  face_direction = {-1.0, 0.0};
  changeFaceDirection();
  approachSpeed(-speed);
}

// Pulls velocity.x one frame's worth toward target, whose sign is the direction. Callers must do
// this once per physics frame, since both handlings count in frames and not in seconds.
void Player::approachSpeed(double target) {
  // Strictly below zero, so a body at rest counts as speeding up. It is worked out anew in each
  // call: once the old motion is used up, the rise rate takes over.
  const bool reversing = velocity.x * target < 0.0;
  if (handling == Handling::CLASSIC) {
    // Turning back is half as quick as speeding up in the direction already taken.
    double weight = reversing ? 0.01 : 0.02;
    // The step shrinks with the gap: from rest toward 250 the first frame adds 5 and the next 4.9,
    // so top speed is approached more and more slowly.
    velocity.x += (target - velocity.x) * weight;
    return;
  }
  // A steady pull: top speed from rest in kResponsiveRiseTime, a full speed the other way brought
  // to a halt in kResponsiveTurnTime.
  const double frames = (reversing ? kResponsiveTurnTime : kResponsiveRiseTime) * SceneTree::kPhysicsFps;
  const double step = std::abs(target) / frames;
  // The clamp lands on target exactly instead of swinging around it. It also brings back a body
  // that a bounce threw faster than its speed: at 600 with a target of 250 the second branch takes
  // one step off per frame until 250.
  if (velocity.x < target)
    velocity.x = std::min(target, velocity.x + step);
  else
    velocity.x = std::max(target, velocity.x - step);
}

// Up is negative y. Held lift adds up frame by frame, against the gravity added later in the same
// step. A RESPONSIVE press while falling faster than fly_force leaves exactly -kFlyKick; while
// already rising, the kick comes on top of the rise.
void Player::flap(bool pressed_now) {
  is_flying = true;
  velocity.y -= fly_force;
  // A tap lifts: the press cancels a fall and kicks upward.
  if (pressed_now && handling == Handling::RESPONSIVE) velocity.y = std::min(velocity.y, 0.0) - kFlyKick;
}

void Player::changeFaceDirection() {
  updateToward();
  // A body that is off screen still turns, but does not report it.
  if (!is_in_screen) return;
  if (sendsEvents()) sendChangeFaceDirection();
}

// A direction with x = 0 fits neither branch and keeps the last facing.
void Player::updateToward() {
  // The pictures face left; facing right mirrors the sprite onto the other side of the offset.
  if (face_direction.x < 0.0) {
    sprite_->set_position({kSpriteOffsetX, 0.0});
    sprite_->set_flip_h(false);
  } else if (face_direction.x > 0.0) {
    sprite_->set_position({-kSpriteOffsetX, 0.0});
    sprite_->set_flip_h(true);
  }
}

// --- The physics frame ---------------------------------------------------------------------------

void Player::_physics_process(double /*delta*/) {
  if (is_npc) return;
  // The mirror runs no step of its own: the lead's step ends by placing it.
  if (!isLead()) return;
  // While play is held the step ends here: no movement, no new snapshot and no placing of the
  // mirror.
  if (!isGamePlaying()) {
    // A dying body stays dying while play is held: DIE is left only at rebirth.
    if (action != PlayerAction::DIE) idle();
    return;
  }
  // A REMOTE body skips gravity and movement, since its place comes from processState. It still
  // fills `state` and places its mirror below.
  if (control_mode == ControlMode::LOCAL) {
    if (action != PlayerAction::DIE) {
      // Both flags are built up again from this frame's keys. is_gliding and is_walking carry over
      // from earlier frames until the floor test below changes them.
      is_flying = false;
      is_moving = false;
      if (!is_bot) {
        const InputMap* input = context() ? context()->find<InputMap>() : nullptr;
        if (input) {
          if (input->is_action_pressed(move_right_key))
            steerRight();
          else if (input->is_action_pressed(move_left_key))
            steerLeft();
          // The kick comes with the first frame of a press; the frames after it give plain lift.
          if (input->is_action_pressed(fly_key)) flap(input->is_action_just_pressed(fly_key));
          if (input->is_action_just_pressed(throw_key)) throwPressed();
        }
        if (auto* lv = level()) {
          if (lv->isTouchJoystickPressed()) {
            double jx = lv->touchJoystickOutput().x;
            if (jx > 0.0)
              steerRight();
            else if (jx < 0.0)
              steerLeft();
          }
          if (lv->isFlyTouchButtonHeld()) flap(false);
        }
      } else if (bot_skill == BotSkill::PARTNER) {
        // The partner holds the keys a person would, on the same paths.
        const BotPresses keys = partnerPresses();
        if (keys.right)
          steerRight();
        else if (keys.left)
          steerLeft();
        // brain_flying_ still holds the last frame's key here, so the first frame of a hold counts
        // as the press. Storing the new value before this line would lose every kick.
        if (keys.fly) flap(!brain_flying_);
        brain_flying_ = keys.fly;
        if (keys.throw_) throwPressed();
      } else {
        // wander_direction was drawn by decideBehaviour and holds until the timer's next draw.
        // This bot lifts without the kick, even with RESPONSIVE handling.
        if (wander_direction.x > 0.0)
          steerRight();
        else if (wander_direction.x < 0.0)
          steerLeft();
        if (wander_direction.y < 0.0) {
          is_flying = true;
          velocity.y -= fly_force;
        }
      }
      // This is the floor contact found by the last move, as this frame's move is still to come. A
      // body taking off therefore counts as standing for one more frame, but its velocity already
      // points up and it leaves the ground.
      const bool on_floor = on_floor_;
      if (on_floor) {
        is_flying = false;
        is_gliding = false;
        if (is_moving) is_walking = true;
      } else {
        is_walking = false;
        if (!is_flying) is_gliding = true;
      }
      // Flying must be tested first: is_gliding stays set from an earlier frame until the body
      // lands, so the other order would show a glide during a flap.
      if (is_flying)
        fly();
      else if (is_gliding)
        glide();
      else if (is_moving && is_walking)
        walk();
      if (!is_moving) {
        if (handling == Handling::RESPONSIVE && on_floor) {
          // The step is a share of full speed, not of the present one, so a body at half speed
          // stops in half of kResponsiveStopTime. The clamps at zero keep it from creeping back
          // the other way.
          const double step = speed / (kResponsiveStopTime * SceneTree::kPhysicsFps);
          velocity.x = velocity.x > 0.0 ? std::max(0.0, velocity.x - step) : std::min(0.0, velocity.x + step);
        } else {
          // Takes off half a percent per frame: 250 becomes 248.75. It serves CLASSIC handling
          // everywhere and RESPONSIVE handling in the air.
          velocity.x += (0.0 - velocity.x) * 0.005;  // gliding on as before
        }
        // The slowdown above may shrink without reaching zero, so below 10 the body counts as
        // standing while it still slides a little.
        if (on_floor && std::abs(velocity.x) < 10.0) idle();
      }
      velocity.y += gravity;
    } else {
      velocity.y += die_gravity;
    }
    // Gets back what is left of the velocity after collisions, so speed into a wall or the ground
    // does not pile up. The second argument is the up direction, which decides what counts as
    // floor for is_on_floor.
    velocity = move_and_slide(velocity, {0.0, -1.0});
    on_floor_ = is_on_floor();
    // Runs for dying bodies too: this is where one that has dropped out of the field is found and
    // reborn.
    if (isGamePlaying()) checkLive();
  }
  // The snapshot and the mirror come last so that both show the finished step.
  buildState();
  if (PlayerPivot* w = pivot()) w->placeMirror();
}

BotPresses Player::partnerPresses() {
  ActorLevel* lv = level();
  // An empty BotPresses holds no key, so the bot just drifts wherever this device does not decide
  // for it or the level gives no sight.
  if (!lv || !tree() || !lv->isDecidingDevice()) return {};
  BotSight sight;
  if (!lv->botSight(player_id, sight)) return {};
  // Filled by position, so the order must follow the fields of PartnerBrain::Self; speed is passed
  // as it stands, with boosts included.
  PartnerBrain::Self self{levelPosition(), velocity, face_direction, speed, throwables};
  return brain_.decide(self, sight, tree()->random());
}

void Player::decideBehaviour() {
  if (!isGamePlaying() || action == PlayerAction::DIE || !tree()) return;
  // A partner decides every frame from what it sees; the period's draw is the classic bot's.
  if (bot_skill == BotSkill::PARTNER) return;
  Random& rng = tree()->random();
  // Of the five values 0 and 1 mean right, 2 and 3 left, and 4 no steering, so the bot holds still
  // sideways in one draw out of five. Lift is an even draw below.
  int64_t h = rng.randi_range(0, 4);
  wander_direction.x = h <= 1 ? 1.0 : (h <= 3 ? -1.0 : 0.0);
  wander_direction.y = rng.randi_range(0, 1) == 0 ? -1.0 : 1.0;
  // One draw in three throws. It goes through throwAttempt and not throwPressed, so an
  // empty-handed bot neither sounds nor reports an empty throw.
  if (rng.randi_range(0, 2) == 0) {
    log("Player AI trigger throw");
    throwAttempt();
  }
}

// --- Balloons ------------------------------------------------------------------------------------

void Player::showBalloons(bool need_collision) {
  std::string_view color = balloonColor(player_type);
  left_sprite_->play(fmt::format("{}_left_balloon_normal", color));
  right_sprite_->play(fmt::format("{}_right_balloon_normal", color));
  left_area_->show();
  right_area_->show();
  // False leaves the areas as they are; it does not switch them off.
  if (need_collision) {
    setBalloonAreaActive(left_area_, true);
    setBalloonAreaActive(right_area_, true);
  }
}

void Player::hideBalloons() {
  setBalloonAreaActive(left_area_, false);
  setBalloonAreaActive(right_area_, false);
  left_area_->hide();
  right_area_->hide();
}

Vec2 Player::balloonSpritePosition(bool is_left) const {
  // The picture has no offset from its area, so this is the hand end of the string and not the
  // middle of the balloon. Bounces are pushed away from this point.
  return (is_left ? left_sprite_ : right_sprite_)->global_position();
}

void Player::on_left_balloon_area_entered(Area* area) { balloonEntered(area, true); }
void Player::on_right_balloon_area_entered(Area* area) { balloonEntered(area, false); }

// Sorts a touch by the group of the area that came in. The attacker is pushed off, the balloon
// bursts, and the report goes out last. Feet and throws with this player's own id are ignored.
void Player::balloonEntered(Area* area, bool is_left, Vec2 offset) {
  if (!area) return;
  // A hit on the mirror is the actor's hit: the lead takes it, once per balloon. The attacker
  // is pushed away from the balloon it touched, the mirror's.
  if (Player* a = actor(); a && a != this) {
    // The offset turns the lead's balloon place into the mirror's. With the lead at x = 100 and
    // the mirror at 1380 it is 1280; the lead's left hand at 60 then gives 1340, which is the
    // mirror's hand.
    a->balloonEntered(area, is_left, offset + (global_position() - a->global_position()));
    return;
  }
  const char* what = is_left ? "on_left_balloon_body_entered" : "on_right_balloon_area_entered";
  // Each balloon bursts once: a second touch in the same step (another attacker, or the same one
  // through both copies across the edge) is neither taken, nor bounced off, nor reported.
  const bool hurt_here = (is_left ? left_intact_ : right_intact_);
  if (area->is_in_group("MonsterAttack")) {
    if (auto* monster = dynamic_cast<ActorBody*>(area->parent())) {
      log("player: {} {} by monster: {}", player_id, what, monster->actorId());
      if (!hurt_here) return;
      // A monster is pushed on the device that controls it. The id in the report lets
      // processInjured do the same elsewhere.
      if (monster->actorControlMode() == ControlMode::LOCAL)
        monster->bounce(balloonSpritePosition(is_left) + offset);
      injured(is_left);
      if (sendsEvents()) sendInjured(is_left, "", monster->actorId());
    }
  }
  if (area->is_in_group("BossAttack")) {
    log("player: {} {} by boss attack", player_id, what);
    if (!hurt_here) return;
    injured(is_left);
    if (sendsEvents()) sendInjured(is_left, "", "");
  }
  if (area->is_in_group("PlayerTrample")) {
    auto* trampler = dynamic_cast<ActorBody*>(area->parent());
    if (trampler && trampler->actorId() != player_id) {
      // Asked before hurt_here so that, with friendly fire off, the trampler can still bounce
      // while the balloon stays whole.
      if (!friendlyFire()) {
        // Friendly fire off: the trampler bounces off the balloon and nothing bursts.
        log("player: {} {} bounced player: {}, friendly fire off", player_id, what, trampler->actorId());
        if (hurt_here && trampler->actorControlMode() == ControlMode::LOCAL)
          trampler->bounce(balloonSpritePosition(is_left) + offset);
        return;
      }
      log("player: {} {} by player: {}", player_id, what, trampler->actorId());
      if (!hurt_here) return;
      log("Player burst by teammate, player_id: {}, by: {}", player_id, trampler->actorId());
      if (trampler->actorControlMode() == ControlMode::LOCAL)
        trampler->bounce(balloonSpritePosition(is_left) + offset);
      injured(is_left);
      if (sendsEvents()) sendInjured(is_left, trampler->actorId(), "");
    }
  }
  if (area->is_in_group("Throwable")) {
    // Here the area itself is the actor; for monsters and feet it is the area's parent.
    auto* throwable = dynamic_cast<ActorBody*>(area);
    if (throwable && throwable->actorOwnerId() != player_id) {
      if (!friendlyFire()) {  // only players throw
        log("player: {} {} missed by throwable: {}, friendly fire off", player_id, what, throwable->actorId());
        return;
      }
      log("player: {} {} injured by throwable: {}", player_id, what, throwable->actorId());
      if (!hurt_here) return;
      log("Player burst by teammate, player_id: {}, by: {}", player_id, throwable->actorOwnerId());
      injured(is_left);
      // No id is sent, since a throwable is not bounced and the receiver has nobody to push.
      if (sendsEvents()) sendInjured(is_left, "", "");
    }
  }
}

bool Player::friendlyFire() const {
  const ActorLevel* lv = level();
  // Without a level to ask, teammates can hurt each other.
  return !lv || lv->friendlyFire();
}

// Bursts one balloon, sets the other one swinging, and dies when the count reaches zero. With 2
// balloons, a left hit leaves 1 and a following right hit leaves 0. Callers check first that this
// balloon is still whole.
void Player::injured(bool is_left) {
  if (forwarded([is_left](Player& a) { a.injured(is_left); })) return;
  if (balloons <= 0) return;
  effect_player_->play(kHurtSound);
  if (is_left) {
    left_balloon_explode();
    anim_player_->play("right_balloon_rotate");
  } else {
    right_balloon_explode();
    anim_player_->play("left_balloon_rotate");
  }
  balloons -= 1;
  if (balloons == 0) die();
}

void Player::left_balloon_explode() { explodeBalloon(true); }
void Player::right_balloon_explode() { explodeBalloon(false); }

void Player::explodeBalloon(bool is_left) {
  if (forwarded([is_left](Player& a) { a.explodeBalloon(is_left); })) return;
  Area* area = is_left ? left_area_ : right_area_;
  AnimatedSprite* s = is_left ? left_sprite_ : right_sprite_;
  (is_left ? left_intact_ : right_intact_) = false;
  // The flag and the area go off before the animation starts, so a balloon still seen bursting
  // takes no second hit.
  setBalloonAreaActive(area, false);
  std::string anim =
      fmt::format("{}_{}_balloon_explode", balloonColor(player_type), is_left ? "left" : "right");
  if (s->frames() && s->frames()->has(anim)) {
    s->play(anim);
    NodeRef<Area> ref = area->ref<Area>();
    // The area stays visible until the burst has played. It is reached through a reference that is
    // checked, in case the node is gone by then.
    s->animation_finished.connect_once(area, [ref] {
      if (auto* a = ref.get()) a->hide();
    });
  } else {
    area->hide();  // nothing to show bursting
  }
}

// --- Death, falling out, rebirth -----------------------------------------------------------------

void Player::die() {
  if (forwarded([](Player& a) { a.die(); })) return;
  // Death can be asked for twice, by the last balloon and by a spike or a processDie. Just the
  // first starts dieLater, so one death costs one life.
  if (action == PlayerAction::DIE) return;
  action = PlayerAction::DIE;
  // Replaces the old motion, so the body drops straight down; _physics_process then adds
  // die_gravity and no steering.
  velocity = {0.0, drop_speed};
  setDisabled();
  loop_player_->stop();
  loop_player_->play(kDieSound);
  playCharacter(Pose::kDrop);
  run(dieLater());
}

Task Player::dieLater() {
  // The life is taken after this second, not in die(), so `lives` keeps its old value during the
  // start of the drop.
  co_await wait(1.0);
  // The copy on screen may have changed meanwhile; the lead is the one that counts.
  Player* a = actor();
  a->hideBalloons();
  // A spike bursts balloons without counting them down, so the count is set to zero here and not
  // merely expected to be.
  a->balloons = 0;
  a->lives -= 1;
}

void Player::bounce(Vec2 collide_location) {
  // A push felt by the mirror is felt by the lead, from the same side.
  if (Player* a = actor(); a && a != this) {
    // Moves the point by the distance between the copies, so the side stays the same: a touch at
    // 1400 on a mirror at 1380 is 20 to the right, and for a lead at 100 it becomes 120.
    a->bounce(collide_location + (a->global_position() - global_position()));
    return;
  }
  // Each axis is pushed away from the touched point on its own, replacing the old speed. Where the
  // coordinates are equal that axis keeps its velocity. A trampler is above the balloon, so it is
  // thrown upward.
  Vec2 here = global_position();
  if (collide_location.y > here.y)
    velocity.y = -bounce_force;
  else if (collide_location.y < here.y)
    velocity.y = bounce_force;
  if (collide_location.x > here.x)
    velocity.x = -bounce_force;
  else if (collide_location.x < here.x)
    velocity.x = bounce_force;
  // The push moves the body at once, in addition to the physics step, so floor contact and mirror
  // have to be renewed here too.
  velocity = move_and_slide(velocity, {0.0, -1.0});
  on_floor_ = is_on_floor();
  if (PlayerPivot* w = pivot()) w->placeMirror();
}

void Player::checkLive() {
  if (!is_in_screen) return;
  // Larger y is lower, so this keeps a body that is still within the field or the margin below it.
  if (levelPosition().y <= kViewSize.y + kBottomDeathMargin) return;
  if (auto* lv = level()) lv->playerLostLife(player_id);
  if (lives > 0) reborn();
}

void Player::reborn() {
  if (!is_in_screen) return;
  log("Player reborn, player_id: {}", player_id);
  shape_->set_disabled(false);
  face_direction = {-1.0, 0.0};
  updateToward();
  velocity = {};
  // idle() sets the action to IDLE; this ends DIE and lets _physics_process take input again. It
  // also stops the dying sound.
  idle();
  if (sendsEvents()) sendReborn();
  // The level hears of it last, when shape, facing, velocity and pose are already reset.
  if (auto* lv = level()) lv->playerReborn(player_id);
}

// --- Throws, score, lives, props -----------------------------------------------------------------

void Player::throwAttempt() {
  // The number goes up even when throw_ then refuses, so an id made from player_id, prefix and
  // number is not used twice by this count.
  ++throwable_index;
  std::string id = fmt::format("{}-{}{}", player_id, ThrowableIdPrefix, throwable_index);
  auto* lv = level();
  ThrowableType type = lv ? lv->decideThrowableType() : ThrowableType::BANANA;
  throw_(id, type, levelPosition(), face_direction);
}

void Player::throwPressed() {
  // An off-screen press does not count as empty-handed; it goes on to throwAttempt, where throw_
  // drops it.
  if (is_in_screen && throwables < 1) {
    ++throwable_index;  // every press uses up its number, as a throw would
    log("Player throwPressed, nothing to throw, player_id: {}", player_id);
    effect_player_->play(kThrowEmptySound);
    if (auto* lv = level()) lv->playerThrewNothing(player_id);
    return;
  }
  throwAttempt();
}

void Player::throw_(const std::string& throwable_id, ThrowableType throwable_type, Vec2 location,
                    Vec2 direction) {
  // Local presses, bots and received throws meet at this test, so throwables cannot fall below
  // zero here.
  if (!is_in_screen || throwables < 1) return;
  log("Player throw, player_id: {}", player_id);
  throwables -= 1;
  effect_player_->play(kThrowSound);
  // Settled before the throw is created and reported, so other devices receive the kind that was
  // drawn and do not draw their own.
  if (throwable_type == ThrowableType::SECRET) {
    throwable_type = tree() ? static_cast<ThrowableType>(tree()->random().randi_range(0, 2))
                            : ThrowableType::BANANA;
  }
  if (auto* lv = level())
    lv->generateThrowable(player_id, throwable_id, throwable_type, location, direction);
  if (sendsEvents()) sendThrow(throwable_id, throwable_type, location, direction);
}

void Player::gainScore(int delta_score) {
  if (!is_in_screen) return;
  log("Player gainScore, player_id: {}", player_id);
  if (auto* lv = level()) lv->playerGainScore(player_id, levelPosition(), delta_score);
  if (sendsEvents()) sendGainScore(delta_score);
}

void Player::gainLife(int delta_life) {
  if (!is_in_screen) return;
  log("Player gainLife, player_id: {}", player_id);
  // The sum is bounded by kMaxPlayerLives; the level and the report get the delta that was asked
  // for, and a receiver applies the bound itself.
  lives = static_cast<int>(bounded_add(lives, delta_life, kMaxPlayerLives));
  if (auto* lv = level()) lv->playerGainLife(player_id, levelPosition(), delta_life);
  if (sendsEvents()) sendGainLife(delta_life);
}

void Player::meetProp(const std::string& prop_id, PropType prop_type) {
  if (!is_in_screen) return;
  log("Player meetProp, propt_type: {}", to_int(prop_type));
  // Score and life have events of their own, sent by gainScore and gainLife. If a REMOTE body also
  // applied them here, one life prop would give it two lives. Boost, spike and throwable have no
  // such event, so they take effect on both sides.
  const bool local = control_mode == ControlMode::LOCAL;
  bool taken = true;
  switch (prop_type) {
    case PropType::BONUS:
      showPropLabel("prop_score");
      if (local) gainScore(kBonusScore);
      break;
    case PropType::BOOST:
      showPropLabel("prop_speedup");
      speed += kPlayerDeltaSpeed;
      break;
    case PropType::SPIKE:
      showPropLabel("prop_spike", false);
      // Only balloons still carried can burst.
      if (left_intact_) left_balloon_explode();
      if (right_intact_) right_balloon_explode();
      die();
      break;
    case PropType::THROW:
      if (throwables + 1 <= kMaxThrowableNum) {
        showPropLabel("prop_throwable");
        throwables += 1;
      } else {
        // With full hands the prop is not taken: no sound, nothing told to the level and no
        // report.
        taken = false;
      }
      break;
    case PropType::LIFE:
      showPropLabel("prop_life");
      if (local) gainLife(1);
      break;
  }
  if (!taken) return;
  effect_player_->play(kPropFetchedSound);
  if (auto* lv = level()) lv->playerMeetProp(player_id, prop_id);
  if (sendsEvents()) sendMeetProp(prop_id, prop_type);
}

void Player::showEmoji(PlayerEmotion emotion) {
  effect_player_->play(kEmojiPopSound);
  emoji_->play(kEmotionAnimations[to_int(emotion)]);
  emoji_->show();
  // Each new emoji takes a new number, and a hide acts just for the latest. With emojis at 0 s and
  // 2 s, the first wait ends at 3.5 s, finds a newer number and does nothing; the second hides at
  // 5.5 s.
  run(hideEmojiLater(++emoji_serial_));
}

Task Player::hideEmojiLater(uint64_t serial) {
  co_await wait(3.5);
  Player* a = actor();
  if (serial == a->emoji_serial_) a->emoji_->hide();
}

void Player::showPropLabel(const std::string& prop_text, bool positive) {
  prop_label_->set_color(positive ? kGainColor : kLossColor);
  prop_label_->set_position(kPropLabelStart);
  prop_label_->set_key(prop_text);
  prop_label_->show();
  // As with the emoji, the number keeps an earlier label's hide from cutting this one short.
  run(propLabelRise(++label_serial_));
}

Task Player::propLabelRise(uint64_t serial) {
  // The lead is looked up at each step of the rise, so if the lead changes during it, the label of
  // the new lead is the one that moves on.
  tween_->interpolate_value<Vec2>([this](const Vec2& p) { actor()->prop_label_->set_position(p); },
                                  kPropLabelStart, kPropLabelStart + Vec2{0.0, -35.0}, 0.3,
                                  Trans::kLinear, Ease::kInOut);
  co_await wait(0.3);
  // The label stands still for this time after its rise, 1.8 s in all.
  co_await wait(1.5);
  Player* a = actor();
  if (serial == a->label_serial_) a->prop_label_->hide();
}

// --- Network events ------------------------------------------------------------------------------

template <class R>
void Player::send(std::string_view method, const R& record) {
  NetSender* sender = context() ? context()->find<NetSender>() : nullptr;
  // Without a context or a NetSender the event is dropped quietly, so callers need no test of
  // their own.
  if (sender) sender->send(method, record);
}

void Player::sendChangeFaceDirection() {
  send(API_PLAYER_CHANGE_FACE_DIRECTION, PlayerFaceDirectionData{player_id, face_direction});
}

void Player::sendThrow(const std::string& throwable_id, ThrowableType throwable_type, Vec2 location,
                       Vec2 direction) {
  send(API_PLAYER_THROW, PlayerThrowData{player_id, throwable_id, throwable_type, location, direction});
}

void Player::sendGainScore(int delta_score) {
  send(API_PLAYER_GAIN_SCORE, PlayerGainScoreData{player_id, delta_score});
}

void Player::sendGainLife(int delta_life) {
  send(API_PLAYER_GAIN_LIFE, PlayerGainLifeData{player_id, delta_life});
}

void Player::sendInjured(bool is_left, const std::string& trampler_id,
                         const std::string& monster_id) {
  // An empty id means there is no such attacker. The record is filled by position, so the two ids
  // must not change places.
  send(API_PLAYER_INJURED, PlayerInjuredData{player_id, is_left, trampler_id, monster_id});
}

void Player::sendDie() { send(API_PLAYER_DIE, PlayerDieData{player_id}); }

void Player::sendReborn() { send(API_PLAYER_REBORN, PlayerRebornData{player_id}); }

void Player::sendMeetProp(const std::string& prop_id, PropType prop_type) {
  send(API_PLAYER_MEET_PROP, PlayerMeetPropData{player_id, prop_id, prop_type});
}

// Received events are applied by the lead; the wrapper then mirrors the result to the other copy.

void Player::processChangeFaceDirection(const PlayerFaceDirectionData& data) {
  if (forwarded([&](Player& a) { a.processChangeFaceDirection(data); })) return;
  face_direction = data.face_direction;
  // Calls updateToward and not changeFaceDirection, which would go on to the sending step.
  updateToward();
}

void Player::processThrow(const PlayerThrowData& data) {
  // throw_ ignores it when nothing is held.
  throw_(data.throwable_id, data.throwable_type, data.location, data.direction);
}

void Player::processGainScore(const PlayerGainScoreData& data) { gainScore(data.delta_score); }

void Player::processGainLife(const PlayerGainLifeData& data) { gainLife(data.delta_life); }

void Player::processInjured(const PlayerInjuredData& data) {
  if (forwarded([&](Player& a) { a.processInjured(data); })) return;
  const bool is_left = data.is_left;
  // Two reports of one hit burst the balloon once.
  if (!(is_left ? left_intact_ : right_intact_)) {
    log("Player processInjured, ignored: balloon already burst, player_id: {}", player_id);
    return;
  }
  // Off screen nobody is pushed, but the balloon below still bursts, so the count stays in step
  // with the sender's.
  if (is_in_screen) {
    ActorLevel* lv = level();
    Vec2 from = balloonSpritePosition(is_left);
    if (lv && !data.monster_id.empty()) {
      ActorBody* monster = lv->onScreenMonster(data.monster_id);
      if (monster && monster->actorControlMode() == ControlMode::LOCAL) monster->bounce(from);
    }
    // This id names the trampler, not the player who was hit; sendInjured puts it after is_left.
    if (lv && !data.player_id.empty()) {
      if (auto* w = lv->player_node_map.get(data.player_id)) {
        Player* trampler = w->getPlayer();
        if (trampler && trampler->control_mode == ControlMode::LOCAL) trampler->bounce(from);
      }
    }
  }
  injured(is_left);
}

void Player::processDie(const PlayerDieData&) { die(); }

void Player::processReborn(const PlayerRebornData& data) {
  if (forwarded([&](Player& a) { a.processReborn(data); })) return;
  // A living body must not be reset by a late or repeated report. For a REMOTE body this event is
  // the way back from DIE, because checkLive runs for LOCAL ones.
  if (action != PlayerAction::DIE) {
    log("Player processReborn, ignored: player is alive, player_id: {}", player_id);
    return;
  }
  reborn();
}

void Player::processMeetProp(const PlayerMeetPropData& data) { meetProp(data.prop_id, data.prop_type); }

// --- Snapshots -----------------------------------------------------------------------------------

void Player::buildState() {
  // In place: after the first frame nothing here allocates.
  if (state.client_id != player_id) state.client_id = player_id;
  state.player_type = player_type;
  state.character_type = character_type;
  state.face_direction = face_direction;
  state.velocity = velocity;
  // In level coordinates, not relative to the wrapper, which is what setLevelPosition expects when
  // processState reads it.
  state.location = levelPosition();
  state.action = action;
  state.balloons = balloons;
  state.lives = lives;
}

void Player::processState(const PlayerStateData& data) {
  if (forwarded([&](Player& a) { a.processState(data); })) return;
  velocity = data.velocity;
  setLevelPosition(data.location);
  // Death and rebirth have their own paths, so a snapshot can neither start nor end DIE: a late
  // WALK does not wake a dying body, and a DIE does not skip the drop and its sound. Velocity,
  // place, balloons and lives are taken over in either case.
  if (action != PlayerAction::DIE && data.action != PlayerAction::DIE) {
    action = data.action;
    updateAction();
  }
  balloons = data.balloons;
  lives = data.lives;
}

}  // namespace zk
