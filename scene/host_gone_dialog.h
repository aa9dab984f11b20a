#pragma once

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace zk {

class Label;
class LobbyButton;

// The word to a guest whose host is gone, with the ways on. It stands in two ways:
// - waiting: over the level, once the host has been silent for a while (a lid shut, a cable
//   pulled). It says the connection is lost and counts down the time the room holds this guest's
//   seat; the reconnect goes on behind it, and the level sync closes it when the host is back.
// - left: the host has left the game (quit, went home, or stayed away past the time a seat is
//   held). Over the room entry panel in the lobby; a waiting dialog turns into it as its guest
//   leaves the level.
// "Room entry" (and cancel) closes it and leaves the guest at the room entry, to join another
// room; "Home" goes to the home screen.
class HostGoneDialog : public Control {
 public:
  enum class Kind { kLeft, kWaiting };
  explicit HostGoneDialog(Kind kind = Kind::kLeft);

  // Emitted after the dialog has closed.
  Signal<> entry_chosen;
  Signal<> home_chosen;

  LobbyButton* entryButton() const { return entry_; }
  LobbyButton* homeButton() const { return home_; }
  Kind kind() const { return kind_; }

  // Waiting: the whole seconds of the grace left, shown in the body ("{seconds}").
  void setSecondsLeft(double seconds);
  int secondsShown() const { return seconds_shown_; }
  // Waiting turns into left: the host will not come back.
  void turnToLeft();
  // Waiting, the host is back: closes without a choice.
  void dismiss();

  // The translation keys of its texts.
  static constexpr const char* kTitleKey = "net_host_left";
  static constexpr const char* kBodyKey = "net_host_left_body";
  static constexpr const char* kWaitingTitleKey = "net_host_lost";
  static constexpr const char* kWaitingBodyKey = "net_host_lost_body";
  static constexpr const char* kEntryKey = "net_host_left_entry";
  static constexpr const char* kHomeKey = "net_host_left_home";

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  void close(bool home);
  bool changingScene() const;
  void showBody();

  enum class Choice { kNone, kEntry, kHome };
  Choice chosen_ = Choice::kNone;
  Kind kind_;
  int seconds_shown_ = -1;

  Label* title_ = nullptr;
  Label* body_ = nullptr;
  LobbyButton* entry_ = nullptr;
  LobbyButton* home_ = nullptr;
};

}  // namespace zk
