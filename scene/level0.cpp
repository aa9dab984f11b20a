/*
 * Sets up the meadow, its camera, the balloon and the hand, then starts play in one of two ways.
 * With the cutscene on, startUp runs introduction(), which starts the story steps one after
 * another on a timeline and calls readyForPlay() at its end. With it off, startUp puts the scene
 * straight into its later state, and setupCustomLevelScene() starts the music and play. Both ways
 * check cutsceneOn(), so only one of them leads. The steps share the director's two players, the
 * two sprites and one tween, and each picks up where the one before left the cast.
 */
#include "scene/level0.h"

#include <numbers>

#include "element/player.h"
#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "global/game_workflow.h"
#include "scene/story_director.h"

namespace zk {

namespace {
constexpr double deg_to_rad(double deg) { return deg * std::numbers::pi / 180.0; }
}  // namespace

Level0::Level0() : BaseLevel("Level0", GameScene::LEVEL0, "level/level0.json") {}

void Level0::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL0;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerClue();

  camera_ = add<Camera>("Camera");
  camera_->set_position({1280.0, 720.0});
  camera_->set_zoom(kCameraStartZoom);
  auto* background = add<Node2D>("Background");
  hot_balloon_ = background->add<Sprite>("HotBalloon", kHotBalloonPicture);
  hot_balloon_->set_position(kHotBalloonPlace);
  boss_hand_ = background->add<Sprite>("BossHand", kBossHandPicture);
  boss_hand_->set_position(kHandStart);
  boss_hand_->hide();
  tween_ = add<Tween>("StoryTween");

  director_ = add<StoryDirector>("level0");
  // The cast stays out of sight until welcomeStep brings it in; without the cutscene nothing here
  // shows it again.
  for (Player* p : {director_->bear(), director_->fox()})
    if (p) {
      p->idle();
      p->hide();
      p->hideBalloons();
    }
  if (!cutsceneOn()) {
    // The balloon has already been taken.
    camera_->set_zoom(1.0);
    // The same place theftStep pulls the balloon to: 2250 + 900 = 3150, with the camera at the
    // zoom that zoomCamera() ends on.
    hot_balloon_->set_position(kHotBalloonPlace + Vec2{kBalloonTaken, 0.0});
    return;
  }
  run(introduction());
}

void Level0::setupCustomLevelScene() {
  if (cutsceneOn()) return;  // the storyboard leads the introduction
  director_->startMusic();
  // Play starts at once; a second later the clue hangs in the meadow.
  run([](Level0* self) -> Task {
    // The level comes in as a parameter, not a capture: a coroutine keeps its parameters in its
    // own frame, while the captures would be gone with the temporary lambda by the time wait()
    // resumes.
    self->readyForPlay();
    co_await self->wait(1.0);
    self->revealClue();
  }(this));
}

void Level0::revealClue() {
  // The host's clue; every device shows it when it comes back.
  if (isDecidingDevice()) actHereOrSend(API_SHOW_CLUE, [this] { showClue(); });
}

void Level0::zoomCamera() {
  // Starts from the current zoom, so there is no jump whatever it is. The tween isn't awaited: it
  // runs its 3.0 seconds inside the 3.5 second wait that follows in introduction().
  Camera* cam = camera_;
  tween_->interpolate([cam](double z) { cam->set_zoom(z); }, cam->zoom(), 1.0, kZoomTime,
                      Trans::kQuad, Ease::kInOut);
}

Task Level0::introduction() {
  StoryDirector* d = director_;
  co_await d->storyboard();
  // A step is started, not awaited, so the waits below run beside it and set the pace. A step that
  // grows longer needs its wait lengthened too.
  d->step(welcomeStep());
  co_await wait(5.5);
  co_await d->phase(1);
  zoomCamera();
  co_await wait(3.5);
  d->step(theftStep());
  // The fixed waits and awaited tweens in theftStep add up to 7.5 seconds, which leaves 5 of these
  // 12.5 for its three walks.
  co_await wait(12.5);
  co_await d->phase(2);
  d->step(followStep());
  co_await wait(4.5);
  co_await d->phase(3);
  d->step(clueStep());
  co_await wait(3.5);
  co_await d->phase(4);
  d->step(takeOffStep());
  co_await wait(5.5);
  d->allDisappear();
  co_await wait(1.5);
  readyForPlay();
  log("Level0 ready");
  co_await wait(2.0);
  showControlHint("", "hint_level_clue");
  co_await wait(5.0);
  // Without an icon for the device in use, the hint is left out.
  if (auto icon = deviceHintIcon("move")) showControlHint(*icon, "hint_move");
}

// The two friends come out into the meadow and are glad of the day. They walk along the top of
// the meadow's terrace, where they stand: up there the dialogue panel leaves them in sight.
Task Level0::welcomeStep() {
  StoryDirector* d = director_;
  Player* bear = d->bear();
  Player* fox = d->fox();
  // With either friend missing the step ends at once, while the timeline in introduction() goes
  // on.
  if (!bear || !fox) co_return;
  bear->appear();
  fox->appear();
  co_await wait(1.0);
  for (Player* p : {bear, fox}) {
    StoryDirector::face(p, true);
    p->walk();
  }
  // Only x changes, each friend keeping its own height; the fox stops 200 ahead of the bear.
  co_await d->moveBoth({1587.0, bear->position().y}, {1787.0, fox->position().y});
  bear->stop_animation();
  fox->stop_animation();
  co_await wait(0.5);
  StoryDirector::face(fox, false);
  co_await wait(1.0);
  co_await d->feelings(PlayerEmotion::HAPPY, PlayerEmotion::HAPPY);
  StoryDirector::face(bear, false);
  bear->idle();
  fox->idle();
}

