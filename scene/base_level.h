#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "element/actor_level.h"
#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "global/global_struct.h"
#include "network/net_message.h"
#include "scene/level_layout.h"

namespace zk {

class AnimationPlayer;
class Area;
class GameWorkflow;
class HUD;
class LevelFlow;
class LevelHints;
class LevelPlayerRecords;
class LevelProps;
class LevelSpawner;
class LevelSync;
class PhysicsBody;
class Prop;
class Sprite;
class Timer;
class Tween;

// What every playable scene shares: its stage (a LevelLayout), the HUD, the maps of its actors, the
// physics frame's order, and the hooks a level overrides. The shared rules live in its concerns,
// one unit each, which it owns and whose calls it hands on:
//   LevelSpawner        start-up and set-up, the start of play, spawning and placing actors;
//   LevelHints          the hint banner, the borrow hint, the save mark and the unlock notice;
//   LevelPlayerRecords  the players' records (lives, score, borrowing, presence), the local
//                       game's rules of each frame, play time, the replay's copy and the archive;
//   LevelProps          prop release, props met, the field's limit, the throwables in flight;
//   LevelFlow           the end of play (losing, winning, the clue), pause, the clue medal and the
//                       completion dialog with where its buttons lead.
// The level's part in a network game is LevelSync (a child node).
//
// A level is a subclass that adds only its own rules. It passes its scene and layout file to the
// constructor, then in startUp() registers its pre-placed monsters, guard and clue and connects
// on_base_level_ready to its setupCustomLevelScene(), which calls readyForPlay() when play begins.
//
// Actor wrappers are direct children of the level: the actors reach it as their wrapper's parent.
class BaseLevel : public Node2D, public ActorLevel {
 public:
  BaseLevel(std::string name, GameScene scene, std::string layout_path);
  ~BaseLevel() override;

  // --- Fields -------------------------------------------------------------------------------
  bool base_level_ready = false;
  bool level_ready = false;
  PlayerInfoMap init_player_info_map;
  NodeRef<Node2D> guard_node;
  NodeRef<Area> clue_node;
  NodeRef<Sprite> clue_sprite_node;
  NodeRef<AnimationPlayer> clue_animation_player_node;
  NodeRef<Node2D> boss_node;
  int monster_index = 0;
  ActorMap<Prop> prop_node_map;
  int prop_index = 0;
  bool is_clue_showed = false;
  bool is_clue_found = false;
  int64_t start_time = 0;
  std::string player1_borrow_key = "borrow_l";
  std::string player2_borrow_key = "borrow_h";
  std::string player3_borrow_key = "borrow3";
  std::string player4_borrow_key = "borrow4";
  int64_t latest_bot_die_timestamp = 0;
  int magic_touch_num = 0;
  int64_t latest_magic_timestamp = 0;
  Timer* prop_generate_timer = nullptr;
  Timer* level_info_sync_timer = nullptr;

  // Emitted once at the end of the base set-up.
  Signal<> on_base_level_ready;

  // --- Set-up and spawning (LevelSpawner), hints and notices (LevelHints) -------------------
  void setupBaseLevelScene();
  void readyForPlay();
  PlayerPivot* spawnPlayer(const PlayerInfo& player_info);
  void monsterBorn(const std::string& monster_id, MonsterType monster_type, Vec2 location);
  // A hint banner; `icon` is a picture under asset/ or empty; `hint` a translation key.
  // A device icon shows the key bound for `seat` (0..3); `tag_seat` names the seat on it.
  void showControlHint(const std::string& icon, const std::string& hint, int seat = 0, bool tag_seat = false);
  // The control-hint icon of a family ("move", "fly", "throw", "borrow") for this device: the
  // keyboard's on a desktop (the gamepad's with the "gamepad" setting), the touch one on a mobile
  // device; nothing elsewhere (no hint is shown then).
  std::optional<std::string> deviceHintIcon(const std::string& family) const;
  void showSaveMark();
  void showUnlockNotice(const std::string& picture, const std::string& key);

