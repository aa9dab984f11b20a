/*
 * Plays the story's ending without player input: a storyboard, a balloon flight over a strip of
 * background panels, then the credits. startUp() builds the scene and either starts the storyboard
 * or, with the cut-scene off, sets the final picture at once. The storyboard's end sets
 * balloon_moving, and levelPhysicsStep() flies the balloon while that flag stands. Past the right
 * edge slideStrip() clears the flag, shifts the strip by one panel, lowers scene_index and lets
 * the flight go on. At index 0 the balloon stops, and both ways end in creditsEnding().
 */
#include "scene/level_tail.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "element/UI/credits.h"
#include "element/UI/storyboard.h"
#include "element/player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/physics/kinematic_body.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/asset_locator.h"
#include "engine/render/sprite.h"
#include "global/game_workflow.h"
#include "global/global_progress.h"
#include "global/global_setting.h"

namespace zk {
namespace {

constexpr const char* kBackdrop = "background/meadow/backdrop.svg";
constexpr const char* kHotAirBalloon = "background/meadow/hot_air_balloon.svg";
constexpr const char* kEmojiFrames = "actor/emoji.frames.json";
constexpr const char* kPigUnlockPicture = "ui/hud/unlock_pig.svg";
constexpr double kBalloonScale = 1.25;
// Inside the balloon picture (its centre is the origin): the passengers' heads show between the
// ropes, their bodies behind the basket.
constexpr double kPassengerY = 164.0;
// Applied inside the balloon sprite, so it multiplies with kBalloonScale: 0.62 x 1.25 = 0.775 of
// the picture's own size.
constexpr double kPassengerScale = 0.62;
constexpr int kBalloonZ = 5;

}  // namespace

LevelTail::LevelTail() : BaseLevel("LevelTail", GameScene::LEVEL_TAIL, "level/level0.json") {}

// A local game decides for itself; in a room only the host does, so the archive and the progress
// are written on one device.
bool LevelTail::isDecidingDevice() const {
  return !isNetworkGame() || isRoomHost();
}

// The hidden pig sprite is itself the state: showThreePassengers() shows it, and no separate flag
// has to be kept in step.
bool LevelTail::hasThreePassengers() const {
  return pig_passenger_ && pig_passenger_->visible();
}

// --- The scene ---------------------------------------------------------------------------------

void LevelTail::buildBackgroundSeries() {
  // The panels replace the stage's own pictures; its solid floor lies out of the balloon's way.
  for (const char* own : {"Backdrop", "Stage"})
    if (Node* n = find(own)) n->hide();
  background_series_ = add<Node2D>("BackgroundSeries");
  for (int i = 0; i < kPanelCount; ++i) {
    auto* panel = background_series_->add<Node2D>("Background" + std::to_string(i));
    // Panel i rests at 2560 x i, so it fills the view once the strip stands at -2560 x i, which is
    // when scene_index is 4 - i.
    panel->set_position({kPanelWidth * i, 0.0});
    auto* backdrop = panel->add<Sprite>("Backdrop", kBackdrop);
    backdrop->set_centered(false);
    // Every other panel mirrored, so neighbours meet without a seam; the home meadow is the last.
    backdrop->set_flip_picture(i % 2 == 1);
  }
  // The pig waits on a little ledge in the middle panel.
  auto* middle = background_series_->find_as<Node2D>("Background2");
  auto* ledge = middle->add<Node2D>("Ledge");
  // With the pig at (1700, 868) the ledge's corner comes to (1508, 922), which puts the pig 192
  // along it, where the second middle piece starts.
  constexpr double kLedgeTop = kPigPlace.y + 62.0 - 8.0;
  constexpr double kLedgeLeft = kPigPlace.x - 192.0;
  ledge->set_position({kLedgeLeft, kLedgeTop});
  auto piece = [ledge](const char* name, double x) {
    auto* s = ledge->add<Sprite>("Piece", std::string("level/meadow/") + name + ".svg");
    s->set_centered(false);
    s->set_position({x, 0.0});
  };
  piece("platform_left", 0.0);
  piece("platform_middle", 64.0);
  piece("platform_middle", 192.0);
  piece("platform_right", 320.0);
  // Made by hand instead of through add(), so that its character, seat and NPC mark are set before
  // it enters the tree.
  auto pig = std::make_unique<Player>("PigNPC");
  pig->character_type = CharacterType::PIG;
  pig->player_type = PlayerType::P3;
  pig->is_npc = true;
  pig->set_position(kPigPlace);
  pig->set_z_index(kBalloonZ + 1);  // its cheer shows over the balloon coming for it
  // The plain pointer is taken before the move below empties the unique_ptr; from then on the
  // panel owns the pig.
  pig_ = pig.get();
  middle->add_child(std::move(pig));
}

void LevelTail::buildHotAirBalloon() {
  balloon_ = add<KinematicBody>("HotAirBalloon");
  // It flies over everything and is in nobody's way.
  balloon_->set_collision_layer(0);
  balloon_->set_collision_mask(0);
  balloon_->set_position(kStartPlace);
  balloon_->set_z_index(kBalloonZ);  // its passengers sit one step below, still over the panels
  auto* sprite = balloon_->add<Sprite>("Sprite", kHotAirBalloon);
  sprite->set_scale({kBalloonScale, kBalloonScale});
  balloon_sprite_ = sprite;
  auto* passengers = sprite->add<Node2D>("Passengers");
  passengers->set_z_index(-1);  // behind the basket
  auto passenger = [passengers](const char* name, const char* picture, double x) {
    auto* s = passengers->add<Sprite>(name, picture);
    // The place is in the picture's own units and grows with the sprite: an x of 32 ends up 40
    // from the balloon's centre.
    s->set_position({x, kPassengerY});
    s->set_scale({kPassengerScale, kPassengerScale});
    s->set_flip_picture(true);  // looking ahead, the way the balloon flies
    return s;
  };
  passenger("Bear", "actor/bear/idle_0.svg", -32.0);
  passenger("Fox", "actor/fox/idle_0.svg", 32.0);
  pig_passenger_ = passenger("Pig", "actor/pig/idle_0.svg", 0.0);
  pig_passenger_->hide();
  auto emoji = [sprite](const char* name, double x) {
    auto* e = sprite->add<AnimatedSprite>(name);
    e->set_frames_path(kEmojiFrames);
    e->set_position({x, 100.0});
    // The inverse scale, 0.8, cancels the sprite's 1.25, so the emoji keeps its own size; its
    // offset is still enlarged, 175 to 218.75.
    e->set_scale({1.0 / kBalloonScale, 1.0 / kBalloonScale});
    return e;
  };
  bear_emoji_ = emoji("BearEmoji", -175.0);
  fox_emoji_ = emoji("FoxEmoji", 175.0);
}

void LevelTail::showThreePassengers() {
  // Three in a basket for two: they squeeze up.
  if (auto* bear = balloon_sprite_->find_as<Node2D>("Passengers/Bear"))
    bear->set_position({-46.0, kPassengerY});
  if (auto* fox = balloon_sprite_->find_as<Node2D>("Passengers/Fox"))
    fox->set_position({46.0, kPassengerY});
  pig_passenger_->show();
}

// --- Start-up ----------------------------------------------------------------------------------

void LevelTail::startUp() {
  auto* wf = workflow();
  if (wf) wf->cur_game_scene = GameScene::LEVEL_TAIL;
  // The new seed comes from the old stream alone, with no clock mixed in, so the same earlier
  // state gives the same stream here.
  if (tree()) tree()->random().seed(tree()->random().next_u64());
  buildBackgroundSeries();
  buildHotAirBalloon();
  storyboard_ = add<StoryBoard>();
  credits_ = Credits::addTo(*this);
  bear_emoji_->hide();
  fox_emoji_->hide();
  // Both handlers are connected before start() is called, so no signal of the story can go
  // unheard.
  storyboard_->story_almost_finished.connect(this, [this] { on_story_almost_finished(); });
  storyboard_->story_finished.connect(this, [this] { on_story_finished(); });

  if (cutsceneOn()) {
    StoryScript script;
    if (auto* assets = context() ? context()->find<AssetLocator>() : nullptr)
      StoryScript::load(*assets, "level_tail", script);
    storyboard_->loadData(script.storyboard);
    storyboard_->start();
    return;
  }
  // Straight to the end: the friends are already home.
  log("LevelTail startUp, without the cut-scene");
  showThreePassengers();
  auto* gs = context() ? context()->find<GlobalSetting>() : nullptr;
  // No storyboard runs on this path to signal its near end, so the music is started here.
  if (wf && gs && gs->setting.music) wf->playMusic();
  scene_index = 0;
  // The place the strip reaches after four slides: -2560 x 4 = -10240, which shows the last panel
  // and matches scene_index 0.
  background_series_->set_position({-kPanelWidth * (kPanelCount - 1), 0.0});
  velocity = {};
  balloon_moving = false;
  balloon_->set_position(kRestPlace);
  set_physics_process(false);
  run(creditsEnding(kCreditsDelay));
}

void LevelTail::on_story_almost_finished() {
  log("LevelTail on_story_almost_finished");
  auto* wf = workflow();
  auto* gs = context() ? context()->find<GlobalSetting>() : nullptr;
  if (wf && gs && gs->setting.music) wf->playMusic();
}

void LevelTail::on_story_finished() {
  log("LevelTail on_story_finished");
  // The archive keeps the boss level: the ending never starts play.
  if (isDecidingDevice()) on_archive_update(true);
  showBothEmoji();
  // Until this point levelPhysicsStep() returned at once. The speed of 350 to the right is already
  // in velocity from its initial value.
  balloon_moving = true;
}

// --- The flight --------------------------------------------------------------------------------

void LevelTail::showBothEmoji() {
  run(bothEmojiTask());
}

// Counted from the start, the bear's emoji shows from 0 to 4.5 seconds and the fox's from 0.5 to
// 4.5. meetPig() reads the bear's visibility to avoid starting a second run over this one.
Task LevelTail::bothEmojiTask() {
  playEffect(Player::kEmojiPopSound);
  bear_emoji_->play("happy");
  bear_emoji_->show();
  co_await wait(kFoxEmojiDelay);
  fox_emoji_->play("happy");
  fox_emoji_->show();
  co_await wait(kEmojiSeconds);
  bear_emoji_->hide();
  fox_emoji_->hide();
}

void LevelTail::stopBalloon() {
  // The vertical part may stay as it is: no step uses it once balloon_moving is false.
  velocity.x = 0.0;
  balloon_moving = false;
}

void LevelTail::levelPhysicsStep(double /*delta*/) {
  if (!balloon_moving) return;
  // Bob about the band between the two limits while crossing the screen.
  double y = balloon_->position().y;
  if (y < top_limit)
    wander_direction = 1;
  else if (y > bottom_limit)
    wander_direction = -1;
  // The direction changes only outside the band of 640 to 650, so inside it the last push goes on.
  // The push is added per step, not scaled by the delta: from rest, 27 steps of 3 reach the limit
  // of 80.
  velocity.y += wander_direction < 0 ? -fly_force : gravity;
  velocity.y = std::clamp(velocity.y, -max_drift_speed, max_drift_speed);
  velocity = balloon_->move_and_slide(velocity);

  double x = balloon_->position().x;
  // The index starts at 4 over Background0, so 2 means Background2, the panel that holds the pig.
  if (scene_index == 2) meetPig();
  if (scene_index > 0) {
    if (x >= kPanelWidth + edge_margin) {
      // Reached at x = 2560 + 360 = 2920; the balloon then waits at -360, equally far outside the
      // left edge, and keeps its height.
      balloon_->set_position({-edge_margin, balloon_->position().y});
      run(slideStrip());
    }
  } else if (x >= kRestPlace.x) {
    log("LevelTail balloon home");
    stopBalloon();
    set_physics_process(false);
    run(creditsEnding(kCreditsDelay));
  }
}

void LevelTail::meetPig() {
  if (!pig_ || !pig_->visible()) return;
  // The pig's x is relative to its panel and the balloon's to the level. They compare directly
  // because at index 2 the strip's -5120 cancels the panel's +5120. With the pig at 1700 the
  // friends cheer from x = 1100, the pig from 1500, and it boards from 1650.
  double gap = pig_->position().x - balloon_->position().x;
  if (gap <= kCheerDistance && !bear_emoji_->visible()) showBothEmoji();
  if (gap <= kPigCheerDistance && !pig_->emoji()->visible()) pig_->showEmoji(PlayerEmotion::HAPPY);
  if (gap <= kBoardDistance) {
    log("LevelTail meetPig, the pig climbs aboard");
    // Hiding the pig also ends this method's work: the visibility test at its top returns from the
    // next step on.
    pig_->hide();
    showThreePassengers();
  }
}

Task LevelTail::slideStrip() {
  balloon_moving = false;
  Node2D* strip = background_series_;
  Vec2 from = strip->position();
  Tween::Id id = levelTween()->interpolate_value<Vec2>(
      [strip](const Vec2& p) { strip->set_position(p); }, from, from - Vec2{kPanelWidth, 0.0},
      kSlideSeconds, Trans::kCubic, Ease::kInOut);
  co_await levelTween()->finished(id);
  // Lowered only after the slide has finished and before the flight resumes, so the steps that
  // follow see an index that fits the resting strip. The first slide takes the strip from 0 to
  // -2560 and the index from 4 to 3.
  --scene_index;
  balloon_moving = true;
}

// --- The end -----------------------------------------------------------------------------------

Task LevelTail::creditsEnding(double delay) {
  co_await wait(delay);
  log("LevelTail credits");
  credits_started_ = true;
  credits_->show();
  credits_->enter(false);
  co_await wait(kUnlockDelay);
  // Guests see the credits too but stop here: saving the progress and showing the unlock notice
  // are left to the deciding device.
  if (!isDecidingDevice()) co_return;
  if (auto* progress = context() ? context()->find<GlobalProgress>() : nullptr) {
    progress->updateProgress(GameScene::LEVEL_TAIL, true);
    progress->saveProgress();
  }
  showUnlockNotice(kPigUnlockPicture, "unlock_pig_character");
}

}  // namespace zk
