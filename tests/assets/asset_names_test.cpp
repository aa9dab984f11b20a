// Every animation, sound role and music track the game asks for by name resolves to a real asset.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/sprite_frames.h"

namespace {

// Paths in the tables below, in the manifests and in the frame lists are all relative to this
// folder.
const std::string kAssets = ZK_SOURCE_ASSET_DIR;

// A file that cannot be opened gives an empty string and no error, so callers have to notice it
// through their own checks. Binary mode keeps the bytes of the sound files unchanged.
std::string read_file(const std::string& rel) {
  std::ifstream in(kAssets + "/" + rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The sprite-frames file of each actor family and the animation names the game plays on it.
const std::map<std::string, std::vector<std::string>>& animation_table() {
  // Built once, on the first call, and then shared by the tests through a const reference.
  static const std::map<std::string, std::vector<std::string>> table = [] {
    std::map<std::string, std::vector<std::string>> t;
    for (const char* animal : {"bear", "fox", "pig"}) {
      for (const char* act : {"_idle", "_walk", "_fly", "_glide", "_drop"}) {
        // Indexing creates the list on first use, and each act appends to it: "bear" and "_fly"
        // add "bear_fly" under actor/bear.frames.json.
        t[std::string("actor/") + animal + ".frames.json"].push_back(std::string(animal) + act);
      }
    }
    for (const char* color : {"pink", "blue", "yellow", "green"}) {
      for (const char* side : {"_left", "_right"}) {
        for (const char* state : {"_balloon_normal", "_balloon_explode"}) {
          // Four colors, two sides and two states put 16 names into one file, such as
          // "pink_left_balloon_normal".
          t["actor/balloon.frames.json"].push_back(std::string(color) + side + state);
        }
      }
    }
    t["actor/emoji.frames.json"] = {"happy", "angry", "sad", "puzzled"};
    for (const char* kind : {"crab", "marmot", "penguin"}) {
      for (const char* act : {"_walk", "_happy", "_drop"}) {
        t[std::string("actor/") + kind + ".frames.json"].push_back(std::string(kind) + act);
      }
    }
    t["actor/monster_balloon.frames.json"] = {"balloon_normal", "balloon_explode", "parachute_open"};
    for (const char* kind : {"shark", "cow", "seal"}) {
      for (const char* act : {"_patrol", "_attack"}) {
        t[std::string("actor/") + kind + ".frames.json"].push_back(std::string(kind) + act);
      }
    }
    t["actor/boss.frames.json"] = {"idle", "angry", "angry2", "summon", "roar", "spray"};
    t["actor/boss_hand.frames.json"] = {"stretch"};
    t["actor/boss_weak.frames.json"] = {"boss_weak"};
    t["actor/bubble.frames.json"] = {"bubble"};
    t["actor/stone.frames.json"] = {"stone"};
    t["actor/boss_mini.frames.json"] = {"boss_mini"};
    t["actor/throwable.frames.json"] = {"banana", "persimmon", "snowball"};
    t["prop/prop.frames.json"] = {"bonus",         "boost",           "life",           "spike",
                                  "throw_banana",  "throw_persimmon", "throw_snowball", "throw_secret"};
    for (const char* clue : {"clue0", "clue1", "clue2", "clue3", "clue_boss"}) {
      t["ui/clue/clue.frames.json"].push_back(clue);
      // The "_shine" ending is also what the test for distinct frames uses to leave these out, so
      // a new name with that ending is exempt there as well.
      t["ui/clue/clue.frames.json"].push_back(std::string(clue) + "_shine");
    }
    return t;
  }();
  return table;
}

// Checks that a picture exists and is an SVG with its own size, so it draws at scale 1.
void expect_svg(const std::string& rel) {
  const std::string text = read_file(rel);
  // A failed ASSERT leaves only this helper, so the calling test goes on and reports the other
  // pictures too.
  ASSERT_FALSE(text.empty()) << rel << " is missing";
  // Searching backwards from position 0 can match only at the very start, so any text before the
  // tag, such as an XML declaration, fails.
  EXPECT_EQ(text.rfind("<svg", 0), 0u) << rel;
  EXPECT_NE(text.find("viewBox=\"0 0 "), std::string::npos) << rel;
  // The leading space keeps attributes such as stroke-width from matching.
  EXPECT_NE(text.find(" width=\""), std::string::npos) << rel;
}

TEST(AssetNames, EveryAnimationHasFramesThatExist) {
  for (const auto& [file, names] : animation_table()) {
    SCOPED_TRACE(file);
    auto frames = zk::SpriteFrames::parse(read_file(file), file);
    ASSERT_TRUE(frames.has_value());
    // Only names in the table are looked up; animations that a file holds beyond them are not
    // checked. A new animation used by the game has to be added to the table to be covered.
    for (const auto& name : names) {
      const auto* a = frames->find(name);
      ASSERT_NE(a, nullptr) << "no animation " << name;
      EXPECT_FALSE(a->frames.empty()) << name;
      EXPECT_GT(a->fps, 0.0) << name;
      for (const auto& f : a->frames) expect_svg(f);
    }
  }
}

// Animations of the same actor that the game switches between must look different in motion.
TEST(AssetNames, EachAnimationOfAnActorHasItsOwnFrames) {
  for (const auto& [file, names] : animation_table()) {
    auto frames = zk::SpriteFrames::parse(read_file(file), file);
    ASSERT_TRUE(frames.has_value()) << file;
    // Made anew for each file, so frames are compared only within one actor. The key is the whole
    // ordered list: two animations may share pictures, or use the same ones in another order, and
    // still count as different.
    std::map<std::vector<std::string>, std::string> seen;
    for (const auto& name : names) {
      const auto* a = frames->find(name);
      ASSERT_NE(a, nullptr) << name;
      // Skipped only after the lookup, so a missing shine animation still fails the test.
      if (name.ends_with("_shine")) continue;  // the medals share one set of rays on purpose
      // When the list is already known, emplace inserts nothing and returns the earlier entry,
      // which gives the message the name of the animation being repeated.
      auto [it, fresh] = seen.emplace(a->frames, name);
      EXPECT_TRUE(fresh) << name << " repeats the frames of " << it->second;
    }
  }
}

TEST(AssetNames, StillPicturesExist) {
  std::vector<std::string> pictures = {
      "actor/boss/arm_left.svg", "actor/boss/arm_right.svg", "prop/clue.svg",
      "ui/hud/avatar_bear.svg", "ui/hud/avatar_fox.svg", "ui/hud/avatar_pig.svg", "ui/hud/clock.svg",
      "ui/hud/save_mark.svg", "ui/hud/unlock_endless.svg", "ui/hud/unlock_pig.svg",
      "ui/hud/pause_button.svg", "ui/hud/pause_button_pressed.svg", "ui/hud/pause_button_focus.svg",
      "ui/hud/new_record_badge.svg", "ui/title/title_en.svg", "ui/title/title_zh.svg",
      "ui/panel/success.svg", "ui/panel/failure.svg", "ui/panel/game_over.svg",
      "background/meadow/hot_air_balloon.svg", "background/meadow/boss_hand.svg",
      "level/maple_farm/soil_bar.svg", "level/snowy_valley/ice_cliff_full.svg",
      "level/snowy_valley/ice_cliff_base.svg", "level/snowy_valley/ice_cliff_trap.svg"};
  // Each player tag adds three pictures: "p1" gives indicator_p1.svg, summary_p1.svg and
  // indicator_p1_light.svg.
  for (const char* p : {"p1", "p2", "p3", "p4"}) {
    for (const char* kind : {"indicator_", "summary_"}) pictures.push_back(std::string("ui/hud/") + kind + p + ".svg");
    pictures.push_back(std::string("ui/hud/indicator_") + p + "_light.svg");
  }
  // Numbering starts at 1, matching the file names: rank_1.svg, rank_1_focus.svg and
  // space_bar1.svg come first.
  for (int i = 1; i <= 4; ++i) {
    pictures.push_back("ui/hud/rank_" + std::to_string(i) + ".svg");
    pictures.push_back("ui/hud/rank_" + std::to_string(i) + "_focus.svg");
    pictures.push_back("level/endless/space_bar" + std::to_string(i) + ".svg");
  }
  for (const char* t : {"banana", "persimmon", "snowball", "secret"}) pictures.push_back(std::string("ui/hud/throwable_") + t + ".svg");
  // Each input family needs a picture for each action, 12 in all, for example
  // ui/hint/touch_fly.svg.
  for (const char* fam : {"keyboard", "gamepad", "touch"}) {
    for (const char* act : {"move", "fly", "throw", "borrow"}) pictures.push_back(std::string("ui/hint/") + fam + "_" + act + ".svg");
  }
  // A region uses the same folder name under background/ and level/ and adds five pictures, so
  // these six add 30.
  for (const char* region : {"meadow", "sea_island", "maple_farm", "snowy_valley", "boss_lair", "endless"}) {
    const std::string r(region);
    pictures.push_back("background/" + r + "/backdrop.svg");
    for (const char* piece : {"platform_left", "platform_middle", "platform_right", "ground"}) {
      pictures.push_back("level/" + r + "/" + piece + ".svg");
    }
  }
  for (const auto& p : pictures) expect_svg(p);
  // Pins the exact size of this backdrop. The text must match as written, with width directly
  // before height and one space between them.
  EXPECT_NE(read_file("background/meadow/backdrop.svg").find("width=\"2560\" height=\"1440\""), std::string::npos);
}

TEST(AssetNames, EverySoundRoleIsAShortCleanWave) {
  const std::vector<std::string> roles = {
      "player_walk", "player_fly", "player_die", "player_hurt", "player_throw", "player_prop_fetched",
      "player_emoji_pop", "monster_hurt", "monster_die", "monster_recover", "monster_arrival",
      "shark_attack", "cow_attack", "seal_attack", "boss_hurt", "boss_die", "boss_summon", "boss_twist",
      "boss_roar", "boss_spray", "boss_appear", "boss_jump", "ice_break", "ice_drop", "ice_recover",
      "button_click", "button_change", "panel", "panel_slide", "player_reborn", "clue_found",
      "clue_caught", "level_lost", "level_summary", "magic", "unlock_notice", "typing",
      "balloon_stolen", "save"};
  // With the last argument false, broken or empty JSON yields a discarded value instead of an
  // exception; contains is then false, and the next line stops the test.
  const auto manifest = nlohmann::json::parse(read_file("sfx/sounds.json"), nullptr, false);
  ASSERT_TRUE(manifest.contains("sounds"));
  for (const auto& role : roles) {
    SCOPED_TRACE(role);
    ASSERT_TRUE(manifest["sounds"].contains(role));
    const std::string wav = read_file(manifest["sounds"][role].get<std::string>());
    // The checks below read at fixed offsets, with the samples starting at byte 44, so each sound
    // needs the plain header with no extra chunks. Stopping here also keeps substr and the byte
    // reads inside the string.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    // Reads two bytes, low byte first. Going through unsigned char keeps bytes from 0x80 up from
    // turning negative: 0x44 followed by 0xAC gives 0xAC44, which is 44100.
    auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(wav[at])) |
                                       static_cast<unsigned>(static_cast<unsigned char>(wav[at + 1])) << 8; };
    EXPECT_EQ(u16(22), 1u);                                   // mono
    EXPECT_EQ(u16(24) | (u16(26) << 16), 44100u);             // 44.1 kHz
    EXPECT_EQ(u16(34), 16u);                                  // 16-bit
    // 44100 samples of 2 bytes for 2 seconds make 176400 bytes, and the data after the header must
    // be shorter than that.
    EXPECT_LT(wav.size() - 44, 44100u * 2u * 2u);             // under two seconds
    // Starts and ends at silence, so it never clicks when it starts or is cut.
    EXPECT_EQ(u16(44), 0u);
    // Takes the last two bytes of the file as the last sample, so nothing may follow the sample
    // data.
    EXPECT_EQ(u16(wav.size() - 2), 0u);
  }
}

TEST(AssetNames, EveryMusicTrackIsAMidiFile) {
  const auto manifest = nlohmann::json::parse(read_file("music/music.json"), nullptr, false);
  ASSERT_TRUE(manifest.contains("music"));
  for (const char* track : {"home", "lobby", "prologue", "region1", "region2", "region3", "endless", "boss",
                            "boss_phase2", "ending"}) {
    SCOPED_TRACE(track);
    ASSERT_TRUE(manifest["music"].contains(track));
    const std::string mid = read_file(manifest["music"][track].get<std::string>());
    // The identifier that opens a standard MIDI file. A missing file gives an empty string, whose
    // substr is empty too, so it fails here without throwing.
    EXPECT_EQ(mid.substr(0, 4), "MThd");
  }
}

}  // namespace
