// The gallery: every actor playing every animation, every prop, icon and panel, and every sound
// on a key (left/right picks a sound, accept or fly plays it; the gallery also plays them in turn).
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/audio/sound_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/input/input_map.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/asset_locator.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frames.h"
#include "engine/text/label.h"
#include "scene/dev_scenes.h"

namespace zk {
namespace {

// Each file contributes one cell per animation it names, so a new animation in a listed file
// appears without a change here.
const char* const kFrameFiles[] = {
    "actor/bear.frames.json",   "actor/fox.frames.json",        "actor/pig.frames.json",
    "actor/balloon.frames.json", "actor/emoji.frames.json",     "actor/crab.frames.json",
    "actor/marmot.frames.json", "actor/penguin.frames.json",    "actor/monster_balloon.frames.json",
    "actor/shark.frames.json",  "actor/cow.frames.json",        "actor/seal.frames.json",
    "actor/boss.frames.json",   "actor/boss_hand.frames.json",  "actor/boss_weak.frames.json",
    "actor/bubble.frames.json", "actor/stone.frames.json",      "actor/boss_mini.frames.json",
    "actor/throwable.frames.json", "prop/prop.frames.json",     "ui/clue/clue.frames.json"};

// Single pictures, one cell each, placed after the animations in this order.
const char* const kStills[] = {
    "ui/hud/indicator_p1.svg", "ui/hud/indicator_p2.svg", "ui/hud/indicator_p3.svg", "ui/hud/indicator_p4.svg",
    "ui/hud/indicator_p1_light.svg", "ui/hud/indicator_p2_light.svg", "ui/hud/indicator_p3_light.svg",
    "ui/hud/indicator_p4_light.svg", "ui/hud/summary_p1.svg", "ui/hud/summary_p2.svg", "ui/hud/summary_p3.svg",
    "ui/hud/summary_p4.svg", "ui/hud/rank_1.svg", "ui/hud/rank_2_focus.svg", "ui/hud/rank_3.svg", "ui/hud/rank_4.svg",
    "ui/hud/avatar_bear.svg", "ui/hud/avatar_fox.svg", "ui/hud/avatar_pig.svg", "ui/hud/throwable_banana.svg",
    "ui/hud/throwable_persimmon.svg", "ui/hud/throwable_snowball.svg", "ui/hud/throwable_secret.svg",
    "ui/hud/clock.svg", "ui/hud/save_mark.svg", "ui/hud/unlock_endless.svg", "ui/hud/unlock_pig.svg",
    "ui/hint/keyboard_move.svg", "ui/hint/keyboard_fly.svg", "ui/hint/keyboard_throw.svg",
    "ui/hint/keyboard_borrow.svg", "ui/hint/gamepad_move.svg", "ui/hint/gamepad_fly.svg",
    "ui/hint/gamepad_throw.svg", "ui/hint/gamepad_borrow.svg", "ui/hint/touch_move.svg", "ui/hint/touch_fly.svg",
    "ui/hint/touch_throw.svg", "ui/hint/touch_borrow.svg", "ui/panel/success.svg", "ui/panel/failure.svg",
    "ui/panel/game_over.svg", "prop/clue.svg", "actor/boss/arm_left.svg", "level/snowy_valley/ice_cliff_full.svg",
    "level/maple_farm/soil_bar.svg", "level/endless/space_bar1.svg", "background/meadow/hot_air_balloon.svg"};

constexpr double kCell = 150.0;  // every item is fitted into a cell of this size

// _ready lays out the grid and reads the sound list; _process then only handles sounds. Both keep
// the chosen sound in current_, which is changed through select so that the caption follows it.
class GalleryScene : public Node2D {
 public:
  GalleryScene() : Node2D("gallery") {}

