/*
 * Opens a level that stands on Level3's ice cliffs. With the cutscene on, startUp() itself runs
 * introduction(), which goes from the storyboard through two story phases to tutorial(), and the
 * ready signal does nothing more. With it off, the ready signal starts the music and play.
 */
#include "scene/level3_1.h"

#include "element/player.h"
#include "global/game_workflow.h"
#include "scene/story_director.h"

namespace zk {

namespace {

// What play begins with after the introduction: props and control hints.
std::vector<StoryDirector::Cue> tutorial() {
  return {
      StoryDirector::hint(5.0, "hint_cliff"),
      StoryDirector::prop(10.0, PropType::LIFE),
      StoryDirector::hint(11.0, "hint_life", "prop/life_0.svg"),
  };
}

}  // namespace

Level3_1::Level3_1() : Level3("Level3_1", GameScene::LEVEL3_1, "level/level3_1.json") {}

void Level3_1::startUp() {
  // Finds the cliffs and connects their slabs; without this call no slab would break.
  Level3::startUp();
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL3_1;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  placeGuard();
  director_ = add<StoryDirector>("level3_1");
  if (!cutsceneOn()) {
    director_->hideCast();
    return;
  }
  run(introduction());  // the storyboard plays while the fade-in ends
}

void Level3_1::setupCustomLevelScene() {
  if (cutsceneOn()) {
    return;  // the storyboard leads the introduction
  }
  director_->startMusic();
  // The life prop comes at the same time as in tutorial(), but without the hints.
  run(playWithoutIntro({{10.0, PropType::LIFE}}));
}

Task Level3_1::introduction() {
  StoryDirector* d = director_;
  co_await d->storyboard();
  d->step(d->arrival({250, 380}, PlayerEmotion::SAD, PlayerEmotion::SAD));
  co_await wait(4.5);
  co_await d->phase(1);
  allMonstersAppear();
  playEffect(kMonsterArrivalSound);
  co_await wait(1.5);
  d->step(d->reaction(true, {100, 100}, PlayerEmotion::ANGRY, PlayerEmotion::PUZZLED, true));
  co_await wait(2.5);
  co_await d->phase(2);
  d->allDisappear();
  co_await wait(1.5);
  readyForPlay();
  co_await d->schedule(tutorial());
}

}  // namespace zk
