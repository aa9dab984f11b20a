// The player sandbox (--scene sandbox): P1 on the keyboard, the other seats as bots, on a few
// platforms over a ground with gaps, with thorn bushes that burst the balloons that touch them.
// A level of the simplest honest kind: it keeps one record per seat, takes a life for each fall,
// respawns at the born place while lives remain and brings everybody back when all are out.

#include <map>

#include "element/actor_level.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area.h"
#include "engine/render/asset_locator.h"
#include "engine/render/canvas.h"
#include "scene/dev_scenes.h"
#include "scene/level_layout.h"

namespace zk {
namespace {

// A thorn bush on a platform: to a balloon it is a monster's attack that never moves.
class ThornBush : public Node2D, public ActorBody {
 public:
  // The node's origin stands on the surface the bush grows from, and y grows downwards, so the
  // attack circle of radius 34 is centred 20 above that surface. Putting the area in the
  // "MonsterAttack" group is what marks it as an attack.
  explicit ThornBush(std::string id) : Node2D("ThornBush"), id_(std::move(id)) {
    auto* area = add<Area>("AttackArea");
    area->add_to_group("MonsterAttack");
    area->add_circle_shape(34.0, {0.0, -20.0});
  }
  std::string actorId() const override { return id_; }
  ControlMode actorControlMode() const override { return ControlMode::REMOTE; }
  bool actorInScreen() const override { return true; }
  void draw(Canvas& canvas) override {
    const Color leaf = Color::rgb8(0x3f, 0x8a, 0x3a);
    const Color ink = Color::rgb8(0x3a, 0x28, 0x33);
    // Seven leaves, each 16 wide at the foot and set 12 apart, so neighbours overlap by 4. Tips
    // step by 14 instead of 12, which fans them outwards. In C++ i % 2 is -1 for negative odd i,
    // so i = -3 has its tip at (-42, -72) and i = 3 at (42, -44).
    for (int i = -3; i <= 3; ++i) {
      Vec2 a{i * 12.0 - 8.0, 0.0}, b{i * 12.0 + 8.0, 0.0}, tip{i * 14.0, -58.0 + (i % 2) * 14.0};
      canvas.fill_triangle(a, b, tip, leaf);
      canvas.line(a, tip, ink, 3.0);
      canvas.line(tip, b, ink, 3.0);
    }
  }

 private:
  std::string id_;
};

// Each seat is held twice: its record in records_, which stays for the life of the scene, and its
// live pivot in player_node_map. A seat with a record but no pivot is out.
class SandboxLevel : public Node2D, public ActorLevel {
 public:
  explicit SandboxLevel(int bots) : Node2D("Sandbox"), bots_(bots) {}

  bool isGamePlaying() const override { return true; }
  bool isNetworkGame() const override { return false; }
  // Names seat 0, the one seat _ready() does not hand to a bot. The text has to equal
  // ClientIdPrefix followed by 0, because the records are keyed by ids built that way.
  std::string clientId() const override { return "zephyrkin_0"; }

  // A player with no pivot in the map is ignored, so a late report about somebody already out
  // costs nothing. While lives remain the pivot stays in place, and playerReborn() replaces it
  // later.
  void playerLostLife(const std::string& id) override {
    auto it = records_.find(id);
    if (it == records_.end() || !player_node_map.contains(id)) return;
    PlayerInfo& r = it->second;
    if (r.lives > 0) --r.lives;
    r.throwables = 0;
    log("Sandbox playerLostLife, player: {}, lives: {}", id, r.lives);
    if (r.lives <= 0) removeWrapper(id);
    // removeWrapper() has just erased the id, so the map is already without this player. With two
    // seats on their last life, the first fall leaves one entry and the second leaves none, which
    // brings both back.
    if (r.lives <= 0 && everyoneOut()) {
      // Nobody left: everybody comes back so the sandbox keeps going.
      for (auto& [cid, rec] : records_) {
        // The lives must be refilled before spawn(), which copies them from the record to the new
        // pivot. Scores are left as they were.
        rec.lives = kPlayerInitLives;
        spawn(rec);
      }
    }
  }
  // Swaps the old pivot for a new one built from the record, so the lives already lost carry over.
  void playerReborn(const std::string& id) override {
    auto it = records_.find(id);
    if (it == records_.end() || !player_node_map.contains(id)) return;
    removeWrapper(id);
    spawn(it->second);
  }
  void playerGainScore(const std::string& id, Vec2, int delta) override {
    if (auto it = records_.find(id); it != records_.end()) it->second.score += delta;
  }
  void playerGainLife(const std::string& id, Vec2, int delta) override {
    if (auto it = records_.find(id); it != records_.end()) it->second.lives += delta;
  }
  void playerMeetProp(const std::string&, const std::string&) override {}
  ThrowableType decideThrowableType() override { return ThrowableType::BANANA; }
  void generateThrowable(const std::string& player_id, const std::string& throwable_id,
                         ThrowableType type, Vec2, Vec2) override {
    log("Sandbox generateThrowable, player: {}, throwable_id: {}, throwable_type: {}", player_id,
        throwable_id, to_int(type));
  }
  void removeThrowable(const std::string&) override {}
  void monsterKilled(const std::string&) override {}

