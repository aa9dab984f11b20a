/*
 * Fills a playable test level in _ready and then reacts: the prop timer, the physics step and the
 * ActorLevel callbacks decide what is added or removed. The spawning methods configure a new node
 * and record a reference under its string id; the removing ones look the id up, queue the node for
 * freeing and erase the entry. Replacement monsters, props and players go back through the same
 * spawning methods. Seats and scores are kept in maps apart from the nodes, so a player's type and
 * score outlast its pivot.
 */
#include "scene/dev_arena.h"

#include <fmt/format.h>

#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "element/prop.h"
#include "element/throwable.h"
#include "element/throwable_pivot.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/input/input_map.h"
#include "engine/physics/static_body.h"
#include "engine/render/asset_locator.h"
#include "engine/render/canvas.h"
#include "engine/render/sprite.h"

namespace zk {

namespace {

// A solid slab the actors stand on, drawn as grass over soil.
class ArenaPlatform : public StaticBody {
 public:
  // The collision shape and the drawing both use this one size, so what is seen matches what is
  // stood on.
  ArenaPlatform(std::string name, Vec2 size) : StaticBody(std::move(name)), size_(size) {
    add_rect_shape(size);
  }
  void draw(Canvas& canvas) override {
    // Local coordinates are centred on the node: a 1000 x 60 slab is drawn from (-500, -30). That
    // is why buildFloors can use a slab's center directly as its position.
    const Rect r{-size_.x / 2, -size_.y / 2, size_.x, size_.y};
    canvas.fill_rect(r, Color::rgb8(0x8a, 0x5a, 0x3c));
    // The grass is a 14 px strip painted over the top of the soil; the outline comes last so that
    // neither fill covers it.
    canvas.fill_rect({r.x, r.y, r.w, 14.0}, Color::rgb8(0x6c, 0xc0, 0x4a));
    canvas.stroke_rect(r, Color::rgb8(0x3a, 0x28, 0x33), 4.0);
  }

