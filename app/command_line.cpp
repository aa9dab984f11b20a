#include "app/command_line.h"

#include <charconv>

namespace zk {
namespace {

template <class T>
bool parse_number(const std::string& text, T& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

}  // namespace

std::string CommandLine::usage() {
  return "usage: zephyrkin [--headless] [--frames N] [--seed S] [--data-dir DIR]\n"
         "                 [--screenshot PATH] [--scene NAME] [--players N] [--bots N]\n"
         "                 [--cutscene on|off] [--language zh|en] [--window WxH] [--fullscreen]\n"
         "                 [--debug-shapes] [--bench MODE]\n"
         "                 [--host] [--join ADDRESS[:PORT]] [--wait-guests N] [--autoplay] [--port P]\n"
         "  --host               open a network room for the game of --scene and sit in seat P1\n"
         "  --join ADDRESS[:PORT] join the network room at that address (port 7768 when not given)\n"
         "  --wait-guests N      as host, start the level once N guests sit (0 to 3)\n"
         "  --autoplay           this device's own player plays by the bot rule\n"
         "  --port P             the first port the room server tries (1 to 65535)\n";
}

std::optional<CommandLine> CommandLine::parse(const std::vector<std::string>& args,
                                              std::string& error) {
  CommandLine cl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    } else if (a == "--frames") {
      int64_t n = 0;
      if (!value(v)) return std::nullopt;
      if (!parse_number(v, n) || n < 0) {
        error = "--frames takes a whole number >= 0";
        return std::nullopt;
      }
      cl.frames = n;
    } else if (a == "--seed") {
      uint64_t s = 0;
      if (!value(v)) return std::nullopt;
      if (!parse_number(v, s)) {
        error = "--seed takes a whole number >= 0";
        return std::nullopt;
      }
      cl.seed = s;
    } else if (a == "--players" || a == "--bots") {
      int n = 0;
      if (!value(v)) return std::nullopt;
      if (!parse_number(v, n) || n < 0 || n > 4) {
        error = a + " takes a number from 0 to 4";
        return std::nullopt;
      }
      (a == "--players" ? cl.players : cl.bots) = n;
    } else if (a == "--cutscene") {
      if (!value(v)) return std::nullopt;
      if (v != "on" && v != "off") {
        error = "--cutscene takes on or off";
        return std::nullopt;
      }
      cl.cutscene = v == "on";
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
      if (!value(cl.window_size)) return std::nullopt;
    } else if (a == "--bench") {
      if (!value(cl.bench)) return std::nullopt;
    } else if (a == "--host") {
      cl.host = true;
    } else if (a == "--autoplay") {
      cl.autoplay = true;
    } else if (a == "--join") {
      if (!value(cl.join)) return std::nullopt;
      if (cl.join.empty() || cl.join.size() > 255) {
        error = "--join takes ADDRESS[:PORT]";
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
    } else if (a == "--port") {
      int n = 0;
      if (!value(v)) return std::nullopt;
      if (!parse_number(v, n) || n < 1 || n > 65535) {
        error = "--port takes a port from 1 to 65535";
        return std::nullopt;
      }
      cl.port = n;
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  if (cl.host && !cl.join.empty()) {
    error = "--host and --join exclude each other";
    return std::nullopt;
  }
  return cl;
}

}  // namespace zk
