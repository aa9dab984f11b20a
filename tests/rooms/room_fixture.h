#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/check_box.h"
#include "engine/ui/line_edit.h"
#include "global/room_cell.h"
#include "tests/lobby/lobby_fixture.h"

namespace zk::test {

// One device of a network game: a whole game in the network lobby, listening and searching on
// loopback only, on ports the system picks.
struct RoomDevice : LobbyFixture {
  explicit RoomDevice(NetworkType type) : LobbyFixture(true) {
    GameWorkflow& wf = workflow();
    wf.build.network_type = type;
    wf.net.bind_ip = "127.0.0.1";
    wf.net.broadcast_ip = "127.0.0.1";
    wf.net.detect_server_port = 0;
    wf.net.detect_client_port = 0;
    wf.net.udp_client_port = 0;
    room_cell().server_port = 0;
  }
  RoomCell& room_cell() { return context.get<RoomCell>(); }
  LobbyPanelStage stage() { return lobby().cur_panel_stage; }
  size_t seats() { return workflow().player_pick_map.size(); }
  PlayerType own_type() { return workflow().player_pick_map.at(workflow().client_id).player_type; }
};

// Several devices in one process, stepped together; each frame takes about a millisecond of real
// time so that loopback sockets carry their bytes. Every wait is bounded.
struct Room {
  NetworkType type;
  std::vector<std::unique_ptr<RoomDevice>> devices;
  std::vector<std::string> log_lines;
  Log::Sink previous_sink;

  explicit Room(NetworkType t, int count) : type(t) {
    previous_sink = Log::set_sink([this](std::string_view l) { log_lines.emplace_back(l); });
    for (int i = 0; i < count; ++i) add();
  }
  ~Room() {
    devices.clear();
    Log::set_sink(previous_sink);
    // A failing test shows what the devices said last.
    if (::testing::Test::HasFailure()) {
      size_t from = log_lines.size() > 120 ? log_lines.size() - 120 : 0;
      for (size_t i = from; i < log_lines.size(); ++i) std::printf("%s\n", log_lines[i].c_str());
    }
  }
  RoomDevice& add() {
    devices.push_back(std::make_unique<RoomDevice>(type));
    return *devices.back();
  }
  RoomDevice& operator[](size_t i) { return *devices[i]; }

  void step() {
    for (auto& d : devices) d->tree.step();
  }
  bool until(const std::function<bool()>& cond, double seconds = 10.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      step();
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      step();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  bool logged(std::string_view part) const {
    for (const auto& l : log_lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // Device 0 opens a story room through its lobby and sits in P1.
  bool open(RoomDevice& host) {
    host.button("UI/RoomEntryPanel/CreateRoomButton")->press();
    if (!until([&] { return host.stage() == LobbyPanelStage::GAME_ENTRY && !host.lobby().is_transferring(); }))
      return false;
    host.button("UI/GameEntryPanel/StoryButton")->press();
    if (!until([&] { return host.stage() == LobbyPanelStage::ROOM && !host.lobby().is_transferring(); }))
      return false;
    // Searches reach the host's discovery port, wherever the system put it.
    for (auto& d : devices) d->workflow().net.detect_server_port = host.workflow().hub().detect_peer->port();
    return true;
  }
  // The address a guest types; the room's port is the one it was told (as with --port).
  std::string address(RoomDevice& host) {
    for (auto& d : devices)
      if (d.get() != &host) d->workflow().net.server_port = host.room_cell().server_port;
    return "127.0.0.1";
  }

  // A guest joins by typing the address; true once its room panel shows.
  bool join(RoomDevice& guest, const std::string& addr) {
    if (guest.stage() == LobbyPanelStage::ROOM_ENTRY) {
      auto* option = guest.node<CheckBox>("UI/RoomEntryPanel/Ribbon/JoinOptionButton");
      if (!option->is_pressed()) option->press();
      guest.button("UI/RoomEntryPanel/JoinRoomButton")->press();
      if (!until([&] { return guest.stage() == LobbyPanelStage::ROOM_DIRECT && !guest.lobby().is_transferring(); }))
        return false;
    }
    guest.node<LineEdit>("UI/RoomDirectPanel/AddressLineEdit")->set_text(addr);
    guest.button("UI/RoomDirectPanel/JoinButton")->press();
    return until([&] { return guest.stage() == LobbyPanelStage::ROOM && !guest.lobby().is_transferring(); }, 5.0);
  }
  // A seated device leaves by Left, then Yes.
  void leave(RoomDevice& d) {
    d.button("UI/LeftButton")->press();
    frames(40);
    d.button("UI/ConfirmDialog/DialogPanel/YesButton")->press();
  }
};

inline std::string transport_name(NetworkType t) {
  switch (t) {
    case NetworkType::WEBSOCKET: return "WebSocket";
    case NetworkType::ENET: return "Enet";
    case NetworkType::UDP: return "Udp";
  }
  return "?";
}

}  // namespace zk::test
