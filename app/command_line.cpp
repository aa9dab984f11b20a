/*
 * Turns the program's arguments into a CommandLine and builds the help and version texts. parse()
 * walks the arguments once from left to right through a chain of comparisons, and an option that
 * needs a value consumes the argument after it. The first bad option ends the walk with nullopt
 * and a one-line reason in error, so a caller gets either a full result or none. The help table
 * and the chain are separate lists: an option added to one has to be added to the other by hand.
 */
#include "app/command_line.h"

#include "network/net_sim.h"

#include <charconv>

#ifndef ZK_VERSION
// A build can define ZK_VERSION itself, as a string literal since version_text() joins it to a
// std::string; without that the version reads 0.0.0.
#define ZK_VERSION "0.0.0"
#endif

namespace zk {
namespace {

// Reads the whole of text as a decimal number. from_chars stops at the first character that does
// not fit, so the end check is what refuses "12x". Empty text, leading spaces, a plus sign and a
// value too large for T fail as well, and out then keeps its old value where no digits were read
// or the value overflowed.
template <class T>
bool parse_number(const std::string& text, T& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

// One row per option: the option, its value (empty for a flag) and one line of help.
struct OptionHelp {
  const char* option;
  const char* value;
  const char* help;
};

// usage() prints the rows in this order. An empty value string, not a null pointer, marks a flag,
// because usage() dereferences it.
constexpr OptionHelp kOptionHelp[] = {
    {"--headless", "", "no window and no sound; frames step on a simulated clock"},
    {"--frames", "N", "exit after N frames"},
    {"--seed", "S", "seed of the random generator"},
    {"--data-dir", "DIR", "keep settings, saves and ranks in DIR"},
    {"--screenshot", "PATH", "write the last frame as a PNG, then exit"},
    {"--scene", "NAME", "start in a scene (home, lobby, level1_1 ... level_boss, level_endless)"},
    {"--players", "N", "people in the seats of a local game (0-4)"},
    {"--bots", "N", "bots in the seats after the people (0-4)"},
    {"--bot-skill", "classic|partner", "how the bots of --bots play: at random, or for the team"},
    {"--friendly-fire", "on|off", "whether players burst each other's balloons"},
    {"--handling", "classic|responsive", "how every seat's animal answers the keys"},
    {"--cutscene", "on|off", "story cut-scenes"},
    {"--language", "zh|en", "language of the game"},
    {"--window", "WxH", "size of the window when not full screen"},
    {"--fullscreen", "", "start in full screen"},
    {"--debug-shapes", "", "draw collision shapes"},
    {"--bench", "MODE", "sim: bots that never lose play --scene; startup: time to the home screen; render: draw times in a window"},
    {"--monsters", "N", "the crowd of the arena scene"},
    {"--audio-out", "FILE", "render the session's sound to a WAV file, in game time, without a sound card"},
    {"--record-out", "FILE", "write each level's end and every player's record to FILE (JSON)"},
    {"--trace-places", "FILE", "append where every player shows, each frame of a level, to FILE (lag figures)"},
    {"--host", "", "open a network room for the game of --scene and sit in seat P1"},
    {"--join", "ADDRESS[:PORT]", "join the network room at that address (port 7768 when not given)"},
    {"--wait-guests", "N", "as host, start the level once N guests sit (0 to 3)"},
    {"--autoplay", "", "this device's own player plays by the bot rule"},
    {"--go-home-after", "S", "in a network level, go home from the pause dialog S seconds in (1 to 3600)"},
    {"--port", "P", "the first port the room server tries (1 to 65535)"},
    {"--transport", "websocket|enet|udp", "the network transport (else the network settings file's)"},
    {"--net-sim", "CONDITIONS", "bad network on what this device sends: delay=MS,jitter=MS,loss=PCT,reorder=PCT"},
    {"--version", "", "print the version and exit"},
    {"--help", "", "print this help and exit"},
};

}  // namespace

std::string CommandLine::usage() {
  std::string out = "usage: zephyrkin [OPTION]...\n\n";
  for (const OptionHelp& o : kOptionHelp) {
    // The first character of value decides: a flag has none and so gets no trailing space after
    // its name.
    std::string left = std::string(o.option) + (*o.value ? std::string(" ") + o.value : "");
    // Help texts line up 22 characters after the indent. "--frames N" has 10 characters and gets
    // 12 spaces; "--transport websocket|enet|udp" has 30 and gets one. The size test also keeps
    // the unsigned subtraction from wrapping round.
    out += "  " + left + std::string(left.size() < 22 ? 22 - left.size() : 1, ' ') + o.help + "\n";
  }
  return out;
}

std::string CommandLine::version_text() { return std::string("zephyrkin ") + ZK_VERSION + "\n"; }

// args must start at the first option, without the program's name, which would be refused as an
// unknown option. A repeated option overwrites the earlier one: "--frames 5 --frames 9" leaves 9.
// error is written on failure and otherwise left alone.
std::optional<CommandLine> CommandLine::parse(const std::vector<std::string>& args,
                                              std::string& error) {
  CommandLine cl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value and moves i onto it, so the loop does not read it again
    // as an option. It is taken whatever it looks like: "--frames -1" gets as far as the range
    // check and its own message. The reference a was bound before i moved, so messages still name
    // the option.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      cl.headless = true;
    } else if (a == "--fullscreen") {
      cl.fullscreen = true;
    } else if (a == "--debug-shapes") {
      cl.debug_shapes = true;
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--version") {
      cl.version = true;
    } else if (a == "--frames") {
      int64_t n = 0;
      if (!value(v)) return std::nullopt;
      if (!parse_number(v, n) || n < 0) {
        error = "--frames takes a whole number >= 0";
        return std::nullopt;
      }
      cl.frames = n;
    } else if (a == "--seed") {
      // The unsigned type does the range check: from_chars accepts no minus sign for it.
      uint64_t s = 0;
      if (!value(v)) return std::nullopt;
      if (!parse_number(v, s)) {
        error = "--seed takes a whole number >= 0";
        return std::nullopt;
      }
      cl.seed = s;
    } else if (a == "--players" || a == "--bots") {
      // Each count is checked by itself, not their sum; 4 people and 4 bots pass here, and
      // make_first_scene() shares out the seats for the arena.
      int n = 0;
      if (!value(v)) return std::nullopt;
      if (!parse_number(v, n) || n < 0 || n > 4) {
        error = a + " takes a number from 0 to 4";
        return std::nullopt;
      }
      (a == "--players" ? cl.players : cl.bots) = n;
    } else if (a == "--monsters") {
      int n = 0;
      if (!value(v)) return std::nullopt;
      if (!parse_number(v, n) || n < 0 || n > 1000) {
        error = "--monsters takes a number from 0 to 1000";
        return std::nullopt;
      }
      cl.monsters = n;
    } else if (a == "--cutscene") {
      if (!value(v)) return std::nullopt;
      if (v != "on" && v != "off") {
        error = "--cutscene takes on or off";
        return std::nullopt;
      }
      // Stored in an optional, so "off" stays distinct from not given; run_sim_bench() fills in
      // its own default only in the second case.
      cl.cutscene = v == "on";
    } else if (a == "--friendly-fire") {
      if (!value(v)) return std::nullopt;
      if (v != "on" && v != "off") {
        error = "--friendly-fire takes on or off";
        return std::nullopt;
      }
      cl.friendly_fire = v == "on";
    } else if (a == "--bot-skill") {
      // The value goes straight into cl before it is checked. A bad one does not get out, since
      // returning nullopt drops cl.
      if (!value(cl.bot_skill)) return std::nullopt;
      if (cl.bot_skill != "classic" && cl.bot_skill != "partner") {
        error = "--bot-skill takes classic or partner";
        return std::nullopt;
      }
    } else if (a == "--handling") {
      if (!value(cl.handling)) return std::nullopt;
      if (cl.handling != "classic" && cl.handling != "responsive") {
        error = "--handling takes classic or responsive";
        return std::nullopt;
      }
    } else if (a == "--language") {
      if (!value(v)) return std::nullopt;
      if (v != "zh" && v != "en") {
        error = "--language takes zh or en";
        return std::nullopt;
      }
      cl.language = v;
    } else if (a == "--data-dir") {
      if (!value(cl.data_dir)) return std::nullopt;
    } else if (a == "--screenshot") {
      if (!value(cl.screenshot)) return std::nullopt;
    } else if (a == "--scene") {
      if (!value(cl.scene)) return std::nullopt;
    } else if (a == "--window") {
      // The size is kept as text here and parsed when the window opens, where a malformed one is
      // logged and ignored instead of ending the program.
      if (!value(cl.window_size)) return std::nullopt;
    } else if (a == "--audio-out") {
      if (!value(cl.audio_out)) return std::nullopt;
    } else if (a == "--record-out") {
      if (!value(cl.record_out)) return std::nullopt;
    } else if (a == "--trace-places") {
      if (!value(cl.trace_places)) return std::nullopt;
    } else if (a == "--bench") {
      if (!value(cl.bench)) return std::nullopt;
      // GameApp::run() compares against the same three words, so a new mode has to be added there
      // too.
      if (cl.bench != "sim" && cl.bench != "startup" && cl.bench != "render") {
        error = "--bench takes sim, startup or render";
        return std::nullopt;
      }
    } else if (a == "--host") {
      cl.host = true;
    } else if (a == "--autoplay") {
      cl.autoplay = true;
    } else if (a == "--join") {
      if (!value(cl.join)) return std::nullopt;
      // An empty join means "not joining" to the check after the loop and to GameApp, so an empty
      // address must not pass. The port is not split off or checked here.
      if (cl.join.empty() || cl.join.size() > 255) {
        error = "--join takes ADDRESS[:PORT]";
        return std::nullopt;
      }
    } else if (a == "--net-sim") {
      if (!value(cl.net_sim)) return std::nullopt;
      std::string why;
      // Parsed here just to refuse bad conditions early, with the reason in why; the result is
      // dropped and cl keeps the text.
      if (!NetSim::parse(cl.net_sim, &why)) {
        error = "--net-sim takes delay=MS,jitter=MS,loss=PCT,reorder=PCT (" + why + ")";
        return std::nullopt;
      }
    } else if (a == "--transport") {
      if (!value(cl.transport)) return std::nullopt;
      if (cl.transport != "websocket" && cl.transport != "enet" && cl.transport != "udp") {
        error = "--transport takes websocket, enet or udp";
        return std::nullopt;
      }
    } else if (a == "--wait-guests") {
      int n = 0;
      if (!value(v)) return std::nullopt;
      if (!parse_number(v, n) || n < 0 || n > 3) {
        error = "--wait-guests takes a number from 0 to 3";
        return std::nullopt;
      }
      cl.wait_guests = n;
    } else if (a == "--go-home-after") {
      int n = 0;
      if (!value(v)) return std::nullopt;
      if (!parse_number(v, n) || n < 1 || n > 3600) {
        error = "--go-home-after takes seconds from 1 to 3600";
        return std::nullopt;
      }
      cl.go_home_after = n;
    } else if (a == "--port") {
      int n = 0;
      if (!value(v)) return std::nullopt;
      // n is an int, so a value such as 70000 is read whole and then refused by the range, not cut
      // down to 16 bits.
      if (!parse_number(v, n) || n < 1 || n > 65535) {
        error = "--port takes a port from 1 to 65535";
        return std::nullopt;
      }
      cl.port = n;
    } else {
      // A stray word that is no option, such as a file name, ends up here too.
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  // Checked after the loop so that the order of the two options makes no difference.
  if (cl.host && !cl.join.empty()) {
    error = "--host and --join exclude each other";
    return std::nullopt;
  }
  return cl;
}

}  // namespace zk
