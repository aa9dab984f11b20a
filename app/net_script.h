#pragma once

#include <string>

#include "app/command_line.h"
#include "engine/core/node.h"

namespace zk {

class GameWorkflow;
class Lobby;

// A network game driven from the command line, for tests, soak runs and players on a LAN:
// --host opens a room for the chosen game and starts it once --wait-guests guests sit; --join
// joins a room by address, trying again each second until it has a seat; --autoplay hands this
// device's own player to the bot rule once the level runs, and continues a pause another device
// asked for; --go-home-after leaves the level from the pause dialog. Everything goes through the
// lobby and the level's buttons, as a player's presses would.
class NetScript : public Node {
 public:
  explicit NetScript(const CommandLine& options);

  bool level_started() const { return level_started_; }
  // Shows the home screen for `seconds` before going to the network lobby (a browser guest: the
  // page opens on the home screen, then joins the room of the host that served it).
  void set_home_first(double seconds) { home_seconds_ = seconds; }

 protected:
  void _process(double delta) override;

 private:
  Lobby* lobby() const;
  void stepHost(Lobby& lobby);
  void stepGuest(Lobby& lobby);
  void takeOverOwnPlayer();
  // In the level: the pause dialog's way home, and a pause this device did not ask for continued.
  void stepLevel(double delta);

  CommandLine options_;
  GameWorkflow* wf_ = nullptr;
  bool room_opened_ = false;
  bool start_sent_ = false;
  bool level_started_ = false;
  bool autoplay_done_ = false;
  double next_join_try_ = 0.0;
  double time_ = 0.0;
  double home_seconds_ = -1.0;  // < 0: straight to the lobby
  double level_time_ = 0.0;     // since the level began on this device
  double paused_for_ = 0.0;     // how long the level has stood paused
  int going_home_ = 0;          // 0 not yet, 1 pause asked for, 2 home asked for, 3 gone
};

}  // namespace zk
