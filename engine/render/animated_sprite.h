#pragma once

#include <coroutine>
#include <memory>
#include <string>

#include "engine/core/signal.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frames.h"

namespace zk {

// A sprite that plays one of the named animations of a SpriteFrames resource. It advances in
// _process (so it stops while its branch is paused). A looping animation wraps around; a
// non-looping one stops on its last frame (its first when playing backwards) and emits
// animation_finished once.
class AnimatedSprite : public Sprite {
 public:
  explicit AnimatedSprite(std::string name = "AnimatedSprite") : Sprite(std::move(name)) {}

  void set_frames(std::shared_ptr<const SpriteFrames> frames);
  // Loads "actor/bear.frames.json" through the context's AssetLocator when the node enters the
  // tree (at once if it is already in it). A missing or broken file is logged; nothing is drawn.
  void set_frames_path(std::string asset_path);
  const SpriteFrames* frames() const { return frames_.get(); }

  // Starts `name` from its first frame (last frame when backwards). Playing the animation that
  // is already playing in the same direction does nothing. An unknown name is logged and ignored.
  void play(const std::string& name, bool backwards = false);
  void play_backwards(const std::string& name) { play(name, true); }
  void stop() { playing_ = false; }
  bool is_playing() const { return playing_; }
  const std::string& animation() const { return animation_; }
  // Whether both show the same animation (cheap when they share their frames, as sprites loaded
  // from one file do, and both have looked their animation up already).
  bool same_animation_as(const AnimatedSprite& other) const {
    // A looked-up animation is never null for an empty name, and belongs to the frames it was
    // found in: the same one on both sides is the same animation.
    if (current_valid_ && other.current_valid_ && current_ && current_ == other.current_ &&
        frames_ == other.frames_)
      return true;
    return same_animation_looked_up(other);
  }
  // Selects an animation without playing it (shows its first frame).
  void set_animation(const std::string& name);
  int frame() const { return frame_; }
  void set_frame(int frame);
  int frame_count() const;
  double speed_scale() const { return speed_scale_; }
  void set_speed_scale(double s) { speed_scale_ = s; }

  // Steps the animation by `delta` seconds (the tree calls this each frame).
  void advance(double delta);

  Signal<> animation_finished;
  Signal<> frame_changed;

  // `co_await sprite->finished()`: resumes when the current non-looping animation ends (at once
  // if nothing plays).
  struct FinishedAwaiter {
    AnimatedSprite* sprite;
    Connection conn;
    bool await_ready() const noexcept { return !sprite->playing_; }
    void await_suspend(std::coroutine_handle<> h) {
      conn = sprite->animation_finished.connect_once([h] { h.resume(); });
    }
    void await_resume() noexcept {}
    ~FinishedAwaiter() { conn.disconnect(); }
  };
  FinishedAwaiter finished() { return FinishedAwaiter{this, {}}; }

  void draw(Canvas& canvas) override;
  // Draws every frame of the current animation where draw() draws the one shown: for a renderer
  // that prepares the pictures it will show.
  void draw_every_frame(Canvas& canvas);

 protected:
  void _enter_tree() override;
  void _process(double delta) override {
    if (playing_) advance(delta);
  }

 private:
  const SpriteFrames::Animation* current() const;
  bool same_animation_looked_up(const AnimatedSprite& other) const;
  void load_pending();

  // What a mirror compares every frame sits together, ahead of the rest; what each step reads
  // follows at once, so a step touches one stretch of the sprite.
  std::shared_ptr<const SpriteFrames> frames_;
  mutable const SpriteFrames::Animation* current_ = nullptr;
  int frame_ = 0;
  mutable bool current_valid_ = false;
  bool playing_ = false;
  bool backwards_ = false;
  double elapsed_ = 0.0;  // time spent on the current frame
  double speed_scale_ = 1.0;
  std::string animation_;
  std::string pending_path_;
};

}  // namespace zk
