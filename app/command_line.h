#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk {

// The options of the zephyrkin executable. Kept stable: scripts and tests rely on them.
struct CommandLine {
  bool headless = false;
  std::optional<int64_t> frames;      // exit after N frames
  std::optional<uint64_t> seed;       // random seed
  std::string data_dir;               // replaces the per-user data directory
  std::string screenshot;             // write the last frame here, then exit
  std::string scene;                  // start in this scene (lower-case GameScene name)
  std::optional<int> players;         // seats filled as a local lobby would
  std::optional<int> bots;
  std::optional<int> monsters;        // the arena's crowd
  std::optional<bool> cutscene;       // --cutscene on|off
  std::string language;               // zh | en
  std::string window_size;            // WxH, e.g. 1920x1080
  bool fullscreen = false;
  bool debug_shapes = false;          // draw collision shapes
  std::string bench;                  // a built-in benchmark mode: sim | startup | render
  std::string audio_out;              // render the sound to this WAV file
  std::string record_out;             // write the players' records and the level's end here
  std::string trace_places;           // append every player's place each frame here
  bool host = false;                  // open a network room for --scene and take seat P1
  std::string join;                   // join the room at ADDRESS[:PORT]
  std::optional<int> wait_guests;     // the host starts once this many guests sit
  bool autoplay = false;              // this device's own player plays by the bot rule
  std::optional<int> go_home_after;   // seconds into a network level, go home from the pause dialog
  std::optional<int> port;            // the first room-server port
  std::string transport;              // websocket|enet|udp: the network transport of this run
  std::string net_sim;                // network conditions on what this device sends
  std::string bot_skill;              // classic | partner: how the seats --bots fills play
  std::optional<bool> friendly_fire;  // --friendly-fire on|off
  std::string handling;               // classic | responsive: every seat's handling
  bool help = false;
  bool version = false;

  // Parses argv; on a bad option returns nullopt and fills `error`.
  static std::optional<CommandLine> parse(const std::vector<std::string>& args,
                                          std::string& error);
  // One line per option.
  static std::string usage();
  static std::string version_text();
};

}  // namespace zk
