#pragma once

#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "element/snapshot_smoother.h"
#include "engine/core/signal.h"
#include "global/global_struct.h"
#include "network/net_message.h"

namespace zk {

class Throwable;
class Timer;

// A thrown object and its wrap-around twin ("Throwable" and "ThrowableGhost"), one view width
// apart, with a one-second life: when the life timer fires the wrapper asks its level to remove
// it. The wrapper stays where the throw began; the copies fly from there.
class ThrowablePivot : public Node2D {
 public:
  static constexpr double kLifeTime = 1.0;

  explicit ThrowablePivot(std::string name = "ThrowablePivot");

  void setPlayerId(const std::string& player_id);
  // The thrower, as the body knows it.
  std::string getPlayerId() const;
  void setThrowableId(const std::string& throwable_id);
  void setThrowableType(ThrowableType throwable_type);
  void setThrowableControlMode(ControlMode control_mode);
  void setThrowableDirection(Vec2 direction);
  // Applied by the lead and mirrored at once.
  void processThrowableState(const ThrowableStateData& state);

  // The copy on screen (the body first), or null when neither is.
  Throwable* getThrowable() const;
  // The throwable's snapshot, kept in place: the on-screen copy's, which is the lead's (while
  // neither copy is on screen, the lead's last one); hasThrowableState() tells whether one is.
  const ThrowableStateData& getThrowableState() const;
  bool hasThrowableState() const { return getThrowable() != nullptr; }
  // The copy that flies, and the one that mirrors it.
  Throwable* lead() const { return lead_; }
  Throwable* mirror() const { return lead_ == body_ ? ghost_ : body_; }

  Throwable* body() const { return body_; }
  Throwable* ghost() const { return ghost_; }
  Timer* lifeTimer() const { return life_timer_; }

  // The mirror takes the lead's state and its place one view width away; the copy on screen
  // becomes the lead.
  void keepInStep();
  void placeMirror();

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _ready() override;

 private:
  void on_life_timeout();

  Throwable* body_ = nullptr;
  Throwable* ghost_ = nullptr;
  Throwable* lead_ = nullptr;
  // A remote throwable is drawn gliding between its snapshots.
  SmoothedDrawing drawing_;
  Timer* life_timer_ = nullptr;
  std::vector<ScopedConnection> tree_connections_;
  // A rendered frame kept the copies in step after the last physics frame.
  bool synced_since_physics_ = false;
};

}  // namespace zk
