/*
 * Steps through the pictures of one named animation and draws the one the frame index points at.
 * The frames are given directly or as a path that waits until the node is in the tree; play() and
 * set_animation() choose the name, and advance() turns elapsed time into frame changes. They share
 * the cached lookup in current(), so code that changes frames_ or animation_ must also clear
 * current_valid_.
 */
#include "engine/render/animated_sprite.h"

#include <algorithm>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/render/asset_locator.h"

namespace zk {

void AnimatedSprite::set_frames(std::shared_ptr<const SpriteFrames> frames) {
  frames_ = std::move(frames);
  current_valid_ = false;
  // Frames given directly win: a path still waiting would otherwise replace them when the node
  // enters the tree.
  pending_path_.clear();
  if (!current()) {
    playing_ = false;
    frame_ = 0;
  }
}

void AnimatedSprite::set_frames_path(std::string asset_path) {
  pending_path_ = std::move(asset_path);
  if (is_inside_tree()) load_pending();
}

void AnimatedSprite::_enter_tree() { load_pending(); }

void AnimatedSprite::load_pending() {
  if (pending_path_.empty()) return;
  std::string path = std::move(pending_path_);
  // A moved-from string has no specified content, so it is emptied explicitly. A load that fails
  // is therefore not tried again at the next tree entry.
  pending_path_.clear();
  const AssetLocator* assets = context() ? context()->find<AssetLocator>() : nullptr;
  if (!assets) {
    log("AnimatedSprite load, no asset locator for {}", path);
    return;
  }
  Context& ctx = *context();
  auto* cache = ctx.find<SpriteFramesCache>();
  // The first sprite to load creates the cache in the context, where later sprites find it.
  if (!cache) cache = &ctx.emplace<SpriteFramesCache>();
  auto frames = cache->load(*assets, path);
  if (!frames) {
    log("AnimatedSprite load, failed: {}", path);
    return;
  }
  bool was_playing = playing_;
  set_frames(std::move(frames));
  if (was_playing && current()) playing_ = true;
}

bool AnimatedSprite::same_animation_looked_up(const AnimatedSprite& other) const {
  if (frames_ && frames_ == other.frames_) {
    const SpriteFrames::Animation* mine = current();
    // Names missing from the frames give null on both sides, so null does not count as a match and
    // the names decide below.
    if (mine && mine == other.current()) return true;
  }
  return animation_ == other.animation_;
}

const SpriteFrames::Animation* AnimatedSprite::current() const {
  // Looked up once per change of frames or animation: sprites advance every frame.
  if (!current_valid_) {
    current_ = frames_ && !animation_.empty() ? frames_->find(animation_) : nullptr;
    current_valid_ = true;
  }
  return current_;
}

int AnimatedSprite::frame_count() const {
  const auto* a = current();
  return a ? static_cast<int>(a->frames.size()) : 0;
}

void AnimatedSprite::play(const std::string& name, bool backwards) {
  // Before the frames are loaded (set_frames_path outside the tree) the name is kept as is.
  if (frames_ && !frames_->has(name)) {
    log("AnimatedSprite play, unknown animation: {} on {}", name, this->name());
    return;
  }
  if (playing_ && name == animation_ && backwards == backwards_) return;
  animation_ = name;
  current_valid_ = false;
  backwards_ = backwards;
  playing_ = true;
  elapsed_ = 0.0;
  int n = frame_count();
  // While no frames are loaded the count is 0, and a backwards play starts at index 0 too.
  set_frame(backwards && n > 0 ? n - 1 : 0);
}

void AnimatedSprite::set_animation(const std::string& name) {
  if (frames_ && !frames_->has(name)) {
    log("AnimatedSprite set_animation, unknown animation: {} on {}", name, this->name());
    return;
  }
  if (name == animation_) return;
  animation_ = name;
  current_valid_ = false;
  playing_ = false;
  elapsed_ = 0.0;
  set_frame(0);
}

void AnimatedSprite::set_frame(int frame) {
  int n = frame_count();
  int f = n > 0 ? std::clamp(frame, 0, n - 1) : 0;
  // The frame's time starts over even when the index stays the same.
  elapsed_ = 0.0;
  if (f != frame_) {
    frame_ = f;
    frame_changed.emit();
  }
}

void AnimatedSprite::advance(double delta) {
  if (!playing_) return;  // most sprites of a level stand still
  const auto* a = current();
  if (!a || a->fps <= 0.0) return;
  double step = 1.0 / a->fps;
  elapsed_ += delta * speed_scale_;
  int n = static_cast<int>(a->frames.size());
  // A hair of slack so a frame lasting exactly k ticks of 1/60 s is not a tick late.
  while (elapsed_ >= step - 1e-9 && playing_) {
    // The slack can let a step begin slightly early, which would leave a tiny negative remainder.
    elapsed_ = std::max(0.0, elapsed_ - step);
    int next = frame_ + (backwards_ ? -1 : 1);
    if (next < 0 || next >= n) {
      if (a->loop) {
        next = backwards_ ? n - 1 : 0;
      } else {
        // The state is settled before the signal, so a listener can call play() and have it last;
        // frame_ stays on the final picture.
        playing_ = false;
        elapsed_ = 0.0;
        animation_finished.emit();
        return;
      }
    }
    if (next != frame_) {
      frame_ = next;
      frame_changed.emit();
    }
  }
}

void AnimatedSprite::draw(Canvas& canvas) {
  const auto* a = current();
  if (!a || a->frames.empty()) return;
  draw_picture(canvas, a->frames[static_cast<size_t>(frame_)], a->offset, a->scale);
}

void AnimatedSprite::draw_every_frame(Canvas& canvas) {
  const auto* a = current();
  if (!a) return;
  for (const std::string& frame : a->frames) draw_picture(canvas, frame, a->offset, a->scale);
}

}  // namespace zk
