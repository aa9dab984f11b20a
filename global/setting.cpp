#include "global/setting.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/color_rect.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "global/game_workflow.h"
#include "global/global_setting.h"
#include "global/scene_transition.h"

namespace zk {

Setting::Setting() : CanvasLayer("Setting", kLayer) {
  set_pause_mode(PauseMode::kAlways);  // opened from a paused level
}

void Setting::_ready() {
  auto* dim = add<ColorRect>("Dim");
  dim->set_color(Color{0.04, 0.05, 0.12, 0.72});
  auto* ui = add<Control>("UI");
  ui->set_full_rect();
  auto* panel = ui->add<ColorRect>("SettingPanel");
  panel->set_position({680, 240});
  panel->set_size({1200, 960});
  panel->set_color(Color::rgb8(255, 244, 214));
  auto* title = panel->add<Label>("Title");
  title->set_key("setting_title");
  title->set_size({1200, 160});
  title->set_font_size(80);
  title->set_align(Label::Align::kCenter);
  title->set_valign(Label::VAlign::kCenter);
  title->set_color(Color::rgb8(61, 44, 38));
  language_label_ = panel->add<Label>("LanguageOptionLabel");
  language_label_->set_position({0, 400});
  language_label_->set_size({1200, 120});
  language_label_->set_font_size(60);
  language_label_->set_align(Label::Align::kCenter);
  language_label_->set_color(Color::rgb8(61, 44, 38));

  back_button_ = ui->add<Button>("BackButton", "setting_back");
  back_button_->set_rect({1080, 1000, 400, 120});
  back_button_->pressed.connect(this, [this] { leave(); });

  if (Context* ctx = context()) {
    if (auto* t = ctx->find<SceneTransition>())
      t->setting_show.connect(this, [this] { back_button_->grab_focus(); });
    if (auto* gs = ctx->find<GlobalSetting>()) current_setting = gs->setting;
  }
  hide();
  log("Setting ready");
}

void Setting::leave() {
  if (auto* wf = context() ? context()->find<GameWorkflow>() : nullptr)
    wf->transferScene(wf->cur_game_scene, true);
}

void Setting::apply_language_label() {
  select_language_index = current_setting.language == "en" ? 1 : 0;
  if (language_label_)
    language_label_->set_key(select_language_index == 0 ? "setting_language_zh"
                                                         : "setting_language_en");
}

void Setting::loadItems() {
  log("Setting loadItems");
  Context* ctx = context();
  if (!ctx) return;
  auto* gs = ctx->find<GlobalSetting>();
  if (gs) current_setting = gs->setting;
  if (auto* window = ctx->find<Window>()) {
    window->set_fullscreen(current_setting.full_screen);
    log("window_fullscreen: {}", current_setting.full_screen);
  }
  if (auto* tr = ctx->find<Translation>()) tr->set_locale(current_setting.language);
  apply_language_label();
}

void Setting::saveItems() {
  log("Setting saveItems");
  Context* ctx = context();
  if (!ctx) return;
  if (auto* gs = ctx->find<GlobalSetting>()) {
    gs->setting = current_setting;
    gs->saveSetting();
  }
  if (auto* window = ctx->find<Window>()) {
    if (window->fullscreen() != current_setting.full_screen) {
      window->set_fullscreen(current_setting.full_screen);
    }
  }
  if (auto* tr = ctx->find<Translation>()) tr->set_locale(current_setting.language);
  if (auto* wf = ctx->find<GameWorkflow>()) {
    if (current_setting.music) {
      if (!wf->isMusicPlaying()) wf->playMusic();
    } else {
      wf->stopMusic();
    }
  }
}

}  // namespace zk
