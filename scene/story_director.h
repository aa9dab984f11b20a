#pragma once

#include <optional>
#include <string>
#include <vector>

#include "element/UI/storyboard.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/task.h"
#include "global/global_struct.h"

namespace zk {

class BaseLevel;
class GameWorkflow;
class Dialogue;
class Player;
class SkipHint;
class StoryBoard;

// The introduction of a story level: its storyboard, its dialogue player, the lines of
// asset/story/<story>.json and the story characters ("BearNPC", "FoxNPC" and, where the level
// has one, "PigNPC") as puppets in the level at the stage's story places.
//
// A level adds one in its start-up step and writes its introduction as a script of steps:
//
//   co_await director->storyboard();   // or baseReady() in a level without a storyboard
//   director->step(director->arrival({300, 350}, HAPPY, HAPPY));
//   co_await wait(4.5);
//   co_await director->phase(1);
//   ...
//
// Cut-scene steps are started with step() and not waited for: the level's own fixed waits set
// the pace. A missing or broken story file leaves the script empty; the introduction then runs
// through its steps without lines and play still starts.
class StoryDirector : public Node {
 public:
  // Speed of the characters' walking and flying, pixels per second.
  static constexpr double kMoveSpeed = 250.0;
  static constexpr double kEmotionGap = 0.5;
  static constexpr double kMusicDelay = 2.0;

  // `story` names the script ("level1_1"); `with_pig` adds the pig.
  explicit StoryDirector(std::string story, bool with_pig = false);

  // The number of the dialogue phase reached, 0 before the first.
  int dialogue_phase = 0;

  // A scripted scene runs from the director's first step until play starts (again). In a local
  // game holding the skip key plays the rest of it out at once, behind a cover, and play starts
  // where its end would have started it.
  bool inScriptedScene() const { return scripted_; }
  bool skipping() const { return skipping_; }
  void skipScene();
  SkipHint* skipHint() const { return skip_hint_; }
  // Longest a skipped scene may run on before play must have started.
  static constexpr double kSkipLimit = 300.0;

  // --- Coroutine steps ----------------------------------------------------------------------
  // Plays the storyboard; the music starts 2 s after it begins to fade (with `start_music`);
  // returns when the level is revealed and the level's base set-up is done.
  Task storyboard(bool start_music = true);
  // Returns once the level's base set-up is done.
  Task baseReady();
  // Sets the phase, plays its lines and returns after the last one was dismissed.
  Task phase(int n);
  // Starts a cut-scene step; it runs on while the level waits its own time.
  void step(Task cut_scene_step);

  // Arrival: from their start places both fly to the target (the fox 200 right, 50 higher),
  // glide, turn to each other and show their feelings, then idle. `fox_turns` false keeps the
  // fox looking right after the glide.
  Task arrival(Vec2 bear_target, PlayerEmotion bear_feeling, PlayerEmotion fox_feeling,
               bool fox_turns = true);
  // The same flight by an offset from where they stand.
  Task arrivalBy(Vec2 offset, PlayerEmotion bear_feeling, PlayerEmotion fox_feeling,
                 bool fox_turns = true);
  // Reaction: both face a way, fly by `offset`, glide, a second later show their feelings; the
  // bear then faces left where `bear_faces_left`; both idle.
  Task reaction(bool face_right, Vec2 offset, PlayerEmotion bear_feeling,
                PlayerEmotion fox_feeling, bool bear_faces_left);

  // From where they stand both face right, fly to their points, glide (the fox turning left
  // unless `fox_turns` is false), show their feelings a second later, face left and idle.
  Task flight(Vec2 bear_to, Vec2 fox_to, PlayerEmotion bear_feeling, PlayerEmotion fox_feeling,
              bool fox_turns = true);
  // Each faces its own way and flies by its own offset (in the bear's time); they glide, show
  // their feelings a second later and idle; the bear then faces left where `bear_faces_left`.
  Task flyApart(Vec2 bear_by, bool bear_right, Vec2 fox_by, bool fox_right,
                PlayerEmotion bear_feeling, PlayerEmotion fox_feeling, bool bear_faces_left);

  // --- Pieces of steps ----------------------------------------------------------------------
  // Bear and fox move together, linearly, both in the time the bear needs at kMoveSpeed.
  Task moveBoth(Vec2 bear_to, Vec2 fox_to);
  // One character, linearly at kMoveSpeed.
  Task moveTo(Player* who, Vec2 to);
  // The bear's feeling, 0.5 s, the fox's, 0.5 s.
  Task feelings(PlayerEmotion bear_feeling, PlayerEmotion fox_feeling);
  static void face(Player* who, bool right);
  // Every story character fades out.
  void allDisappear();
  // Hides every story character at once (play without the introduction).
  void hideCast();
  // Starts the level's theme when the "music" setting is on.
  void startMusic();

  // One entry of the schedule after play has started: a prop (deciding device only) or a hint.
  struct Cue {
    double at = 0.0;
    std::optional<PropType> prop;
    std::string hint;     // translation key, empty for a prop
    std::string icon;     // a picture, or an icon family when `family` is set
    bool family = false;  // "move", "fly", "throw": the device's icon; no icon, no hint
  };
  static Cue prop(double at, PropType type) { return Cue{at, type, {}, {}, false}; }
  static Cue hint(double at, std::string key, std::string picture = {}) {
    return Cue{at, std::nullopt, std::move(key), std::move(picture), false};
  }
  static Cue familyHint(double at, std::string key, std::string family) {
    return Cue{at, std::nullopt, std::move(key), std::move(family), true};
  }
  Task schedule(std::vector<Cue> cues);

  // --- The cast and the players -------------------------------------------------------------
  BaseLevel* level() const;
  Player* bear() const { return bear_; }
  Player* fox() const { return fox_; }
  Player* pig() const { return pig_; }
  Dialogue* dialogue() const { return dialogue_; }
  StoryBoard* storyBoard() const { return storyboard_; }
  const StoryScript& script() const { return script_; }
  const std::string& story() const { return story_; }
  // The story characters' start place from the stage, or `fallback`.
  Vec2 startPlace(const char* npc, Vec2 fallback) const;

 protected:
  void _ready() override;
  void _process(double delta) override;
  void _exit_tree() override;

 private:
  // The parent as last cast (each frame asks): a live handle, so a parent freed and another
  // made in its place is cast anew.
  mutable NodeRef<Node> level_parent_;
  mutable BaseLevel* level_ = nullptr;
  void markScripted();
  void endSkip();
  static bool nobodyTurnsPages(const BaseLevel& lv, const GameWorkflow& wf);
  Player* addCharacter(const char* name, CharacterType character, PlayerType type, Vec2 place);
  Task musicLater();

  std::string story_;
  bool with_pig_ = false;
  StoryScript script_;
  Dialogue* dialogue_ = nullptr;
  StoryBoard* storyboard_ = nullptr;
  Tween* tween_ = nullptr;
  Player* bear_ = nullptr;
  Player* fox_ = nullptr;
  Player* pig_ = nullptr;
  SkipHint* skip_hint_ = nullptr;
  bool scripted_ = false;
  bool skipping_ = false;
  double skip_time_ = 0.0;
  float effects_volume_before_skip_ = 1.0f;
  ScopedConnection skip_frames_;
};

}  // namespace zk