 private:
  Vec2 size_;
};

// Edges lie half a size from the center. The two ground slabs therefore cover x 0 to 1000 and 1500
// to 2560, which leaves a 500 px gap, and their tops are at y 1310.
struct Slab {
  Vec2 center;
  Vec2 size;
};

// Ground on both sides (joined across the wrap-around edge) with a gap in the middle to fall
// through, three platforms and a ceiling that keeps rising balloons in the view.
constexpr Slab kSlabs[] = {
    {{500.0, 1340.0}, {1000.0, 60.0}},
    {{2030.0, 1340.0}, {1060.0, 60.0}},
    {{620.0, 930.0}, {520.0, 40.0}},
    {{1960.0, 860.0}, {600.0, 40.0}},
    {{1280.0, 560.0}, {460.0, 40.0}},
    {{1280.0, -40.0}, {2560.0, 80.0}},  // the ceiling, just above the view
};

// Indexed by seat number, so a seat needs an entry here before it can be spawned. The first two
// places are over the ground slabs, the last two over the platforms centred at x 620 and 1960.
constexpr Vec2 kBornPlaces[] = {{300.0, 1180.0}, {2260.0, 1180.0}, {620.0, 780.0}, {1960.0, 700.0}};

}  // namespace

ArenaLevel::ArenaLevel() : ArenaLevel(Options{}) {}

ArenaLevel::ArenaLevel(Options options) : Node2D("Arena"), options_(options) {}

ArenaLevel::~ArenaLevel() = default;

// Input, backdrop and floors come first and populate last, so the actors enter a level that
// already has its ground and its timer.
void ArenaLevel::_ready() {
  log("ArenaLevel ready, humans: {}, bots: {}, monsters: {}", options_.humans, options_.bots,
      options_.monsters);
  // An InputMap already in the context is left alone, bindings included. When one is made here
  // without an AssetLocator it gets no bindings, and the has_action test in _physics_process
  // covers that case.
  if (!context()->find<InputMap>()) {
    // Run on its own (tests, tools): bring the game's key bindings.
    auto& input = context()->emplace<InputMap>();
    if (const auto* assets = context()->find<AssetLocator>())
      input.load_bindings(assets->path("input/bindings.json"));
  }
  if (options_.backdrop) {
    auto* back = add<Sprite>("Backdrop", "background/meadow/backdrop.svg");
    // With centring off, the picture starts at the origin and spans the view; the low z index
    // keeps it behind the actors.
    back->set_centered(false);
    back->set_size(kViewSize);
    back->set_z_index(-100);
  }
  if (options_.floors) buildFloors();
  prop_timer_ = add<Timer>("PropGenerateTimer");
  prop_timer_->set_wait_time(kPropGenerateTimeInterval);
  // The timer is connected even when the prop_timer option is off; in that case it is just not
  // started. Clearing game_playing suppresses the props without stopping the timer.
  prop_timer_->timeout.connect(this, [this] {
    log("BaseLevel on_prop_generate");
    if (game_playing) on_prop_generate();
  });
  if (options_.prop_timer) prop_timer_->start(kPropGenerateTimeInterval);
  populate();
}

void ArenaLevel::buildFloors() {
  int i = 0;
  for (const Slab& s : kSlabs) {
    auto* p = add<ArenaPlatform>(fmt::format("Platform{}", ++i), s.size);
    p->set_position(s.center);
  }
}

// Takes its numbers from the tree's generator, like on_prop_generate, so the order of these calls
// affects which places come out. The x range stays 120 px inside either end of the 2560 px that
// the slabs span.
Vec2 ArenaLevel::randomSkyPlace() {
  Random& rng = tree()->random();
  return {rng.randf_range(120.0, 2440.0), rng.randf_range(200.0, 700.0)};
}

void ArenaLevel::populate() {
  // Human seats come first: with 1 human and 3 bots, seat 0 is steered by keys and seats 1 to 3
  // are bots. The cap also limits the index into kBornPlaces, which has four entries.
  const int seats = std::min(options_.humans + options_.bots, kMaxMultiplayerNum);
  for (int s = 0; s < seats; ++s)
    spawnPlayer(static_cast<PlayerType>(s), s >= options_.humans, kBornPlaces[s]);
  // The kinds rotate by remainder, so six monsters make two of each of the three kinds.
  for (int m = 0; m < options_.monsters; ++m)
    monsterBorn(static_cast<MonsterType>(m % 3), randomSkyPlace());
  for (int p = 0; p < options_.props; ++p) on_prop_generate();
  if (options_.showcase) {
    // Walks right along the ground and over the edge: its twin comes in at the left.
    MonsterPivot* walker = monsterBorn(MonsterType::PENGUIN, {2460.0, 1265.0});
    // Both the body and its ghost are set, so the twins keep the same heading; with their adjust
    // timers stopped, those timers no longer change it.
    for (Monster* m : {walker->body(), walker->ghost()}) {
      m->moveAdjustTimer()->stop();
      m->patrol_direction = {1.0, 1.0};
    }
    // Under its parachute.
    MonsterPivot* sinking = monsterBorn(MonsterType::MARMOT, {1100.0, 260.0});
    sinking->lead()->injured();
    // Heading into the right edge, off which it bounces.
    Prop* bouncer = generateProp(fmt::format("{}{}", PropIdPrefix, ++prop_index_), PropType::THROW,
                                 ThrowableType::SECRET, {2480.0, 300.0});
    // Normalizing keeps the diagonal at length 1, about 0.707 on each axis.
    bouncer->direction = Vec2{1.0, 1.0}.normalized();
  }
}

// Used for the first spawn and for every respawn. Identity, type and lives are set before
// playerAppear, and the maps are filled last.
PlayerPivot* ArenaLevel::spawnPlayer(PlayerType player_type, bool is_bot, Vec2 location) {
  const std::string id = fmt::format("{}{}", ClientIdPrefix, to_int(player_type));
  auto* w = add<PlayerPivot>("Player" + std::to_string(to_int(player_type) + 1));
  w->set_position(location);
  w->setPlayerId(id);
  w->setPlayerType(player_type);
  w->setCharacterType(static_cast<CharacterType>(to_int(player_type) % kMaxCharacterTypeNum));
  w->setPlayerSwitchBot(is_bot);
  w->setPlayerLives(kPlayerInitLives);
  w->setPlayerBalloons(kPlayerBornBalloons);
  w->setPlayerControlMode(ControlMode::LOCAL);
  w->show();
  w->playerAppear();
  player_node_map.set(id, w->ref<PlayerPivot>());
  seats_[id] = player_type;
  // try_emplace adds a zero only for a new id, so a respawned player keeps the score it had.
  scores_.try_emplace(id, 0);
  return w;
}

// Swaps the old pivot for a fresh one in a deferred call, not in the middle of the callback that
// reported the fall.
void ArenaLevel::respawnPlayer(const std::string& player_id) {
  // The set drops repeated requests: if a player is reported twice before the deferred call runs,
  // the second insert fails and only one new pivot is made.
  if (!respawning_.insert(player_id).second) return;
  tree()->call_deferred([this, player_id] {
    // Erased before the early return below, so an id without a seat does not stay marked as
    // pending.
    respawning_.erase(player_id);
    auto seat = seats_.find(player_id);
    if (seat == seats_.end()) return;
    bool is_bot = true;
    if (PlayerPivot* old = player_node_map.get(player_id)) {
      // Control is read from the old body, so a human seat stays human. If that pivot is already
      // gone, the seat comes back as a bot.
      is_bot = old->body()->is_bot;
      old->queue_free();
    }
    player_node_map.erase(player_id);
    spawnPlayer(seat->second, is_bot, kBornPlaces[to_int(seat->second)]);
  });
}

void ArenaLevel::playerLostLife(const std::string& player_id) {
  log("ArenaLevel playerLostLife, player_id: {}", player_id);
  // Lives never run out here: every fall brings the player back.
  respawnPlayer(player_id);
}

void ArenaLevel::playerReborn(const std::string& player_id) {
  respawnPlayer(player_id);
}

void ArenaLevel::playerGainScore(const std::string& player_id, Vec2, int delta_score) {
  // Indexing creates a missing entry at 0, so points for an id not seen before still count.
  scores_[player_id] += delta_score;
  log("ArenaLevel playerGainScore, player_id: {}, score: {}", player_id, scores_[player_id]);
}

void ArenaLevel::playerGainLife(const std::string& player_id, Vec2, int delta_life) {
  log("ArenaLevel playerGainLife, player_id: {}, delta: {}", player_id, delta_life);
}

void ArenaLevel::playerMeetProp(const std::string& player_id, const std::string& prop_id) {
  log("ArenaLevel playerMeetProp, player_id: {}, prop_id: {}", player_id, prop_id);
  auto it = prop_node_map.find(prop_id);
  // A prop that was already taken has no entry, so a second report does nothing and cannot trigger
  // a second replacement.
  if (it == prop_node_map.end()) return;
  // The reference can be empty if the node has gone already; the entry is erased either way.
  if (Prop* p = it->second.get()) p->queue_free();
  prop_node_map.erase(it);
  if (options_.keep_props) on_prop_generate();
}

int ArenaLevel::score(const std::string& player_id) const {
  auto it = scores_.find(player_id);
  return it == scores_.end() ? 0 : it->second;
}

// --- Throwables
// -----------------------------------------------------------------------------------

void ArenaLevel::generateThrowable(const std::string& player_id, const std::string& throwable_id,
                                   ThrowableType type, Vec2 throw_position, Vec2 direction) {
  log("BaseLevel generateThrowable, throwable_id: {}, throwable_type: {}", throwable_id,
      to_int(type));
  auto* w = add<ThrowablePivot>("Throwable_" + throwable_id);
  w->setPlayerId(player_id);
  w->setThrowableId(throwable_id);
  w->setThrowableType(type);
  w->set_position(throw_position);
  w->setThrowableDirection(direction);
  // Outside a network game every throwable is run locally. In one, only those thrown by client_id
  // are, and the others are marked remote.
  w->setThrowableControlMode(!is_network_game || player_id == client_id ? ControlMode::LOCAL
                                                                        : ControlMode::REMOTE);
  throwable_node_map.set(throwable_id, w->ref<ThrowablePivot>());
}

void ArenaLevel::removeThrowable(const std::string& throwable_id) {
  log("BaseLevel removeThrowable, throwable_id: {}", throwable_id);
  if (ThrowablePivot* w = throwable_node_map.get(throwable_id)) w->queue_free();
  // Erased even when the node is gone, because _physics_process counts the entries of this map as
  // throwables in flight.
  throwable_node_map.erase(throwable_id);
}

void ArenaLevel::throwFromNextPlayer() {
  // Also keeps the remainder below from dividing by zero.
  if (player_node_map.empty()) return;
  auto it = player_node_map.begin();
  // The counter grows without reset and the remainder picks the player: with four players the
  // turns go 0, 1, 2, 3, 0 in map order. A player without a body uses up its turn without a throw.
  std::advance(it, static_cast<long>(next_thrower_++ % player_node_map.size()));
  PlayerPivot* w = it->second.get();
  Player* p = w ? w->getPlayer() : nullptr;
  if (!p) return;
  // The thrower's id and a running number together keep these ids distinct.
  const std::string id = fmt::format("{}-arena-{}{}", it->first, ThrowableIdPrefix, ++throw_index_);
  generateThrowable(it->first, id, throwable_type, p->levelPosition(), p->face_direction);
}

// --- Monsters
// ---------------------------------------------------------------------------------------

MonsterPivot* ArenaLevel::monsterBorn(MonsterType monster_type, Vec2 location,
                                      ControlMode control_mode) {
  // The index only rises, so a replacement never takes the id of a killed monster.
  const std::string id = fmt::format("{}{}", MonsterIdPrefix, ++monster_index_);
  auto* w = add<MonsterPivot>("Monster_" + id);
  w->set_position(location);
  w->setMonsterId(id);
  w->setMonsterType(monster_type);
  w->setMonsterControlMode(control_mode);
  w->monsterAppear();
  monster_node_map.set(id, w->ref<MonsterPivot>());
  return w;
}

void ArenaLevel::monsterKilled(const std::string& monster_id) {
  MonsterPivot* w = monster_node_map.get(monster_id);
  // Killing the same id twice counts once, since the first call erased the entry.
  if (!w) return;
  log("ArenaLevel monsterKilled, monster_id: {}", monster_id);
  // Read before the node is queued for freeing, because the replacement must be of the same kind.
  const MonsterType kind = w->body()->monster_type;
  w->queue_free();
  monster_node_map.erase(monster_id);
  ++monsters_killed_;
  if (options_.keep_monsters) monsterBorn(kind, randomSkyPlace());
}

ActorBody* ArenaLevel::onScreenMonster(const std::string& monster_id) {
  MonsterPivot* w = monster_node_map.get(monster_id);
  return w ? w->getMonster() : nullptr;
}

// --- Props
// ------------------------------------------------------------------------------------------

Prop* ArenaLevel::generateProp(const std::string& prop_id, PropType prop_type,
                               ThrowableType throwable_kind, Vec2 location,
                               ControlMode control_mode) {
  log("BaseLevel generateProp");
  auto* p = add<Prop>("Prop_" + prop_id);
  p->prop_id = prop_id;
  p->setType(prop_type, throwable_kind);
  p->set_position(location);
  p->control_mode = control_mode;
  // Assignment replaces the entry if the id is reused, so callers should pass a fresh one, as
  // on_prop_generate does with its rising index.
  prop_node_map[prop_id] = p->ref<Prop>();
  return p;
}

Prop* ArenaLevel::on_prop_generate() {
  Random& rng = tree()->random();
  // Repeats in the table set the odds. Of ten entries three are BONUS, two each THROW, BOOST and
  // SPIKE, and one LIFE. Changing its length means changing the range of the draw below.
  static constexpr PropType kByDraw[] = {
      PropType::THROW, PropType::THROW, PropType::BONUS, PropType::BONUS, PropType::BONUS,
      PropType::BOOST, PropType::BOOST, PropType::SPIKE, PropType::SPIKE, PropType::LIFE};
  const PropType type = kByDraw[rng.randi_range(0, 9)];
  constexpr double kMargin = 10.0;
  Vec2 place;
  // One draw picks the edge (0 top, 1 bottom, 2 left, otherwise right), a second the place along
  // it.
  switch (rng.randi_range(0, 3)) {
    case 0:
      place = {rng.randf_range(kMargin, kViewSize.x - kMargin), kMargin};
      break;
    case 1:
      place = {rng.randf_range(kMargin, kViewSize.x - kMargin), kViewSize.y - kMargin};
      break;
    case 2:
      place = {kMargin, rng.randf_range(kMargin, kViewSize.y - kMargin)};
      break;
    default:
      place = {kViewSize.x - kMargin, rng.randf_range(kMargin, kViewSize.y - kMargin)};
      break;
  }
  return generateProp(fmt::format("{}{}", PropIdPrefix, ++prop_index_), type, throwable_type,
                      place);
}

// Gives null both for an unknown id and for a prop whose node has gone.
Prop* ArenaLevel::prop(const std::string& prop_id) const {
  auto it = prop_node_map.find(prop_id);
  return it == prop_node_map.end() ? nullptr : it->second.get();
}

void ArenaLevel::_physics_process(double /*delta*/) {
  if (const InputMap* input = context()->find<InputMap>())
    if (input->has_action("borrow_l") && input->is_action_just_pressed("borrow_l"))
      on_prop_generate();
  if (options_.keep_throwables > 0) {
    // The cast to int lets the result go negative when more are in flight than wanted, and the
    // loop then does nothing. Wanting 5 with 3 in flight gives two throws, from two successive
    // players.
    int missing = options_.keep_throwables - static_cast<int>(throwable_node_map.size());
    for (int i = 0; i < missing; ++i) throwFromNextPlayer();
  }
}

std::unique_ptr<Node> make_arena_scene() {
  return std::make_unique<ArenaLevel>();
}

std::unique_ptr<Node> make_arena_scene(const ArenaLevel::Options& options) {
  return std::make_unique<ArenaLevel>(options);
}

}  // namespace zk
