#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/task.h"

namespace zk {

class BaseLevel;

// A level's hint banner and notices: the control hints (how to move, fly, throw and borrow, told
// for this device's keys or touch buttons), placed where they hide the fewest players; the borrow
// hint for each seat out of lives in turn; the save mark and the unlock notice.
class LevelHints {
 public:
  explicit LevelHints(BaseLevel& level);

  // A hint banner; `icon` is a picture under asset/ or empty; `hint` a translation key.
  // A device icon shows the key bound for `seat` (0..3); `tag_seat` names the seat on it.
  void showControlHint(const std::string& icon, const std::string& hint, int seat, bool tag_seat);
  void hideControlHint();
  // The hint `hint` after `seconds` of play (the one pointing at the clue not once it is caught).
  void showHintAfter(double seconds, std::string hint);
  // The control-hint icon of a family ("move", "fly", "throw", "borrow") for this device.
  std::optional<std::string> deviceHintIcon(const std::string& family) const;
  // The borrow hint for the next seat (in turn) whose player has no lives left.
  void showBorrowHint();
  // `seat` has a life again: the borrow hint that spoke to it goes.
  void lifeBorrowed(int seat);
  void showSaveMark();
  void showUnlockNotice(const std::string& picture, const std::string& key);

 private:
  Task controlHintTask(std::string icon, std::string hint, int seat, bool tag_seat);
  // The banner's top edge for its next showing: where it covers the fewest players.
  double hintTop(double width) const;
  Task hintAfter(double seconds, std::string hint);
  Task saveMarkTask();
  Task unlockNoticeTask();

  BaseLevel& level_;
  bool showing_hint_ = false;
  int borrow_hint_seat_ = -1;  // the seat the borrow hint spoke to last
  uint64_t hint_serial_ = 0;   // the hint that has the banner
  std::string hint_key_;       // the key the banner shows ("" when hidden)
  int hint_seat_ = 0;
};

}  // namespace zk
