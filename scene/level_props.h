#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/task.h"
#include "global/global_struct.h"

namespace zk {

class BaseLevel;

// What a level puts on its field besides the actors' own bodies: the props it releases (at the
// field's edges, by the level's kinds, one each timer period and by a schedule), at most
// maxFieldProps() of them; the players meeting them; and the throwables in flight.
class LevelProps {
 public:
  explicit LevelProps(BaseLevel& level);

  void on_prop_generate(bool specify_flag, PropType specify_type);
  PropType decidePropType();
  ThrowableType decideThrowableType() const;
  void generateProp(const std::string& prop_id, PropType prop_type, ThrowableType throwable_type,
                    Vec2 location);
  // Sends the oldest props off while the field holds more than maxFieldProps().
  void trimFieldProps();
  // A throw prop puts a throwable in the player's hands; every prop met leaves.
  void playerMeetProp(const std::string& player_id, const std::string& prop_id);
  void generateThrowable(const std::string& player_id, const std::string& throwable_id,
                         ThrowableType throwable_type, Vec2 throw_position, Vec2 direction);
  void removeThrowable(const std::string& throwable_id);
  void showProps();
  void hideProps();
  void removeProps();
  // Releases the props of `schedule` (seconds after it starts) on the deciding device.
  Task propSchedule(std::vector<std::pair<double, PropType>> schedule);

 private:
  BaseLevel& level_;
};

}  // namespace zk
