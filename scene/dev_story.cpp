/*
 * Plays one story on a stage of its own. _ready() sets up the backdrop, the dialogue and the
 * storyboard, loads the script and starts play(), a coroutine that shows one part at a time and
 * sleeps until that part signals its end. Meanwhile _process() watches the dialogue and turns
 * pages left idle, which in turn lets play() move on.
 */
#include "scene/dev_story.h"

#include <utility>

#include "element/UI/dialogue.h"
#include "element/UI/storyboard.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/render/asset_locator.h"
#include "engine/render/sprite.h"
#include "engine/ui/base_button.h"

namespace zk {
namespace {

constexpr double kAutoTurn = 1.5;

// Matches by prefix, so "level1_2" gets the sea island, while "level0" and "level_tail" fall
// through to the meadow.
std::string backdrop_of(const std::string& story) {
  if (story.starts_with("level1")) return "background/sea_island/backdrop.svg";
  if (story.starts_with("level2")) return "background/maple_farm/backdrop.svg";
  if (story.starts_with("level3")) return "background/snowy_valley/backdrop.svg";
  if (story == "level_boss") return "background/boss_lair/backdrop.svg";
  return "background/meadow/backdrop.svg";
}

class StoryScene : public Node2D {
 public:
  explicit StoryScene(std::string story) : Node2D("StoryScene"), story_(std::move(story)) {}

 protected:
  void _ready() override {
    add<Sprite>("Backdrop", backdrop_of(story_))->set_centered(false);
    dialogue_ = add<Dialogue>();
    storyboard_ = add<StoryBoard>();
    // Without an asset locator script_ keeps its initial state.
    if (const auto* assets = context() ? context()->find<AssetLocator>() : nullptr)
      StoryScript::load(*assets, story_, script_);
    log("StoryScene ready, story: {}, phases: {}", story_, script_.phases.size());
    run(play());
  }

  void _process(double delta) override {
    // Turns a page nobody turned.
    if (!dialogue_->nextIndicator()->visible() || !dialogue_->isRunning()) {
      // Starting again from zero here gives every page its full wait, counted from when the next
      // indicator shows.
      waiting_ = 0.0;
      return;
    }
    waiting_ += delta;
    if (waiting_ >= kAutoTurn) {
      waiting_ = 0.0;
      dialogue_->on_next_pressed();
    }
  }

 private:
  Task play() {
    if (!script_.storyboard.empty()) {
      storyboard_->loadData(script_.storyboard);
      storyboard_->start();
      co_await until(storyboard_->story_finished);
    }
    // Phases are numbered from 1: a script with three asks for 1, 2 and 3.
    for (int phase = 1; phase <= static_cast<int>(script_.phases.size()); ++phase) {
      co_await wait(1.0);
      log("StoryScene phase {}", phase);
      dialogue_->loadData(script_.roles, script_.phase(phase));
      dialogue_->start();
      co_await until(dialogue_->dialogue_finished);
    }
    log("StoryScene finished");
  }

  std::string story_;
  StoryScript script_;
  Dialogue* dialogue_ = nullptr;
  StoryBoard* storyboard_ = nullptr;
  double waiting_ = 0.0;
};

}  // namespace

std::unique_ptr<Node> make_story_scene(const std::string& story) {
  return std::make_unique<StoryScene>(story);
}

}  // namespace zk
