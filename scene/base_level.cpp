#include "scene/base_level.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "element/UI/hud.h"
#include "element/guard.h"
#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/net_sender.h"
#include "global/advert_plugin.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "element/prop.h"
#include "element/throwable_pivot.h"
#include "engine/audio/sound_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/input/input_map.h"
#include "engine/physics/area.h"
#include "engine/physics/physics_body.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/animation_player.h"
#include "engine/render/asset_locator.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/texture_button.h"
#include "global/game_workflow.h"
#include "global/global_archive.h"
#include "global/global_choices.h"
#include "global/global_progress.h"
#include "global/global_setting.h"
#include "global/global_util.h"
#include "global/scene_transition.h"
#include "scene/level_bot_sight.h"
#include "scene/level_sync.h"

namespace zk {

namespace {

constexpr double kEdgeMargin = 10.0;
// A player body fades in over a second when it appears; the archive picture waits that out.
constexpr double kArchivePictureDelay = 1.25;
constexpr Color kBlack{0.0, 0.0, 0.0, 1.0};

}  // namespace

BaseLevel::BaseLevel(std::string name, GameScene scene, std::string layout_path)
    : Node2D(std::move(name)), scene_(scene) {
  // The stage is read when the level enters the tree (the asset folder lives in the context).
  layout_path_ = std::move(layout_path);
  tween_ = add<Tween>("Tween");
  tween_->set_pause_mode(PauseMode::kAlways);
  animation_player_ = add<AnimationPlayer>("AnimationPlayer");
  hud_ = add<HUD>();
  level_sync_ = add<LevelSync>();
}

BaseLevel::~BaseLevel() = default;

GameWorkflow* BaseLevel::findWorkflow() const {
  const SceneTree* t = tree();
  workflow_ = t ? context()->find<GameWorkflow>() : nullptr;
  workflow_tree_ = t;
  return workflow_;
}

int64_t BaseLevel::now() const {
  if (auto* util = context() ? context()->find<GlobalUtil>() : nullptr) return util->GetNowTimestamp();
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
  auto* gs = context() ? context()->find<GlobalSetting>() : nullptr;
  return gs && gs->setting.cutscene;
}


void BaseLevel::playEffect(const std::string& sound) {
  if (hud_ && hud_->effectPlayer()) hud_->effectPlayer()->play(sound);
}

Node2D* BaseLevel::bornPlace(PlayerType type) const {
  size_t i = static_cast<size_t>(to_int(type));
  return i < born_places_.size() ? born_places_[i] : nullptr;
}

bool BaseLevel::isGuardedLevel() const {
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

// ---------------------------------------------------------------------------------------------
// Start-up

void BaseLevel::_ready() {
  baseStartUp();
  startUp();
}

void BaseLevel::baseStartUp() {
  Context* ctx = context();
  auto* wf = workflow();
  // 0. The stage.
  std::optional<LevelLayout> loaded;
  if (auto* assets = ctx ? ctx->find<AssetLocator>() : nullptr)
    loaded = LevelLayout::load(*assets, layout_path_);
  if (!loaded) log("BaseLevel layout missing, {}: playing on the plain stage", layout_path_);
  layout_ = loaded ? std::move(*loaded) : LevelLayout::fallback();
  layout_.build(*this);
  for (int i = 0; i < 4; ++i) {
    auto* marker = add<Node2D>(fmt::format("BornPlace{}", i + 1));
    marker->set_position(layout_.born_places[static_cast<size_t>(i)]);
    born_places_.push_back(marker);
  }
  // The HUD draws above everything the level adds later.
  move_child(hud_, child_count() - 1);

  if (auto* util = ctx ? ctx->find<GlobalUtil>() : nullptr) {
    is_mobile_ = util->isMobile();
    is_desktop_ = util->isDesktop();
  }
  start_time = now();
  latest_bot_die_timestamp = start_time;
  latest_magic_timestamp = start_time;

  // 1. Unpause; a new random stream drawn from the old one keeps a seeded run repeatable.
  if (tree()) {
    tree()->set_paused(false);
    tree()->random().seed(tree()->random().next_u64());
  }

  // 2. Everything the level shows later starts hidden.
  HUD& h = *hud_;
  for (Node* n : std::initializer_list<Node*>{
           h.virtualJoystick(), h.flyTouchButton(), h.throwTouchButton(), h.borrowTouchButton(),
           h.controlHint(), h.unlockNotice(), h.endlessTimer(), h.pauseButton(), h.pauseDialog(),
           h.completeDialog(), h.confirmDialog(), h.rankPanel(), h.saveMark(), h.clueMedal()})
    n->hide();
  for (int i = 0; i < 4; ++i) {
    h.indicator(static_cast<PlayerType>(i)).root->hide();
    h.playerSummary(static_cast<PlayerType>(i)).root->hide();
  }

  // 3. Buttons.
  h.clueMedalButton()->pressed.connect(this, [this] { on_clue_medal_button_pressed(); });
  h.pauseButton()->pressed.connect(this, [this] { on_pause_button_pressed(); });
  h.pauseContinueButton()->pressed.connect(this, [this] { on_pause_continue_button_pressed(); });
  h.pauseReplayButton()->pressed.connect(this, [this] { on_pause_replay_button_pressed(); });
  h.pauseSettingButton()->pressed.connect(this, [this] { on_pause_setting_button_pressed(); });
  h.pauseHomeButton()->pressed.connect(this, [this] { on_pause_home_button_pressed(); });
  h.completeReplayButton()->pressed.connect(this, [this] { on_complete_replay_button_pressed(); });
  h.completeHomeButton()->pressed.connect(this, [this] { on_complete_home_button_pressed(); });
  h.nextButton()->pressed.connect(this, [this] { on_complete_next_button_pressed(); });
  h.rebornButton()->pressed.connect(this, [this] { on_complete_reborn_button_pressed(); });
  h.confirmYesButton()->pressed.connect(this, [this] { on_confirm_yes_button_pressed(); });
  h.confirmNoButton()->pressed.connect(this, [this] { on_confirm_no_button_pressed(); });
  // A local game waits while the player is in another window; a network game runs on for the rest.
  if (auto* input = context() ? context()->find<InputMap>() : nullptr)
    input->window_focus_changed.connect(this, [this](bool focused) {
      if (!focused && !isNetworkGame()) on_pause_button_pressed();
    });

  // 4. The completion dialog by game mode.
  bool endless = wf && wf->game_mode == GameMode::ENDLESS;
  h.nextButton()->set_visible(!endless);
  h.rankButton()->set_visible(endless);
  h.rankLabel()->set_visible(endless);
  h.newBadge()->hide();

  // 5. Only the host answers the buttons that change the game for everybody.
  if (isNetworkGame() && !isRoomHost()) {
    h.clueMedalButton()->set_disabled(true);
    h.completeReplayButton()->set_disabled(true);
    h.nextButton()->set_disabled(true);
    h.rankButton()->set_disabled(true);
  }

  // 6. Rebirth by advert only where adverts play (the two stores that carry them, on Android);
  // elsewhere the button would promise a video that never comes, so replay stands there.
  bool ads = wf && wf->advertsEnabled();
  h.completeReplayButton()->set_visible(!ads);
  h.rebornButton()->set_visible(ads);
  if (ads)
    if (auto* plugin = ctx->find<AdvertPlugin>())
      plugin->reward_video_result.connect(
          this, [this](const std::string& type) { onRewardVideoADrResult(type); });

  // 7. The life boost only in a local game; the borrow touch button only on a mobile device.
  if (!isNetworkGame())
    h.magicButton()->pressed.connect(this, [this] { on_magic_button_pressed(); });
  if (is_mobile_)
    h.borrowTouchButton()->pressed.connect(this, [this] { on_borrow_touch_button_pressed(); });

  // 8. The prop timer, started with play.
  prop_generate_timer = add<Timer>("PropGenerateTimer");
  prop_generate_timer->timeout.connect(this, [this] { on_prop_generate(); });

  // 9. The network part: the hub's in-level notifications, then level information once; the
  // host repeats it.
  if (wf && wf->is_network_game) level_sync_->connectHub(*wf);
  on_sync_level_info();
  if (isRoomHost()) {
    level_info_sync_timer = add<Timer>("LevelInfoSyncTimer");
    level_info_sync_timer->timeout.connect(this, [this] { on_sync_level_info(); });
  }

  // 10. The base set-up follows the fade-in.
  if (auto* t = ctx ? ctx->find<SceneTransition>() : nullptr)
    t->scene_transition_finished.connect(this, [this] {
      if (!base_level_ready) setupBaseLevelScene();
    });

  // 11. Gamepads decide the hint icons.
  if (wf) wf->detectGamepads();
}

void BaseLevel::on_sync_level_info() {
  if (isRoomHost()) level_sync_->sendLevelInfo();
}

void BaseLevel::prepareIndicator(const PlayerInfo& info) {
  bool light = scene_ == GameScene::LEVEL_BOSS || scene_ == GameScene::LEVEL_ENDLESS;
  hud_->prepareIndicator(info.player_type, info.character_type, info.lives, info.score, light);
  // The row shows the throwables carried over, as this scene's kind of throwable.
  for (int i = 0; i < info.throwables; ++i) hud_->addThrowableIcon(info.player_type, decideThrowableType());
  hud_->indicator(info.player_type).root->hide();
}

void BaseLevel::setupBaseLevelScene() {
  auto* wf = workflow();
  if (!wf) return;
  // 1. Records from the seats, players spawned hidden, indicators prepared.
  for (const auto& [client_id, pick] : wf->player_pick_map) {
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
    if (scene_ == GameScene::LEVEL_ENDLESS) it->second.lives = kPlayerInitLives;
    it->second.throwables = std::clamp(it->second.throwables, 0, kMaxThrowableNum);
    PlayerPivot* pivot = spawnPlayer(it->second);
    pivot->hide();
    prepareIndicator(it->second);
  }
  // 2. What a replay restores.
  init_player_info_map = wf->player_info_map;
  // 3. The network notifications are connected at start-up (LevelSync), so nothing the host
  // sends while this device still fades in is lost.
  // 4. The host repeats the level information.
  if (level_info_sync_timer) level_info_sync_timer->start(kLevelInfoSyncInterval);
  // 5. Music, except in the levels that start their own from their introduction.
  bool own_music = scene_ == GameScene::LEVEL0 || scene_ == GameScene::LEVEL1_1 ||
                   scene_ == GameScene::LEVEL2_1 || scene_ == GameScene::LEVEL3_1 ||
                   scene_ == GameScene::LEVEL_BOSS;
  auto* gs = context()->find<GlobalSetting>();
  if (!own_music && gs && gs->setting.music) wf->playMusic();
  // 6. Ready.
  base_level_ready = true;
  start_time = now();
  on_base_level_ready.emit();
  log("BaseLevel setupLevelScene done");
}

PlayerPivot* BaseLevel::spawnPlayer(const PlayerInfo& player_info) {
  auto* pivot = add<PlayerPivot>(fmt::format("PlayerPivot{}", to_int(player_info.player_type) + 1));
  // Before the HUD, so the HUD stays on top.
  move_child(pivot, static_cast<size_t>(hud_->index_in_parent()));
  player_node_map.set(player_info.client_id, pivot->ref<PlayerPivot>());
  pivot->setPlayerId(player_info.client_id);
  pivot->setPlayerType(player_info.player_type);
  pivot->setCharacterType(player_info.character_type);
  pivot->setPlayerSwitchBot(player_info.is_bot);
  // The seat's choices: a bot's skill; the handling of this device's own people (a network
  // device's player steers with the first seat's keys).
  if (auto* choices = context() ? context()->find<GlobalChoices>() : nullptr) {
    if (!isNetworkGame()) {
      if (player_info.is_bot)
        pivot->setPlayerBotSkill(choices->botSkill(player_info.player_type));
      else
        pivot->setPlayerHandling(choices->seatHandling(player_info.player_type));
    } else if (player_info.client_id == clientId()) {
      pivot->setPlayerHandling(choices->seatHandling(PlayerType::P1));
    }
  }
  pivot->setPlayerLives(player_info.lives);
  pivot->setPlayerBalloons(player_info.balloons);
  // What the record holds is in the hands: throwables carried over from the level before.
  pivot->setPlayerThrowables(std::clamp(player_info.throwables, 0, kMaxThrowableNum));
  if (!isNetworkGame())
    pivot->setPlayerControlMode(ControlMode::LOCAL);
  else if (player_info.client_id != clientId())
    pivot->setPlayerControlMode(ControlMode::REMOTE);
  if (Node2D* place = bornPlace(player_info.player_type)) pivot->set_position(place->position());
  pivot->playerAppear();
  return pivot;
}

void BaseLevel::monsterBorn(const std::string& monster_id, MonsterType monster_type,
                            Vec2 location) {
  auto* pivot = add<MonsterPivot>("MonsterPivot");
  move_child(pivot, static_cast<size_t>(hud_->index_in_parent()));
  pivot->setMonsterId(monster_id);
  pivot->setMonsterType(monster_type);
  pivot->set_position(location);
  if (isNetworkGame() && !isRoomHost()) pivot->setMonsterControlMode(ControlMode::REMOTE);
  monster_node_map.set(monster_id, pivot->ref<MonsterPivot>());
  pivot->monsterAppear();
  log("BaseLevel monsterBorn, monster: {}", monster_id);
}

void BaseLevel::placeGuard() {
  if (const auto& g = layout().guard)
    guard_node = Guard::addTo(*this, g->type, g->position,
                              isDecidingDevice() ? ControlMode::LOCAL : ControlMode::REMOTE)
                     ->ref<Node2D>();
}

void BaseLevel::registerPreplacedMonsters() {
  int n = 0;
  for (const auto& place : layout_.monsters) {
    auto* pivot = add<MonsterPivot>(fmt::format("MonsterPivot{}", ++n));
    move_child(pivot, static_cast<size_t>(hud_->index_in_parent()));
    pivot->set_position(place.position);
    ++monster_index;
    std::string id = std::string(MonsterIdPrefix) + std::to_string(monster_index);
    pivot->setMonsterId(id);
    pivot->setMonsterType(place.type);
    if (isNetworkGame() && !isRoomHost()) pivot->setMonsterControlMode(ControlMode::REMOTE);
    monster_node_map.set(id, pivot->ref<MonsterPivot>());
    pivot->hide();
  }
}

void BaseLevel::registerClue() {
  if (!layout_.clue) return;
  auto* clue = add<Area>("Clue");
  move_child(clue, static_cast<size_t>(hud_->index_in_parent()));
  clue->set_position(*layout_.clue);
  clue->set_collision_mask(Player::kPlayerLayer);
  clue->add_circle_shape(70.0);
  auto* sprite = clue->add<Sprite>("Sprite", "prop/clue.svg");
  auto* anim = clue->add<AnimationPlayer>("AnimationPlayer");
  // "suspend": the clue bobs gently where it hangs.
  anim->add_animation("suspend", 2.0, true)
      .track_vec2([sprite](Vec2 p) { sprite->set_position(p); })
      .key(0.0, Vec2{0.0, 0.0}, Trans::kSine)
      .key(1.0, Vec2{0.0, -24.0}, Trans::kSine)
      .key(2.0, Vec2{0.0, 0.0});
  clue->body_entered.connect(this, [this](PhysicsBody* body) { on_clue_body_entered(body); });
  clue->set_monitoring(false);
  clue->set_monitorable(false);
  clue->hide();
  clue_node = clue->ref<Area>();
  clue_sprite_node = sprite->ref<Sprite>();
  clue_animation_player_node = anim->ref<AnimationPlayer>();
}

void BaseLevel::allMonstersAppear() {
  for (const auto& [id, ref] : monster_node_map)
    if (MonsterPivot* m = ref.get()) {
      m->show();
      m->monsterAppear();
    }
}

Task BaseLevel::playWithoutIntro(std::vector<std::pair<double, PropType>> schedule) {
  allMonstersAppear();
  playEffect(kMonsterArrivalSound);
  co_await wait(1.0);
  readyForPlay();
  co_await propSchedule(std::move(schedule));
}

Task BaseLevel::propSchedule(std::vector<std::pair<double, PropType>> schedule) {
  double at = 0.0;
  for (const auto& [time, type] : schedule) {
    co_await wait(std::max(0.0, time - at));
    at = time;
    if (isDecidingDevice()) on_prop_generate(true, type);
  }
}

void BaseLevel::readyForPlay() {
  auto* wf = workflow();
  if (!wf) return;
  playEffect(kRebornSound);
  if (is_mobile_) {
    hud_->virtualJoystick()->show();
    hud_->flyTouchButton()->show();
    hud_->throwTouchButton()->show();
    hud_->borrowTouchButton()->show();
  }
  hud_->pauseButton()->show();
  for (const auto& [id, info] : wf->player_info_map) {
    if (PlayerPivot* p = player_node_map.get(id)) {
      p->show();
      p->playerAppear();
    }
    hud_->setIndicatorLives(info.player_type, info.lives);
    hud_->setIndicatorScore(info.player_type, info.score);
    hud_->indicator(info.player_type).root->show();
  }
  if (isGuardedLevel())
    if (Node2D* g = guard_node.get()) g->show();
  if (scene_in_range(scene_, GameScene::LEVEL2_1, GameScene::LEVEL2_3) &&
      animation_player_->has_animation("soil_bar_rotate"))
    animation_player_->play("soil_bar_rotate");
  level_ready = true;
  play_open_ = true;
  wf->game_level = wf->cur_game_scene;
  wf->game_playing = true;
  if (isNetworkGame()) level_sync_->onPlayReady();
  if (isDecidingDevice()) {
    prop_generate_timer->start(kPropGenerateTimeInterval);
    on_archive_update(true);
    if (auto* progress = context()->find<GlobalProgress>()) {
      progress->updateProgress(scene_, false);
      progress->saveProgress();
    }
  }
  if (isRoomHost()) on_sync_level_info();
}

// ---------------------------------------------------------------------------------------------
// Hints and notices

std::optional<std::string> BaseLevel::deviceHintIcon(const std::string& family) const {
  if (is_mobile_) return "ui/hint/touch_" + family + ".svg";
  if (!is_desktop_) return std::nullopt;
  auto* gs = context() ? context()->find<GlobalSetting>() : nullptr;
  bool pad = gs && gs->setting.gamepad;
  return std::string(pad ? "ui/hint/gamepad_" : "ui/hint/keyboard_") + family + ".svg";
}

void BaseLevel::showControlHint(const std::string& icon, const std::string& hint, int seat, bool tag_seat) {
  run(controlHintTask(icon, hint, seat, tag_seat));
}

Task BaseLevel::controlHintTask(std::string icon, std::string hint, int seat, bool tag_seat) {
  // How to fly or move, told for the handling of the seat the hint speaks to.
  if (auto* choices = context() ? context()->find<GlobalChoices>() : nullptr)
    hint = GlobalChoices::handlingKey(hint, choices->seatHandling(static_cast<PlayerType>(std::clamp(seat, 0, 3))),
                                      context()->find<Translation>());
  log("BaseLevel showControlHint, hint: {}", hint);
  showing_hint_ = true;
  // A newer hint takes the banner over: this one stops fading it and leaves it shown.
  const uint64_t mine = ++hint_serial_;
  hint_key_ = hint;
  hint_seat_ = seat;
  Node2D* banner = hud_->controlHint();
  hud_->setControlHintPicture(icon, seat, tag_seat);
  hud_->controlHintIcon()->set_size(icon.empty() ? Vec2{} : Vec2{220.0, 160.0});
  hud_->controlHintLabel()->set_key(hint);
  hud_->controlHintLabel()->set_color(kBlack);  // on the hint's paper plate
  double width = hud_->layoutControlHint(!icon.empty());
  banner->set_opacity(0.0);
  banner->show();
  auto fade = [this, banner, mine](double a) {
    if (hint_serial_ == mine) banner->set_opacity(a);
  };
  for (int i = 0; i < 3; ++i) {
    // Each time it comes back it goes where it hides none of the players.
    banner->set_position({kViewSize.x * 0.5 - width * 0.5, hintTop(width)});
    co_await tween_->finished(tween_->interpolate(fade, 0.0, 1.0, 0.5, Trans::kSine, Ease::kInOut));
    if (hint_serial_ != mine) co_return;
    co_await tween_->finished(
        tween_->interpolate(fade, 1.0, 0.0, 0.5, Trans::kSine, Ease::kInOut, 0.5));
    if (hint_serial_ != mine) co_return;
  }
  hideControlHint();
}

void BaseLevel::hideControlHint() {
  ++hint_serial_;
  hint_key_.clear();
  hud_->setControlHintPicture("");
  hud_->controlHintLabel()->set_text("");
  hud_->controlHint()->hide();
  showing_hint_ = false;
}

double BaseLevel::hintTop(double width) const {
  // Low over the field first, else high below the status panels: the one that covers no player,
  // or the fewer of them.
  Rect low{kViewSize.x * 0.5 - width * 0.5, kHintLowTop, width, HUD::kControlHintSize.y};
  Rect high{low.x, kHintHighTop, width, HUD::kControlHintSize.y};
  auto hidden = [this](const Rect& banner) {
    int n = 0;
    for (const auto& [id, ref] : player_node_map) {
      const PlayerPivot* p = ref.get();
      if (!p || !p->visible()) continue;
      Vec2 at = p->lead() ? p->lead()->global_position() : p->global_position();
      Rect around{at.x - kHintPlayerMargin.x, at.y - kHintPlayerMargin.y, 2.0 * kHintPlayerMargin.x,
                  kHintPlayerMargin.y + kHintPlayerBelow};
      if (around.intersects(banner)) ++n;
    }
    return n;
  };
  return hidden(high) < hidden(low) ? kHintHighTop : kHintLowTop;
}

void BaseLevel::showBorrowHint() {
  auto* wf = workflow();
  if (!wf || showing_hint_) return;
  std::vector<int> out;
  for (const auto& [id, info] : wf->player_info_map)
    if (!info.is_bot && info.lives <= 0) out.push_back(to_int(info.player_type));
  if (out.empty()) return;
  std::sort(out.begin(), out.end());
  auto next = std::upper_bound(out.begin(), out.end(), borrow_hint_seat_);
  int seat = next != out.end() ? *next : out.front();
  borrow_hint_seat_ = seat;
  auto icon = deviceHintIcon("borrow");
  if (!icon) return;
  // With more than one person at the keyboard each hint says whose key it is.
  int people = 0;
  for (const auto& [id, info] : wf->player_info_map) people += info.is_bot ? 0 : 1;
  showControlHint(*icon, "hint_borrow", seat, people > 1);
}

Task BaseLevel::hintAfter(double seconds, std::string hint) {
  co_await wait(seconds);
  // No pointing at the clue once somebody has caught it.
  if (hint == "hint_level_clue" && (hud_->clueMedal()->visible() || is_clue_found)) co_return;
  showControlHint("", hint);
}

void BaseLevel::showSaveMark() {
  log("BaseLevel showSaveMark");
  run(saveMarkTask());
}

Task BaseLevel::saveMarkTask() {
  Sprite* mark = hud_->saveMark();
  mark->set_opacity(0.0);
  mark->show();
  auto fade = [mark](double a) { mark->set_opacity(a); };
  for (int i = 0; i < 3; ++i) {
    co_await tween_->finished(tween_->interpolate(fade, 0.0, 1.0, 0.3, Trans::kSine, Ease::kInOut));
    co_await tween_->finished(
        tween_->interpolate(fade, 1.0, 0.0, 0.3, Trans::kSine, Ease::kInOut, 0.2));
  }
  mark->hide();
}

void BaseLevel::showUnlockNotice(const std::string& picture, const std::string& key) {
  log("BaseLevel showUnlockNotice, text: {}", key);
  playEffect(kUnlockSound);
  hud_->unlockNoticePicture()->set_picture(picture);
  hud_->unlockNoticeLabel()->set_key(key);
  run(unlockNoticeTask());
}

Task BaseLevel::unlockNoticeTask() {
  Node2D* notice = hud_->unlockNotice();
  notice->show();
  Vec2 from = notice->position();
  Vec2 to{kViewSize.x - 760.0 - 10.0, from.y};
  // Each notice waits for its own animation only: the level's tween also runs the dialogs.
  co_await tween_->finished(tween_->interpolate_value<Vec2>(
      [notice](const Vec2& p) { notice->set_position(p); }, from, to, 1.0, Trans::kSine, Ease::kInOut));
  co_await wait_always(3.0);
  notice->hide();
}

// ---------------------------------------------------------------------------------------------
// The level's step

void BaseLevel::_physics_process(double delta) {
  levelPhysicsStep(delta);
  baseStep();
}

void BaseLevel::baseStep() {
  if (!base_level_ready || !level_ready) return;
  auto* wf = workflow();
  if (!wf) return;
  auto* input = context()->find<InputMap>();
  // 1. Borrow actions.
  if (wf->game_playing && input) {
    const std::string* keys[4] = {&player1_borrow_key, &player2_borrow_key, &player3_borrow_key,
                                  &player4_borrow_key};
    for (int i = 0; i < 4; ++i)
      if (input->is_action_just_pressed(*keys[i])) on_borrow_key_pressed(static_cast<PlayerType>(i));
  }
  // 2. The borrow hint and the bots' return, in a local game.
  if (!wf->is_network_game && wf->game_playing) {
    bool anyone_alive = false;
    for (const auto& [id, info] : wf->player_info_map)
      if (info.lives > 0) anyone_alive = true;
    if (anyone_alive) {
      showBorrowHint();
      // One bot at most comes back per interval: the first without lives, in map order. Its id is
      // copied because bringing it back changes the maps.
      if (now() - latest_bot_die_timestamp >= kBotBorrowTimeInterval) {
        std::string back;
        for (const auto& [id, info] : wf->player_info_map)
          if (info.is_bot && info.lives <= 0) {
            back = id;
            break;
          }
        if (!back.empty()) {
          latest_bot_die_timestamp = now();
          playerBorrowLife(back);
        }
      }
    }
  }
  // 3. The end, where it is decided.
  if ((!wf->is_network_game || wf->is_room_host) && wf->game_playing) checkGame();
  // 4. This device's share of the level state, last.
  if (wf->is_network_game) level_sync_->frameUpdate();
}

void BaseLevel::_process(double) {
  auto* input = context() ? context()->find<InputMap>() : nullptr;
  if (input && hud_->pauseButton()->visible() && !hud_->pauseDialog()->visible() &&
      input->is_action_just_pressed("ui_pause"))
    on_pause_button_pressed();
}

// ---------------------------------------------------------------------------------------------
// Losing and winning

void BaseLevel::checkGame() {
  auto* wf = workflow();
  if (!wf) return;
  if (wf->game_mode == GameMode::STORY &&
      scene_in_range(scene_, GameScene::LEVEL0, GameScene::LEVEL3_3)) {
    const bool lost = conditionLose();
    if (lost) {
      if (!isNetworkGame())
        complete(false);
      else
        level_sync_->send(API_COMPLETE, GameCompleteData{false});
    }
    if (conditionWin()) {
      // A level lost in this very frame brings no clue out behind its failure dialog.
      if (isClueLevel() && !is_clue_showed && !lost) {
        is_clue_showed = true;
        if (!isNetworkGame()) {
          showClue();
          run(hintAfter(2.0, "hint_level_clue"));
        } else {
          sendClientShowClue();
        }
      }
      bool needs_clue = scene_ == GameScene::LEVEL0 || isClueLevel();
      bool passed = !needs_clue || is_clue_found;
      if (passed) {
        if (!isNetworkGame())
          complete(true);
        else
          level_sync_->send(API_COMPLETE, GameCompleteData{true});
      }
    }
  } else if (wf->game_mode == GameMode::STORY && scene_ == GameScene::LEVEL_BOSS) {
    checkBossGame();
  } else if (wf->game_mode == GameMode::ENDLESS && scene_ == GameScene::LEVEL_ENDLESS) {
    watchGameOver();
  }
}

bool BaseLevel::conditionLose() const {
  if (player_node_map.empty()) return true;
  for (const auto& [id, ref] : player_node_map) {
    PlayerPivot* p = ref.get();
    if (p && p->position().y > 0.0 && p->position().y < kViewSize.y) return false;
  }
  return true;
}

bool BaseLevel::conditionWin() const {
  if (monster_node_map.empty()) return true;
  const double bottom = kViewSize.y + kBottomDeathMargin;
  for (const auto& [id, ref] : monster_node_map) {
    MonsterPivot* m = ref.get();
    if (!m) continue;
    Monster* body = m->getMonster();
    if (!body) continue;
    double anchor_y = m->position().y;
    double body_y = body->levelPosition().y;
    if (anchor_y > 0.0 && anchor_y < bottom && body_y > 0.0 && body_y < bottom) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Player bookkeeping

void BaseLevel::playerGainScore(const std::string& player_id, Vec2, int delta_score) {
  auto* wf = workflow();
  if (!wf) return;
  auto it = wf->player_info_map.find(player_id);
  if (it == wf->player_info_map.end()) return;
  it->second.score = bounded_add(it->second.score, delta_score, kMaxPlayerScore);
  hud_->setIndicatorScore(it->second.player_type, it->second.score);
  hud_->pulseScore(it->second.player_type);
  log("BaseLevel playerGainScore, player: {}, delta_score: {}", player_id, delta_score);
}

void BaseLevel::playerGainLife(const std::string& player_id, Vec2, int delta_life) {
  auto* wf = workflow();
  if (!wf) return;
  auto it = wf->player_info_map.find(player_id);
  if (it == wf->player_info_map.end()) return;
  it->second.lives = static_cast<int>(bounded_add(it->second.lives, delta_life, kMaxPlayerLives));
  hud_->setIndicatorLives(it->second.player_type, it->second.lives);
}

void BaseLevel::playerThrewNothing(const std::string& player_id) {
  auto* wf = workflow();
  if (!wf) return;
  auto it = wf->player_info_map.find(player_id);
  if (it != wf->player_info_map.end()) hud_->shakeEmptySlot(it->second.player_type);
}

void BaseLevel::playerLostLife(const std::string& player_id) {
  auto* wf = workflow();
  if (!wf) return;
  auto it = wf->player_info_map.find(player_id);
  PlayerPivot* pivot = player_node_map.get(player_id);
  if (it != wf->player_info_map.end() && pivot) {
    PlayerInfo& info = it->second;
    if (info.lives > 0) info.lives -= 1;
    hud_->setIndicatorLives(info.player_type, info.lives);
    hud_->clearThrowableIcons(info.player_type);
    info.throwables = 0;
    if (info.lives <= 0) {
      pivot->queue_free();
      player_node_map.erase(player_id);
      if (info.is_bot) latest_bot_die_timestamp = now();
    }
  }
  if (isNetworkGame() && player_id == clientId())
    level_sync_->send(API_PLAYER_LOST_LIFE, PlayerLostLifeData{player_id});
}

void BaseLevel::playerReborn(const std::string& player_id) {
  auto* wf = workflow();
  if (!wf) return;
  auto it = wf->player_info_map.find(player_id);
  PlayerPivot* pivot = player_node_map.get(player_id);
  if (it == wf->player_info_map.end() || !pivot) return;
  playEffect(kRebornSound);
  pivot->queue_free();
  player_node_map.erase(player_id);
  // Wrappers start hidden (and a hidden body takes no part in physics); one born in play shows.
  PlayerPivot* reborn = spawnPlayer(it->second);
  if (wf->game_playing) reborn->show();
}

void BaseLevel::playerAway(const std::string& player_id) {
  auto* wf = workflow();
  if (!wf) return;
  auto it = wf->player_info_map.find(player_id);
  if (it == wf->player_info_map.end() || away_players_.count(player_id)) return;
  log("BaseLevel playerAway, player: {}", player_id);
  away_players_.insert(player_id);
  if (PlayerPivot* pivot = player_node_map.get(player_id)) {
    pivot->queue_free();
    player_node_map.erase(player_id);
  }
  std::vector<std::string> thrown;
  for (const auto& [tid, ref] : throwable_node_map)
    if (ThrowablePivot* t = ref.get(); t && t->getPlayerId() == player_id) thrown.push_back(tid);
  for (const auto& tid : thrown) removeThrowable(tid);
  hud_->setIndicatorAway(it->second.player_type, true);
}

void BaseLevel::playerBack(const PlayerInfo& info) {
  auto* wf = workflow();
  if (!wf) return;
  auto it = wf->player_info_map.find(info.client_id);
  if (it == wf->player_info_map.end()) return;
  log("BaseLevel playerBack, player: {}, lives: {}, score: {}", info.client_id, info.lives, info.score);
  away_players_.erase(info.client_id);
  PlayerInfo record = it->second;
  record.lives = info.lives;
  record.balloons = info.balloons;
  record.throwables = std::clamp(info.throwables, 0, kMaxThrowableNum);
  record.score = info.score;
  it->second = record;
  if (PlayerPivot* old = player_node_map.get(info.client_id)) {
    old->queue_free();
    player_node_map.erase(info.client_id);
  }
  hud_->setIndicatorAway(record.player_type, false);
  hud_->setIndicatorLives(record.player_type, record.lives);
  hud_->setIndicatorScore(record.player_type, record.score);
  hud_->clearThrowableIcons(record.player_type);
  for (int i = 0; i < record.throwables; ++i) hud_->addThrowableIcon(record.player_type, decideThrowableType());
  if (record.lives <= 0) return;  // out of lives: it may borrow one, as before
  PlayerPivot* back = spawnPlayer(record);
  if (wf->game_playing) back->show();
}

void BaseLevel::playerGone(const std::string& player_id) {
  auto* wf = workflow();
  if (!wf) return;
  auto it = wf->player_info_map.find(player_id);
  if (it == wf->player_info_map.end()) return;
  log("BaseLevel playerGone, player: {}", player_id);
  playerAway(player_id);
  away_players_.erase(player_id);
  hud_->setIndicatorAway(it->second.player_type, false);
  hud_->indicator(it->second.player_type).root->hide();
  wf->player_info_map.erase(player_id);
}

void BaseLevel::playerBorrowLife(const std::string& player_id) {
  auto* wf = workflow();
  if (!wf) return;
  auto it = wf->player_info_map.find(player_id);
  if (it == wf->player_info_map.end()) return;
  playEffect(kRebornSound);
  if (PlayerPivot* old = player_node_map.get(player_id)) {
    old->queue_free();
    player_node_map.erase(player_id);
  }
  it->second.lives = 1;
  hud_->setIndicatorLives(it->second.player_type, 1);
  // The borrow hint spoke to this seat: it has its life now, so the hint goes.
  if (hint_key_ == "hint_borrow" && hint_seat_ == to_int(it->second.player_type)) hideControlHint();
  PlayerPivot* back = spawnPlayer(it->second);
  if (wf->game_playing) back->show();
  if (isNetworkGame() && player_id == clientId())
    level_sync_->send(API_PLAYER_BORROW_LIFE, PlayerBorrowLifeData{player_id});
}

void BaseLevel::on_borrow_key_pressed(PlayerType player_type) {
  auto* wf = workflow();
  if (!wf) return;
  for (const auto& [id, info] : wf->player_info_map) {
    if (info.lives > 0) continue;
    bool meant = isNetworkGame() ? id == clientId() : info.player_type == player_type;
    if (!meant) continue;
    playerBorrowLife(id);
    return;
  }
}

void BaseLevel::on_borrow_touch_button_pressed() { on_borrow_key_pressed(PlayerType::P1); }

void BaseLevel::playerMeetProp(const std::string& player_id, const std::string& prop_id) {
  auto* wf = workflow();
  if (!wf) return;
  auto it = wf->player_info_map.find(player_id);
  Prop* prop = prop_node_map.get(prop_id);
  if (it == wf->player_info_map.end() || !prop) return;
  if (prop->prop_type == PropType::THROW) {
    hud_->addThrowableIcon(it->second.player_type, decideThrowableType());
    it->second.throwables += 1;
  }
  prop->queue_free();
  prop_node_map.erase(prop_id);
}

void BaseLevel::monsterKilled(const std::string& monster_id) {
  if (!monster_node_map.contains(monster_id)) return;
  if (MonsterPivot* m = monster_node_map.get(monster_id)) m->queue_free();
  monster_node_map.erase(monster_id);
  if (isRoomHost()) level_sync_->send(API_MONSTER_KILLED, MonsterKilledData{monster_id});
}

void BaseLevel::on_magic_button_pressed() {
  auto* wf = workflow();
  int64_t t = now();
  if (t - latest_magic_timestamp <= kMagicButtonInterval) {
    magic_touch_num += 1;
    log("magic_touch_num add to {}", magic_touch_num);
    if (magic_touch_num >= kMagicButtonTouchNum) {
      magic_touch_num = 0;
      playEffect(kMagicSound);
      if (wf) {
        for (auto& [id, info] : wf->player_info_map) {
          info.lives = kPlayerMagicLives;
          if (PlayerPivot* p = player_node_map.get(id)) p->setPlayerLives(kPlayerMagicLives);
          hud_->setIndicatorLives(info.player_type, kPlayerMagicLives);
        }
      }
      if (auto* progress = context()->find<GlobalProgress>()) {
        progress->updateProgress(GameScene::LEVEL_BOSS, true);
        progress->saveProgress();
      }
      log("magic takes effect, magic_touch_num reset to 0");
    }
  } else {
    magic_touch_num = 0;
    log("magic_touch_num reset to 0");
  }
  latest_magic_timestamp = t;
}

// ---------------------------------------------------------------------------------------------
// Props and throwables

void BaseLevel::on_prop_generate(bool specify_flag, PropType specify_type) {
  log("BaseLevel on_prop_generate");
  if (!isGamePlaying() || scene_ == GameScene::LEVEL0) return;
  ++prop_index;
  std::string id = std::string(PropIdPrefix) + std::to_string(prop_index);
  PropType type = specify_type;
  if (!specify_flag) {
    type = decidePropType();
    auto allowed = [this](PropType p) {
      if (scene_in_range(scene_, GameScene::LEVEL1_1, GameScene::LEVEL1_3))
        return p == PropType::BONUS || p == PropType::THROW || p == PropType::BOOST;
      if (scene_in_range(scene_, GameScene::LEVEL2_1, GameScene::LEVEL2_3))
        return p != PropType::LIFE;
      return true;
    };
    while (!allowed(type)) type = decidePropType();
  }
  Random& rng = tree()->random();
  Vec2 at;
  switch (rng.randi_range(0, 3)) {
    case 0: at = {rng.randf_range(kEdgeMargin, kViewSize.x - kEdgeMargin), kEdgeMargin}; break;
    case 1: at = {rng.randf_range(kEdgeMargin, kViewSize.x - kEdgeMargin), kViewSize.y - kEdgeMargin}; break;
    case 2: at = {kEdgeMargin, rng.randf_range(kEdgeMargin, kViewSize.y - kEdgeMargin)}; break;
    default: at = {kViewSize.x - kEdgeMargin, rng.randf_range(kEdgeMargin, kViewSize.y - kEdgeMargin)}; break;
  }
  ThrowableType throwable = decideThrowableType();
  generateProp(id, type, throwable, at);
  if (isRoomHost()) level_sync_->send(API_PROP_GENERATE, PropGenerateData{id, type, throwable, at});
}

PropType BaseLevel::decidePropType() {
  int64_t r = tree()->random().randi_range(0, 9);
  if (r <= 1) return PropType::THROW;
  if (r <= 4) return PropType::BONUS;
  if (r <= 6) return PropType::BOOST;
  if (r <= 8) return PropType::SPIKE;
  return PropType::LIFE;
}

ThrowableType BaseLevel::decideThrowableType() {
  if (scene_in_range(scene_, GameScene::LEVEL1_1, GameScene::LEVEL1_3)) return ThrowableType::BANANA;
  if (scene_in_range(scene_, GameScene::LEVEL2_1, GameScene::LEVEL2_3)) return ThrowableType::PERSIMMON;
  if (scene_in_range(scene_, GameScene::LEVEL3_1, GameScene::LEVEL3_3)) return ThrowableType::SNOWBALL;
  if (scene_ == GameScene::LEVEL_BOSS || scene_ == GameScene::LEVEL_ENDLESS) return ThrowableType::SECRET;
  return ThrowableType::BANANA;
}

void BaseLevel::generateProp(const std::string& prop_id, PropType prop_type,
                             ThrowableType throwable_type, Vec2 location) {
  log("BaseLevel generateProp");
  auto* prop = add<Prop>("Prop");
  move_child(prop, static_cast<size_t>(hud_->index_in_parent()));
  prop->prop_id = prop_id;
  prop->setType(prop_type, throwable_type);
  prop->set_position(location);
  // Its state is whole at once: a share collected before its first frame carries its id.
  prop->updateState();
  prop->control_mode = isDecidingDevice() ? ControlMode::LOCAL : ControlMode::REMOTE;
  prop_node_map.set(prop_id, prop->ref<Prop>());
  trimFieldProps();
}

void BaseLevel::trimFieldProps() {
  const size_t most = maxFieldProps();
  if (most == 0) return;
  // Every device releases the same props in the same order and sends the same ones off, so no
  // message is needed for a prop that leaves.
  std::vector<std::string> gone;
  size_t staying = 0;
  for (const auto& [id, ref] : prop_node_map) {
    if (!ref.get())
      gone.push_back(id);
    else if (!ref.get()->leaving())
      ++staying;
  }
  for (const auto& id : gone) prop_node_map.erase(id);
  for (const auto& [id, ref] : prop_node_map) {
    if (staying <= most) break;
    Prop* p = ref.get();
    if (!p || p->leaving()) continue;
    log("BaseLevel prop leaves the field, prop_id: {}", id);
    p->leave();
    --staying;
  }
}

void BaseLevel::generateThrowable(const std::string& player_id, const std::string& throwable_id,
                                  ThrowableType throwable_type, Vec2 throw_position,
                                  Vec2 direction) {
  log("BaseLevel generateThrowable, throwable_id: {}, throwable_type: {}", throwable_id,
      to_int(throwable_type));
  if (auto* wf = workflow()) {
    auto it = wf->player_info_map.find(player_id);
    if (it != wf->player_info_map.end()) {
      it->second.throwables = std::max(0, it->second.throwables - 1);
      hud_->removeLastThrowableIcon(it->second.player_type);
    }
  }
  auto* pivot = add<ThrowablePivot>("ThrowablePivot");
  move_child(pivot, static_cast<size_t>(hud_->index_in_parent()));
  pivot->setPlayerId(player_id);
  pivot->setThrowableId(throwable_id);
  pivot->setThrowableType(throwable_type);
  pivot->set_position(throw_position);
  pivot->setThrowableDirection(direction);
  bool local = !isNetworkGame() || player_id == clientId();
  pivot->setThrowableControlMode(local ? ControlMode::LOCAL : ControlMode::REMOTE);
  throwable_node_map.set(throwable_id, pivot->ref<ThrowablePivot>());
}

void BaseLevel::removeThrowable(const std::string& throwable_id) {
  log("BaseLevel removeThrowable, throwable_id: {}", throwable_id);
  if (!throwable_node_map.contains(throwable_id)) return;
  ThrowablePivot* t = throwable_node_map.get(throwable_id);
  if (!t) return;
  t->queue_free();
  throwable_node_map.erase(throwable_id);
}

void BaseLevel::showProps() {
  for (const auto& [id, ref] : prop_node_map)
    if (Prop* p = ref.get()) p->show();
}

void BaseLevel::hideProps() {
  for (const auto& [id, ref] : prop_node_map)
    if (Prop* p = ref.get()) p->hide();
}

void BaseLevel::removeProps() {
  if (isDecidingDevice() && prop_generate_timer) prop_generate_timer->stop();
  for (const auto& [id, ref] : prop_node_map)
    if (Prop* p = ref.get()) p->queue_free();
  prop_node_map.clear();
}

void BaseLevel::showMonsters() {
  for (const auto& [id, ref] : monster_node_map)
    if (MonsterPivot* m = ref.get()) m->show();
}

void BaseLevel::hideMonsters() {
  for (const auto& [id, ref] : monster_node_map)
    if (MonsterPivot* m = ref.get()) m->hide();
}

void BaseLevel::removeMonsters() {
  for (const auto& [id, ref] : monster_node_map)
    if (MonsterPivot* m = ref.get()) m->queue_free();
  monster_node_map.clear();
}

// ---------------------------------------------------------------------------------------------
// Pause, clue and completion

namespace {

// A panel pops in from half its size with a small overshoot and shrinks away quickly.
constexpr double kPopDuration = 0.2;
constexpr double kShrinkDuration = 0.1;
constexpr double kScoreCountDuration = 0.6;

void pop_in(Tween& tween, Node2D* panel, double from = 0.5, double duration = kPopDuration,
            double delay = 0.0) {
  panel->set_scale({from, from});
  tween.interpolate_value<Vec2>([panel](const Vec2& s) { panel->set_scale(s); }, {from, from},
                                {1.0, 1.0}, duration, Trans::kBack, Ease::kOut, delay);
}

void shrink_away(Tween& tween, Node2D* panel) {
  tween.interpolate_value<Vec2>([panel](const Vec2& s) { panel->set_scale(s); }, {1.0, 1.0},
                                {0.8, 0.8}, kShrinkDuration, Trans::kCubic, Ease::kInOut);
}

}  // namespace

bool BaseLevel::isPaused() const { return tree() && tree()->paused() && hud_->pauseDialog()->visible(); }

bool BaseLevel::leaveTo(GameScene scene) {
  auto* wf = workflow();
  if (!wf || leaving_) return false;
  if (!wf->transferScene(scene)) return false;  // a change already under way
  leaving_ = true;
  // Home ends this device's part in the network game: a host closes its room (telling its guests
  // first), a guest gives its seat up.
  if (scene == GameScene::HOME && wf->is_network_game) level_sync_->leaveRoom();
  if (play_open_) countPlayTime();
  wf->game_playing = false;
  return true;
}

void BaseLevel::on_pause_button_pressed() {
  log("BaseLevel on_pause_button_pressed");
  // No pausing before play starts, once the clue shows or after the end: the button is hidden.
  if (!hud_->pauseButton()->visible() || hud_->pauseDialog()->visible()) return;
  // A guest without its room pauses by itself, so that it can leave.
  if (isNetworkGame() && !level_sync_->connectionLost())
    level_sync_->send(API_PAUSE);
  else
    pause();
}

void BaseLevel::pause() {
  log("BaseLevel pause");
  if (hud_->pauseDialog()->visible() || !hud_->pauseButton()->visible() || leaving_) return;
  playEffect(kPanelSound);
  if (tree()) tree()->set_paused(true);
  pause_closing_ = false;
  hud_->pauseDialog()->show();
  pop_in(*tween_, hud_->pausePanel());
  hud_->pauseContinueButton()->grab_focus();
  auto* wf = workflow();
  if (wf && wf->advertsEnabled())
    if (auto* ads = context()->find<AdvertPlugin>()) ads->loadInterstitial(wf->build.interstitial_ad_id);
}

void BaseLevel::on_pause_continue_button_pressed() {
  log("BaseLevel on_pause_continue_button_pressed");
  if (isNetworkGame() && !level_sync_->connectionLost())
    level_sync_->send(API_PAUSE_CONTINUE);
  else
    pause_continue();
}

void BaseLevel::pause_continue() {
  if (!hud_->pauseDialog()->visible() || pause_closing_) return;
  log("BaseLevel pause_continue");
  playEffect(kClickSound);
  pause_closing_ = true;
  shrink_away(*tween_, hud_->pausePanel());
  run(pauseContinueTask());
}

Task BaseLevel::pauseContinueTask() {
  co_await wait_always(kShrinkDuration);
  pause_closing_ = false;
  hud_->pauseDialog()->hide();
  hud_->confirmDialog()->hide();
  if (tree()) tree()->set_paused(false);
}

void BaseLevel::on_pause_replay_button_pressed() {
  log("BaseLevel on_pause_replay_button_pressed");
  if (isNetworkGame())
    level_sync_->send(API_PAUSE_REPLAY);
  else
    pause_replay();
}

void BaseLevel::pause_replay() {
  auto* wf = workflow();
  if (!wf || leaving_) return;
  log("BaseLevel pause_replay");
  playEffect(kClickSound);
  if (leaveTo(wf->cur_game_scene)) revertGameInfo();
}

void BaseLevel::on_pause_setting_button_pressed() {
  log("BaseLevel on_pause_setting_button_pressed");
  playEffect(kClickSound);
  if (auto* wf = workflow()) wf->transferScene(GameScene::SETTING, true);
}

void BaseLevel::on_pause_home_button_pressed() {
  log("BaseLevel on_pause_home_button_pressed");
  playEffect(kClickSound);
  openConfirmDialog();
}

void BaseLevel::on_complete_home_button_pressed() {
  log("BaseLevel on_complete_home_button_pressed");
  playEffect(kClickSound);
  // The level is over: nothing is lost by leaving, so nobody is asked.
  if (!leaveTo(GameScene::HOME)) return;
  if (tree()) tree()->set_paused(false);
}

void BaseLevel::openConfirmDialog() {
  confirm_closing_ = false;
  hud_->confirmDialog()->show();
  pop_in(*tween_, hud_->confirmPanel());
  hud_->confirmNoButton()->grab_focus();
}

void BaseLevel::on_confirm_yes_button_pressed() {
  log("BaseLevel on_confirm_yes_button_pressed");
  // Only this device leaves, also in a network game.
  playEffect(kClickSound);
  if (!leaveTo(GameScene::HOME)) return;
  if (tree()) tree()->set_paused(false);
}

void BaseLevel::on_confirm_no_button_pressed() {
  log("BaseLevel on_confirm_no_button_pressed");
  if (!hud_->confirmDialog()->visible() || confirm_closing_) return;
  playEffect(kClickSound);
  confirm_closing_ = true;
  shrink_away(*tween_, hud_->confirmPanel());
  run(confirmNoTask());
}

Task BaseLevel::confirmNoTask() {
  co_await wait_always(kShrinkDuration);
  confirm_closing_ = false;
  hud_->confirmDialog()->hide();
  if (hud_->pauseDialog()->visible())
    hud_->pauseContinueButton()->grab_focus();
  else if (hud_->completeDialog()->visible())
    hud_->completeHomeButton()->grab_focus();
}

void BaseLevel::showClue() {
  log("BaseLevel showClue");
  playEffect(kClueFoundSound);
  is_clue_showed = true;
  if (tree()) clue_shown_at_ = tree()->clock().now();
  if (Area* clue = clue_node.get()) {
    clue->set_monitoring(true);
    clue->set_monitorable(true);
    clue->show();
    if (AnimationPlayer* a = clue_animation_player_node.get()) a->play("suspend");
  }
  removeMonsters();
  removeProps();
  hud_->pauseButton()->hide();
}

bool BaseLevel::friendlyFire() const {
  // A network game plays by the host's choice, which came with the room.
  if (auto* wf = workflow(); wf && wf->is_network_game) return wf->room_info.friendly_fire;
  auto* choices = context() ? context()->find<GlobalChoices>() : nullptr;
  return !choices || choices->friendly_fire;
}

bool BaseLevel::botSight(const std::string& player_id, BotSight& sight) {
  if (!level_ready || !tree()) return false;
  LevelBotSight::fill(*this, player_id, tree()->clock().now() - clue_shown_at_, sight);
  addBotSight(sight);
  return true;
}

void BaseLevel::sendClientShowClue() { level_sync_->send(API_SHOW_CLUE); }

void BaseLevel::networkShowClue() {
  showClue();
  if (scene_ != GameScene::LEVEL0) run(hintAfter(2.0, "hint_level_clue"));
}

void BaseLevel::on_clue_body_entered(PhysicsBody* body) {
  auto* player = dynamic_cast<Player*>(body);
  if (!player || !player->is_in_group("Player")) return;
  log("BaseLevel on_clue_body_entered by player:{}", player->player_id);
  if (!player->is_in_screen) return;
  Area* clue = clue_node.get();
  // Two players reaching it in one frame catch it once.
  if (clue && !clue->monitoring()) return;
  if (clue) {
    clue->set_monitoring(false);
    clue->set_monitorable(false);
    clue->hide();
  }
  displayClueMedal();
}

BaseLevel::ClueMedalLook BaseLevel::clueMedalLook(GameScene scene) {
  switch (scene) {
    case GameScene::LEVEL1_3: return {"clue1", "clue1_shine", "level_1_clue"};
    case GameScene::LEVEL2_3: return {"clue2", "clue2_shine", "level_2_clue"};
    case GameScene::LEVEL3_3: return {"clue3", "clue3_shine", "level_3_clue"};
    case GameScene::LEVEL_BOSS: return {"clue_boss", "clue_boss_shine", "level_boss_clue"};
    default: return {"clue0", "clue0_shine", "level_0_clue"};
  }
}

void BaseLevel::displayClueMedal() {
  log("BaseLevel displayClueMedal");
  playEffect(kClueCaughtSound);
  // The hint to go for the clue has done its work.
  hud_->controlHint()->hide();
  ClueMedalLook look = clueMedalLook(scene_);
  hud_->clueMedalSprite()->play(look.animation);
  hud_->clueMedalShine()->play(look.shine);
  hud_->clueMedalLabel()->set_key(look.label);
  run(clueMedalTask(0.5));
}

Task BaseLevel::clueMedalTask(double delay) {
  Node2D* medal = hud_->clueMedal();
  AnimatedSprite* picture = hud_->clueMedalSprite();
  Label* label = hud_->clueMedalLabel();
  Button* button = hud_->clueMedalButton();
  medal_hiding_ = false;
  medal->set_opacity(1.0);
  picture->show();
  label->set_opacity(0.0);
  label->show();
  button->hide();
  medal->show();
  // Each step waits for its own duration: the level's tween also runs hints and notices.
  tween_->interpolate_value<Vec2>([picture](const Vec2& s) { picture->set_scale(s); }, {0.3, 0.3},
                                  {1.0, 1.0}, 0.5, Trans::kCubic, Ease::kInOut);
  co_await wait_always(0.5);
  tween_->interpolate([label](double a) { label->set_opacity(a); }, 0.0, 1.0, 1.0, Trans::kCubic,
                      Ease::kInOut);
  co_await wait_always(1.0);
  co_await wait_always(delay);
  if (medal_hiding_ || !medal->visible()) co_return;
  button->show();
  if (!button->disabled()) button->grab_focus();
}

void BaseLevel::on_clue_medal_button_pressed() {
  log("BaseLevel on_clue_medal_button_pressed");
  if (isNetworkGame())
    level_sync_->send(API_HIDE_CLUE);
  else
    hideClueMedal();
}

void BaseLevel::hideClueMedal() {
  if (!hud_->clueMedal()->visible() || medal_hiding_) return;
  log("BaseLevel hideClueMedal");
  medal_hiding_ = true;
  playEffect(kClickSound);
  run(hideClueMedalTask());
}

Task BaseLevel::hideClueMedalTask() {
  Node2D* medal = hud_->clueMedal();
  hud_->clueMedalSprite()->hide();
  hud_->clueMedalButton()->hide();
  tween_->interpolate([medal](double a) { medal->set_opacity(a); }, 1.0, 0.0, 0.5, Trans::kCubic,
                      Ease::kInOut);
  co_await wait_always(0.5);
  hud_->clueMedalLabel()->hide();
  medal->hide();
  co_await wait_always(0.3);
  is_clue_found = true;
}

void BaseLevel::complete(bool is_win) {
  auto* wf = workflow();
  if (!wf) return;
  completions_.push_back(is_win);
  log("BaseLevel complete, is_win: {}", is_win);
  if (play_open_) countPlayTime();
  play_open_ = false;
  wf->game_playing = false;
  hideProps();
  auto* progress = context()->find<GlobalProgress>();
  if (is_win) {
    if (scene_ == GameScene::LEVEL1_3 && progress &&
        progress->progress.game_max_level == GameScene::LEVEL1_3)
      showUnlockNotice("ui/hud/unlock_endless.svg", "unlock_endless_scene");
  } else {
    playEffect(kLevelLostSound);
  }
  for (const auto& [id, ref] : player_node_map)
    if (PlayerPivot* p = ref.get()) p->setPlayerDisabled();
  if (isGuardedLevel())
    if (Node2D* g = guard_node.get()) g->hide();
  showCompleteDialog(is_win);
  if (is_win && isDecidingDevice() && progress) {
    progress->updateProgress(scene_, false);
    progress->saveProgress();
  }
}

std::string BaseLevel::levelTitleKey(GameScene scene) {
  switch (scene) {
    case GameScene::LEVEL0: return "level_title_0";
    case GameScene::LEVEL_BOSS: return "level_title_boss";
    case GameScene::LEVEL_ENDLESS: return "level_title_endless";
    default: break;
  }
  if (scene_in_range(scene, GameScene::LEVEL1_1, GameScene::LEVEL3_3)) {
    int n = to_int(scene) - to_int(GameScene::LEVEL1_1);
    return fmt::format("level_title_{}_{}", n / 3 + 1, n % 3 + 1);
  }
  return "";
}

GameScene BaseLevel::nextScene(GameScene scene) {
  if (!is_story_scene(scene) || scene == GameScene::LEVEL_TAIL) return GameScene::HOME;
  return static_cast<GameScene>(to_int(scene) + 1);
}

void BaseLevel::showCompleteDialog(bool is_win) {
  auto* wf = workflow();
  if (!wf) return;
  log("BaseLevel showCompleteDialog, is_win: {}", is_win);
  HUD& h = *hud_;
  h.pauseButton()->hide();
  h.magicButton()->hide();
  if (is_mobile_) {
    h.virtualJoystick()->hide();
    h.flyTouchButton()->hide();
    h.throwTouchButton()->hide();
    h.borrowTouchButton()->hide();
  }
  // The completion dialog replaces the pause dialog should both meet (a late message).
  if (h.pauseDialog()->visible()) {
    h.pauseDialog()->hide();
    if (tree()) tree()->set_paused(false);
  }
  bool ads = wf->advertsEnabled();
  bool endless = wf->game_mode == GameMode::ENDLESS;
  if (is_win) {
    h.completePicture()->set_picture("ui/panel/success.svg");
    playEffect(kLevelSummarySound);
    h.completeReplayButton()->show();
    h.nextButton()->set_visible(!endless);
    h.completeLabel()->set_key("level_passed");
    h.rebornButton()->hide();
  } else {
    h.completePicture()->set_picture(endless ? "ui/panel/game_over.svg" : "ui/panel/failure.svg");
    h.completeLabel()->set_key(endless ? "level_game_over" : "level_failed");
    h.nextButton()->hide();
    if (ads) h.rebornButton()->show();
  }
  h.levelLabel()->set_key(levelTitleKey(scene_));
  for (int i = 0; i < 4; ++i) h.playerSummary(static_cast<PlayerType>(i)).root->hide();
  int shown = 0;
  for (const auto& [id, info] : wf->player_info_map) {
    HUD::PlayerSummary& sum = h.playerSummary(info.player_type);
    sum.frame->set_picture(HUD::summaryPicture(info.player_type));
    sum.avatar->set_picture(HUD::avatarPicture(info.character_type));
    sum.lives->set_text(std::to_string(info.lives));
    sum.root->show();
    // The summaries land one after another once the panel has popped in, then the scores
    // count up to what each player earned.
    double land = kPopDuration + 0.08 * shown++;
    pop_in(*tween_, sum.root, 0.0, 0.3, land);
    Label* score = sum.score;
    int64_t earned = info.score;
    score->set_text(earned > 0 ? "0" : std::to_string(earned));
    if (earned > 0)
      tween_->interpolate(
          [score, earned](double k) {
            score->set_text(std::to_string(static_cast<int64_t>(std::llround(k * static_cast<double>(earned)))));
          },
          0.0, 1.0, kScoreCountDuration, Trans::kCubic, Ease::kOut, land + 0.3);
  }
  h.layoutCompleteButtons();
  h.layoutPlayerSummaries();
  h.completeDialog()->show();
  pop_in(*tween_, h.completePanel());
  // Enter goes on: to the next level after a win, another try after a loss (home where this
  // device may not choose those).
  Button* first = is_win ? h.nextButton() : h.completeReplayButton();
  if (!first->visible() || first->disabled()) first = h.completeHomeButton();
  first->grab_focus();
}

void BaseLevel::on_complete_replay_button_pressed() {
  log("BaseLevel on_complete_replay_button_pressed");
  if (isNetworkGame())
    level_sync_->send(API_COMPLETE_REPLAY);
  else
    complete_replay();
}

void BaseLevel::complete_replay() {
  auto* wf = workflow();
  if (!wf || leaving_) return;
  log("BaseLevel complete_replay");
  playEffect(kClickSound);
  if (leaveTo(wf->cur_game_scene)) revertGameInfo();
}

void BaseLevel::on_complete_next_button_pressed() {
  log("BaseLevel on_complete_next_button_pressed");
  if (isNetworkGame())
    level_sync_->send(API_COMPLETE_NEXT);
  else
    complete_next();
}

void BaseLevel::complete_next() {
  if (leaving_) return;
  log("BaseLevel complete_next");
  playEffect(kClickSound);
  // The records carry over as they are.
  leaveTo(nextScene(scene_));
}

void BaseLevel::on_complete_reborn_button_pressed() {
  log("BaseLevel on_complete_reborn_button_pressed");
  auto* wf = workflow();
  if (!wf || !tree()) return;
  int64_t t = now();
  double d = tree()->random().randf_range(1.0, static_cast<double>(kADClickMaxInterval));
  if (static_cast<double>(t - wf->latest_ad_click_time) < d) {
    log("BaseLevel click AD too frequently, please click after {:f} seconds", d);
    return;
  }
  wf->latest_ad_click_time = t;
  if (GlobalUtil::OSName() != "Android") return;
  if (auto* ads = context()->find<AdvertPlugin>()) ads->loadRewardVideo(wf->build.reward_video_ad_id);
}

void BaseLevel::onRewardVideoADrResult(const std::string& type) {
  log("BaseLevel onRewardVideoADrResult, type: {}", type);
  if (type == "onADLoaded") {
    if (auto* ads = context()->find<AdvertPlugin>()) ads->showRewardVideo();
  } else if (type == "onReward") {
    hud_->pauseButton()->show();
    if (isNetworkGame())
      level_sync_->send(API_COMPLETE_REBORN);
    else
      complete_reborn();
  }
}

void BaseLevel::complete_reborn() {
  auto* wf = workflow();
  if (!wf || leaving_ || !hud_->completeDialog()->visible()) return;
  log("BaseLevel complete_reborn");
  playEffect(kClickSound);
  hud_->completeDialog()->hide();
  hud_->confirmDialog()->hide();
  for (auto& [id, info] : wf->player_info_map) {
    playEffect(kRebornSound);
    info.lives = 1;
    hud_->setIndicatorLives(info.player_type, 1);
    if (PlayerPivot* old = player_node_map.get(id)) {
      old->queue_free();
      player_node_map.erase(id);
    }
    // Wrappers start hidden, and a hidden body takes no part in play.
    spawnPlayer(info)->show();
  }
  showProps();
  if (isGuardedLevel())
    if (Node2D* g = guard_node.get()) g->show();
  if (is_mobile_) {
    hud_->virtualJoystick()->show();
    hud_->flyTouchButton()->show();
    hud_->throwTouchButton()->show();
    hud_->borrowTouchButton()->show();
  }
  hud_->pauseButton()->show();
  hud_->magicButton()->show();
  start_time = now();
  play_open_ = true;
  wf->game_playing = true;
}

void BaseLevel::revertGameInfo() {
  if (auto* wf = workflow()) wf->player_info_map = init_player_info_map;
}

void BaseLevel::countPlayTime() {
  auto* wf = workflow();
  if (!wf) return;
  // Each stretch counts once: the next one starts where this one ends.
  int64_t t = now();
  wf->total_duration = bounded_add(wf->total_duration, std::max<int64_t>(0, t - start_time), kMaxTotalDuration);
  start_time = t;
}

void BaseLevel::on_archive_update(bool save_img_flag) {
  log("BaseLevel on_archive_update");
  showSaveMark();
  auto* wf = workflow();
  auto* archive = context() ? context()->find<GlobalArchive>() : nullptr;
  if (!wf || !archive) return;
  countPlayTime();
  ArchiveGameState state;
  state.is_network_game = wf->is_network_game;
  state.game_mode = wf->game_mode;
  state.game_level = wf->game_level;
  state.players = wf->player_info_map;
  state.monsters = wf->monster_info_map;
  state.total_duration = wf->total_duration;
  archive->updateCurrentArchive(state);
  archive->saveArchive(false);
  if (save_img_flag) takeArchivePicture();
}

void BaseLevel::takeArchivePicture() {
  run(archivePictureTask());
}

Task BaseLevel::archivePictureTask() {
  // The players appear at readyForPlay and fade in over a second: the picture waits for them.
  co_await wait(kArchivePictureDelay);
  // It is the next frame drawn, read just before the frame after it is drawn.
  if (!tree()) co_return;
  archive_picture_draw_.disconnect();
  auto draws = std::make_shared<int>(0);
  archive_picture_draw_ = tree()->pre_draw.connect(this, [this, draws] {
    if (++*draws < 2) return;
    archive_picture_draw_.disconnect();
    if (auto* archive = context() ? context()->find<GlobalArchive>() : nullptr) archive->saveSnapshot();
  });
}

}  // namespace zk
