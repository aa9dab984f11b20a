/*
 * Decides which props appear in a level and where, adds them and the thrown items to the scene,
 * and takes both out again. A release draws a kind, a spot and a throwable, builds the node, files
 * it under its id and then trims the field to its limit; a room host also sends the drawn values
 * out. The class keeps no state of its own: node maps, prop counter and timer sit in the level,
 * and throwable counts in the workflow's player records. The id ties the steps together, so a prop
 * or throwable whose id has been erased is ignored by later calls.
 */
#include "scene/level_props.h"

#include <algorithm>

#include "element/UI/hud.h"
#include "element/prop.h"
#include "element/throwable_pivot.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "global/game_workflow.h"
#include "scene/base_level.h"
#include "scene/level_sync.h"

namespace zk {

namespace {

constexpr double kEdgeMargin = 10.0;

}  // namespace

LevelProps::LevelProps(BaseLevel& level) : level_(level) {}

// A release that comes while the game is not playing, or in LEVEL0, is dropped rather than put
// off, and uses up no index. A specified type skips both the draw and the scene filter, so a
// schedule can place a kind the random draw would refuse there.
void LevelProps::on_prop_generate(bool specify_flag, PropType specify_type) {
  log("BaseLevel on_prop_generate");
  const GameScene scene = level_.scene();
  if (!level_.isGamePlaying() || scene == GameScene::LEVEL0) return;
  ++level_.prop_index;
  std::string id = std::string(PropIdPrefix) + std::to_string(level_.prop_index);
  PropType type = specify_type;
  if (!specify_flag) {
    type = decidePropType();
    // Refused kinds are drawn again, which keeps the odds among the allowed ones in proportion. In
    // LEVEL1_1 to LEVEL1_3 the weights 2 for THROW, 3 for BONUS and 2 for BOOST become 2/7, 3/7
    // and 2/7. The filter must leave at least one kind that decidePropType can return, or the loop
    // below never ends.
    auto allowed = [scene](PropType p) {
      if (scene_in_range(scene, GameScene::LEVEL1_1, GameScene::LEVEL1_3))
        return p == PropType::BONUS || p == PropType::THROW || p == PropType::BOOST;
      if (scene_in_range(scene, GameScene::LEVEL2_1, GameScene::LEVEL2_3))
        return p != PropType::LIFE;
      return true;
    };
    while (!allowed(type)) type = decidePropType();
  }
  // One draw picks the edge and a second the place along it, kEdgeMargin inside the view. Both
  // come from the tree's shared stream, so adding or reordering draws changes what a seeded run
  // does from here on.
  Random& rng = level_.tree()->random();
  Vec2 at;
  switch (rng.randi_range(0, 3)) {
    case 0:
      at = {rng.randf_range(kEdgeMargin, kViewSize.x - kEdgeMargin), kEdgeMargin};
      break;
    case 1:
      at = {rng.randf_range(kEdgeMargin, kViewSize.x - kEdgeMargin), kViewSize.y - kEdgeMargin};
      break;
    case 2:
      at = {kEdgeMargin, rng.randf_range(kEdgeMargin, kViewSize.y - kEdgeMargin)};
      break;
    default:
      at = {kViewSize.x - kEdgeMargin, rng.randf_range(kEdgeMargin, kViewSize.y - kEdgeMargin)};
      break;
  }
  // Chosen for each kind of prop, not just THROW, so generateProp and the message have a value to
  // carry.
  ThrowableType throwable = level_.decideThrowableType();
  level_.generateProp(id, type, throwable, at);
  // The message holds the results of the draws, not a request to draw, and the same id as the
  // host's own prop.
  if (level_.isRoomHost())
    level_.levelSync()->send(API_PROP_GENERATE, PropGenerateData{id, type, throwable, at});
}

// Ten equal outcomes, 0 to 9 with both ends counted: THROW gets 2, BONUS 3, BOOST 2, SPIKE 2 and
// LIFE 1.
PropType LevelProps::decidePropType() {
  int64_t r = level_.tree()->random().randi_range(0, 9);
  if (r <= 1) return PropType::THROW;
  if (r <= 4) return PropType::BONUS;
  if (r <= 6) return PropType::BOOST;
  if (r <= 8) return PropType::SPIKE;
  return PropType::LIFE;
}

ThrowableType LevelProps::decideThrowableType() const {
  const GameScene scene = level_.scene();
  if (scene_in_range(scene, GameScene::LEVEL1_1, GameScene::LEVEL1_3)) return ThrowableType::BANANA;
  if (scene_in_range(scene, GameScene::LEVEL2_1, GameScene::LEVEL2_3))
    return ThrowableType::PERSIMMON;
  if (scene_in_range(scene, GameScene::LEVEL3_1, GameScene::LEVEL3_3))
    return ThrowableType::SNOWBALL;
  if (scene == GameScene::LEVEL_BOSS || scene == GameScene::LEVEL_ENDLESS)
    return ThrowableType::SECRET;
  // Scenes outside the groups above, LEVEL0 among them, fall back to the banana.
  return ThrowableType::BANANA;
}

void LevelProps::generateProp(const std::string& prop_id, PropType prop_type,
                              ThrowableType throwable_type, Vec2 location) {
  log("BaseLevel generateProp");
  auto* prop = level_.add<Prop>("Prop");
  // A new child is moved to the HUD's own index, which pushes the HUD one place back and keeps it
  // drawn over the prop.
  level_.move_child(prop, static_cast<size_t>(level_.hud()->index_in_parent()));
  prop->prop_id = prop_id;
  prop->setType(prop_type, throwable_type);
  prop->set_position(location);
  // Its state is whole at once: a share collected before its first frame carries its id.
  prop->updateState();
  prop->control_mode = level_.isDecidingDevice() ? ControlMode::LOCAL : ControlMode::REMOTE;
  level_.prop_node_map.set(prop_id, prop->ref<Prop>());
  // Runs after the prop is in the map, so the newcomer counts towards the limit.
  trimFieldProps();
}

void LevelProps::trimFieldProps() {
  const size_t most = level_.maxFieldProps();
  // Zero means no limit.
  if (most == 0) return;
  // Every device releases the same props in the same order and sends the same ones off, so no
  // message is needed for a prop that leaves.
  std::vector<std::string> gone;
  size_t staying = 0;
  for (const auto& [id, ref] : level_.prop_node_map) {
    // Ids whose node no longer exists are gathered first and erased after the loop, so the map
    // does not change while it is being walked. Props already leaving stay in the map but are not
    // counted, or they would push out others in their place.
    if (!ref.get())
      gone.push_back(id);
    else if (!ref.get()->leaving())
      ++staying;
  }
  for (const auto& id : gone) level_.prop_node_map.erase(id);
  for (const auto& [id, ref] : level_.prop_node_map) {
    // With a limit of 3, four props staying and one leaving, staying starts at 4, one prop is told
    // to leave, and the loop stops at 3. The map's order decides which goes.
    if (staying <= most) break;
    Prop* p = ref.get();
    if (!p || p->leaving()) continue;
    log("BaseLevel prop leaves the field, prop_id: {}", id);
    p->leave();
    --staying;
  }
}

void LevelProps::playerMeetProp(const std::string& player_id, const std::string& prop_id) {
  auto* wf = level_.workflow();
  if (!wf) return;
  auto it = wf->player_info_map.find(player_id);
  Prop* prop = level_.prop_node_map.get(prop_id);
  // A prop that was already met has lost its map entry, so a second report of the same meeting
  // ends here and cannot give a second throwable.
  if (it == wf->player_info_map.end() || !prop) return;
  if (prop->prop_type == PropType::THROW) {
    level_.hud()->addThrowableIcon(it->second.player_type, level_.decideThrowableType());
    it->second.throwables += 1;
  }
  prop->queue_free();
  level_.prop_node_map.erase(prop_id);
}

void LevelProps::generateThrowable(const std::string& player_id, const std::string& throwable_id,
                                   ThrowableType throwable_type, Vec2 throw_position,
                                   Vec2 direction) {
  log("BaseLevel generateThrowable, throwable_id: {}, throwable_type: {}", throwable_id,
      to_int(throwable_type));
  if (auto* wf = level_.workflow()) {
    auto it = wf->player_info_map.find(player_id);
    if (it != wf->player_info_map.end()) {
      // The floor of zero keeps a throw the record did not expect from making the count negative.
      // An unknown player changes no record, yet the throwable still flies.
      it->second.throwables = std::max(0, it->second.throwables - 1);
      level_.hud()->removeLastThrowableIcon(it->second.player_type);
    }
  }
  auto* pivot = level_.add<ThrowablePivot>("ThrowablePivot");
  level_.move_child(pivot, static_cast<size_t>(level_.hud()->index_in_parent()));
  pivot->setPlayerId(player_id);
  pivot->setThrowableId(throwable_id);
  pivot->setThrowableType(throwable_type);
  pivot->set_position(throw_position);
  pivot->setThrowableDirection(direction);
  // In a network game just the thrower's own device steers the throwable; elsewhere it is REMOTE.
  bool local = !level_.isNetworkGame() || player_id == level_.clientId();
  pivot->setThrowableControlMode(local ? ControlMode::LOCAL : ControlMode::REMOTE);
  level_.throwable_node_map.set(throwable_id, pivot->ref<ThrowablePivot>());
}

void LevelProps::removeThrowable(const std::string& throwable_id) {
  log("BaseLevel removeThrowable, throwable_id: {}", throwable_id);
  if (!level_.throwable_node_map.contains(throwable_id)) return;
  ThrowablePivot* t = level_.throwable_node_map.get(throwable_id);
  if (!t) return;
  t->queue_free();
  level_.throwable_node_map.erase(throwable_id);
}

void LevelProps::showProps() {
  for (const auto& [id, ref] : level_.prop_node_map)
    if (Prop* p = ref.get()) p->show();
}

void LevelProps::hideProps() {
  for (const auto& [id, ref] : level_.prop_node_map)
    if (Prop* p = ref.get()) p->hide();
}

void LevelProps::removeProps() {
  // The timer is started on the deciding device alone, in LevelSpawner::readyForPlay, and is null
  // until start-up has made it. It stops first so that no new prop lands on the cleared field.
  if (level_.isDecidingDevice() && level_.prop_generate_timer) level_.prop_generate_timer->stop();
  for (const auto& [id, ref] : level_.prop_node_map)
    if (Prop* p = ref.get()) p->queue_free();
  level_.prop_node_map.clear();
}

// Times count from the start of the schedule and should ascend, because each wait is the gap to
// the entry before: times 5, 12 and 12 wait 5, 7 and 0 seconds. The list is taken by value because
// the coroutine reads it again after each wait.
Task LevelProps::propSchedule(std::vector<std::pair<double, PropType>> schedule) {
  double at = 0.0;
  for (const auto& [time, type] : schedule) {
    co_await level_.wait(std::max(0.0, time - at));
    at = time;
    // Asked at each release and not once at the start, so the role the device has at that moment
    // counts.
    if (level_.isDecidingDevice()) level_.on_prop_generate(true, type);
  }
}

}  // namespace zk
