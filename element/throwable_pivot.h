#pragma once

#include <string>

#include "element/actor_pivot.h"
#include "global/global_struct.h"
#include "network/net_message.h"

namespace zk {

class Throwable;
class Timer;

// A thrown object and its wrap-around twin ("Throwable" and "ThrowableGhost"), one simulation (see
// ActorPivot), with a one-second life: when the life timer fires the wrapper asks its level to
// remove it. The wrapper stays where the throw began; the copies fly from there.
class ThrowablePivot : public ActorPivot<Throwable> {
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
  Timer* lifeTimer() const { return life_timer_; }

  void placeMirror() override;

 protected:
  // The life starts with the first step.
  void _ready() override;

 private:
  void on_life_timeout();

  Timer* life_timer_ = nullptr;
};

extern template class ActorPivot<Throwable>;

}  // namespace zk
