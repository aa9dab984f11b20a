#include "app/game_boot.h"

#include "engine/ui/ui_theme.h"

#include "app/net_script.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/context.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/render/asset_locator.h"
#include "engine/render/presentation.h"
#include "engine/text/translation.h"
#include "engine/ui/interaction_setup.h"
#include "global/advert_plugin.h"
#include "global/game_workflow.h"
#include "engine/audio/audio_device.h"
#include "global/global_archive.h"
#include "global/global_bindings.h"
#include "global/global_choices.h"
#include "global/global_progress.h"
#include "global/global_rank.h"
#include "global/global_setting.h"
#include "global/global_struct.h"
#include "global/global_util.h"
#include "global/global_volume.h"
#include "global/global_window.h"
#include "global/room_cell.h"
#include "global/scene_transition.h"
#include "global/setting.h"
#include "scene/scene_factory.h"

namespace zk {

std::string GameBoot::data_directory(const CommandLine& options) {
  return files::user_data_dir(options.data_dir);
}

void GameBoot::fill_local_seats(Context& context, int players, int bots) {
  auto* wf = context.find<GameWorkflow>();
  if (!wf) return;
  wf->player_pick_map.clear();
  wf->occupied_player_type_map.clear();
  // `players` people, then `bots` bots; at most four seats, and bots keep theirs when the two
  // together ask for more (so "--players 4 --bots 4" watches four bots play).
  bots = std::clamp(bots, 0, kMaxMultiplayerNum);
  int humans = std::clamp(players, 0, kMaxMultiplayerNum - bots);
  if (humans + bots == 0) humans = 1;
  int seats = humans + bots;
  for (int i = 0; i < seats; ++i) {
    PlayerPickData seat;
    seat.player_type = static_cast<PlayerType>(i);
    seat.client_id = std::string(ClientIdPrefix) + std::to_string(i);
    // The bear, the fox and the pig in turn, as the lobby offers them.
    seat.character_type = static_cast<CharacterType>(i % kMaxCharacterTypeNum);
    seat.is_room_host = i == 0;
    seat.is_bot = i >= humans;
    wf->occupied_player_type_map[seat.player_type] = seat.character_type;
    wf->player_pick_map[seat.client_id] = seat;
  }
  if (auto* input = context.find<InputMap>()) input->set_local_seat_count(humans);
}

UiTheme GameBoot::game_theme() {
  // One family of buttons across the game, the lobby's candy look: a rounded face of the blue
  // seat colour on a darker lip, the plum outline of every picture, white words outlined in plum.
  UiTheme t;
  const Color ink = Color::rgb8(58, 40, 51);
  t.button_radius = 40.0;
  t.button_normal = Color::rgb8(74, 163, 255);
  t.button_lip = Color::rgb8(47, 120, 208);
  t.button_outline = ink;
  t.button_outline_width = 5.0;
  t.text = Color::rgb8(255, 255, 255);
  t.text_outline = ink;
  t.text_outline_width = 5;
  t.panel_radius = 36.0;
  return t;
}

void GameBoot::applyChoiceOptions(Context& context, const CommandLine& options) {
  // For this run only: what the player chose in the lobby and the settings stays in the file.
  auto* choices = context.find<GlobalChoices>();
  if (!choices) return;
  if (options.friendly_fire) choices->friendly_fire = *options.friendly_fire;
  if (auto h = handlingFromName(options.handling)) choices->handling.fill(*h);
  if (auto skill = botSkillFromName(options.bot_skill)) {
    // The seats fill_local_seats gives the bots: after the people.
    int bots = std::clamp(options.bots.value_or(0), 0, kMaxMultiplayerNum);
    int humans = std::clamp(options.players.value_or(1), 0, kMaxMultiplayerNum - bots);
    if (humans + bots == 0) humans = 1;
    for (int i = humans; i < humans + bots; ++i) choices->bot_skill[static_cast<size_t>(i)] = *skill;
  }
}

bool GameBoot::boot(SceneTree& tree, Context& ctx, const CommandLine& options, bool defer_audio) {
  std::optional<GameScene> first = GameScene::HOME;
  if (!options.scene.empty()) first = game_scene_from_name(options.scene);

  std::string data_dir = data_directory(options);
  log("GameBoot boot, data dir: {}", data_dir);
  // The settings, progress and rank files' temporaries that a killed save left behind.
  for (const std::string& name : files::remove_stale_files(data_dir, files::is_atomic_temp_name))
    log("GameBoot boot, removed what a cut-short save left: {}", name);

  // Engine services the singletons use (the app may have put the presentation ones in already).
  install_presentation(ctx, compiled_asset_dir(), options.language);
  if (!ctx.find<UiTheme>()) ctx.emplace<UiTheme>(game_theme());
  setup_interaction(ctx, tree, options.headless, {}, !defer_audio);
  auto& translation = ctx.get<Translation>();
  ctx.emplace<AdvertPlugin>();

  // The game's singletons in their order of need.
  ctx.emplace<GlobalStruct>();
  auto& util = ctx.emplace<GlobalUtil>(tree.clock(), &ctx);
  ctx.emplace<GlobalSetting>(data_dir, util);
  // The player's own controls and volumes, in files of their own beside the settings.
  if (auto* input = ctx.find<InputMap>()) ctx.emplace<GlobalBindings>(data_dir, util, *input).loadBindings();
  ctx.emplace<GlobalVolume>(data_dir, util, ctx.find<AudioDevice>()).loadVolume();
  ctx.emplace<GlobalChoices>(data_dir, util).loadChoices();
  auto& kept_window = ctx.emplace<GlobalWindow>(data_dir, util);
  kept_window.loadWindow();
  // --window names this run's windowed size (not kept unless the player resizes the window).
  if (int w = 0, h = 0; std::sscanf(options.window_size.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
    kept_window.width = w;
    kept_window.height = h;
  }
  auto* transition = tree.add_persistent_node<SceneTransition>();
  ctx.provide<SceneTransition>(transition);
  register_scene_factories(*transition);
  auto setting = std::make_unique<Setting>();
  ctx.provide<Setting>(setting.get());
  tree.add_persistent(std::move(setting));
  ctx.emplace<GlobalProgress>(data_dir, util);
  ctx.emplace<GlobalArchive>(data_dir, util);
  ctx.emplace<GlobalRank>(data_dir, util);
  auto workflow = std::make_unique<GameWorkflow>();
  GameWorkflow* wf = workflow.get();
  wf->data_dir = data_dir;
  wf->transport_choice = options.transport;
  wf->net_sim_conditions = options.net_sim;
  ctx.provide<GameWorkflow>(wf);
  ctx.provide<NetSender>(&wf->hub());
  if (options.port) wf->net.server_port = *options.port;
  tree.add_persistent(std::move(workflow));  // runs its start-up now
  auto room_cell = std::make_unique<RoomCell>(*wf);
  ctx.provide<RoomCell>(room_cell.get());
  tree.add_persistent(std::move(room_cell));

  // Development entry points that skip the menus.
  auto* gs = ctx.find<GlobalSetting>();
  if (options.cutscene && gs) gs->setting.cutscene = *options.cutscene;
  if (!options.language.empty()) {
    if (gs) gs->setting.language = options.language;
    translation.set_locale(options.language);
  }
  if (options.cutscene || !options.language.empty()) ctx.get<Setting>().reloadWorkingCopy();
  applyChoiceOptions(ctx, options);
  if (!first || *first == GameScene::SETTING) return false;  // a developer scene, or none
  if (options.host || !options.join.empty()) {
    // A scripted network game: through the network lobby, as a player would.
    wf->is_network_game = true;
    if (options.host && *first != GameScene::HOME && *first != GameScene::LOBBY) {
      wf->game_mode = *first == GameScene::LEVEL_ENDLESS ? GameMode::ENDLESS : GameMode::STORY;
      wf->game_level = *first;
      wf->is_new_game = true;
    }
    auto script = std::make_unique<NetScript>(options);
#ifdef __EMSCRIPTEN__
    // A page opens on the home screen, then joins the room of the host that served it.
    if (!options.host && *first == GameScene::HOME) {
      script->set_home_first(1.5);
      tree.add_persistent(std::move(script));
      wf->pre_game_scene = wf->cur_game_scene;
      wf->cur_game_scene = GameScene::HOME;
      if (const auto& factory = transition->row(GameScene::HOME).factory) tree.change_scene(factory);
      return true;
    }
#endif
    tree.add_persistent(std::move(script));
    wf->transferScene(GameScene::LOBBY);
    return true;
  }
  if (*first != GameScene::HOME && *first != GameScene::LOBBY) {
    wf->game_mode = *first == GameScene::LEVEL_ENDLESS ? GameMode::ENDLESS : GameMode::STORY;
    wf->game_level = *first;
    wf->is_new_game = true;
    fill_local_seats(ctx, options.players.value_or(1), options.bots.value_or(0));
  }
  if (*first == GameScene::HOME) {
    // Start-up shows the home straight away (it enters at the end of the first frame, and its
    // pictures are rasterised before that frame is drawn); later visits come through the fade.
    wf->pre_game_scene = wf->cur_game_scene;
    wf->cur_game_scene = GameScene::HOME;
    if (const auto& factory = transition->row(GameScene::HOME).factory)
      tree.change_scene(factory);
    else
      wf->transferScene(*first);
    return true;
  }
  wf->transferScene(*first);
  return true;
}

}  // namespace zk