 protected:
  void _ready() override {
    auto* bg = add<ColorRect>("Backdrop");
    bg->set_size({2560, 1440});
    bg->set_color(Color::rgb8(232, 226, 214));
    const AssetLocator* assets = context() ? context()->find<AssetLocator>() : nullptr;
    // Leaving here keeps sounds_ empty and player_ null; _process returns at once on an empty list
    // and so never touches the player.
    if (!assets) {
      log("Gallery ready, no asset locator: nothing to show");
      return;
    }
    int slot = 0;
    int shown = 0;
    for (const char* file : kFrameFiles) {
      auto frames = SpriteFrames::load(*assets, file);
      // Skipped before a slot is taken, so a file that fails to load leaves no hole in the grid.
      if (!frames) continue;
      // All sprites from one file share a single read-only set of frames instead of each holding a
      // copy.
      auto shared = std::make_shared<const SpriteFrames>(std::move(*frames));
      for (const auto& name : shared->names()) {
        auto* s = place<AnimatedSprite>(slot++, name);
        s->set_frames(shared);
        s->play(name);
        ++shown;
      }
    }
    for (const char* still : kStills) {
      auto* s = place<Sprite>(slot++, still);
      // The path given to place only names the node; the picture has to be set separately.
      s->set_picture(still);
      ++shown;
    }
    if (auto text = assets->read_text("sfx/sounds.json")) {
      // With exceptions turned off, malformed text yields a discarded value, which fails the
      // is_object test, and the gallery goes on without sounds.
      auto j = nlohmann::json::parse(*text, nullptr, false);
      if (j.is_object() && j.contains("sounds") && j["sounds"].is_object()) {
        for (auto it = j["sounds"].begin(); it != j["sounds"].end(); ++it) {
          // Entries that are not strings are skipped, so the get below cannot throw. The default
          // json object is sorted by key, which also fixes the order of the sounds.
          if (it.value().is_string()) sounds_.push_back({it.key(), it.value().get<std::string>()});
        }
      }
    }
    player_ = add<SoundPlayer>("Sound");
    caption_ = add<Label>("Caption");
    caption_->set_position({40, 1370});
    caption_->set_font_size(40);
    caption_->set_color(Color::rgb8(58, 40, 51));
    select(0);
    log("Gallery ready, items: {}, sounds: {}", shown, sounds_.size());
  }

  void _process(double delta) override {
    if (sounds_.empty()) return;
    const InputMap* input = context() ? context()->find<InputMap>() : nullptr;
    bool play_now = false;
    if (input) {
      // Stepping also plays the new sound at once; the comma puts both actions under the one
      // condition.
      if (input->is_action_just_pressed("ui_right")) select(current_ + 1), play_now = true;
      // Adding the size before subtracting 1 avoids unsigned wrap-around at the first sound: with
      // 10 sounds, 0 + 10 - 1 is 9, the last one.
      if (input->is_action_just_pressed("ui_left")) select(current_ + sounds_.size() - 1), play_now = true;
      if (input->is_action_just_pressed("ui_accept") || input->is_action_just_pressed("fly_j")) play_now = true;
    }
    // With nobody at the keys the sounds play one after another.
    idle_ += delta;
    // After more than 1.5 s without a sound being started, the next one is chosen and played.
    if (idle_ > 1.5) {
      select(current_ + 1);
      play_now = true;
    }
    if (play_now) {
      // Reset on every play, by key or by itself, so a key press also puts off the automatic step.
      idle_ = 0.0;
      player_->play(sounds_[current_].second);
    }
  }

 private:
  // Puts an item of type T in its own cell node, filling rows from the left. Slot 20 is column 3
  // of row 1, at x = 80 + 3 * 150 = 530 and y = 80 + 150 * 0.92 = 218.
  template <typename T>
  T* place(int slot, const std::string& name) {
    constexpr int kColumns = 17;
    auto* cell = add<Node2D>("Cell" + std::to_string(slot));
    // The division is between integers and gives the row number. Rows are 138 px apart, a little
    // tighter than the columns.
    cell->set_position({80 + (slot % kColumns) * kCell, 80 + (slot / kColumns) * kCell * 0.92});
    auto* s = cell->add<T>(name);
    // Ten px less than the cell leaves a gap between neighbours in a row.
    s->set_size({kCell - 10, kCell - 10});
    return s;
  }

  void select(size_t i) {
    // The remainder wraps a step past the end: with 10 sounds, index 10 becomes 0.
    current_ = i % sounds_.size();
    if (caption_ && !sounds_.empty()) {
      // Counted from 1 for the reader, while current_ counts from 0.
      caption_->set_text("Sound " + std::to_string(current_ + 1) + "/" + std::to_string(sounds_.size()) + ": " +
                         sounds_[current_].first + "   (left/right to choose, J or Enter to play)");
    }
  }

  // Pairs of the sound's key, shown in the caption, and its string value, handed to the player.
  std::vector<std::pair<std::string, std::string>> sounds_;
  size_t current_ = 0;
  double idle_ = 0.0;
  SoundPlayer* player_ = nullptr;
  Label* caption_ = nullptr;
};

}  // namespace

std::unique_ptr<Node> make_gallery_scene() { return std::make_unique<GalleryScene>(); }

}  // namespace zk
