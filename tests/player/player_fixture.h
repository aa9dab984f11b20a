/*
 * Builds a small world in which real players can be stepped and watched. PlayerFixture puts input,
 * a message recorder, a level and a floor into one tree; the level answers players' questions from
 * plain fields and logs their calls, and the sender keeps the messages it is given. FakeMonster
 * and FakeThrowable are bare collision areas with an identity, for a test to place on a balloon.
 * The level pointer is null until the fixture's constructor has run a step, so players are spawned
 * after that.
 */
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "../engine/tree_fixture.h"
#include "element/actor_level.h"
#include "element/bot_sight.h"
#include "element/net_sender.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/core/node2d.h"
#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/physics/area.h"
#include "engine/physics/static_body.h"
#include "engine/render/asset_locator.h"

namespace zk::test {

// A level that records what its players ask of it. Falling out takes a life from the record;
// rebirth spawns a fresh wrapper at the born place, as the real level does.
class RecordingLevel : public Node2D, public ActorLevel {
 public:
  explicit RecordingLevel(std::string name = "Level") : Node2D(std::move(name)) {}

  bool playing = true;
  bool network = false;
  bool friendly_fire = true;
  // What a partner bot sees here (nothing unless a test sets it).
  std::optional<BotSight> sight;
  ThrowableType throwable_type = ThrowableType::BANANA;
  // Lives are kept here because a wrapper is replaced at rebirth: spawn() hands the count on, so
  // after one loss from 3 the next wrapper starts with 2.
  int record_lives = 3;
  // Entries read kind:id or kind:id:detail, such as score:zephyrkin_0:50, in the order the calls
  // came.
  std::vector<std::string> calls;
  Vec2 lost_at;
  struct Thrown {
    std::string player_id, throwable_id;
    ThrowableType type;
    Vec2 position, direction;
  };
  std::vector<Thrown> thrown;

  bool isGamePlaying() const override { return playing; }
  bool isNetworkGame() const override { return network; }
  bool friendlyFire() const override { return friendly_fire; }
  bool botSight(const std::string&, BotSight& out) override {
    if (!sight) return false;
    out = *sight;
    return true;
  }
  std::string clientId() const override { return "zephyrkin_0"; }
  // The position is saved before the life is taken, since losing the last life drops the wrapper
  // from the map. Going from 1 to 0 removes it; going from 3 to 2 leaves it until playerReborn()
  // replaces it.
  void playerLostLife(const std::string& id) override {
    calls.push_back("lost:" + id);
    if (auto* p = player_node_map.get(id))
      if (Player* body = p->getPlayer()) lost_at = body->levelPosition();
    if (record_lives > 0) --record_lives;
    if (record_lives == 0) {
      if (auto* p = player_node_map.get(id)) p->queue_free();
      player_node_map.erase(id);
    }
  }
  // After the last life the id is no longer in the map, so the call is logged but nothing is
  // spawned.
  void playerReborn(const std::string& id) override {
    calls.push_back("reborn:" + id);
    if (auto* p = player_node_map.get(id)) {
      p->queue_free();
      player_node_map.erase(id);
      spawn(id, PlayerType::P1, {1000, 500});
    }
  }
  void playerGainScore(const std::string& id, Vec2, int d) override {
    calls.push_back(fmt::format("score:{}:{}", id, d));
  }
  // Only logged: record_lives stays as it is, so a later rebirth does not see the gain.
  void playerGainLife(const std::string& id, Vec2, int d) override {
    calls.push_back(fmt::format("life:{}:{}", id, d));
  }
  void playerThrewNothing(const std::string& id) override { calls.push_back("nothing:" + id); }
  void playerMeetProp(const std::string& id, const std::string& prop) override {
    calls.push_back("prop:" + id + ":" + prop);
  }
  ThrowableType decideThrowableType() override { return throwable_type; }
  void generateThrowable(const std::string& pid, const std::string& tid, ThrowableType t, Vec2 p,
                         Vec2 d) override {
    // Kept as data only; no node is made here, so a throw does not go on to hit a balloon in the
    // test.
    thrown.push_back({pid, tid, t, p, d});
  }
  void removeThrowable(const std::string&) override {}
  void monsterKilled(const std::string&) override {}

