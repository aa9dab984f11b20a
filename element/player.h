#pragma once

#include <array>
#include <string>

#include "element/actor_level.h"
#include "element/partner_brain.h"
#include "engine/core/task.h"
#include "engine/physics/kinematic_body.h"
#include "global/global_choices.h"
#include "global/global_struct.h"
#include "network/net_message.h"

namespace zk {

class AnimatedSprite;
class AnimationPlayer;
class Area;
class CollisionShape;
class Label;
class PlayerPivot;
class SoundPlayer;
class Timer;
class Tween;

// The balloon-carrying animal a person or the computer flies: a kinematic body that walks on
// platforms, flaps up, glides down, throws, picks props up, loses balloons, drops and falls out.
// It lives in a PlayerPivot next to its wrap-around twin and reaches its level as the wrapper's
// parent. Positions in its snapshot and its hit tests are in level coordinates.
//
// A player is one simulation: of the two copies in a wrapper only the lead (the copy on screen,
// or the last one that was) runs the step, the bot's decisions, hits, sounds and events; the
// other mirrors it. A hit, a kill or an event that reaches the mirror is handed to the lead.
//
// Built from: a capsule solid against the level (group "Player", collision layer kPlayerLayer);
// "LeftBalloonArea" / "RightBalloonArea" each with a balloon sprite "Sprite"; "TrampleArea" at the
// feet (group "PlayerTrample"); the character sprite "AnimatedSprite"; "Emoji"; "PropLabel";
// "AnimationPlayer" ("body_breath", "left_balloon_rotate", "right_balloon_rotate"); "Tween";
// "EffectPlayer" and the looping "LoopPlayer"; the bot's "BehaviourTimer".
class Player : public KinematicBody, public ActorBody {
 public:
  // The layer of player bodies: they stand on the level (layer 1) but pass through each other.
  static constexpr uint32_t kPlayerLayer = 1u << 1;
  // Where the character sprite sits left or right of the body's origin.
  static constexpr double kSpriteOffsetX = 4.0;
  static constexpr Vec2 kPropLabelStart{-131.0, -147.0};
  static constexpr Color kGainColor = Color::rgb8(0x0d, 0xa0, 0x14);
  static constexpr Color kLossColor = Color::rgb8(0xaa, 0x28, 0xb4);

  explicit Player(std::string name = "Player");
  ~Player() override;

  // --- Fields ---------------------------------------------------------------------------------
  std::string player_id;
  PlayerType player_type = PlayerType::P1;
  CharacterType character_type = CharacterType::BEAR;
  ControlMode control_mode = ControlMode::LOCAL;
  bool is_bot = false;
  int lives = kPlayerInitLives;
  int balloons = kPlayerBornBalloons;
  int throwables = 0;
  bool is_in_screen = true;
  Vec2 face_direction{-1.0, 0.0};
  Vec2 velocity;
  double speed = 250.0;
  double fly_force = 18.0;
  double gravity = 10.0;
  double die_gravity = 7.0;
  double drop_speed = 15.0;
  double bounce_force = 200.0;
  int throwable_index = 0;
  bool is_moving = false;
  bool is_flying = false;
  bool is_gliding = false;
  bool is_walking = false;
  PlayerAction action = PlayerAction::IDLE;
  bool is_npc = false;
  std::string move_left_key = "ui_left";
  std::string move_right_key = "ui_right";
  std::string fly_key = "fly_j";
  std::string throw_key = "throw_k";
  Vec2 wander_direction;
  // How a bot plays (classic: the random wander above; partner: PartnerBrain) and how this
  // device's person's body answers the keys. Both are classic unless chosen.
  BotSkill bot_skill = BotSkill::CLASSIC;
  Handling handling = Handling::CLASSIC;
  // The snapshot, kept up to date in place in every physics frame.
  PlayerStateData state;

  // --- Control and movement -------------------------------------------------------------------
  void setControlKeys();
  void setControlMode(ControlMode mode);
  void setDisabled();
  void appear();
  void disappear();
  void idle();
  void walk();
  void fly();
  void glide();
  void updateAction();
  void stop_animation();
  void bodyFloat();
  void steerRight();
  void steerLeft();
  // One frame of flapping; `pressed_now` is the frame the fly key went down (responsive handling
  // kicks upward then).
  void flap(bool pressed_now);
  void changeFaceDirection();
  void updateToward();
  // The bot's decision of one period (the behaviour timer calls it).
  void decideBehaviour();
  // A partner bot's keys for this frame, from what its level shows (nothing held when the level
  // shows nothing: only the deciding device's level does).
  BotPresses partnerPresses();
  const PartnerBrain& partnerBrain() const { return brain_; }