  // --- Rules: the players' records (LevelPlayerRecords), the end (LevelFlow) -----------------
  void playerLostLife(const std::string& player_id) override;
  void playerReborn(const std::string& player_id) override;
  void playerGainScore(const std::string& player_id, Vec2 score_position, int delta_score) override;
  void playerGainLife(const std::string& player_id, Vec2 life_position, int delta_life) override;
  void playerThrewNothing(const std::string& player_id) override;
  void playerMeetProp(const std::string& player_id, const std::string& prop_id) override;
  void playerBorrowLife(const std::string& player_id);
  void monsterKilled(const std::string& monster_id) override;
  void on_borrow_key_pressed(PlayerType player_type);
  void on_borrow_touch_button_pressed();
  void on_magic_button_pressed();
  void checkGame();
  // Losing: no player in play is inside the field. A player whose device is lost is not in play.
  bool conditionLose() const;
  bool conditionWin() const;
  // The boss and endless levels decide their end here (called by checkGame each frame).
  virtual void checkBossGame() {}
  virtual void watchGameOver() {}
  virtual void complete_endless(bool is_win) { (void)is_win; }
  // The most props the field holds at once (0: no limit); past it the oldest blinks and leaves.
  virtual size_t maxFieldProps() const { return 0; }

  // --- Presence in a network game (LevelPlayerRecords) --------------------------------------
  // A seated player whose device is lost leaves play on this device: hidden, out of every hit and
  // of the lose rule, its throwables gone; its record and its seat's panel (marked lost) stay.
  void playerAway(const std::string& player_id);
  // It comes back with `info` (the host's record of it) at its born place.
  void playerBack(const PlayerInfo& info);
  // Its seat is freed: the level goes on without it, its record and panel gone.
  void playerGone(const std::string& player_id);
  bool isPlayerAway(const std::string& player_id) const;

  // --- Props and throwables (LevelProps; the monsters' by LevelSpawner) ----------------------
  void on_prop_generate(bool specify_flag = false, PropType specify_type = PropType::BONUS);
  PropType decidePropType();
  ThrowableType decideThrowableType() override;
  void generateProp(const std::string& prop_id, PropType prop_type, ThrowableType throwable_type,
                    Vec2 location);
  // Sends the oldest props off while the field holds more than maxFieldProps().
  void trimFieldProps();
  void generateThrowable(const std::string& player_id, const std::string& throwable_id,
                         ThrowableType throwable_type, Vec2 throw_position,
                         Vec2 direction) override;
  void removeThrowable(const std::string& throwable_id) override;
  void showProps();
  void hideProps();
  void removeProps();
  void showMonsters();
  void hideMonsters();
  void removeMonsters();

  // --- A change for every device -----------------------------------------------------------
  // What a guest cut off from its room does with such a change: nothing until the room is back
  // (its message is not sent), or it acts by itself (pausing and going on, so that it can leave).
  enum class CutOff { kWaits, kActsAlone };
  // A change every device makes (a pause, a replay, the clue, the end): in a local game `act`
  // runs here at once; in a network game only `method` (with its record, if any) goes to the
  // room, which hands it back to every device, this one included, and its handler acts there.
  template <class Act, class... Record>
  void actHereOrSend(CutOff cut_off, std::string_view method, Act&& act, const Record&... record) {
    if (actsHere(cut_off))
      act();
    else
      sendToAll(NetMessage(method, record...));
  }
  template <class Act, class... Record>
  void actHereOrSend(std::string_view method, Act&& act, const Record&... record) {
    actHereOrSend(CutOff::kWaits, method, std::forward<Act>(act), record...);
  }