  PlayerPivot* spawn(const std::string& id, PlayerType type, Vec2 at, bool bot = false,
                     ControlMode mode = ControlMode::LOCAL) {
    auto* pivot = add<PlayerPivot>("PlayerPivot");
    pivot->set_position(at);
    pivot->setPlayerId(id);
    pivot->setPlayerType(type);
    pivot->setCharacterType(CharacterType::BEAR);
    pivot->setPlayerSwitchBot(bot);
    pivot->setPlayerLives(record_lives);
    pivot->setPlayerBalloons(kPlayerBornBalloons);
    pivot->setPlayerControlMode(mode);
    pivot->show();
    // Runs after the id, type, lives and balloons are set but before the map entry is made, so a
    // lookup by id from inside it does not find this wrapper.
    pivot->playerAppear();
    player_node_map.set(id, pivot->ref<PlayerPivot>());
    return pivot;
  }
  int count(std::string_view prefix) const {
    int n = 0;
    // rfind at position 0 is a starts-with test, so the prefix score:zephyrkin_0:5 would also
    // count a gain of 50.
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
};

struct SentMessage {
  std::string method;
  nlohmann::ordered_json data;
};

class RecordingSender : public NetSender {
 public:
  std::vector<SentMessage> sent;
  void send(const std::string& method, nlohmann::ordered_json payload) override {
    sent.push_back({method, std::move(payload)});
  }
  int count(std::string_view method) const {
    int n = 0;
    for (const auto& m : sent) n += m.method == method;
    return n;
  }
};

// A tree with input, a level, and a floor whose top is at y = 1000 across the whole field.
struct PlayerFixture : TreeFixture {
  static constexpr double kFloorTop = 1000.0;
  InputMap& input = context.emplace<InputMap>();
  RecordingSender& sender = context.emplace<RecordingSender>();
  RecordingLevel* level = nullptr;

  AssetLocator& assets = context.emplace<AssetLocator>(ZK_SOURCE_ASSET_DIR);

  PlayerFixture() {
    Log::set_stdout_enabled(false);
    // Registers the same recorder under the NetSender interface too, so that a lookup by that type
    // reaches it.
    context.provide<NetSender>(&sender);
    for (const char* a : {"ui_left", "ui_right", "fly_j", "throw_k", "move_left", "move_right",
                          "fly_f", "throw_g"})
      input.add_action(a);
    input.attach(tree);
    tree.change_scene(std::make_unique<RecordingLevel>());
    tree.step();
    // The step above lets the tree take up the new scene; the cast holds because that scene is the
    // RecordingLevel just handed over.
    level = static_cast<RecordingLevel*>(tree.current_scene());
    auto* floor = level->add<StaticBody>("Floor");
    // The centre lies 50 px under the top, half the shape's height of 100; 1280 is half the width,
    // so the floor spans x = 0 to 2560.
    floor->set_position({1280.0, kFloorTop + 50.0});
    floor->add_rect_shape({2560.0, 100.0});
  }

  // The log switch is static and outlives the fixture, so it is turned on again here.
  ~PlayerFixture() { Log::set_stdout_enabled(true); }

  // Feet rest at +62 below the body's origin.
  static constexpr double kStandingY = kFloorTop - 62.0 - 1.0;

  // Place comes before type here, the other way round from RecordingLevel::spawn().
  PlayerPivot* spawn(const std::string& id = "zephyrkin_0", Vec2 at = {1000.0, 500.0},
                     PlayerType type = PlayerType::P1) {
    return level->spawn(id, type, at);
  }
};

// The attacking part of a monster: an area under a body that knows its id.
class FakeMonster : public Node2D, public ActorBody {
 public:
  explicit FakeMonster(std::string id) : Node2D("Monster"), id_(std::move(id)) {
    attack = add<Area>("AttackArea");
    attack->add_to_group("MonsterAttack");
    attack->add_circle_shape(20.0);
  }
  std::string actorId() const override { return id_; }
  ControlMode actorControlMode() const override { return ControlMode::LOCAL; }
  bool actorInScreen() const override { return true; }
  void bounce(Vec2 from) override { bounced_from.push_back(from); }
  Area* attack = nullptr;
  std::vector<Vec2> bounced_from;

 private:
  std::string id_;
};

class FakeThrowable : public Area, public ActorBody {
 public:
  // Id and thrower are given separately, so a test can make them disagree.
  FakeThrowable(std::string id, std::string thrower)
      : Area("Throwable"), id_(std::move(id)), thrower_(std::move(thrower)) {
    add_to_group("Throwable");
    add_circle_shape(15.0);
  }
  std::string actorId() const override { return id_; }
  std::string actorOwnerId() const override { return thrower_; }
  ControlMode actorControlMode() const override { return ControlMode::LOCAL; }
  bool actorInScreen() const override { return true; }

 private:
  std::string id_, thrower_;
};

}  // namespace zk::test