 protected:
  void _ready() override {
    // The fallback layout supplies whatever is not replaced below; its own platforms are cleared
    // first, or they would remain beside these.
    layout_ = LevelLayout::fallback();
    layout_.platforms.clear();
    using S = LevelLayout::Style;
    // Ground with two gaps to fall through, and three platforms to land on.
    layout_.platforms.push_back({{0.0, 1300.0, 760.0, 160.0}, S::kGround});
    // The ground pieces span x 0 to 760, 1020 to 1580 and 1840 to 2560, which leaves two gaps of
    // 260.
    layout_.platforms.push_back({{1020.0, 1300.0, 560.0, 160.0}, S::kGround});
    layout_.platforms.push_back({{1840.0, 1300.0, 720.0, 160.0}, S::kGround});
    layout_.platforms.push_back({{260.0, 860.0, 460.0, 60.0}, S::kPlatform});
    layout_.platforms.push_back({{1060.0, 620.0, 440.0, 60.0}, S::kPlatform});
    layout_.platforms.push_back({{1860.0, 900.0, 460.0, 60.0}, S::kPlatform});
    // spawn() picks a place by player type. The first three lie 150 above the ground, the fourth
    // 100 above the left platform.
    layout_.born_places = {Vec2{500.0, 1150.0}, Vec2{1280.0, 1150.0}, Vec2{2080.0, 1150.0},
                           Vec2{480.0, 760.0}};
    layout_.build(*this);
    auto* bush_a = add<ThornBush>("thorn_1");
    // The middle of the middle platform's top edge: 1060 + 440 / 2 = 1280.
    bush_a->set_position({1280.0, 620.0});
    auto* bush_b = add<ThornBush>("thorn_2");
    bush_b->set_position({2200.0, 1300.0});

    // Three bots ask for four seats, and a negative count still leaves P1.
    const int seats = std::clamp(1 + bots_, 1, kMaxMultiplayerNum);
    for (int i = 0; i < seats; ++i) {
      PlayerInfo r;
      r.player_type = static_cast<PlayerType>(i);
      r.client_id = fmt::format("{}{}", ClientIdPrefix, i);
      r.character_type = static_cast<CharacterType>(i % kMaxCharacterTypeNum);
      r.is_bot = i > 0;
      r.lives = kPlayerInitLives;
      r.balloons = kPlayerBornBalloons;
      // Stored before the spawn, since every later event looks the seat up here by its id.
      records_[r.client_id] = r;
      spawn(r);
    }
    log("Sandbox ready, players: {}", seats);
  }

 private:
  // The pivot gets its place, identity and counts before playerAppear() runs. It enters the map
  // last; each caller makes sure the id has no entry by then.
  void spawn(const PlayerInfo& r) {
    auto* pivot = add<PlayerPivot>("PlayerPivot");
    pivot->set_position(layout_.bornPlace(r.player_type));
    pivot->setPlayerId(r.client_id);
    pivot->setPlayerType(r.player_type);
    pivot->setCharacterType(r.character_type);
    pivot->setPlayerSwitchBot(r.is_bot);
    pivot->setPlayerLives(r.lives);
    pivot->setPlayerBalloons(r.balloons);
    pivot->setPlayerControlMode(ControlMode::LOCAL);
    pivot->show();
    pivot->playerAppear();
    player_node_map.set(r.client_id, pivot->ref<PlayerPivot>());
  }
  void removeWrapper(const std::string& id) {
    // The pointer is fetched before the entry is erased. The node itself is only queued for
    // deletion, while the map forgets it at once.
    if (auto* p = player_node_map.get(id)) p->queue_free();
    player_node_map.erase(id);
  }
  bool everyoneOut() const { return player_node_map.empty(); }

  int bots_;
  LevelLayout layout_;
  std::map<std::string, PlayerInfo> records_;
};

}  // namespace

std::unique_ptr<Node> make_sandbox_scene(const DevSceneOptions& options) {
  return std::make_unique<SandboxLevel>(options.bots);
}

}  // namespace zk
