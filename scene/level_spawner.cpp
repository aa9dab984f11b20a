/*
 * Brings a level from an empty scene to running play, and adds and removes its players, monsters,
 * guard and clue. startUp wires the HUD, timers and network, then waits for the scene transition;
 * its end runs setupBaseLevelScene, which makes the player records and hidden pivots and emits
 * on_base_level_ready. readyForPlay later shows everything and opens play, reached for instance
 * through playWithoutIntro. Nodes are filed by id in the level's maps, while lives, score and
 * throwables live in the workflow's records, from which the pivots and indicators are filled. The
 * order matters, since each stage relies on nodes and flags left by the one before.
 */
#include "scene/level_spawner.h"

#include <algorithm>

#include "element/UI/hud.h"
#include "element/guard.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/input/input_map.h"
#include "engine/physics/area.h"
#include "engine/render/animation_player.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/texture_button.h"
#include "global/advert_plugin.h"
#include "global/game_workflow.h"
#include "global/global_choices.h"
#include "global/global_progress.h"
#include "global/global_setting.h"
#include "global/scene_transition.h"
#include "scene/base_level.h"
#include "scene/level_player_records.h"
#include "scene/level_props.h"
#include "scene/level_sync.h"

namespace zk {

LevelSpawner::LevelSpawner(BaseLevel& level) : level_(level) {}

// Meant to run once for a level: a second call would connect the buttons again, so one press would
// act twice, and would add further timers. The workflow may be null here, which is then treated as
// a game that is neither endless nor a network one with a hub to connect.
void LevelSpawner::startUp() {
  BaseLevel* lv = &level_;
  Context* ctx = level_.context();
  auto* wf = level_.workflow();
  // One clock reading serves all three stamps. setupBaseLevelScene later moves start_time on by
  // itself, so that the fade-in is left out of it.
  level_.start_time = level_.now();
  level_.latest_bot_die_timestamp = level_.start_time;
  level_.latest_magic_timestamp = level_.start_time;

  // 1. Unpause; a new random stream drawn from the old one keeps a seeded run repeatable.
  if (SceneTree* tree = level_.tree()) {
    tree->set_paused(false);
    tree->random().seed(tree->random().next_u64());
  }

  // 2. Everything the level shows later starts hidden.
  HUD& h = *level_.hud();
  for (Node* n : std::initializer_list<Node*>{
           h.virtualJoystick(), h.flyTouchButton(), h.throwTouchButton(), h.borrowTouchButton(),
           h.controlHint(), h.unlockNotice(), h.endlessTimer(), h.pauseButton(), h.pauseDialog(),
           h.completeDialog(), h.confirmDialog(), h.rankPanel(), h.saveMark(), h.clueMedal()})
    n->hide();
  // Walks the player types as the integers 0 to 3, so the four seats must keep those values for
  // their rows to be hidden.
  for (int i = 0; i < 4; ++i) {
    h.indicator(static_cast<PlayerType>(i)).root->hide();
    h.playerSummary(static_cast<PlayerType>(i)).root->hide();
  }

  // 3. Buttons.
  h.clueMedalButton()->pressed.connect(lv, [lv] { lv->on_clue_medal_button_pressed(); });
  h.pauseButton()->pressed.connect(lv, [lv] { lv->on_pause_button_pressed(); });
  h.pauseContinueButton()->pressed.connect(lv, [lv] { lv->on_pause_continue_button_pressed(); });
  h.pauseReplayButton()->pressed.connect(lv, [lv] { lv->on_pause_replay_button_pressed(); });
  h.pauseSettingButton()->pressed.connect(lv, [lv] { lv->on_pause_setting_button_pressed(); });
  h.pauseHomeButton()->pressed.connect(lv, [lv] { lv->on_pause_home_button_pressed(); });
  h.completeReplayButton()->pressed.connect(lv, [lv] { lv->on_complete_replay_button_pressed(); });
  h.completeHomeButton()->pressed.connect(lv, [lv] { lv->on_complete_home_button_pressed(); });
  h.nextButton()->pressed.connect(lv, [lv] { lv->on_complete_next_button_pressed(); });
  h.rebornButton()->pressed.connect(lv, [lv] { lv->on_complete_reborn_button_pressed(); });
  h.confirmYesButton()->pressed.connect(lv, [lv] { lv->on_confirm_yes_button_pressed(); });
  h.confirmNoButton()->pressed.connect(lv, [lv] { lv->on_confirm_no_button_pressed(); });
  // A local game waits while the player is in another window; a network game runs on for the rest.
  if (auto* input = ctx ? ctx->find<InputMap>() : nullptr)
    input->window_focus_changed.connect(lv, [lv](bool focused) {
      // Acts on losing the focus only; getting it back does not resume the game.
      if (!focused && !lv->isNetworkGame()) lv->on_pause_button_pressed();
    });

  // 4. The completion dialog by game mode.
  bool endless = wf && wf->game_mode == GameMode::ENDLESS;
  // The next button and the rank controls share the dialog by turns: endless mode shows the
  // ranking and no next level, other modes the reverse.
  h.nextButton()->set_visible(!endless);
  h.rankButton()->set_visible(endless);
  h.rankLabel()->set_visible(endless);
  h.newBadge()->hide();

  // 5. Only the host answers the buttons that change the game for everybody.
  if (level_.isNetworkGame() && !level_.isRoomHost()) {
    h.clueMedalButton()->set_disabled(true);
    h.completeReplayButton()->set_disabled(true);
    h.nextButton()->set_disabled(true);
    h.rankButton()->set_disabled(true);
  }

  // 6. Rebirth by advert only where adverts play (the two stores that carry them, on Android);
  // elsewhere the button would promise a video that never comes, so replay stands there.
  bool ads = wf && wf->advertsEnabled();
  // Exactly one of the two buttons is visible, whichever way the check goes.
  h.completeReplayButton()->set_visible(!ads);
  h.rebornButton()->set_visible(ads);
  if (ads)
    if (auto* plugin = ctx->find<AdvertPlugin>())
      plugin->reward_video_result.connect(
          lv, [lv](const std::string& type) { lv->onRewardVideoADrResult(type); });

  // 7. The life boost only in a local game; the borrow touch button only on a mobile device.
  if (!level_.isNetworkGame())
    h.magicButton()->pressed.connect(lv, [lv] { lv->on_magic_button_pressed(); });
  if (level_.isMobileDevice())
    h.borrowTouchButton()->pressed.connect(lv, [lv] { lv->on_borrow_touch_button_pressed(); });

  // 8. The prop timer, started with play.
  level_.prop_generate_timer = level_.add<Timer>("PropGenerateTimer");
  // Each device gets this timer, but readyForPlay starts it on the deciding device alone, so the
  // others never release props by it.
  level_.prop_generate_timer->timeout.connect(lv, [lv] { lv->on_prop_generate(); });

  // 9. The network part: the hub's in-level notifications, then level information once; the
  // host repeats it.
  if (wf && wf->is_network_game) level_.levelSync()->connectHub(*wf);
  // Sends at once on the host and does nothing elsewhere, as the method checks the role itself.
  on_sync_level_info();
  if (level_.isRoomHost()) {
    // Created here but not started; setupBaseLevelScene does that, and finds a null pointer on
    // devices that are not the host. The handler captures this spawner, which must therefore live
    // as long as the connection.
    level_.level_info_sync_timer = level_.add<Timer>("LevelInfoSyncTimer");
    level_.level_info_sync_timer->timeout.connect(lv, [this] { on_sync_level_info(); });
  }

  // 10. The base set-up follows the fade-in.
  if (auto* t = ctx ? ctx->find<SceneTransition>() : nullptr)
    t->scene_transition_finished.connect(lv, [this] {
      // The flag keeps a later transition from running the set-up again, which would spawn the
      // players a second time.
      if (!level_.base_level_ready) setupBaseLevelScene();
    });

  // 11. Gamepads decide the hint icons.
  if (wf) wf->detectGamepads();
}

void LevelSpawner::on_sync_level_info() {
  if (level_.isRoomHost()) level_.levelSync()->sendLevelInfo();
}

// Fills a player's HUD row and leaves it hidden until readyForPlay. One icon is added for each
// throwable in the record, so the count must already be clamped, as setupBaseLevelScene does
// before calling.
void LevelSpawner::prepareIndicator(const PlayerInfo& info) {
  HUD* hud = level_.hud();
  bool light =
      level_.scene() == GameScene::LEVEL_BOSS || level_.scene() == GameScene::LEVEL_ENDLESS;
  hud->prepareIndicator(info.player_type, info.character_type, info.lives, info.score, light);
  // The row shows the throwables carried over, as this scene's kind of throwable.
  for (int i = 0; i < info.throwables; ++i)
    hud->addThrowableIcon(info.player_type, level_.decideThrowableType());
  hud->indicator(info.player_type).root->hide();
}

void LevelSpawner::setupBaseLevelScene() {
  auto* wf = level_.workflow();
  // Without a workflow the level never becomes ready: neither the flag is set nor the signal
  // emitted.
  if (!wf) return;
  const GameScene scene = level_.scene();
  // 1. Records from the seats, players spawned hidden, indicators prepared.
  for (const auto& [client_id, pick] : wf->player_pick_map) {
    // A record that already exists is carried over with its lives, score, balloons and throwables,
    // and takes just the character and the bot flag from the pick. A player without one starts
    // from the initial values.
    auto it = wf->player_info_map.find(client_id);
    if (it == wf->player_info_map.end()) {
      PlayerInfo info;
      info.client_id = client_id;
      info.player_type = pick.player_type;
      info.character_type = pick.character_type;
      info.is_bot = pick.is_bot;
      info.lives = kPlayerInitLives;
      info.balloons = kPlayerBornBalloons;
      info.throwables = 0;
      info.score = 0;
      it = wf->player_info_map.emplace(client_id, info).first;
    } else {
      it->second.character_type = pick.character_type;
      it->second.is_bot = pick.is_bot;
    }
    // Endless play starts from full initial lives, whatever was carried over. This and the clamp
    // below are written into the record itself, before the replay copy is taken, so a replay
    // restores the corrected values and the pivot and icons agree with them.
    if (scene == GameScene::LEVEL_ENDLESS) it->second.lives = kPlayerInitLives;
    it->second.throwables = std::clamp(it->second.throwables, 0, kMaxThrowableNum);
    // The pivot is hidden again after spawning because the level is not in play yet; readyForPlay
    // shows it.
    PlayerPivot* pivot = spawnPlayer(it->second);
    pivot->hide();
    prepareIndicator(it->second);
  }
  // 2. What a replay restores.
  level_.init_player_info_map = wf->player_info_map;
  // 3. The network notifications are connected at start-up (LevelSync), so nothing the host
  // sends while this device still fades in is lost.
  // 4. The host repeats the level information.
  if (level_.level_info_sync_timer) level_.level_info_sync_timer->start(kLevelInfoSyncInterval);
  // 5. Music, except in the levels that start their own from their introduction.
  bool own_music = scene == GameScene::LEVEL0 || scene == GameScene::LEVEL1_1 ||
                   scene == GameScene::LEVEL2_1 || scene == GameScene::LEVEL3_1 ||
                   scene == GameScene::LEVEL_BOSS;
  auto* gs = level_.context()->find<GlobalSetting>();
  if (!own_music && gs && gs->setting.music) wf->playMusic();
  // 6. Ready.
  level_.base_level_ready = true;
  // Set before the signal, like the ready flag, so whatever answers on_base_level_ready already
  // sees both.
  level_.start_time = level_.now();
  level_.on_base_level_ready.emit();
  log("BaseLevel setupLevelScene done");
}

// Builds a pivot from a record without changing the record. The node name is the player type plus
// one, so a type of value 0 becomes PlayerPivot1, while lookups go by client_id through
// player_node_map.
PlayerPivot* LevelSpawner::spawnPlayer(const PlayerInfo& player_info) {
  auto* pivot =
      level_.add<PlayerPivot>(fmt::format("PlayerPivot{}", to_int(player_info.player_type) + 1));
  // Before the HUD, so the HUD stays on top.
  level_.move_child(pivot, static_cast<size_t>(level_.hud()->index_in_parent()));
  level_.player_node_map.set(player_info.client_id, pivot->ref<PlayerPivot>());
  pivot->setPlayerId(player_info.client_id);
  pivot->setPlayerType(player_info.player_type);
  pivot->setCharacterType(player_info.character_type);
  pivot->setPlayerSwitchBot(player_info.is_bot);
  // The seat's choices: a bot's skill; the handling of this device's own people (a network
  // device's player steers with the first seat's keys).
  if (auto* choices = level_.context() ? level_.context()->find<GlobalChoices>() : nullptr) {
    if (!level_.isNetworkGame()) {
      if (player_info.is_bot)
        pivot->setPlayerBotSkill(choices->botSkill(player_info.player_type));
      else
        pivot->setPlayerHandling(choices->seatHandling(player_info.player_type));
    } else if (player_info.client_id == level_.clientId()) {
      pivot->setPlayerHandling(choices->seatHandling(PlayerType::P1));
    }
  }
  pivot->setPlayerLives(player_info.lives);
  pivot->setPlayerBalloons(player_info.balloons);
  // What the record holds is in the hands: throwables carried over from the level before.
  pivot->setPlayerThrowables(std::clamp(player_info.throwables, 0, kMaxThrowableNum));
  // This device's own player in a network game matches neither branch and keeps the control mode
  // the pivot was created with.
  if (!level_.isNetworkGame())
    pivot->setPlayerControlMode(ControlMode::LOCAL);
  else if (player_info.client_id != level_.clientId())
    pivot->setPlayerControlMode(ControlMode::REMOTE);
  if (Node2D* place = level_.bornPlace(player_info.player_type))
    pivot->set_position(place->position());
  // Comes last, once identity, counts, control mode and position are in place. Without a born
  // place the pivot stays at its default position.
  pivot->playerAppear();
  return pivot;
}

// For a player who joins after set-up. readyForPlay, which shows the other pivots, may have run
// already, so the pivot is shown here if play is on. It prepares no indicator and stores no
// record; both are left to the caller.
PlayerPivot* LevelSpawner::spawnPlayerInPlay(const PlayerInfo& player_info) {
  PlayerPivot* pivot = spawnPlayer(player_info);
  if (level_.isGamePlaying()) pivot->show();
  return pivot;
}

// Takes away the node and its map entry but leaves the player's record in the workflow. An unknown
// id does nothing.
void LevelSpawner::removePlayer(const std::string& player_id) {
  if (PlayerPivot* pivot = level_.player_node_map.get(player_id)) {
    pivot->queue_free();
    level_.player_node_map.erase(player_id);
  }
}

// The caller supplies the id, which must be unique among the living monsters because the map is
// keyed by it. On a device that is not the host the monster is REMOTE; otherwise the pivot's own
// default mode stands.
void LevelSpawner::monsterBorn(const std::string& monster_id, MonsterType monster_type,
                               Vec2 location) {
  auto* pivot = level_.add<MonsterPivot>("MonsterPivot");
  level_.move_child(pivot, static_cast<size_t>(level_.hud()->index_in_parent()));
  pivot->setMonsterId(monster_id);
  pivot->setMonsterType(monster_type);
  pivot->set_position(location);
  if (level_.isNetworkGame() && !level_.isRoomHost())
    pivot->setMonsterControlMode(ControlMode::REMOTE);
  level_.monster_node_map.set(monster_id, pivot->ref<MonsterPivot>());
  pivot->monsterAppear();
  log("BaseLevel monsterBorn, monster: {}", monster_id);
}

void LevelSpawner::monsterKilled(const std::string& monster_id) {
  // The entry is erased below, so a second report of the same kill stops here and the host sends
  // the message once for each monster.
  if (!level_.monster_node_map.contains(monster_id)) return;
  // The node may be gone before its entry; the id is still erased and the kill still sent.
  if (MonsterPivot* m = level_.monster_node_map.get(monster_id)) m->queue_free();
  level_.monster_node_map.erase(monster_id);
  if (level_.isRoomHost())
    level_.levelSync()->send(API_MONSTER_KILLED, MonsterKilledData{monster_id});
}

// A layout without a guard leaves guard_node untouched. The deciding device steers the guard, and
// the other devices have it REMOTE.
void LevelSpawner::placeGuard() {
  if (const auto& g = level_.layout().guard)
    level_.guard_node =
        Guard::addTo(level_, g->type, g->position,
                     level_.isDecidingDevice() ? ControlMode::LOCAL : ControlMode::REMOTE)
            ->ref<Node2D>();
}

// Ids follow the order of the layout: from a monster_index of 0, the first two monsters get the
// prefix with 1 and 2. Devices with the same layout and the same starting index thus agree on ids,
// which matters because the host's kill message names a monster by id alone. The monsters stay
// hidden until allMonstersAppear or showMonsters.
void LevelSpawner::registerPreplacedMonsters() {
  int n = 0;
  for (const auto& place : level_.layout().monsters) {
    auto* pivot = level_.add<MonsterPivot>(fmt::format("MonsterPivot{}", ++n));
    level_.move_child(pivot, static_cast<size_t>(level_.hud()->index_in_parent()));
    pivot->set_position(place.position);
    ++level_.monster_index;
    std::string id = std::string(MonsterIdPrefix) + std::to_string(level_.monster_index);
    pivot->setMonsterId(id);
    pivot->setMonsterType(place.type);
    if (level_.isNetworkGame() && !level_.isRoomHost())
      pivot->setMonsterControlMode(ControlMode::REMOTE);
    level_.monster_node_map.set(id, pivot->ref<MonsterPivot>());
    pivot->hide();
  }
}

void LevelSpawner::registerClue() {
  if (!level_.layout().clue) return;
  BaseLevel* lv = &level_;
  auto* clue = level_.add<Area>("Clue");
  level_.move_child(clue, static_cast<size_t>(level_.hud()->index_in_parent()));
  clue->set_position(*level_.layout().clue);
  // Limits the area to bodies on the player layer, so monsters and other bodies do not set off the
  // handler below.
  clue->set_collision_mask(Player::kPlayerLayer);
  clue->add_circle_shape(70.0);
  // The animation moves this child and not the area, so the circle that players touch stays still
  // while the picture bobs. The first and last keys are the same point, which lets the movement
  // repeat without a jump.
  auto* sprite = clue->add<Sprite>("Sprite", "prop/clue.svg");
  auto* anim = clue->add<AnimationPlayer>("AnimationPlayer");
  // "suspend": the clue bobs gently where it hangs.
  anim->add_animation("suspend", 2.0, true)
      .track_vec2([sprite](Vec2 p) { sprite->set_position(p); })
      .key(0.0, Vec2{0.0, 0.0}, Trans::kSine)
      .key(1.0, Vec2{0.0, -24.0}, Trans::kSine)
      .key(2.0, Vec2{0.0, 0.0});
  clue->body_entered.connect(lv, [lv](PhysicsBody* body) { lv->on_clue_body_entered(body); });
  // Hiding alone would not stop contacts. With monitoring off too, a player crossing the spot
  // cannot collect the clue before it is revealed; whoever reveals it must turn both back on.
  clue->set_monitoring(false);
  clue->set_monitorable(false);
  clue->hide();
  level_.clue_node = clue->ref<Area>();
  level_.clue_sprite_node = sprite->ref<Sprite>();
  level_.clue_animation_player_node = anim->ref<AnimationPlayer>();
}

// Unlike showMonsters, this also runs each monster's appearance, so it suits the start of play
// rather than undoing hideMonsters.
void LevelSpawner::allMonstersAppear() {
  for (const auto& [id, ref] : level_.monster_node_map)
    if (MonsterPivot* m = ref.get()) {
      m->show();
      m->monsterAppear();
    }
}

// readyForPlay must come before the schedule, because on_prop_generate drops releases while the
// game is not playing. Schedule times count from that point, after the one-second wait, so an
// entry at 10 seconds comes about 11 seconds after the call.
Task LevelSpawner::playWithoutIntro(std::vector<std::pair<double, PropType>> schedule) {
  allMonstersAppear();
  level_.playEffect(BaseLevel::kMonsterArrivalSound);
  co_await level_.wait(1.0);
  level_.readyForPlay();
  co_await level_.props().propSchedule(std::move(schedule));
}

void LevelSpawner::readyForPlay() {
  auto* wf = level_.workflow();
  if (!wf) return;
  HUD* hud = level_.hud();
  level_.playEffect(BaseLevel::kRebornSound);
  level_.setTouchControlsVisible(true);
  hud->pauseButton()->show();
  // Goes by the records and not the pivots, so a player whose pivot is missing still gets an
  // indicator row. Lives and score are written again in case they changed since prepareIndicator.
  for (const auto& [id, info] : wf->player_info_map) {
    if (PlayerPivot* p = level_.player_node_map.get(id)) {
      p->show();
      p->playerAppear();
    }
    hud->setIndicatorLives(info.player_type, info.lives);
    hud->setIndicatorScore(info.player_type, info.score);
    hud->indicator(info.player_type).root->show();
  }
  if (level_.isGuardedLevel())
    if (Node2D* g = level_.guard_node.get()) g->show();
  AnimationPlayer* animation = level_.levelAnimationPlayer();
  // The scene range alone is not enough: the animation is played only if this level's player has
  // it.
  if (scene_in_range(level_.scene(), GameScene::LEVEL2_1, GameScene::LEVEL2_3) &&
      animation->has_animation("soil_bar_rotate"))
    animation->play("soil_bar_rotate");
  // Readiness, play time and the workflow's playing flag are all set before the network part and
  // the prop timer start, since both belong to a level in play.
  level_.level_ready = true;
  level_.records().openPlayTime();
  wf->game_level = wf->cur_game_scene;
  wf->game_playing = true;
  if (level_.isNetworkGame()) level_.levelSync()->onPlayReady();
  // A single device in the game drives the props and writes the archive and progress here. The
  // progress is updated before it is saved, so the save includes this scene.
  if (level_.isDecidingDevice()) {
    level_.prop_generate_timer->start(kPropGenerateTimeInterval);
    level_.on_archive_update(true);
    if (auto* progress = level_.context()->find<GlobalProgress>()) {
      progress->updateProgress(level_.scene(), false);
      progress->saveProgress();
    }
  }
  // Sends the new state straight away instead of leaving the other devices to wait for the next
  // tick of the sync timer.
  if (level_.isRoomHost()) on_sync_level_info();
}

void LevelSpawner::showMonsters() {
  for (const auto& [id, ref] : level_.monster_node_map)
    if (MonsterPivot* m = ref.get()) m->show();
}

void LevelSpawner::hideMonsters() {
  for (const auto& [id, ref] : level_.monster_node_map)
    if (MonsterPivot* m = ref.get()) m->hide();
}

// Clears the field without reporting kills, unlike monsterKilled. The map is emptied after the
// loop, so it does not change while being walked.
void LevelSpawner::removeMonsters() {
  for (const auto& [id, ref] : level_.monster_node_map)
    if (MonsterPivot* m = ref.get()) m->queue_free();
  level_.monster_node_map.clear();
}

}  // namespace zk