  // Responsive handling: seconds to top speed from rest, to bring a full speed the other way
  // to a halt when turning, and to stop on the floor; the kick of a fly press (px/s upward).
  static constexpr double kResponsiveRiseTime = 0.3;
  static constexpr double kResponsiveTurnTime = 0.2;
  static constexpr double kResponsiveStopTime = 0.15;
  static constexpr double kFlyKick = 150.0;

  // --- Balloons, hits and lives ---------------------------------------------------------------
  void showBalloons(bool need_collision = false);
  void hideBalloons();
  void on_left_balloon_area_entered(Area* area);
  void on_right_balloon_area_entered(Area* area);
  void injured(bool is_left);
  void left_balloon_explode();
  void right_balloon_explode();
  void die();
  void bounce(Vec2 collide_location) override;
  void checkLive();
  void reborn();
  // `throw` in the game's vocabulary (a C++ keyword).
  void throw_(const std::string& throwable_id, ThrowableType throwable_type, Vec2 location,
              Vec2 direction);
  // One throw attempt by input, touch or bot: uses up the next number of the throw counter.
  void throwAttempt();
  // A person's throw press (key, gamepad, touch): a throw, or with nothing to throw a short dull
  // sound and the empty slot shaking in the player's panel.
  void throwPressed();
  void gainScore(int delta_score);
  void gainLife(int delta_life);
  void meetProp(const std::string& prop_id, PropType prop_type);
  void showEmoji(PlayerEmotion emotion);
  void showPropLabel(const std::string& prop_text, bool positive = true);

  // --- Network events -------------------------------------------------------------------------
  void sendChangeFaceDirection();
  void sendThrow(const std::string& throwable_id, ThrowableType throwable_type, Vec2 location,
                 Vec2 direction);
  void sendGainScore(int delta_score);
  void sendGainLife(int delta_life);
  void sendInjured(bool is_left, const std::string& trampler_id, const std::string& monster_id);
  void sendDie();
  void sendReborn();
  void sendMeetProp(const std::string& prop_id, PropType prop_type);

  void processChangeFaceDirection(const PlayerFaceDirectionData& data);
  void processThrow(const PlayerThrowData& data);
  void processGainScore(const PlayerGainScoreData& data);
  void processGainLife(const PlayerGainLifeData& data);
  // Bursts the named balloon if it is still carried (a hit is taken once).
  void processInjured(const PlayerInjuredData& data);
  void processDie(const PlayerDieData& data);
  // Only a dying body is reborn: a rebirth of a living player changes nothing.
  void processReborn(const PlayerRebornData& data);
  void processMeetProp(const PlayerMeetPropData& data);
  // Applies a received snapshot.
  void processState(const PlayerStateData& state_data);
  void buildState();

  // --- One simulation -------------------------------------------------------------------------
  // The copy that decides: the wrapper's lead, or this body when it has no wrapper.
  Player* actor();
  const Player* actor() const;
  bool isLead() const;
  // Takes everything the lead decides (counters, action, facing, speed, flags, shapes, areas,
  // pictures, the snapshot), but not the place, the id or the control settings.
  void mirrorFrom(const Player& lead);
  // The wrapper's placing of its mirror: takes the lead's state, stands one view width from it
  // (the wrapper's place plus one view width, wrapped) and brings the snapshot up to date.
  void placeAsMirrorOf(const Player& lead, const Node2D& wrapper);
  // Whether the last motion ended on a floor (kept for the copy that takes over at the edge).
  bool wasOnFloor() const { return on_floor_; }

  // --- Where it is ----------------------------------------------------------------------------
  // The position in the level: the wrapper's place plus the body's own.
  Vec2 levelPosition() const;
  void setLevelPosition(Vec2 p);
  ActorLevel* level() const;
  bool isGamePlaying() const;
  bool isNetworkGame() const;
  // Whether other players' tramples and throws burst this body's balloons (the level's choice).
  bool friendlyFire() const;

  // ActorBody
  std::string actorId() const override { return player_id; }
  ControlMode actorControlMode() const override { return control_mode; }
  bool actorInScreen() const override { return is_in_screen; }