  // --- Pause, clue and completion (LevelFlow) ------------------------------------------------
  // Button handlers. Those that change the game for everybody go through actHereOrSend.
  void on_pause_button_pressed();
  void on_pause_continue_button_pressed();
  void on_pause_replay_button_pressed();
  void on_pause_setting_button_pressed();
  void on_pause_home_button_pressed();
  void on_confirm_yes_button_pressed();
  void on_confirm_no_button_pressed();
  void on_clue_medal_button_pressed();
  void on_complete_replay_button_pressed();
  void on_complete_next_button_pressed();
  void on_complete_home_button_pressed();
  void on_complete_reborn_button_pressed();
  // Results of the rewarded-video advert ("onADLoaded", "onReward"; others change nothing).
  void onRewardVideoADrResult(const std::string& type);

  // Actions, run on every device of a network game when their message arrives.
  virtual void pause();
  virtual void pause_continue();
  virtual void pause_replay();
  virtual void showClue();
  // In a network game the host asks every device to show the clue; each shows it, with the hint
  // to go for it 2 s later (not in level 0), when the room passes this on.
  void sendClientShowClue();
  void networkShowClue();
  virtual void hideClueMedal();
  // Ends a story level; both a loss and a win in one frame run, the loss first.
  virtual void complete(bool is_win);
  virtual void complete_replay();
  virtual void complete_next();
  virtual void complete_reborn();

  void on_clue_body_entered(PhysicsBody* body);
  virtual void displayClueMedal();
  virtual void showCompleteDialog(bool is_win);
  // Puts the players' records back as they were when the level was set up.
  void revertGameInfo();
  virtual void on_archive_update(bool save_img_flag = true);
  // Adds the play time since the last count (or since set-up) to the game's total_duration.
  void countPlayTime();

  // Whether the game stands paused under the pause dialog.
  bool isPaused() const;
  // Whether a replay, the next scene or home has been asked for: the level is on its way out.
  bool isLeaving() const;
  // Leaves the level for `scene` once; later requests are ignored.
  bool leaveTo(GameScene scene);

  // What the clue medal shows in a scene: its animation, its shine and its label's key.
  struct ClueMedalLook {
    const char* animation;
    const char* shine;
    const char* label;
  };
  static ClueMedalLook clueMedalLook(GameScene scene);
  // The completion dialog's title for a scene ("" for scenes without one).
  static std::string levelTitleKey(GameScene scene);
  // The scene the "next" button leads to: the following story scene, home after the last.
  static GameScene nextScene(GameScene scene);

  // --- ActorLevel ---------------------------------------------------------------------------
  bool isGamePlaying() const override;
  bool isNetworkGame() const override;
  bool isRoomHost() const override;
  std::string clientId() const override;
  bool isMobileDevice() const override { return is_mobile_; }
  bool isDesktopDevice() const { return is_desktop_; }
  ActorBody* onScreenMonster(const std::string& monster_id) override;
  bool friendlyFire() const override;
  bool botSight(const std::string& player_id, BotSight& sight) override;

  // --- The scene ----------------------------------------------------------------------------
  GameScene scene() const { return scene_; }
  const LevelLayout& layout() const { return layout_; }
  HUD* hud() const { return hud_; }
  // The level's network part: sending to and receiving from the other devices.
  LevelSync* levelSync() const { return level_sync_; }
  Tween* levelTween() const { return tween_; }
  AnimationPlayer* levelAnimationPlayer() const { return animation_player_; }
  Node2D* bornPlace(PlayerType type) const;
  // Shows or hides the touch controls (the joystick, the fly, throw and borrow buttons) on a
  // mobile device; other devices have none.
  void setTouchControlsVisible(bool visible);
  // The story levels with a guard (1-1 to 3-3), and those whose end waits for the clue.
  bool isGuardedLevel() const;
  bool isClueLevel() const;
  GameWorkflow* workflow() const {
    if (workflow_ && tree() == workflow_tree_) return workflow_;
    return findWorkflow();
  }
  // Whole Unix seconds of the game's clock.
  int64_t now() const;
  void playEffect(const std::string& sound);

