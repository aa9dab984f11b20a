#include "scene/home.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "global/game_workflow.h"
#include "global/global_setting.h"
#include "global/scene_transition.h"

namespace zk {

Home::Home() : Node2D("Home") {}

void Home::_ready() {
  auto* sky = add<ColorRect>("Sky");
  sky->set_color(Color::rgb8(150, 210, 240));
  add<Sprite>("Background", "background/meadow/backdrop.svg")->set_centered(false);

  auto* ui = add<Control>("UI");
  ui->set_full_rect();
  auto* title = ui->add<Label>("GameTitle");
  title->set_key("game_title");
  title->set_position({0, 260});
  title->set_size({2560, 240});
  title->set_font_size(180);
  title->set_align(Label::Align::kCenter);
  title->set_color(Color::rgb8(255, 250, 240));
  title->set_outline(Color::rgb8(61, 44, 38), 10);

  auto* menu = ui->add<Control>("MainMenu");
  local_game_button_ = menu->add<Button>("LocalGameButton", "home_local_game");
  local_game_button_->set_rect({1030, 760, 500, 130});
  local_game_button_->pressed.connect(this, [this] { on_local_game_button_pressed(); });

  Context* ctx = context();
  auto* wf = ctx ? ctx->find<GameWorkflow>() : nullptr;
  if (wf) {
    wf->cur_game_scene = GameScene::HOME;
    wf->resetGame();
    wf->detectGamepads();
    auto* gs = ctx->find<GlobalSetting>();
    if (!gs || gs->setting.music) wf->playMusic();
  }
  if (auto* t = ctx ? ctx->find<SceneTransition>() : nullptr) {
    t->setting_hide.connect(this, [this] { local_game_button_->grab_focus(); });
  }
  local_game_button_->grab_focus();
  log("Home ready");
}

void Home::on_local_game_button_pressed() {
  log("Home on_local_game_button_pressed");
  auto* wf = context() ? context()->find<GameWorkflow>() : nullptr;
  if (!wf) return;
  // Until the lobby exists the button starts the prologue for one player on the keyboard.
  PlayerPickData seat;
  seat.client_id = std::string(ClientIdPrefix) + "0";
  seat.is_room_host = true;
  wf->player_pick_map[seat.client_id] = seat;
  wf->occupied_player_type_map[seat.player_type] = seat.character_type;
  wf->game_level = GameScene::LEVEL0;
  wf->transferScene(GameScene::LEVEL0);
}

}  // namespace zk