// Walking back, the fox sees a purple hand take the family's balloon; the bear missed it.
Task Level0::theftStep() {
  StoryDirector* d = director_;
  Player* bear = d->bear();
  Player* fox = d->fox();
  if (!bear || !fox) co_return;
  for (Player* p : {bear, fox}) {
    StoryDirector::face(p, false);
    p->walk();
  }
  co_await d->moveBoth({750.0, bear->position().y}, {950.0, fox->position().y});
  bear->stop_animation();
  fox->stop_animation();
  bear->idle();
  // Hidden for the whole theft, so that only the fox is there to see it; the bear is shown again
  // once the fox has had its puzzled moment.
  bear->hide();
  fox->idle();
  co_await wait(1.0);

  Sprite* hand = boss_hand_;
  Sprite* balloon = hot_balloon_;
  hand->set_position(kHandStart);
  // The hand comes in tilted by 10 degrees and levels out only after it has arrived, hence two
  // tweens awaited in turn.
  hand->set_rotation(deg_to_rad(-10.0));
  hand->show();
  co_await tween_->finished(tween_->interpolate_value<Vec2>(
      [hand](const Vec2& p) { hand->set_position(p); }, kHandStart, kHandReach, 1.5));
  co_await tween_->finished(tween_->interpolate(
      [hand](double deg) { hand->set_rotation(deg_to_rad(deg)); }, -10.0, 0.0, 1.0));
  playEffect(kBalloonStolenSound);
  Vec2 balloon_from = balloon->position();
  // Left running on purpose: the hand's tween below covers the same 900 in the same 1.5 seconds,
  // so the two move as one, the balloon from 2250 to 3150 and the hand from 2600 to 3500. Awaiting
  // this one would make the balloon leave before the hand. Change distance or time in both
  // together.
  tween_->interpolate_value<Vec2>([balloon](const Vec2& p) { balloon->set_position(p); },
                                  balloon_from, balloon_from + Vec2{kBalloonTaken, 0.0}, 1.5);
  co_await tween_->finished(tween_->interpolate_value<Vec2>(
      [hand](const Vec2& p) { hand->set_position(p); }, kHandReach,
      kHandReach + Vec2{kBalloonTaken, 0.0}, 1.5));
  hand->hide();
  balloon->hide();
  co_await wait(0.5);

  StoryDirector::face(fox, true);
  fox->walk();
  co_await d->moveTo(fox, fox->position() + Vec2{100.0, 0.0});
  fox->stop_animation();
  fox->showEmoji(PlayerEmotion::PUZZLED);
  co_await wait(0.5);
  fox->idle();
  co_await wait(1.0);
  bear->show();
  StoryDirector::face(bear, true);
  bear->walk();
  co_await d->moveTo(bear, bear->position() + Vec2{100.0, 0.0});
  bear->stop_animation();
  bear->showEmoji(PlayerEmotion::PUZZLED);
  co_await wait(0.5);
  bear->idle();
}

// They hurry back to where the balloon stood: the bear is sad, the fox angry.
Task Level0::followStep() {
  StoryDirector* d = director_;
  Player* bear = d->bear();
  Player* fox = d->fox();
  if (!bear || !fox) co_return;
  for (Player* p : {bear, fox}) {
    StoryDirector::face(p, true);
    p->walk();
  }
  // The spots where the welcome walk ended, given as fixed places because the theft left the
  // friends elsewhere. clueStep then walks 100 further from here.
  co_await d->moveBoth({1587.0, bear->position().y}, {1787.0, fox->position().y});
  bear->stop_animation();
  fox->stop_animation();
  co_await d->feelings(PlayerEmotion::SAD, PlayerEmotion::ANGRY);
  co_await wait(1.0);
  bear->idle();
  fox->idle();
}

// Something glints where the balloon was: the first clue.
Task Level0::clueStep() {
  StoryDirector* d = director_;
  Player* bear = d->bear();
  Player* fox = d->fox();
  if (!bear || !fox) co_return;
  // Comes before the walk, so the clue can already be there as the friends step towards it.
  revealClue();
  co_await wait(0.5);
  for (Player* p : {bear, fox}) {
    StoryDirector::face(p, true);
    p->walk();
  }
  co_await d->moveBoth(bear->position() + Vec2{100.0, 0.0}, fox->position() + Vec2{100.0, 0.0});
  bear->stop_animation();
  fox->stop_animation();
  co_await wait(0.5);
  StoryDirector::face(fox, false);
  co_await wait(1.0);
  co_await d->feelings(PlayerEmotion::PUZZLED, PlayerEmotion::PUZZLED);
  co_await wait(1.0);
  bear->idle();
  fox->idle();
}

// The fox takes to the air first, the bear after it.
Task Level0::takeOffStep() {
  StoryDirector* d = director_;
  // Awaited in turn: the bear lifts off only when the fox's flight is done. flyUp() itself skips a
  // missing player.
  co_await flyUp(d->fox());
  co_await flyUp(d->bear());
}

Task Level0::flyUp(Player* who) {
  if (!who) co_return;
  who->showBalloons();
  StoryDirector::face(who, true);
  who->fly();
  who->bodyFloat();
  // 200 to the right and 600 up, since y grows downwards. Gliding starts only at the top.
  co_await director_->moveTo(who, who->position() + Vec2{200.0, -600.0});
  who->glide();
}

}  // namespace zk