  // Sounds by role, under asset/.
  // The hint banner's two places: low over the field, or high below the status panels (and the
  // endless timer); and how much room it leaves around a player's animal and balloons.
  static constexpr double kHintLowTop = 1030.0;
  static constexpr double kHintHighTop = 280.0;
  static constexpr Vec2 kHintPlayerMargin{100.0, 210.0};
  static constexpr double kHintPlayerBelow = 100.0;
  static constexpr const char* kClickSound = "sfx/button_click.wav";
  static constexpr const char* kPanelSound = "sfx/panel.wav";
  static constexpr const char* kRebornSound = "sfx/player_reborn.wav";
  static constexpr const char* kMonsterArrivalSound = "sfx/monster_arrival.wav";
  static constexpr const char* kClueFoundSound = "sfx/clue_found.wav";
  static constexpr const char* kClueCaughtSound = "sfx/clue_caught.wav";
  static constexpr const char* kLevelLostSound = "sfx/level_lost.wav";
  static constexpr const char* kLevelSummarySound = "sfx/level_summary.wav";
  static constexpr const char* kMagicSound = "sfx/magic.wav";
  static constexpr const char* kUnlockSound = "sfx/unlock_notice.wav";

  // The order in which completion ran this level (false = lost, true = won); tests read it.
  const std::vector<bool>& completions() const;

  // --- The level's concerns -----------------------------------------------------------------
  LevelSpawner& spawner() const { return *spawner_; }
  LevelHints& hints() const { return *hints_; }
  LevelPlayerRecords& records() const { return *records_; }
  LevelProps& props() const { return *props_; }
  LevelFlow& flow() const { return *flow_; }

 protected:
  // The subclass's start-up step, after BaseLevel's.
  virtual void startUp() {}
  // Runs right after the base set-up (subclasses connect it to on_base_level_ready).
  virtual void setupCustomLevelScene() {}
  // What a level adds to a partner bot's sight: its own dangers and targets.
  virtual void addBotSight(BotSight& sight) const { (void)sight; }
  // The subclass's own part of each physics frame, before BaseLevel's rules.
  virtual void levelPhysicsStep(double delta) { (void)delta; }

  // Registers the layout's pre-placed monsters in order ("MonsterPivot1", ...), hidden.
  void registerPreplacedMonsters();
  // The layout's guard, if it has one (hidden until play), kept in `guard_node`.
  void placeGuard();
  // Registers the layout's clue area ("Clue" with "Sprite" and "AnimationPlayer"), hidden.
  void registerClue();
  // Play without an introduction: every pre-placed monster appears with the arrival sound, play
  // starts a second later, then the props of `schedule` (seconds after the start) are released
  // on the deciding device.
  Task playWithoutIntro(std::vector<std::pair<double, PropType>> schedule);
  // Shows every pre-placed monster in number order and calls its monsterAppear.
  void allMonstersAppear();
  // The "cutscene" setting.
  bool cutsceneOn() const;

  void _ready() final;
  void _process(double delta) override;
  void _physics_process(double delta) final;

 private:
  // The stage from the layout file, the born places, and what kind of device this is.
  void buildStage();
  void baseStep();
  // Whether a change for every device is made here at once rather than sent.
  bool actsHere(CutOff cut_off) const;
  void sendToAll(const NetMessage& message);

  // The workflow as last found, and the tree it was found through: the actors ask for it many
  // times a step, and a context's workflow is provided once.
  GameWorkflow* findWorkflow() const;
  mutable const SceneTree* workflow_tree_ = nullptr;
  mutable GameWorkflow* workflow_ = nullptr;
  GameScene scene_;
  std::string layout_path_;
  LevelLayout layout_;
  HUD* hud_ = nullptr;
  LevelSync* level_sync_ = nullptr;
  Tween* tween_ = nullptr;
  AnimationPlayer* animation_player_ = nullptr;
  std::vector<Node2D*> born_places_;
  bool is_mobile_ = false;
  bool is_desktop_ = true;
  std::unique_ptr<LevelSpawner> spawner_;
  std::unique_ptr<LevelHints> hints_;
  std::unique_ptr<LevelPlayerRecords> records_;
  std::unique_ptr<LevelProps> props_;
  std::unique_ptr<LevelFlow> flow_;
};

}  // namespace zk
