#pragma once

// The level state on the wire as changes and parts. A state the room sends is numbered ("seq").
// Sent whole, it is the level state as before with that number beside its keys. Sent as changes
// against a state the device holds ("base": its number), each map carries only the entries that
// changed, each entry only its fields that changed (as the wire writes them, to a tenth where the
// key asks), an entry gone is null and a map without changes is left out. A place is left out too
// when it is where the device expects it (`predict`): where it was in the base, moved on by the
// speed it had there for the frames between the two states. Either form may be split
// by content into parts ("part", "parts") that each stay under a byte limit and each apply on
// their own: a part lost loses only the entries it carries.
//
//   {"method":"zephyrkin.game.sync_level_state","data":{"seq":812,"base":810,
//    "players":{"zk_2":{"location":{"x":402.5,"y":611.0}}},"monsters":{"monster_7":null}}}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network/net_json_reader.h"
#include "network/net_message.h"

namespace zk::level_state_delta {

// How far, in tenths, what a device holds may be from the true state before a change carries the
// field: a place from where the device moves it on, a speed from the one it holds. All zero (the
// default): every difference the wire can write goes. A place that is sent takes its speed along
// when that differs at all, so the device moves on from there by the true speed.
struct Tolerance {
  int64_t place = 0;
  int64_t speed_per_second = 0;  // players, monsters, the guard
  int64_t speed_per_frame = 0;   // throwables, props
};

// Writes into `out` (cleared first) the texts that carry `state`, numbered `seq`, to a device that
// holds `base` numbered `base_seq`, or the whole state when `base` is null. Each text is at most
// `max_bytes` long (0: one text, whatever its length); no entry is ever split. `held`, when given,
// receives the state the device holds once it has applied every text: the writer follows the
// device's own rules, so the two agree to the bit, whatever the tolerance leaves out. Changes
// leave out the player `own` (the device's own, which it never takes from the room).
void write(std::vector<std::string>& out, const LevelStateData& state, int64_t seq, const LevelStateData* base,
           int64_t base_seq, size_t max_bytes, LevelStateData* held = nullptr, const Tolerance& tolerance = {},
           std::string_view own = {});

// Moves every place in `state` (as the wire writes it) on over `frames` frames by the speed its
// entry holds, the way both the room and the device expect it: in whole tenths, the speed of
// players, monsters and the guard per second (60 frames), that of throwables and props per frame.
// A place or speed too large to move stays as it is.
void predict(LevelStateData& state, int64_t frames);
// The same by the speeds the entries have in `written` (an entry gone from it: its own).
void predict(LevelStateData& state, const LevelStateData& written, int64_t frames);

// What the head of a numbered level state says, read from the text as the room writes it.
struct Header {
  int64_t seq = 0;
  int64_t base = 0;  // 0: not changes, the entries it carries are whole
  int part = 0;
  int parts = 1;
  // A text that reads as a whole level state with the general reader.
  bool whole() const { return base == 0 && parts == 1; }
};
// The header of a numbered level state; nothing for any other text (other messages, and states
// of rooms that do not number them).
std::optional<Header> read_header(std::string_view text);
// The header as the parsed data object says it; nothing (and `problem` says why) when a number is
// missing or out of range.
std::optional<Header> read_header(const ordered_json& data, std::string& problem);
// Whether a newer level state may take this text's place while it waits to be sent: not when it
// is changes or a part, which later changes are written against.
bool replaceable(std::string_view text);

// Applies the maps of a parsed data object onto `state`: an entry present replaces a new one or
// updates the fields it carries on one held, null removes it (the guard alike, {} when gone). `touched`, when given, receives the
// whole entries that were set. False with the reason (the key and what is wrong, as the general
// reader says it) when a key does not fit; `state` may then be half changed. With the `base` the
// changes are written against (`state` then being the base moved on by `predict` over `frames`),
// an entry whose speed changed and whose place is left out gets the base's place moved on by the
// new speed.
bool apply(const ordered_json& data, LevelStateData& state, LevelStateData* touched, std::string& problem,
           const LevelStateData* base = nullptr, int64_t frames = 0);

}  // namespace zk::level_state_delta
