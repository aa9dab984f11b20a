#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/camera.h"
#include "engine/core/signal.h"
#include "global/global_struct.h"

namespace zk {

class AnimationPlayer;
class ColorRect;
class Label;
class Sprite;

// The one full-screen overlay every scene change passes through: it covers the screen, swaps the
// scene (or shows / hides the settings overlay), shows a title card before a level, and uncovers.
class SceneTransition : public CanvasLayer {
 public:
  using SceneFactory = std::function<std::unique_ptr<Node>()>;

  struct SceneRow {
    SceneFactory factory;
    std::string title_key;  // empty: no title card
    bool is_level = false;
  };

  // Drawn above every scene and above the settings overlay, untouched by a level's camera.
  static constexpr int kLayer = 100;

  SceneTransition();

  // The scene to build for a destination; rows without a factory build an empty scene.
  void set_scene_factory(GameScene scene, SceneFactory factory);
  const SceneRow& row(GameScene scene) const;

  // Starts the fade and returns at once. The work goes on while the game runs and ends with one of
  // the notifications below. Refused (false) while a transition runs: two would share the mask.
  bool changeSceneSmoothly(GameScene game_scene, bool show_hide = false);
  bool is_running() const { return running_; }

  // The fade into a level scene has ended (never for home, lobby, the ending or the settings).
  Signal<> scene_transition_finished;
  // The settings overlay has just been shown / hidden (the screen is still covered).
  Signal<> setting_show;
  Signal<> setting_hide;
  // Any transition has ended, whatever its destination: a change refused while it ran may be
  // asked for again now.
  Signal<> transition_ended;

  // Lengths of the two animations, in seconds.
  static constexpr double kCoverSeconds = 0.4;
  static constexpr double kPreviewSeconds = 1.8;

 protected:
  void _ready() override;

 private:
  Task transition(GameScene game_scene, bool show_hide);
  void build_animations();

  std::array<SceneRow, 16> table_;
  ColorRect* mask_ = nullptr;
  Node2D* title_area_ = nullptr;
  Label* title_label_ = nullptr;
  Sprite* character_shadow_ = nullptr;
  AnimationPlayer* animation_ = nullptr;
  bool running_ = false;
};

}  // namespace zk
