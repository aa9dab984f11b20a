/*
 * Plays a story level's introduction with puppets that are children of the level, not of this
 * node. _ready builds the dialogue, storyboard, tween and skip hint, loads the script and places
 * the cast; the level then awaits or starts the coroutine steps. Steps that drive the scene mark
 * it as scripted while play has not begun, and the mark falls once the workflow reports play. A
 * skip runs the same steps fast instead of jumping over them, and endSkip takes back its speed,
 * silence and cover. Cast pointers stay null without a level, so the movement steps test them
 * first.
 */
#include "scene/story_director.h"

#include <memory>
#include <utility>

#include "element/UI/dialogue.h"
#include "element/UI/hud.h"
#include "element/UI/skip_hint.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/core/context.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/render/asset_locator.h"
#include "global/game_workflow.h"
#include "global/global_setting.h"
#include "scene/base_level.h"

namespace zk {

StoryDirector::StoryDirector(std::string story, bool with_pig)
    : Node("StoryDirector"), story_(std::move(story)), with_pig_(with_pig) {}

// The cast is repeated only when the parent differs from the remembered one. A parent that is no
// BaseLevel is remembered too and gives null, so callers must test the result.
BaseLevel* StoryDirector::level() const {
  Node* p = parent();
  if (!p) return nullptr;
  if (level_parent_.get() != p) {
    level_parent_ = p->ref<Node>();
    level_ = dynamic_cast<BaseLevel*>(p);
  }
  return level_;
}

Vec2 StoryDirector::startPlace(const char* npc, Vec2 fallback) const {
  if (BaseLevel* lv = level())
    if (auto p = lv->layout().npcPlace(npc)) return *p;
  return fallback;
}

void StoryDirector::_ready() {
  dialogue_ = add<Dialogue>();
  storyboard_ = add<StoryBoard>();
  tween_ = add<Tween>("Tween");
  skip_hint_ = add<SkipHint>();
  skip_hint_->skip_requested.connect(this, [this] { skipScene(); });
  if (const auto* assets = context() ? context()->find<AssetLocator>() : nullptr)
    StoryScript::load(*assets, story_, script_);
  BaseLevel* lv = level();
  // The bear is placed first because the others fall back to spots beside it: with the bear at
  // (300, 350) the fox lands at (500, 300) and the pig at (100, 350).
  Vec2 bear_place = startPlace("BearNPC", lv ? lv->layout().bornPlace(PlayerType::P1) : Vec2{});
  bear_ = addCharacter("BearNPC", CharacterType::BEAR, PlayerType::P1, bear_place);
  fox_ = addCharacter("FoxNPC", CharacterType::FOX, PlayerType::P2,
                      startPlace("FoxNPC", bear_place + Vec2{200.0, -50.0}));
  if (with_pig_)
    pig_ = addCharacter("PigNPC", CharacterType::PIG, PlayerType::P3,
                        startPlace("PigNPC", bear_place + Vec2{-200.0, 0.0}));
  log("StoryDirector ready, story: {}, storyboard lines: {}, phases: {}", story_,
      script_.storyboard.size(), script_.phases.size());
}

Player* StoryDirector::addCharacter(const char* name, CharacterType character, PlayerType type,
                                    Vec2 place) {
  BaseLevel* lv = level();
  if (!lv) return nullptr;
  auto body = std::make_unique<Player>(name);
  body->character_type = character;
  body->player_type = type;
  body->is_npc = true;
  body->set_position(place);
  // The plain pointer is taken before the move, which leaves body empty; from then on the level
  // owns the puppet.
  Player* p = body.get();
  lv->add_child(std::move(body));
  // Under the HUD, like the players.
  if (HUD* hud = lv->hud()) lv->move_child(p, static_cast<size_t>(hud->index_in_parent()));
  p->showBalloons();
  return p;
}

bool StoryDirector::nobodyTurnsPages(const BaseLevel& lv, const GameWorkflow& wf) {
  // In a network game only the host turns the pages every device waits for; a host whose own
  // seat the bot rule plays has nobody at the keys to do it.
  if (!wf.is_network_game || !wf.is_room_host) return false;
  // The picked seat is asked first. If it does not say bot, the player in the level decides, and
  // with no player there the pages are left to somebody at the keys.
  auto seat = wf.player_pick_map.find(wf.client_id);
  if (seat != wf.player_pick_map.end() && seat->second.is_bot) return true;
  if (PlayerPivot* pivot = lv.player_node_map.get(wf.client_id))
    if (const Player* p = pivot->getPlayer()) return p->is_bot;
  return false;
}

// --- Skipping ----------------------------------------------------------------------------------

void StoryDirector::markScripted() {
  BaseLevel* lv = level();
  GameWorkflow* wf = lv ? lv->workflow() : nullptr;
  // Steps run after play has begun leave the flag alone, so they cannot make a running game
  // skippable.
  if (wf && !wf->game_playing) scripted_ = true;
}

void StoryDirector::_process(double delta) {
  BaseLevel* lv = level();
  GameWorkflow* wf = lv ? lv->workflow() : nullptr;
  if (!wf) return;
  if (scripted_ && wf->game_playing) {
    scripted_ = false;
    if (skipping_) endSkip();
  }
  // Told anew each frame, because the host's seat can pass to or from the bot rule while the lines
  // are showing.
  dialogue_->setTurnsItself(nobodyTurnsPages(*lv, *wf));
  if (skipping_) {
    skip_time_ += delta;
    if (skip_time_ > kSkipLimit) {
      // Only the skip ends here. The scene stays scripted, so in a local game the hint below
      // becomes available again and another skip can be asked for.
      log("StoryDirector skip, play did not start: the scene runs on at its own pace");
      endSkip();
    }
  }
  skip_hint_->setAvailable(scripted_ && !skipping_ && !wf->is_network_game);
}

void StoryDirector::skipScene() {
  BaseLevel* lv = level();
  GameWorkflow* wf = lv ? lv->workflow() : nullptr;
  // The test for a skip already running also guards the saved volume: a second pass would store
  // the muted 0 and endSkip would restore silence.
  if (!scripted_ || skipping_ || !wf || wf->is_network_game || !tree()) return;
  log("StoryDirector skipScene, story: {}, phase: {}", story_, dialogue_phase);
  skipping_ = true;
  skip_time_ = 0.0;
  skip_hint_->setAvailable(false);
  skip_hint_->setCovered(true);
  dialogue_->setAutoAdvance(true);
  // What the scene would have said on its way is not heard.
  if (auto* audio = context()->find<AudioDevice>()) {
    effects_volume_before_skip_ = audio->effectsVolume();
    audio->setEffectsVolume(0.0f);
  }
  // Play starts inside a frame: the fast frames stop at the end of that very frame.
  skip_frames_ = tree()->frame_finished.connect([this] {
    // Level and workflow are looked up again on each frame, since this callback runs long after
    // skipScene has returned and its local pointers may no longer hold.
    BaseLevel* level_now = level();
    GameWorkflow* workflow_now = level_now ? level_now->workflow() : nullptr;
    if (workflow_now && workflow_now->game_playing) {
      scripted_ = false;
      endSkip();
    }
  });
  tree()->set_fast_forward(true);
}

// Reached from _process, from the frame callback and from _exit_tree; the first call does the work
// and later ones return at the flag. Tree and context are tested because the director may be on
// its way out.
void StoryDirector::endSkip() {
  if (!skipping_) return;
  log("StoryDirector skip finished, story: {}", story_);
  skipping_ = false;
  skip_frames_.disconnect();
  if (tree()) tree()->set_fast_forward(false);
  dialogue_->setAutoAdvance(false);
  skip_hint_->setCovered(false);
  if (auto* audio = context() ? context()->find<AudioDevice>() : nullptr)
    audio->setEffectsVolume(effects_volume_before_skip_);
}

void StoryDirector::_exit_tree() {
  // Ends a running skip before leaving, so the tree's fast forward and the muted effects do not
  // outlive the director.
  endSkip();
  Node::_exit_tree();
}

// --- Coroutine steps ---------------------------------------------------------------------------

Task StoryDirector::baseReady() {
  markScripted();
  BaseLevel* lv = level();
  // A level that is already set up goes straight on; the signal is awaited only while the flag is
  // still down.
  if (lv && !lv->base_level_ready) co_await until(lv->on_base_level_ready);
}

Task StoryDirector::storyboard(bool start_music) {
  log("StoryDirector storyboard, {} lines", script_.storyboard.size());
  markScripted();
  if (start_music)
    storyboard_->story_almost_finished.connect_once([this] { run(musicLater()); });
  // Loading and starting come after the music hook is connected, so an early signal is not missed.
  storyboard_->loadData(script_.storyboard);
  BaseLevel* lv = level();
  GameWorkflow* wf = lv ? lv->workflow() : nullptr;
  // Played again right after itself (a replay): the story is known, the level shows at once.
  if (wf && wf->pre_game_scene == wf->cur_game_scene)
    storyboard_->skip();
  else
    storyboard_->start();
  // The storyboard may already be over here, after skip() for instance; waiting for its end then
  // could last for good.
  if (storyboard_->isPlaying()) co_await until(storyboard_->story_finished);
  co_await baseReady();
}

Task StoryDirector::musicLater() {
  co_await wait(kMusicDelay);
  startMusic();
}

void StoryDirector::startMusic() {
  auto* gs = context() ? context()->find<GlobalSetting>() : nullptr;
  BaseLevel* lv = level();
  GameWorkflow* wf = lv ? lv->workflow() : nullptr;
  if (wf && gs && gs->setting.music) wf->playMusic();
}

Task StoryDirector::phase(int n) {
  markScripted();
  dialogue_phase = n;
  log("StoryDirector phase {} of {}", n, story_);
  dialogue_->loadData(script_.roles, script_.phase(n));
  dialogue_->start();
  // A phase that is not running after start() is passed over, so the introduction does not wait
  // for a dismissal that cannot come.
  if (dialogue_->isRunning()) co_await until(dialogue_->dialogue_finished);
}

void StoryDirector::step(Task cut_scene_step) {
  markScripted();
  // The task is moved into run(), which keeps it going after this call returns; the level's own
  // waits must be long enough to cover it.
  run(std::move(cut_scene_step));
}

// --- Pieces ------------------------------------------------------------------------------------

void StoryDirector::face(Player* who, bool right) {
  if (!who) return;
  who->face_direction = {right ? 1.0 : -1.0, 0.0};
  // A puppet turns on every device by itself: nothing is sent.
  who->updateToward();
}

Task StoryDirector::moveTo(Player* who, Vec2 to) {
  if (!who) co_return;
  Vec2 from = who->position();
  // Duration follows distance: 500 pixels at 250 per second take 2 seconds. A puppet already at
  // its target returns below without a tween.
  double seconds = (to - from).length() / kMoveSpeed;
  if (seconds <= 0.0) co_return;
  auto id = tween_->interpolate_value<Vec2>([who](const Vec2& p) { who->set_position(p); }, from,
                                            to, seconds, Trans::kLinear, Ease::kInOut);
  co_await tween_->finished(id);
}

Task StoryDirector::moveBoth(Vec2 bear_to, Vec2 fox_to) {
  if (!bear_ || !fox_) co_return;
  Vec2 bear_from = bear_->position();
  Vec2 fox_from = fox_->position();
  // The bear's distance alone sets the time. If it flies 500 pixels and the fox 250, both take 2
  // seconds and the fox moves at half speed. A bear that stays put gives 0, and the fox is set at
  // its goal at once.
  double seconds = (bear_to - bear_from).length() / kMoveSpeed;
  if (seconds <= 0.0) {
    fox_->set_position(fox_to);
    co_return;
  }
  Player* bear = bear_;
  Player* fox = fox_;
  tween_->interpolate_value<Vec2>([bear](const Vec2& p) { bear->set_position(p); }, bear_from,
                                  bear_to, seconds, Trans::kLinear, Ease::kInOut);
  auto id = tween_->interpolate_value<Vec2>([fox](const Vec2& p) { fox->set_position(p); },
                                            fox_from, fox_to, seconds, Trans::kLinear,
                                            Ease::kInOut);
  // Both tweens start together with equal length, so waiting for the fox's covers the bear's.
  co_await tween_->finished(id);
}

Task StoryDirector::feelings(PlayerEmotion bear_feeling, PlayerEmotion fox_feeling) {
  if (bear_) bear_->showEmoji(bear_feeling);
  // The gaps pass even when a puppet is missing, so this step takes 1 second either way.
  co_await wait(kEmotionGap);
  if (fox_) fox_->showEmoji(fox_feeling);
  co_await wait(kEmotionGap);
}

void StoryDirector::allDisappear() {
  for (Player* p : {bear_, fox_, pig_})
    if (p) p->disappear();
}

void StoryDirector::hideCast() {
  for (Player* p : {bear_, fox_, pig_})
    if (p) p->hide();
}

// Takes the bear's flying time plus 2 seconds: one of gliding and one for the feelings. A 500
// pixel flight lasts about 4 seconds, which a level that starts it with step() has to allow for.
Task StoryDirector::flight(Vec2 bear_to, Vec2 fox_to, PlayerEmotion bear_feeling,
                           PlayerEmotion fox_feeling, bool fox_turns) {
  if (!bear_ || !fox_) co_return;
  for (Player* p : {bear_, fox_}) {
    p->bodyFloat();
    face(p, true);
    p->fly();
  }
  co_await moveBoth(bear_to, fox_to);
  bear_->glide();
  fox_->glide();
  if (fox_turns) face(fox_, false);
  co_await wait(1.0);
  co_await feelings(bear_feeling, fox_feeling);
  face(bear_, false);
  if (!fox_turns) face(fox_, false);
  bear_->idle();
  fox_->idle();
}

Task StoryDirector::arrival(Vec2 bear_target, PlayerEmotion bear_feeling,
                            PlayerEmotion fox_feeling, bool fox_turns) {
  if (!bear_ || !fox_) co_return;
  // The bear's current position serves only when the stage names no start place. The fox's goal
  // keeps the same 200 right and 50 up: a target of (300, 350) sends it to (500, 300).
  Vec2 bear_start = startPlace("BearNPC", bear_->position());
  bear_->set_position(bear_start);
  fox_->set_position(startPlace("FoxNPC", bear_start + Vec2{200.0, -50.0}));
  co_await flight(bear_target, bear_target + Vec2{200.0, -50.0}, bear_feeling, fox_feeling,
                  fox_turns);
}

Task StoryDirector::arrivalBy(Vec2 offset, PlayerEmotion bear_feeling, PlayerEmotion fox_feeling,
                              bool fox_turns) {
  if (!bear_ || !fox_) co_return;
  // The offset counts from the stage's start places, to which both are moved first, and from the
  // bear's current position only where the stage has none.
  Vec2 bear_start = startPlace("BearNPC", bear_->position());
  Vec2 fox_start = startPlace("FoxNPC", bear_start + Vec2{200.0, -50.0});
  bear_->set_position(bear_start);
  fox_->set_position(fox_start);
  co_await flight(bear_start + offset, fox_start + offset, bear_feeling, fox_feeling, fox_turns);
}

Task StoryDirector::reaction(bool face_right, Vec2 offset, PlayerEmotion bear_feeling,
                             PlayerEmotion fox_feeling, bool bear_faces_left) {
  co_await flyApart(offset, face_right, offset, face_right, bear_feeling, fox_feeling,
                    bear_faces_left);
}

Task StoryDirector::flyApart(Vec2 bear_by, bool bear_right, Vec2 fox_by, bool fox_right,
                             PlayerEmotion bear_feeling, PlayerEmotion fox_feeling,
                             bool bear_faces_left) {
  if (!bear_ || !fox_) co_return;
  face(bear_, bear_right);
  face(fox_, fox_right);
  bear_->fly();
  fox_->fly();
  // The bear's offset sets the time for both, so a zero bear_by makes the fox jump to its end
  // point instead of flying.
  co_await moveBoth(bear_->position() + bear_by, fox_->position() + fox_by);
  bear_->glide();
  fox_->glide();
  co_await wait(1.0);
  co_await feelings(bear_feeling, fox_feeling);
  if (bear_faces_left) face(bear_, false);
  bear_->idle();
  fox_->idle();
}

// Cue times count from the call and should rise. With cues at 2, 5 and 5 the waits are 2, 3 and
// none; a cue earlier than the one before it runs at once. The list is taken by value so that it
// lives through the waits.
Task StoryDirector::schedule(std::vector<Cue> cues) {
  BaseLevel* lv = level();
  if (!lv) co_return;
  double at = 0.0;
  for (const Cue& cue : cues) {
    if (cue.at > at) co_await wait(cue.at - at);
    at = std::max(at, cue.at);
    if (cue.prop) {
      // Other devices pass over a prop cue without emitting anything, but still keep its time.
      if (lv->isDecidingDevice()) lv->on_prop_generate(true, *cue.prop);
      continue;
    }
    if (!cue.family) {
      lv->showControlHint(cue.icon, cue.hint);
    } else if (auto icon = lv->deviceHintIcon(cue.icon)) {
      lv->showControlHint(*icon, cue.hint);
    }
  }
}

}  // namespace zk
