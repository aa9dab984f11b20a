/*
 * Runs every scene change as one coroutine: fade a mask in, swap the scene or toggle the settings
 * overlay beneath it, play a title card when the destination is a level, then fade out. The
 * constructor fills a table of rows from kSceneTable, set_scene_factory adds the builders, and
 * transition reads both through row. The mask, title band and animations are built in _ready, so
 * that must have run before a change is asked for. running_ stays set from the request until the
 * mask is hidden again, which keeps two coroutines off the same nodes.
 */
#include "global/scene_transition.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animation_player.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "global/setting.h"

namespace zk {
namespace {

struct TableEntry {
  GameScene scene;
  const char* title_key;
  bool is_level;
};

// is_level alone decides in transition whether the title card plays; title_key is just the text on
// it. LEVEL_TAIL is therefore entered like HOME and LOBBY, with no card and no
// scene_transition_finished.
constexpr TableEntry kSceneTable[] = {
    {GameScene::HOME, "", false},
    {GameScene::LOBBY, "", false},
    {GameScene::LEVEL0, "level_title_0", true},
    {GameScene::LEVEL1_1, "level_title_1_1", true},
    {GameScene::LEVEL1_2, "level_title_1_2", true},
    {GameScene::LEVEL1_3, "level_title_1_3", true},
    {GameScene::LEVEL2_1, "level_title_2_1", true},
    {GameScene::LEVEL2_2, "level_title_2_2", true},
    {GameScene::LEVEL2_3, "level_title_2_3", true},
    {GameScene::LEVEL3_1, "level_title_3_1", true},
    {GameScene::LEVEL3_2, "level_title_3_2", true},
    {GameScene::LEVEL3_3, "level_title_3_3", true},
    {GameScene::LEVEL_BOSS, "level_title_boss", true},
    {GameScene::LEVEL_TAIL, "", false},
    {GameScene::LEVEL_ENDLESS, "level_title_endless", true},
};

constexpr Color kMaskColor = Color::rgb8(29, 35, 64);
constexpr Color kTitleBand = Color::rgb8(255, 244, 214);
constexpr Color kTitleInk = Color::rgb8(61, 44, 38);

}  // namespace

SceneTransition::SceneTransition() : CanvasLayer("SceneTransition", kLayer) {
  set_pause_mode(PauseMode::kAlways);  // must finish while a level is paused
  for (const TableEntry& e : kSceneTable) {
    // This index is not range-checked, unlike the ones in set_scene_factory and row, so a scene
    // listed in kSceneTable needs a value from 0 to 15 to fit table_.
    SceneRow& r = table_[static_cast<size_t>(to_int(e.scene))];
    r.title_key = e.title_key;
    r.is_level = e.is_level;
  }
}

void SceneTransition::set_scene_factory(GameScene scene, SceneFactory factory) {
  auto i = static_cast<size_t>(to_int(scene));
  // A scene outside the table is dropped without notice. A negative value turns into a huge size_t
  // and fails the same test.
  if (i < table_.size()) table_[i].factory = std::move(factory);
}

const SceneTransition::SceneRow& SceneTransition::row(GameScene scene) const {
  auto i = static_cast<size_t>(to_int(scene));
  // Out-of-range scenes get HOME's row, so the caller receives a valid reference in either case.
  return table_[i < table_.size() ? i : static_cast<size_t>(to_int(GameScene::HOME))];
}

void SceneTransition::_ready() {
  // The node names given in this method are the paths that build_animations animates, such as
  // ColorRectMask/SceneTitleArea, so the two must change together.
  mask_ = add<ColorRect>("ColorRectMask");
  mask_->set_color(kMaskColor);

  character_shadow_ = mask_->add<Sprite>("CharacterShadow", "actor/bear/idle_0.svg");
  character_shadow_->set_position({1980, 1050});
  character_shadow_->set_scale({2.6, 2.6});
  character_shadow_->set_self_modulate(Color{0.42, 0.48, 0.78, 0.55});

  title_area_ = mask_->add<Node2D>("SceneTitleArea");
  auto* band = title_area_->add<ColorRect>("Band");
  band->set_color(kTitleBand);
  band->set_size({2560, 240});
  band->set_position({0, 600});
  title_label_ = title_area_->add<Label>("Label");
  title_label_->set_position({0, 600});
  title_label_->set_size({2560, 240});
  title_label_->set_font_size(110);
  title_label_->set_color(kTitleInk);
  title_label_->set_align(Label::Align::kCenter);
  title_label_->set_valign(Label::VAlign::kCenter);

  animation_ = add<AnimationPlayer>("AnimationPlayer");
  animation_->set_root(this);
  build_animations();

  // Idle: nothing of the overlay shows.
  mask_->hide();
  title_area_->hide();
  character_shadow_->hide();
}

void SceneTransition::build_animations() {
  auto& cover = animation_->add_animation("change_scene", kCoverSeconds);
  cover.property("ColorRectMask", "opacity")
      .key(0.0, 0.0, Trans::kSine, Ease::kInOut)
      .key(kCoverSeconds, 1.0);

  // The title band sweeps in from the left, rests, and leaves to the right; the shadow drifts in.
  auto& preview = animation_->add_animation("preview_scene", kPreviewSeconds);
  // Of the 1.8 seconds, the band spends 0.45 coming in, rests until 1.4 and leaves in the last
  // 0.4.
  preview.property("ColorRectMask/SceneTitleArea", "position")
      .key(0.0, Vec2{-2560, 0}, Trans::kCubic, Ease::kOut)
      .key(0.45, Vec2{0, 0})
      .key(1.4, Vec2{0, 0}, Trans::kCubic, Ease::kIn)
      .key(kPreviewSeconds, Vec2{2560, 0});
  preview.property("ColorRectMask/CharacterShadow", "position")
      .key(0.0, Vec2{2300, 1050}, Trans::kSine, Ease::kOut)
      .key(0.6, Vec2{1980, 1050})
      .key(kPreviewSeconds, Vec2{1940, 1050});
  preview.property("ColorRectMask/CharacterShadow", "opacity")
      .key(0.0, 0.0)
      .key(0.5, 1.0)
      .key(1.4, 1.0)
      .key(kPreviewSeconds, 0.0);
}

bool SceneTransition::changeSceneSmoothly(GameScene game_scene, bool show_hide) {
  if (running_) {
    log("SceneTransition changeSceneSmoothly, refused: a transition is already running");
    return false;
  }
  // Set before the coroutine starts, so a request made during its first step is already refused.
  running_ = true;
  run(transition(game_scene, show_hide));
  return true;
}

Task SceneTransition::transition(GameScene game_scene, bool show_hide) {
  log("SceneTransition changeSceneSmoothly");
  mask_->set_opacity(0.0);
  mask_->show();
  animation_->play("change_scene");
  co_await animation_->finished();

  // This reference is used again after the co_awaits below, which works because table_ is a
  // fixed-size member array whose rows do not move.
  const SceneRow& r = row(game_scene);
  if (!show_hide) {
    title_label_->set_key("");
    // The lambda carries its own copy of the factory, so it needs neither the row nor this
    // coroutine's locals when the tree calls it.
    SceneFactory factory = r.factory;
    tree()->change_scene([factory, game_scene]() -> std::unique_ptr<Node> {
      if (factory) return factory();
      return std::make_unique<Node2D>(game_scene_name(game_scene));
    });
    if (r.is_level) {
      character_shadow_->show();
      title_area_->show();
      title_label_->set_key(r.title_key);
      animation_->play("preview_scene");
      co_await animation_->finished();
      title_area_->hide();
      character_shadow_->hide();
    } else {
      co_await wait_always(0.0);  // let the new scene enter before uncovering
    }
  } else {
    Setting* setting = context() ? context()->find<Setting>() : nullptr;
    if (game_scene == GameScene::SETTING) {
      if (setting) setting->show();
      setting_show.emit();
    } else {
      if (setting) setting->hide();
      setting_hide.emit();
    }
  }

  animation_->play_backwards("change_scene");
  co_await animation_->finished();
  mask_->hide();
  // Cleared before the signals go out, so a listener can start the next transition from its
  // handler.
  running_ = false;
  if (!show_hide && r.is_level) scene_transition_finished.emit();
  transition_ended.emit();
}

}  // namespace zk
