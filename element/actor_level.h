#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "global/global_struct.h"

namespace zk {

struct BotSight;
class PlayerPivot;
class MonsterPivot;
class ThrowablePivot;

// Wrappers of one kind by id, in the order they were added (the level walks them in this order).
// Holds weak handles: a wrapper that has been freed reads as absent.
template <class T>
class ActorMap {
 public:
  using Entry = std::pair<std::string, NodeRef<T>>;

  // The wrapper with this id while it lives, else null.
  T* get(std::string_view id) const {
    for (const auto& e : entries_)
      if (e.first == id) return e.second.get();
    return nullptr;
  }
  bool contains(std::string_view id) const {
    for (const auto& e : entries_)
      if (e.first == id) return true;
    return false;
  }
  // Adds the id at the end, or replaces its wrapper in place.
  void set(std::string id, NodeRef<T> wrapper) {
    for (auto& e : entries_)
      if (e.first == id) {
        e.second = std::move(wrapper);
        return;
      }
    entries_.emplace_back(std::move(id), std::move(wrapper));
  }
  bool erase(std::string_view id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->first == id) {
        entries_.erase(it);
        return true;
      }
    return false;
  }
  void clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

// What an actor body shows to the hit handlers of other actors. Monster bodies, throwables and
// player bodies implement it: a player's balloon handler reads it from the body behind a
// "MonsterAttack" or "PlayerTrample" area (the area's parent) or from a "Throwable" area itself.
class ActorBody {
 public:
  virtual ~ActorBody() = default;
  // The monster id, throwable id or player id.
  virtual std::string actorId() const = 0;
  // Whose the actor is: a throwable's thrower (player id); the actor's own id otherwise.
  virtual std::string actorOwnerId() const { return actorId(); }
  virtual ControlMode actorControlMode() const = 0;
  // The copy inside the view, not its wrap-around twin.
  virtual bool actorInScreen() const = 0;
  // Pushes the actor away from `collide_location` (level coordinates); a throwable ignores it.
  virtual void bounce(Vec2 collide_location) { (void)collide_location; }
};

// What the actors (players, monsters, throwables, props) ask of the level they play in. A level
// scene implements it; an actor reaches it as its wrapper's parent (actor_level_of). Every call
// that names an actor by id does nothing when the id is unknown.
class ActorLevel {
 public:
  virtual ~ActorLevel() = default;

  // --- The game in progress (the workflow's state, as this level sees it) -----------------
  virtual bool isGamePlaying() const = 0;
  virtual bool isNetworkGame() const = 0;
  // The host of a network game; false in a local game.
  virtual bool isRoomHost() const { return false; }
  // The only device of a local game or the host of a network game: it drives monsters and props.
  bool isDecidingDevice() const { return !isNetworkGame() || isRoomHost(); }
  // This device's client id.
  virtual std::string clientId() const = 0;
  virtual bool isMobileDevice() const { return false; }
  // Whether players burst each other's balloons (by trample and by throw): the game's choice, in
  // a network game the host's.
  virtual bool friendlyFire() const { return true; }
  // Fills what a partner bot of `player_id` sees; false when this level shows it nothing.
  virtual bool botSight(const std::string& player_id, BotSight& sight) {
    (void)player_id;
    (void)sight;
    return false;
  }

  // --- Player bookkeeping ---------------------------------------------------------------------
  virtual void playerLostLife(const std::string& player_id) = 0;
  virtual void playerReborn(const std::string& player_id) = 0;
  virtual void playerGainScore(const std::string& player_id, Vec2 score_position,
                               int delta_score) = 0;
  virtual void playerGainLife(const std::string& player_id, Vec2 life_position, int delta_life) = 0;
  // The player pressed throw with nothing to throw (the level shows it; a bot never does it).
  virtual void playerThrewNothing(const std::string& player_id) { (void)player_id; }
  virtual void playerMeetProp(const std::string& player_id, const std::string& prop_id) = 0;

  // --- Throwables and monsters ----------------------------------------------------------------
  // The throwable type of the current scene (SECRET in the boss and endless levels).
  virtual ThrowableType decideThrowableType() = 0;
  virtual void generateThrowable(const std::string& player_id, const std::string& throwable_id,
                                 ThrowableType throwable_type, Vec2 throw_position,
                                 Vec2 direction) = 0;
  virtual void removeThrowable(const std::string& throwable_id) = 0;
  virtual void monsterKilled(const std::string& monster_id) = 0;

  // --- The HUD's touch controls (mobile devices; on a desktop never pressed) ------------------
  virtual bool isFlyTouchButtonHeld() const { return false; }
  virtual bool isTouchJoystickPressed() const { return false; }
  // Each component in -1 ... 1.
  virtual Vec2 touchJoystickOutput() const { return {}; }
  // Press notifications of the touch buttons; null where there are none.
  virtual Signal<>* flyTouchButtonPressed() { return nullptr; }
  virtual Signal<>* throwTouchButtonPressed() { return nullptr; }

  // The on-screen body of a monster (its wrapper's getMonster()), or null when unknown.
  virtual ActorBody* onScreenMonster(const std::string& monster_id) {
    (void)monster_id;
    return nullptr;
  }

  // --- The level's actors by id ---------------------------------------------------------------
  ActorMap<PlayerPivot> player_node_map;
  ActorMap<MonsterPivot> monster_node_map;
  ActorMap<ThrowablePivot> throwable_node_map;
};

// The level of an actor whose wrapper is `wrapper` (null when the wrapper's parent is no level).
inline ActorLevel* actor_level_of(const Node* wrapper) {
  return wrapper && wrapper->parent() ? dynamic_cast<ActorLevel*>(wrapper->parent()) : nullptr;
}

}  // namespace zk
