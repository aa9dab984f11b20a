#pragma once

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace zk {

class LobbyButton;

// The lobby's word to a guest whose host has left (quit, went home, or stayed away past the time
// a seat is held): a modal dialog over the room entry panel, with the ways on. "Room entry" (and
// cancel) closes it and leaves the guest at the room entry, to join another room; "Home" goes to
// the home screen.
class HostGoneDialog : public Control {
 public:
  HostGoneDialog();

  // Emitted after the dialog has closed.
  Signal<> entry_chosen;
  Signal<> home_chosen;

  LobbyButton* entryButton() const { return entry_; }
  LobbyButton* homeButton() const { return home_; }

  // The translation keys of its texts.
  static constexpr const char* kTitleKey = "net_host_left";
  static constexpr const char* kBodyKey = "net_host_left_body";
  static constexpr const char* kEntryKey = "net_host_left_entry";
  static constexpr const char* kHomeKey = "net_host_left_home";

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  void close(bool home);
  bool changingScene() const;

  enum class Choice { kNone, kEntry, kHome };
  Choice chosen_ = Choice::kNone;

  LobbyButton* entry_ = nullptr;
  LobbyButton* home_ = nullptr;
};

}  // namespace zk
