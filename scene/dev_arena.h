#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "element/actor_level.h"
#include "engine/core/node2d.h"
#include "global/global_struct.h"

namespace zk {

class MonsterPivot;
class PlayerPivot;
class Prop;
class Timer;

// A developer playground for the actor loop: players (keys or bots), crabs, marmots and penguins
// on a few platforms, props released every 10 s and on the borrow key ("borrow_l"), throwing,
// and the wrap-around edges. It is a small level of its own: it keeps the actors' maps, hands out
// ids, counts scores and brings fallen players and killed monsters back.
class ArenaLevel : public Node2D, public ActorLevel {
 public:
  struct Options {
    int humans = 1;  // seats from P1 steered with their keys
    int bots = 3;    // the next seats, steered by the computer
    int monsters = 6;
    int props = 3;
    // Throwables the arena keeps in flight by itself (thrown in turn from the players).
    int keep_throwables = 0;
    // A killed monster is replaced by a new one somewhere above the platforms.
    bool keep_monsters = true;
    // A taken prop is replaced by a new one at an edge.
    bool keep_props = false;
    bool prop_timer = true;
    bool floors = true;
    bool backdrop = true;
    // Puts a monster across the right edge, one under its parachute and a prop at an edge.
    bool showcase = false;
  };

  ArenaLevel();
  explicit ArenaLevel(Options options);
  ~ArenaLevel() override;

  // --- ActorLevel -----------------------------------------------------------------------------
  bool isGamePlaying() const override { return game_playing; }
  bool isNetworkGame() const override { return is_network_game; }
  bool isRoomHost() const override { return is_room_host; }
  std::string clientId() const override { return client_id; }
  void playerLostLife(const std::string& player_id) override;
  void playerReborn(const std::string& player_id) override;
  void playerGainScore(const std::string& player_id, Vec2 score_position, int delta_score) override;
  void playerGainLife(const std::string& player_id, Vec2 life_position, int delta_life) override;
  void playerMeetProp(const std::string& player_id, const std::string& prop_id) override;
  ThrowableType decideThrowableType() override { return throwable_type; }
  void generateThrowable(const std::string& player_id, const std::string& throwable_id,
                         ThrowableType type, Vec2 throw_position, Vec2 direction) override;
  void removeThrowable(const std::string& throwable_id) override;
  void monsterKilled(const std::string& monster_id) override;
  ActorBody* onScreenMonster(const std::string& monster_id) override;

  // --- The arena's own ------------------------------------------------------------------------
  PlayerPivot* spawnPlayer(PlayerType player_type, bool is_bot, Vec2 location);
  MonsterPivot* monsterBorn(MonsterType monster_type, Vec2 location,
                            ControlMode control_mode = ControlMode::LOCAL);
  Prop* generateProp(const std::string& prop_id, PropType prop_type, ThrowableType throwable_kind,
                     Vec2 location, ControlMode control_mode = ControlMode::LOCAL);
  // Releases a prop of a random kind at a random edge, 10 px inside the view.
  Prop* on_prop_generate();
  // Throws from the player in turn (every seat, bot or not) in its facing direction.
  void throwFromNextPlayer();

  Prop* prop(const std::string& prop_id) const;
  int score(const std::string& player_id) const;
  int monstersKilled() const { return monsters_killed_; }
  const Options& options() const { return options_; }

  bool game_playing = true;
  bool is_network_game = false;
  bool is_room_host = false;
  std::string client_id = "zephyrkin_0";
  ThrowableType throwable_type = ThrowableType::BANANA;
  std::map<std::string, NodeRef<Prop>> prop_node_map;

 protected:
  void _ready() override;
  void _physics_process(double delta) override;

 private:
  void buildFloors();
  void populate();
  void respawnPlayer(const std::string& player_id);
  Vec2 randomSkyPlace();

  Options options_;
  std::map<std::string, int> scores_;
  std::map<std::string, PlayerType> seats_;
  std::set<std::string> respawning_;
  Timer* prop_timer_ = nullptr;
  int monster_index_ = 0;
  int prop_index_ = 0;
  int throw_index_ = 0;
  size_t next_thrower_ = 0;
  int monsters_killed_ = 0;
};

// The arena with its default company: one player on the keys, three bots, six monsters.
std::unique_ptr<Node> make_arena_scene();  // --scene arena
// The arena with the company asked for (--players, --bots, --monsters).
std::unique_ptr<Node> make_arena_scene(const ArenaLevel::Options& options);

}  // namespace zk
