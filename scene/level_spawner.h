#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/task.h"
#include "global/global_struct.h"

namespace zk {

class BaseLevel;
class PlayerPivot;

// How a level is set up and filled: its start-up (the HUD hidden, the buttons wired, the timers,
// the network part), the base set-up once the fade-in ends (records from the seats, the players
// spawned hidden), the start of play, and the actors it places and spawns: players, monsters,
// the guard and the clue.
class LevelSpawner {
 public:
  explicit LevelSpawner(BaseLevel& level);

  // The level's start-up, after its stage is built.
  void startUp();
  void setupBaseLevelScene();
  void readyForPlay();
  PlayerPivot* spawnPlayer(const PlayerInfo& player_info);
  // A player spawned during the level: a wrapper starts hidden (and a hidden body takes no part
  // in physics), so it shows at once while the game is played.
  PlayerPivot* spawnPlayerInPlay(const PlayerInfo& player_info);
  // Takes a player's wrapper off the field (nothing when it has none); its record stays.
  void removePlayer(const std::string& player_id);
  void monsterBorn(const std::string& monster_id, MonsterType monster_type, Vec2 location);
  // A monster out of play leaves the field (the host tells the other devices).
  void monsterKilled(const std::string& monster_id);
  void registerPreplacedMonsters();
  void placeGuard();
  void registerClue();
  Task playWithoutIntro(std::vector<std::pair<double, PropType>> schedule);
  void allMonstersAppear();
  void showMonsters();
  void hideMonsters();
  void removeMonsters();

 private:
  void prepareIndicator(const PlayerInfo& info);
  void on_sync_level_info();

  BaseLevel& level_;
};

}  // namespace zk