  // --- Parts ----------------------------------------------------------------------------------
  AnimatedSprite* sprite() const { return sprite_; }
  Area* leftBalloonArea() const { return left_area_; }
  Area* rightBalloonArea() const { return right_area_; }
  AnimatedSprite* leftBalloonSprite() const { return left_sprite_; }
  AnimatedSprite* rightBalloonSprite() const { return right_sprite_; }
  Area* trampleArea() const { return trample_area_; }
  CollisionShape* bodyShape() const { return shape_; }
  AnimatedSprite* emoji() const { return emoji_; }
  Label* propLabel() const { return prop_label_; }
  AnimationPlayer* animationPlayer() const { return anim_player_; }
  SoundPlayer* effectPlayer() const { return effect_player_; }
  SoundPlayer* loopPlayer() const { return loop_player_; }
  Timer* behaviourTimer() const { return behaviour_timer_; }
  Tween* tween() const { return tween_; }

  // Sounds by role, under asset/.
  static constexpr const char* kWalkSound = "sfx/player_walk.wav";
  static constexpr const char* kFlySound = "sfx/player_fly.wav";
  static constexpr const char* kDieSound = "sfx/player_die.wav";
  static constexpr const char* kHurtSound = "sfx/player_hurt.wav";
  static constexpr const char* kThrowSound = "sfx/player_throw.wav";
  static constexpr const char* kThrowEmptySound = "sfx/player_throw_empty.wav";
  static constexpr const char* kPropFetchedSound = "sfx/player_prop_fetched.wav";
  static constexpr const char* kEmojiPopSound = "sfx/player_emoji_pop.wav";

 protected:
  void _ready() override;
  void _entered_tree() override;
  void _exiting_tree() override;
  void _physics_process(double delta) override;

 private:
  // Found on entering the tree (asked many times per frame).
  ActorLevel* level_ = nullptr;
  PlayerPivot* pivot_ = nullptr;
  enum class Pose { kIdle, kWalk, kFly, kGlide, kDrop };
  void playCharacter(Pose pose);
  template <class Fn>
  bool forwarded(Fn&& fn);
  PlayerPivot* pivot() const;
  void balloonEntered(Area* area, bool is_left, Vec2 offset = {});
  // Moves the horizontal velocity toward `target` as the body's handling does.
  void approachSpeed(double target);
  void explodeBalloon(bool is_left);
  void setBalloonAreaActive(Area* area, bool on);
  Vec2 balloonSpritePosition(bool is_left) const;
  template <class R>
  void send(std::string_view method, const R& record);
  bool sendsEvents() const;
  Task dieLater();
  Task hideEmojiLater(uint64_t serial);
  Task propLabelRise(uint64_t serial);
  Task fadeOutThenHide();

  CollisionShape* shape_ = nullptr;
  Area* left_area_ = nullptr;
  Area* right_area_ = nullptr;
  AnimatedSprite* left_sprite_ = nullptr;
  AnimatedSprite* right_sprite_ = nullptr;
  Area* trample_area_ = nullptr;
  AnimatedSprite* sprite_ = nullptr;
  AnimatedSprite* emoji_ = nullptr;
  Label* prop_label_ = nullptr;
  AnimationPlayer* anim_player_ = nullptr;
  Tween* tween_ = nullptr;
  SoundPlayer* effect_player_ = nullptr;
  SoundPlayer* loop_player_ = nullptr;
  Timer* behaviour_timer_ = nullptr;
  // The character whose frames the sprite has: a name from characterName(), which hands out the
  // same text for the same character, so a change shows as a change of place.
  std::string_view frames_character_;
  // The character's animation names by pose, made once per character.
  std::array<std::string, 5> pose_names_;
  bool on_floor_ = false;
  PartnerBrain brain_;
  bool brain_flying_ = false;  // the partner held fly in the last frame
  bool left_intact_ = true;
  bool right_intact_ = true;
  uint64_t emoji_serial_ = 0;
  uint64_t label_serial_ = 0;
  uint64_t fade_serial_ = 0;
  std::vector<ScopedConnection> touch_connections_;
};

// Text forms of the player's own names: "pink", "bear", "bear_idle".
std::string_view balloonColor(PlayerType player_type);
std::string_view characterName(CharacterType character_type);

}  // namespace zk
