/*
 * Assembles a playable level from a stage, a HUD, a sync node and five helper objects, and fixes
 * the order in which they start and step. Construction creates the children and helpers; entering
 * the tree builds the stage, starts the spawner and then runs the subclass's own start-up. Each
 * physics frame runs the subclass's step first and the shared rules after it, and those rules wait
 * until both ready flags are set. The helpers hold a reference to the level, so its public maps
 * and flags are their common state. Most of the remaining methods pass a call straight to the
 * helper responsible for it.
 */
#include "scene/base_level.h"

#include "element/UI/hud.h"
#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/player_pivot.h"
#include "engine/audio/sound_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/input/input_map.h"
#include "engine/render/animation_player.h"
#include "engine/render/asset_locator.h"
#include "engine/ui/texture_button.h"
#include "global/game_workflow.h"
#include "global/global_choices.h"
#include "global/global_setting.h"
#include "global/global_util.h"
#include "scene/level_bot_sight.h"
#include "scene/level_flow.h"
#include "scene/level_hints.h"
#include "scene/level_player_records.h"
#include "scene/level_props.h"
#include "scene/level_spawner.h"
#include "scene/level_sync.h"

namespace zk {

// Runs before the subclass's constructor, so a virtual call made from here, or from a helper's
// constructor, would reach BaseLevel's version and not the override.
BaseLevel::BaseLevel(std::string name, GameScene scene, std::string layout_path)
    : Node2D(std::move(name)), scene_(scene) {
  // The stage is read when the level enters the tree (the asset folder lives in the context).
  layout_path_ = std::move(layout_path);
  tween_ = add<Tween>("Tween");
  // The tween is exempt from the tree's pause, so an animation it drives does not freeze while the
  // game stands paused.
  tween_->set_pause_mode(PauseMode::kAlways);
  animation_player_ = add<AnimationPlayer>("AnimationPlayer");
  hud_ = add<HUD>();
  level_sync_ = add<LevelSync>();
  // The helpers come after the child nodes, so hud_, level_sync_ and tween_ are already set when
  // they receive the level. They are destroyed in reverse order of declaration, flow_ first and
  // spawner_ last.
  spawner_ = std::make_unique<LevelSpawner>(*this);
  hints_ = std::make_unique<LevelHints>(*this);
  records_ = std::make_unique<LevelPlayerRecords>(*this);
  props_ = std::make_unique<LevelProps>(*this);
  flow_ = std::make_unique<LevelFlow>(*this);
}

// Defined here and not in the header because unique_ptr needs the complete helper types to delete
// them, and the header only forward-declares those.
BaseLevel::~BaseLevel() = default;

// The slow path of workflow(). It stores the result together with the tree it came from, so moving
// to another tree makes the stored pointer stale. A null result is never treated as cached:
// workflow() searches again on its next call, and a workflow provided later is still found.
GameWorkflow* BaseLevel::findWorkflow() const {
  const SceneTree* t = tree();
  workflow_ = t ? context()->find<GameWorkflow>() : nullptr;
  workflow_tree_ = t;
  return workflow_;
}

// Prefers GlobalUtil's timestamp, then the tree's own clock, and gives 0 when the level has
// neither. A caller that subtracts two results must take both while the same source is available.
int64_t BaseLevel::now() const {
  if (auto* util = context() ? context()->find<GlobalUtil>() : nullptr)
    return util->GetNowTimestamp();
  return tree() ? tree()->clock().unix_seconds() : 0;
}

bool BaseLevel::isGamePlaying() const {
  auto* wf = workflow();
  return wf && wf->game_playing;
}
bool BaseLevel::isNetworkGame() const {
  auto* wf = workflow();
  return wf && wf->is_network_game;
}
// False in a local game, even though that device decides everything. A test for "this device
// decides" therefore has to be "not a network game, or room host", as in baseStep.
bool BaseLevel::isRoomHost() const {
  auto* wf = workflow();
  return wf && wf->is_network_game && wf->is_room_host;
}
std::string BaseLevel::clientId() const {
  auto* wf = workflow();
  return wf ? wf->client_id : std::string();
}

bool BaseLevel::cutsceneOn() const {
  // A device back in a level under way joins the play, not its introduction.
  if (auto* wf = workflow(); wf && wf->resume_level) return false;
  // Without a GlobalSetting in the context, cutscenes count as off.
  auto* gs = context() ? context()->find<GlobalSetting>() : nullptr;
  return gs && gs->setting.cutscene;
}

void BaseLevel::playEffect(const std::string& sound) {
  if (hud_ && hud_->effectPlayer()) hud_->effectPlayer()->play(sound);
}

Node2D* BaseLevel::bornPlace(PlayerType type) const {
  // A negative enum value turns into a huge size_t, so the single comparison below refuses both
  // ends of the range. The list is empty until buildStage has run, so every type gives null before
  // that.
  size_t i = static_cast<size_t>(to_int(type));
  return i < born_places_.size() ? born_places_[i] : nullptr;
}

void BaseLevel::setTouchControlsVisible(bool visible) {
  // is_mobile_ stays false until buildStage has asked GlobalUtil, so a call made earlier changes
  // nothing.
  if (!is_mobile_) return;
  for (Node* n : std::initializer_list<Node*>{hud_->virtualJoystick(), hud_->flyTouchButton(),
                                              hud_->throwTouchButton(), hud_->borrowTouchButton()})
    n->set_visible(visible);
}

bool BaseLevel::isGuardedLevel() const {
  // Relies on the enum keeping the nine levels 1-1 to 3-3 next to each other.
  return scene_in_range(scene_, GameScene::LEVEL1_1, GameScene::LEVEL3_3);
}

bool BaseLevel::isClueLevel() const {
  return scene_ == GameScene::LEVEL1_3 || scene_ == GameScene::LEVEL2_3 ||
         scene_ == GameScene::LEVEL3_3;
}

ActorBody* BaseLevel::onScreenMonster(const std::string& monster_id) {
  MonsterPivot* m = monster_node_map.get(monster_id);
  return m ? m->getMonster() : nullptr;
}

bool BaseLevel::friendlyFire() const {
  // A network game plays by the host's choice, which came with the room.
  if (auto* wf = workflow(); wf && wf->is_network_game) return wf->room_info.friendly_fire;
  auto* choices = context() ? context()->find<GlobalChoices>() : nullptr;
  // With no GlobalChoices to ask, a local game has friendly fire on.
  return !choices || choices->friendly_fire;
}

bool BaseLevel::botSight(const std::string& player_id, BotSight& sight) {
  if (!level_ready || !tree()) return false;
  LevelBotSight::fill(*this, player_id, tree()->clock().now() - flow_->clueShownAt(), sight);
  addBotSight(sight);
  return true;
}

bool BaseLevel::actsHere(CutOff cut_off) const {
  // A local game always acts here. In a network game only kActsAlone with a lost connection does:
  // a pause pressed while connected is sent and acts when it comes back, while the same pause when
  // cut off acts at once. Acting here while still connected would make this device apply the
  // change twice.
  return !isNetworkGame() || (cut_off == CutOff::kActsAlone && level_sync_->connectionLost());
}

void BaseLevel::sendToAll(const NetMessage& message) {
  level_sync_->sendMessage(message);
}

// ---------------------------------------------------------------------------------------------
// Start-up and the level's step

void BaseLevel::_ready() {
  // The stage must come first: the subclass's startUp registers monsters, guard and clue from
  // layout_, which buildStage fills. This method is final, so a subclass adds its part through
  // startUp.
  buildStage();
  spawner_->startUp();
  startUp();
}

void BaseLevel::buildStage() {
  Context* ctx = context();
  std::optional<LevelLayout> loaded;
  if (auto* assets = ctx ? ctx->find<AssetLocator>() : nullptr)
    loaded = LevelLayout::load(*assets, layout_path_);
  // A missing AssetLocator and a layout that fails to load end the same way: a log line and the
  // fallback stage, so layout_ is usable in either case.
  if (!loaded) log("BaseLevel layout missing, {}: playing on the plain stage", layout_path_);
  layout_ = loaded ? std::move(*loaded) : LevelLayout::fallback();
  layout_.build(*this);
  for (int i = 0; i < 4; ++i) {
    // Marker names count from 1 but the list counts from 0: i = 0 makes "BornPlace1" at index 0,
    // which bornPlace looks up by the player type's number. The layout has to supply four places.
    auto* marker = add<Node2D>(fmt::format("BornPlace{}", i + 1));
    marker->set_position(layout_.born_places[static_cast<size_t>(i)]);
    born_places_.push_back(marker);
  }
  // The HUD draws above everything the level adds later.
  move_child(hud_, child_count() - 1);

  // Without GlobalUtil the defaults stand: a desktop, not a mobile device.
  if (auto* util = ctx ? ctx->find<GlobalUtil>() : nullptr) {
    is_mobile_ = util->isMobile();
    is_desktop_ = util->isDesktop();
  }
}

void BaseLevel::_physics_process(double delta) {
  // Runs even before the ready flags are set, because only baseStep tests them; an override has to
  // check for itself whether play has begun. What it changes is seen by checkGame in the same
  // frame.
  levelPhysicsStep(delta);
  baseStep();
}

// The order matters: the records are settled before the end is judged, so a life borrowed or lost
// in this frame counts, and the sync update goes last so that it follows both. A guest in a
// network game skips the end check, since the host decides it.
void BaseLevel::baseStep() {
  if (!base_level_ready || !level_ready) return;
  auto* wf = workflow();
  if (!wf) return;
  // 1. Borrowing, the borrow hint and the bots' return.
  records_->step(*wf);
  // 2. The end, where it is decided.
  if ((!wf->is_network_game || wf->is_room_host) && wf->game_playing) checkGame();
  // 3. This device's share of the level state, last.
  if (wf->is_network_game) level_sync_->frameUpdate();
}

void BaseLevel::_process(double) {
  auto* input = context() ? context()->find<InputMap>() : nullptr;
  // Needs the pause button on show and the dialog closed, so the key cannot pause where the button
  // is not offered, nor ask again while the dialog is open.
  if (input && hud_->pauseButton()->visible() && !hud_->pauseDialog()->visible() &&
      input->is_action_just_pressed("ui_pause"))
    on_pause_button_pressed();
}

// ---------------------------------------------------------------------------------------------
// What a scene shows

BaseLevel::ClueMedalLook BaseLevel::clueMedalLook(GameScene scene) {
  switch (scene) {
    case GameScene::LEVEL1_3:
      return {"clue1", "clue1_shine", "level_1_clue"};
    case GameScene::LEVEL2_3:
      return {"clue2", "clue2_shine", "level_2_clue"};
    case GameScene::LEVEL3_3:
      return {"clue3", "clue3_shine", "level_3_clue"};
    case GameScene::LEVEL_BOSS:
      return {"clue_boss", "clue_boss_shine", "level_boss_clue"};
    // Level 0 shares this look with every scene not listed above, the endless one included.
    default:
      return {"clue0", "clue0_shine", "level_0_clue"};
  }
}

std::string BaseLevel::levelTitleKey(GameScene scene) {
  switch (scene) {
    case GameScene::LEVEL0:
      return "level_title_0";
    case GameScene::LEVEL_BOSS:
      return "level_title_boss";
    case GameScene::LEVEL_ENDLESS:
      return "level_title_endless";
    default:
      break;
  }
  if (scene_in_range(scene, GameScene::LEVEL1_1, GameScene::LEVEL3_3)) {
    // Counts from level 1-1 in rows of three. LEVEL2_3 gives n = 5, so 5 / 3 + 1 = 2 and 5 % 3 + 1
    // = 3, which makes "level_title_2_3". Inserting a scene within the range would shift the
    // titles after it.
    int n = to_int(scene) - to_int(GameScene::LEVEL1_1);
    return fmt::format("level_title_{}_{}", n / 3 + 1, n % 3 + 1);
  }
  return "";
}

GameScene BaseLevel::nextScene(GameScene scene) {
  // The last story scene needs its own test, because adding one to it would step outside the
  // story. The step below relies on the enum listing story scenes in playing order.
  if (!is_story_scene(scene) || scene == GameScene::LEVEL_TAIL) return GameScene::HOME;
  return static_cast<GameScene>(to_int(scene) + 1);
}

// ---------------------------------------------------------------------------------------------
// The concerns' calls, handed on

// Set-up and spawning (LevelSpawner).
void BaseLevel::setupBaseLevelScene() {
  spawner_->setupBaseLevelScene();
}
void BaseLevel::readyForPlay() {
  spawner_->readyForPlay();
}
PlayerPivot* BaseLevel::spawnPlayer(const PlayerInfo& player_info) {
  return spawner_->spawnPlayer(player_info);
}
void BaseLevel::monsterBorn(const std::string& monster_id, MonsterType monster_type,
                            Vec2 location) {
  spawner_->monsterBorn(monster_id, monster_type, location);
}
void BaseLevel::registerPreplacedMonsters() {
  spawner_->registerPreplacedMonsters();
}
void BaseLevel::placeGuard() {
  spawner_->placeGuard();
}
void BaseLevel::registerClue() {
  spawner_->registerClue();
}
// Hands back the spawner's Task without waiting for it; the schedule is moved along, so the
// caller's list is not copied again here.
Task BaseLevel::playWithoutIntro(std::vector<std::pair<double, PropType>> schedule) {
  return spawner_->playWithoutIntro(std::move(schedule));
}
void BaseLevel::allMonstersAppear() {
  spawner_->allMonstersAppear();
}
void BaseLevel::showMonsters() {
  spawner_->showMonsters();
}
void BaseLevel::hideMonsters() {
  spawner_->hideMonsters();
}
void BaseLevel::removeMonsters() {
  spawner_->removeMonsters();
}
void BaseLevel::monsterKilled(const std::string& monster_id) {
  spawner_->monsterKilled(monster_id);
}

// Hints and notices (LevelHints).
void BaseLevel::showControlHint(const std::string& icon, const std::string& hint, int seat,
                                bool tag_seat) {
  hints_->showControlHint(icon, hint, seat, tag_seat);
}
std::optional<std::string> BaseLevel::deviceHintIcon(const std::string& family) const {
  return hints_->deviceHintIcon(family);
}
void BaseLevel::showSaveMark() {
  hints_->showSaveMark();
}
void BaseLevel::showUnlockNotice(const std::string& picture, const std::string& key) {
  hints_->showUnlockNotice(picture, key);
}

// The players' records (LevelPlayerRecords).
void BaseLevel::playerLostLife(const std::string& player_id) {
  records_->playerLostLife(player_id);
}
void BaseLevel::playerReborn(const std::string& player_id) {
  records_->playerReborn(player_id);
}
// The position belongs to the ActorLevel interface but is dropped here: the records need only the
// player and the amount.
void BaseLevel::playerGainScore(const std::string& player_id, Vec2, int delta_score) {
  records_->playerGainScore(player_id, delta_score);
}
void BaseLevel::playerGainLife(const std::string& player_id, Vec2, int delta_life) {
  records_->playerGainLife(player_id, delta_life);
}
void BaseLevel::playerThrewNothing(const std::string& player_id) {
  records_->playerThrewNothing(player_id);
}
void BaseLevel::playerBorrowLife(const std::string& player_id) {
  records_->playerBorrowLife(player_id);
}
void BaseLevel::on_borrow_key_pressed(PlayerType player_type) {
  records_->on_borrow_key_pressed(player_type);
}
void BaseLevel::on_borrow_touch_button_pressed() {
  // The touch button has no seat of its own, so it borrows as P1, by the same route as the key.
  on_borrow_key_pressed(PlayerType::P1);
}
void BaseLevel::on_magic_button_pressed() {
  records_->on_magic_button_pressed();
}
void BaseLevel::playerAway(const std::string& player_id) {
  records_->playerAway(player_id);
}
void BaseLevel::playerBack(const PlayerInfo& info) {
  records_->playerBack(info);
}
void BaseLevel::playerGone(const std::string& player_id) {
  records_->playerGone(player_id);
}
bool BaseLevel::isPlayerAway(const std::string& player_id) const {
  return records_->isPlayerAway(player_id);
}
void BaseLevel::revertGameInfo() {
  records_->revertGameInfo();
}
void BaseLevel::countPlayTime() {
  records_->countPlayTime();
}
void BaseLevel::on_archive_update(bool save_img_flag) {
  records_->on_archive_update(save_img_flag);
}

// Props and throwables (LevelProps).
void BaseLevel::playerMeetProp(const std::string& player_id, const std::string& prop_id) {
  props_->playerMeetProp(player_id, prop_id);
}
void BaseLevel::on_prop_generate(bool specify_flag, PropType specify_type) {
  props_->on_prop_generate(specify_flag, specify_type);
}
PropType BaseLevel::decidePropType() {
  return props_->decidePropType();
}
ThrowableType BaseLevel::decideThrowableType() {
  return props_->decideThrowableType();
}
void BaseLevel::generateProp(const std::string& prop_id, PropType prop_type,
                             ThrowableType throwable_type, Vec2 location) {
  props_->generateProp(prop_id, prop_type, throwable_type, location);
}
void BaseLevel::trimFieldProps() {
  props_->trimFieldProps();
}
void BaseLevel::generateThrowable(const std::string& player_id, const std::string& throwable_id,
                                  ThrowableType throwable_type, Vec2 throw_position,
                                  Vec2 direction) {
  props_->generateThrowable(player_id, throwable_id, throwable_type, throw_position, direction);
}
void BaseLevel::removeThrowable(const std::string& throwable_id) {
  props_->removeThrowable(throwable_id);
}
void BaseLevel::showProps() {
  props_->showProps();
}
void BaseLevel::hideProps() {
  props_->hideProps();
}
void BaseLevel::removeProps() {
  props_->removeProps();
}

// Pause, clue and completion (LevelFlow).
void BaseLevel::checkGame() {
  flow_->checkGame();
}
bool BaseLevel::conditionLose() const {
  return flow_->conditionLose();
}
bool BaseLevel::conditionWin() const {
  return flow_->conditionWin();
}
void BaseLevel::on_pause_button_pressed() {
  // Asks for a pause, whereas pause() further down carries it out. In a network game the two are
  // separated by the message's trip through the room.
  flow_->on_pause_button_pressed();
}
void BaseLevel::on_pause_continue_button_pressed() {
  flow_->on_pause_continue_button_pressed();
}
void BaseLevel::on_pause_replay_button_pressed() {
  flow_->on_pause_replay_button_pressed();
}
void BaseLevel::on_pause_setting_button_pressed() {
  flow_->on_pause_setting_button_pressed();
}
void BaseLevel::on_pause_home_button_pressed() {
  flow_->on_pause_home_button_pressed();
}
void BaseLevel::on_confirm_yes_button_pressed() {
  flow_->on_confirm_yes_button_pressed();
}
void BaseLevel::on_confirm_no_button_pressed() {
  flow_->on_confirm_no_button_pressed();
}
void BaseLevel::on_clue_medal_button_pressed() {
  flow_->on_clue_medal_button_pressed();
}
void BaseLevel::on_complete_replay_button_pressed() {
  flow_->on_complete_replay_button_pressed();
}
void BaseLevel::on_complete_next_button_pressed() {
  flow_->on_complete_next_button_pressed();
}
void BaseLevel::on_complete_home_button_pressed() {
  flow_->on_complete_home_button_pressed();
}
void BaseLevel::on_complete_reborn_button_pressed() {
  flow_->on_complete_reborn_button_pressed();
}
void BaseLevel::onRewardVideoADrResult(const std::string& type) {
  flow_->onRewardVideoADrResult(type);
}
void BaseLevel::pause() {
  // This and the other virtual actions below are the shared versions. Call them through the level,
  // not directly on flow_, or a subclass's override is bypassed; an override that still wants the
  // shared behaviour has to call the BaseLevel version.
  flow_->pause();
}
void BaseLevel::pause_continue() {
  flow_->pause_continue();
}
void BaseLevel::pause_replay() {
  flow_->pause_replay();
}
void BaseLevel::showClue() {
  flow_->showClue();
}
void BaseLevel::sendClientShowClue() {
  // Sends without the actsHere test and shows nothing by itself, so it suits only a network game;
  // the clue appears through networkShowClue once the message is handed back.
  sendToAll(NetMessage(API_SHOW_CLUE));
}
void BaseLevel::networkShowClue() {
  flow_->networkShowClue();
}
void BaseLevel::hideClueMedal() {
  flow_->hideClueMedal();
}
void BaseLevel::complete(bool is_win) {
  flow_->complete(is_win);
}
void BaseLevel::complete_replay() {
  flow_->complete_replay();
}
void BaseLevel::complete_next() {
  flow_->complete_next();
}
void BaseLevel::complete_reborn() {
  flow_->complete_reborn();
}
void BaseLevel::on_clue_body_entered(PhysicsBody* body) {
  flow_->on_clue_body_entered(body);
}
void BaseLevel::displayClueMedal() {
  flow_->displayClueMedal();
}
void BaseLevel::showCompleteDialog(bool is_win) {
  flow_->showCompleteDialog(is_win);
}
bool BaseLevel::isPaused() const {
  return flow_->isPaused();
}
bool BaseLevel::isLeaving() const {
  return flow_->isLeaving();
}
bool BaseLevel::leaveTo(GameScene scene) {
  return flow_->leaveTo(scene);
}
const std::vector<bool>& BaseLevel::completions() const {
  // The reference points into flow_, so it must not be kept longer than the level lives.
  return flow_->completions();
}

}  // namespace zk
