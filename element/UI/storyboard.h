#pragma once

#include <array>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "element/UI/dialogue.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/render/camera.h"

namespace zk {

class AssetLocator;
class ColorRect;
class Label;
class Node2D;
class Sprite;
class Tween;

using StoryData = std::vector<StoryText>;

// The story of one scene as the game ships it, asset/story/<scene>.json:
//   {"storyboard": [{"zh": "...", "en": "..."}, ...],
//    "roles": {"role_bear": "actor/bear/idle_0.svg", ...},
//    "phases": [[{"role": "role_bear", "side": "left", "text": {"zh": "...", "en": "..."}}, ...],
//               ...]}
// Every key is optional (a level without a storyboard leaves it out); every phase line's role
// must have a portrait in "roles".
struct StoryScript {
  static constexpr size_t kMaxFileBytes = 1 << 20;

  StoryData storyboard;
  RoleMap roles;
  std::vector<DialogueContent> phases;

  // The lines of dialogue phase `phase` (1 = the first); empty when the script has none.
  DialogueContent phase(int phase) const;

  // Reads "story/<scene>.json". A missing or malformed file is logged with the reason and leaves
  // `out` empty: the scene then plays no story instead of stopping.
  static bool load(const AssetLocator& assets, std::string_view scene, StoryScript& out);
  static bool parse(std::string_view json_text, std::string_view origin, StoryScript& out);
};

// The narration that opens a chapter: on a black screen short lines fade in one below the
// other; after the last one the text, then the black mask, fade away and reveal the level.
// story_almost_finished is emitted when the fading away begins, story_finished when the level is
// fully revealed, 3 s later. Plays once per scene. Drawn above the level, its camera, the HUD and
// the dialogue; stops with the game while it is paused.
class StoryBoard : public CanvasLayer {
 public:
  static constexpr int kLayer = 30;
  static constexpr double kFirstLineDelay = 1.5;
  static constexpr double kLineFadeIn = 1.5;
  static constexpr double kFadeOutDelay = 1.0;
  static constexpr double kTextFadeOut = 1.0;
  static constexpr double kMaskFadeOut = 2.0;
  static constexpr int kFontSizeZh = 50;
  static constexpr int kFontSizeEn = 40;
  static constexpr double kLineSpacing = 110.0;
  // The lines' column, between the two figures of the shadow picture.
  static constexpr double kLineWidth = 1700.0;
  static constexpr const char* kShadowPicture = "story/ui/character_shadow.svg";
  // The two figures of the shadow picture (the bear and the fox with their balloons).
  static constexpr std::array<Rect, 2> kShadowFigures{Rect{118.0, 712.0, 264.0, 568.0},
                                                      Rect{2158.0, 672.0, 362.0, 568.0}};

  StoryBoard();

  void loadData(StoryData story_data);
  // Removes and frees every line label.
  void clearData();
  // Plays the storyboard; returns at once.
  void start();
  // Ends at once as a played storyboard ends: both notifications, the level revealed (a replay).
  void skip();

  Signal<> story_almost_finished;
  Signal<> story_finished;

  const StoryData& storyData() const { return story_data_; }
  bool isPlaying() const { return playing_; }
  bool hasPlayed() const { return played_; }
  // "zh" or "en", from the settings (or the translation table when there are none).
  std::string currentLanguage() const;
  static int fontSizeFor(std::string_view language);
  // One narration line ("story_line_label"): centred white text, transparent until faded in.
  static std::unique_ptr<Label> makeLineLabel(const std::string& text, std::string_view language);

  // --- Elements, by the names they carry ----------------------------------------------------
  ColorRect* maskLayer() const { return mask_; }
  Node2D* narrationContainer() const { return container_; }
  Sprite* characterShadow() const { return shadow_; }
  Tween* tween() const { return tween_; }
  // The line labels shown so far, top to bottom.
  std::vector<Label*> lineLabels() const;

 protected:
  void _ready() override;

 private:
  Task play();
  Task finish();

  StoryData story_data_;
  bool playing_ = false;
  bool played_ = false;
  ColorRect* mask_ = nullptr;
  Node2D* container_ = nullptr;
  Sprite* shadow_ = nullptr;
  Tween* tween_ = nullptr;
};

}  // namespace zk
