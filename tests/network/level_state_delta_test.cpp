/*
 * Checks that a level state written as text, whole or as changes on a numbered earlier state, is
 * put together again on the receiving side. Most tests build a state with level() or moving(),
 * write it with texts(), feed the text to a LevelStateReceiver and compare the result with
 * onWire(), which gives the rounded form a reader can hold. A receiver must hold the base before a
 * change on it can be read, so holding() first gives it state 10. The later tests add
 * LevelStateSender, which picks the base for each channel from what it sent and what the device
 * acknowledged.
 */
#include "network/level_state_delta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <random>

#include "engine/core/log.h"
#include "network/level_state_receiver.h"
#include "network/level_state_sender.h"

namespace zk {
namespace {

// The installed sink keeps a pointer to this object, so the object has to stay where it was built
// until the destructor puts the previous sink back. Captures that overlap must end in reverse
// order, or a dead sink would be installed again.
struct LogCapture {
  std::vector<std::string> lines;
  Log::Sink previous;
  LogCapture() {
    previous = Log::set_sink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~LogCapture() { Log::set_sink(previous); }
  bool has(std::string_view part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
};

// Players, monsters, a guard, throwables and props; `monsters` of them, moved by `frame` at the
// speeds they hold (throwables' per frame, the others' per second).
LevelStateData level(int frame, int monsters = 6) {
  LevelStateData s;
  // Sixty frames make a second. Player 0 starts at (400, 700.3) with speed (42, -12), so frame 1
  // puts it at (400.7, 700.1). Tests that expect a place to be left out of the text depend on this
  // agreement between speed and place.
  const double t = frame / 60.0;
  for (int i = 0; i < 4; ++i) {
    PlayerStateData p;
    p.client_id = "zephyrkin_127.0.0.1_20270102_0315_p" + std::to_string(i);
    p.player_type = static_cast<PlayerType>(i);
    p.location = {400.0 + i * 310.5 + t * 42, 700.3 - t * 12};
    p.velocity = {42.0, -12.0};
    s.players[p.client_id] = p;
    ThrowableStateData th;
    th.client_id = p.client_id;
    th.throwable_id = p.client_id + "-throwable_1";
    // 300 a second is the 5.0 a frame held in the velocity below. The two must be changed
    // together, or throwables would no longer be where their speed takes them.
    th.location = {800.0 + t * 300, 500.5};
    th.velocity = {5.0, 0.0};
    s.throwables[th.throwable_id] = th;
  }
  for (int i = 0; i < monsters; ++i) {
    MonsterStateData m;
    m.velocity = {i % 2 ? 30.0 : -30.0, 0.0};
    // Starts such as 250.125 lie off the tenths on purpose, so a state and its form on the wire
    // differ and comparisons have to go through onWire().
    m.location = {100.0 + i * 150.125 + t * m.velocity.x, 300.0 + (i % 4) * 200.5};
    m.balloons = 1;
    // Ids count from 1, so i = 0 is monster_1, moving at -30, and monster_2 moves at +30. With the
    // default six, monster_9 is free for the case of a birth.
    s.monsters["monster_" + std::to_string(i + 1)] = m;
  }
  GuardStateData g;
  g.location = {1280.0 + t * 12, 1200.0};
  g.velocity = {12.0, 0.0};
  s.guard = g;
  PropStateData prop;
  prop.prop_id = "prop_1";
  prop.location = {200.0, 100.0};
  prop.direction = {0.7071067811865476, 0.7071067811865476};
  s.props[prop.prop_id] = prop;
  return s;
}

// A state as a device reads it back whole: places and speeds to a tenth.
LevelStateData onWire(const LevelStateData& s) {
  // The round trip through JSON does the rounding, so the expected values follow the same rule as
  // the writer and no test repeats it.
  auto back = LevelStateData::from_json(s.to_json());
  EXPECT_TRUE(back);
  LevelStateData r = *back;
  r.seq.reset();
  r.ack.reset();
  return r;
}

// Drops the numbers a text adds to a state, so that the state read from it can be compared for
// equality with onWire(), which carries none.
LevelStateData unnumbered(LevelStateData s) {
  s.seq.reset();
  s.ack.reset();
  return s;
}

// Writes with the default tolerance and nobody's player left out. A null `base` gives a whole
// state, a given one gives changes on it. With `max_bytes` at 0 the tests expect a single text,
// with a limit they expect several parts.
std::vector<std::string> texts(const LevelStateData& s, int64_t seq, const LevelStateData* base, int64_t base_seq,
                               size_t max_bytes = 0) {
  std::vector<std::string> out;
  level_state_delta::write(out, s, seq, base, base_seq, max_bytes);
  return out;
}

// A receiver that holds `base` as state 10.
LevelStateReceiver holding(const LevelStateData& base) {
  LevelStateReceiver in;
  auto whole = texts(base, 10, nullptr, 0);
  EXPECT_EQ(whole.size(), 1u);
  NetRead r = in.read(whole[0]);
  EXPECT_TRUE(r.ok()) << r.problem;
  // From here on a text with base 10 can be applied. Tests that call this rely on the number 10.
  EXPECT_EQ(in.ack(), 10);
  return in;
}

TEST(LevelStateDelta, AWholeStateReadsAsBeforeWithItsNumberBeside) {
  LevelStateData s = level(0);
  auto whole = texts(s, 77, nullptr, 0);
  ASSERT_EQ(whole.size(), 1u);
  // Every key, the guard written {} when there is none, as a reader that knows no numbers expects.
  NetRead r = read_net_message(whole[0], NetSide::kClient);
  ASSERT_TRUE(r.ok()) << r.problem;
  // The number travels inside the data, yet the general reader accepts the text and hands the
  // number on, so whole states need no reader of their own.
  EXPECT_EQ(r.message.level_state->seq, 77);
  EXPECT_EQ(unnumbered(*r.message.level_state), onWire(s));
  LevelStateData empty;
  empty.guard.reset();
  auto bare = texts(empty, 78, nullptr, 0);
  EXPECT_NE(bare[0].find(R"("players":{},"monsters":{},"guard":{},"throwables":{},"props":{})"), std::string::npos) << bare[0];
  EXPECT_TRUE(level_state_delta::replaceable(whole[0]));
}

TEST(LevelStateDelta, ChangesCarryOnlyWhatChangedAndPutTheStateTogether) {
  // Changes on the state a frame on, where every place is where its speed took it.
  const LevelStateData base = level(0);
  // `present` and `absent` are pieces of text looked for in the written change. They check what
  // was sent, while the comparison after reading checks what it adds up to.
  struct Case {
    const char* name;
    std::function<void(LevelStateData&)> change;
    std::vector<std::string> present, absent;
  };
  // This has to be the player whose id ends in p0: the case of one player moved expects x 403.7,
  // which is 400 + 0.7 for the frame + 3.
  const std::string p0 = base.players.begin()->first;
  // An entry that is gone is written as null under its id, while the guard, which has no id, is
  // written as {}. A newborn entry travels with its other fields, starting at monster_type. A move
  // of 0.01 gives 400.71, which is still 400.7 on the wire, so nothing goes out. In the last case
  // seven frames of motion come under a number only one further on: 404.9 where 400.7 was
  // expected, so places have to be sent.
  const std::vector<Case> cases = {
      {"nothing", [](LevelStateData&) {}, {}, {"players", "monsters", "guard", "throwables", "props"}},
      {"a move under a tenth", [&](LevelStateData& s) { s.players[p0].location.x += 0.01; }, {}, {"players"}},
      {"one player moved", [&](LevelStateData& s) { s.players[p0].location.x += 3.0; }, {"\"location\":{\"x\":403.7"}, {"velocity", "monsters", "lives"}},
      {"balloons lost", [&](LevelStateData& s) { s.players[p0].balloons = 1; }, {"\"balloons\":1"}, {"location"}},
      {"a monster gone", [](LevelStateData& s) { s.monsters.erase("monster_2"); }, {"\"monster_2\":null"}, {"players"}},
      {"a monster born", [](LevelStateData& s) { s.monsters["monster_9"] = MonsterStateData{}; },
       {"\"monster_9\":{\"monster_type\""}, {"monster_1"}},
      {"the guard gone", [](LevelStateData& s) { s.guard.reset(); }, {"\"guard\":{}"}, {"players"}},
      {"the guard moved", [](LevelStateData& s) { s.guard->location.x = 5.0; }, {"\"guard\":{\"location\""}, {"guard_type"}},
      {"a prop taken", [](LevelStateData& s) { s.props.clear(); }, {"\"prop_1\":null"}, {}},
      {"everything moved faster", [](LevelStateData& s) { s = level(7); }, {"players", "monsters", "throwables"}, {"props"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One frame of motion for one step in numbers, 10 to 11, so without the case's change every
    // place is where its speed puts it.
    LevelStateData next = level(1);
    c.change(next);
    auto out = texts(next, 11, &base, 10);
    ASSERT_EQ(out.size(), 1u);
    for (const auto& p : c.present) EXPECT_NE(out[0].find(p), std::string::npos) << out[0];
    for (const auto& a : c.absent) EXPECT_EQ(out[0].find(a), std::string::npos) << out[0];
    EXPECT_FALSE(level_state_delta::replaceable(out[0]));
    // A fresh receiver for each case, because reading state 11 moves it on from the base.
    LevelStateReceiver in = holding(base);
    NetRead r = in.read(out[0]);
    ASSERT_TRUE(r.ok()) << r.problem;
    // The message handed on holds the merged state, not just the changes, so entries the text
    // never mentioned must match as well.
    EXPECT_EQ(unnumbered(*r.message.level_state), onWire(next));
    EXPECT_EQ(in.ack(), 11);
  }
}

TEST(LevelStateDelta, APlaceGoesOnlyWhereItsSpeedDoesNotTakeIt) {
  const LevelStateData base = level(0);
  const std::string p0 = base.players.begin()->first;
  struct Case {
    const char* name;
    int frames;  // between the base and the state written
    std::function<void(LevelStateData&)> change;
    std::vector<std::string> present, absent;
  };
  // In the case of a stop the guard stays at 1280 while its speed of 12 still predicts 1280.2, so
  // the place is sent although it did not move. The wrap and the respawn are jumps no speed
  // explains, and there the place goes without the speed, which is unchanged.
  const std::vector<Case> cases = {
      {"constant motion, a frame on", 1, [](LevelStateData&) {}, {}, {"players", "monsters", "guard", "throwables"}},
      {"constant motion, five frames on", 5, [](LevelStateData&) {}, {}, {"location", "velocity"}},
      {"a speed changed and the place moved by it", 1,
       [](LevelStateData& s) {
         // The place is predicted with the new speed, not the one in the base: 500.5 + 9.8 / 60 =
         // 500.66, written as 500.7, and the line below moves the monster to exactly that. With
         // the old speed the prediction would be 500.5 and the location would have to be sent.
         s.monsters["monster_2"].velocity.y = 9.8;
         s.monsters["monster_2"].location.y += 0.2;
       },
       {R"("monster_2":{"velocity":{"x":30.0,"y":9.8}})"}, {"location"}},
      {"a respawn", 1, [](LevelStateData& s) { s.monsters["monster_3"].location = {640.0, 80.0}; },
       {R"("monster_3":{"location":{"x":640.0,"y":80.0}})"}, {"monster_2", "players"}},
      {"wrapped across the field's edge", 1, [&](LevelStateData& s) { s.players[p0].location.x = 2.5; },
       {R"("location":{"x":2.5,)"}, {"monsters"}},
      {"stopped against a wall", 1, [](LevelStateData& s) { s.guard->location = level(0).guard->location; },
       {R"("guard":{"location")"}, {"velocity"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelStateData next = level(c.frames);
    c.change(next);
    // The distance between the two numbers stands for the frames that passed. Five frames on the
    // state is numbered 15, and the guard is expected at 1280 + 5 * 0.2 = 1281.
    auto out = texts(next, 10 + c.frames, &base, 10);
    ASSERT_EQ(out.size(), 1u);
    for (const auto& p : c.present) EXPECT_NE(out[0].find(p), std::string::npos) << out[0];
    for (const auto& a : c.absent) EXPECT_EQ(out[0].find(a), std::string::npos) << out[0];
    LevelStateReceiver in = holding(base);
    NetRead r = in.read(out[0]);
    ASSERT_TRUE(r.ok()) << r.problem;
    EXPECT_EQ(unnumbered(*r.message.level_state), onWire(next));
  }
}

// Places off the tenths, falling under gravity, steered back and forth, wrapped across the
// field's edge and set anew.
LevelStateData moving(int frame) {
  constexpr double kWidth = 1920.0;
  LevelStateData s = level(0);
  const double t = frame / 60.0;
  int i = 0;
  for (auto& [id, m] : s.monsters) {
    // Monster i starts its fall again every 40 + 7 * i frames: the first at frame 40, the sixth
    // every 75. The different periods spread the jumps over the run.
    const double local = (frame % (40 + 7 * i)) / 60.0;  // respawned now and then
    m.velocity = {37.3 + i * 111.1, 20.0 + 900.0 * local};
    // The height is the integral of the vertical speed 20 + 900 * local, so place and speed agree
    // between respawns although the speed changes each frame. Across, the sixth monster starts at
    // 1766.65 with 592.8 a second and wraps at frame 16.
    m.location = {std::fmod(100.0 + i * 333.33 + m.velocity.x * t, kWidth), 90.7 + 20.0 * local + 450.0 * local * local};
    ++i;
  }
  for (auto& [id, p] : s.players) {
    const double vx = (frame / 30) % 2 ? -212.4 : 212.4;
    p.velocity = {vx, -7.3};
    // At frame 29 the player is 102.66 to the right of its start. At frame 30 it is back at the
    // start with its speed reversed, so a jump in place and a change of speed fall on the same
    // frame.
    p.location.x = p.location.x + 212.4 * (frame % 30) / 60.0 * (vx > 0 ? 1 : -1);
    p.location.y = 700.0 - 7.3 * t;
  }
  for (auto& [id, th] : s.throwables) {
    // Speeds here are per frame, so the place below multiplies by `frame` and not by `t`. Rounded
    // to a tenth, 4.37 becomes 4.4, and a reader going by that gains 0.03 a frame until it is
    // corrected.
    th.velocity = {4.37, -0.21};
    th.location = {std::fmod(800.0 + 4.37 * frame, kWidth), 500.5 - 0.21 * frame};
  }
  // The guard stops for good at frame 60, at 1280 + 45 = 1325.
  s.guard->velocity = {frame < 60 ? 45.0 : 0.0, 0.0};
  s.guard->location.x = 1280.0 + 45.0 * std::min(t, 1.0);
  return s;
}

// Whether `held` is within the sender's tolerance of the true state as the wire writes it: each
// place and speed near enough, every other field exact. `own` may be anywhere (never updated).
void expectNear(const LevelStateData& held, const LevelStateData& truth, const std::string& own, int frame) {
  const auto& tol = LevelStateSender::kTolerance;
  auto near = [&](const Vec2& a, const Vec2& b, int64_t tenths, const std::string& what) {
    // Tolerances are whole numbers of tenths, so 5 would allow 0.5. The small extra absorbs
    // floating point error when a difference lies right on the limit.
    const double most = tenths / 10.0 + 1e-9;
    EXPECT_LE(std::abs(a.x - b.x), most) << frame << ": " << what;
    EXPECT_LE(std::abs(a.y - b.y), most) << frame << ": " << what;
  };
  // The speed tolerance is a parameter because throwables move per frame and the others per
  // second: the same error in a speed per frame shifts a place sixty times as far.
  auto map = [&](const auto& h, const auto& t, int64_t speed) {
    size_t others = 0;
    for (const auto& [id, e] : t) {
      if (id == own) continue;
      ++others;
      auto it = h.find(id);
      // The assertion leaves only this lambda. The other maps are still compared.
      ASSERT_NE(it, h.end()) << frame << ": " << id;
      auto a = it->second;
      auto b = e;
      near(a.location, b.location, tol.place, id + " place");
      near(a.velocity, b.velocity, speed, id + " speed");
      // Overwriting place and speed in the copy lets the entry's own equality cover the remaining
      // fields, so a field added later is compared exactly without a change here.
      a.location = b.location;
      a.velocity = b.velocity;
      EXPECT_EQ(a, b) << frame << ": " << id;
    }
    // The device may still hold its own player or not, so that one is taken out of the count. Any
    // other surplus entry, such as a monster that should be gone, shows up here.
    EXPECT_EQ(h.size() - (h.contains(own) ? 1 : 0), others) << frame;
  };
  map(held.players, truth.players, tol.speed_per_second);
  map(held.monsters, truth.monsters, tol.speed_per_second);
  map(held.throwables, truth.throwables, tol.speed_per_frame);
  map(held.props, truth.props, tol.speed_per_frame);
  ASSERT_EQ(held.guard.has_value(), truth.guard.has_value());
  if (held.guard) {
    near(held.guard->location, truth.guard->location, tol.place, "guard place");
    near(held.guard->velocity, truth.guard->velocity, tol.speed_per_second, "guard speed");
  }
}

TEST(LevelStateDelta, TheDeviceHoldsWhatTheRoomThinksFrameAfterFrame) {
  // Over an ordered channel and one that loses a text every fifth frame and says what it holds
  // three frames late, with the device's own player left out or not: every frame the state the device
  // holds is, to the bit, the one the room wrote it against next, and it is near the truth.
  struct Case {
    const char* name;
    bool ordered;
    size_t max_bytes;
    bool own;
  };
  const std::vector<Case> cases = {
      {"ordered", true, 0, false},
      {"ordered, its own player left out", true, 0, true},
      {"lossy", false, 0, false},
      {"lossy in parts, its own player left out", false, net_limits::kMaxDatagramBytes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sender and receiver live through all 180 frames of a case, so an error in one frame would
    // carry into the following ones.
    LevelStateSender out;
    LevelStateReceiver in;
    std::deque<int64_t> acks;
    const std::string own = c.own ? moving(0).players.begin()->first : std::string();
    int changes = 0;
    for (int frame = 0; frame < 180; ++frame) {
      const LevelStateData truth = moving(frame);
      const int64_t seq = out.publish(std::make_shared<const LevelStateData>(truth));
      auto sent = out.textsFor(1, c.ordered, c.max_bytes, own);
      ASSERT_FALSE(sent.empty());
      bool lost = false;
      for (const auto& t : sent) {
        // Every fifth frame the first text is lost.
        if (!c.ordered && frame % 5 == 3 && &t == &sent.front()) {
          lost = true;
          continue;
        }
        NetRead r = in.read(t);
        ASSERT_TRUE(r.ok()) << frame << ": " << r.problem;
        // A base of 0 marks a whole state, so only texts with changes are counted.
        changes += level_state_delta::read_header(t)->base != 0;
      }
      const LevelStateData* held = in.holds(seq);
      // The receiver must hold the state exactly when none of its texts was lost. A state put
      // together from only some of its parts must not count as held.
      ASSERT_EQ(held != nullptr, !lost) << frame;
      if (held) {
        const LevelStateData* thought = out.holds(1, seq);
        ASSERT_NE(thought, nullptr);
        // Exact equality is needed because the sender works out later changes against its own
        // copy. If the copies differed even slightly, the error would stay unseen and grow.
        ASSERT_EQ(*held, *thought) << frame;
        expectNear(*held, onWire(truth), own, frame);
        if (c.own && level_state_delta::read_header(sent[0])->base != 0) {
          // The quotes and the colon make this match a key only. The player's throwable has an id
          // that begins with the same text, and its client_id value repeats it, and both may be
          // sent.
          for (const auto& t : sent) EXPECT_EQ(t.find("\"" + own + "\":"), std::string::npos) << frame;
        }
      }
      acks.push_back(in.ack());
      // The queue stands for the way back. On the ordered channel an acknowledgement arrives in
      // its own frame, on the lossy one that of frame 0 arrives at the end of frame 3.
      if (acks.size() > (c.ordered ? 0u : 3u)) {
        out.acknowledged(1, acks.front());
        acks.pop_front();
      }
    }
    // Whole states alone would pass the checks above, so this makes sure that changes were really
    // in use.
    EXPECT_GT(changes, 90);
  }
}

TEST(LevelStateDelta, TheToleranceLeavesOutWhatTheDeviceHoldsNearEnough) {
  const LevelStateData base = level(0);
  const auto tol = LevelStateSender::kTolerance;
  struct Case {
    const char* name;
    std::function<void(LevelStateData&)> change;
    std::vector<std::string> present, absent;
  };
  // The cases enclose the limits: a speed 15 a second off stays out, 25 goes. With 25 the
  // predicted place is off by 25 / 60 = 0.42, still near enough, so the speed goes alone.
  const std::vector<Case> cases = {
      {"a place off by under half a pixel", [](LevelStateData& s) { s.monsters["monster_1"].location.x += 0.4; }, {}, {"monsters"}},
      {"a place off by more", [](LevelStateData& s) { s.monsters["monster_1"].location.x += 0.7; },
       {R"("monster_1":{"location")"}, {"velocity"}},
      {"a speed a little off", [](LevelStateData& s) { s.monsters["monster_1"].velocity.y = 15.0; }, {}, {"monsters"}},
      {"a speed far off", [](LevelStateData& s) { s.monsters["monster_1"].velocity.y = 25.0; },
       {R"("monster_1":{"velocity":{"x":-30.0,"y":25.0}})"}, {"location"}},
      {"a place off takes its speed along", [](LevelStateData& s) {
         // A speed off by 5 would be left out by itself. It is sent here because the place, off by
         // about 3, has to go.
         s.monsters["monster_1"].velocity.y = 5.0;
         s.monsters["monster_1"].location.y += 3.0;
       }, {R"("monster_1":{"velocity":{"x":-30.0,"y":5.0},"location")"}, {}},
      {"a throwable's speed a tenth a frame off", [](LevelStateData& s) {
         // From 5.0 to 5.2 a frame, which the tolerance for speeds per frame still lets pass.
         for (auto& [id, t] : s.throwables) t.velocity.x = 5.2;
       }, {}, {"throwables"}},
      {"the guard a little off", [](LevelStateData& s) { s.guard->location.x -= 0.3; }, {}, {"guard"}},
      {"the device's own player", [](LevelStateData& s) {
         s.players.begin()->second.location.x = 5.0;
         s.players.begin()->second.balloons = 0;
       }, {}, {"players"}},
      {"the device's own player gone", [](LevelStateData& s) {
         // The id is copied because erasing the entry destroys the key it would otherwise refer
         // to.
         const std::string first = s.players.begin()->first;
         s.players.erase(first);
       }, {}, {"players"}},
      {"a field other than a place or speed", [](LevelStateData& s) { s.monsters["monster_1"].lives = 2; },
       {R"("monster_1":{"lives":2})"}, {}},
  };
  const std::string own = base.players.begin()->first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelStateData next = level(1);
    c.change(next);
    LevelStateData held;
    LevelStateData base_held;
    std::vector<std::string> whole;
    // Besides the text, this fills `base_held` with what a reader of the text will hold. The
    // change below has to be written against that rounded state, not against `base`, just as a
    // sender knows the device's copy.
    level_state_delta::write(whole, base, 10, nullptr, 0, 0, &base_held, tol);
    std::vector<std::string> out;
    level_state_delta::write(out, next, 11, &base_held, 10, 0, &held, tol, own);
    ASSERT_EQ(out.size(), 1u);
    for (const auto& p : c.present) EXPECT_NE(out[0].find(p), std::string::npos) << out[0];
    for (const auto& a : c.absent) EXPECT_EQ(out[0].find(a), std::string::npos) << out[0];
    LevelStateReceiver in = holding(base);
    // Confirms that writer and receiver agree on the base before the change on it is tried.
    ASSERT_EQ(*in.holds(10), base_held);
    NetRead r = in.read(out[0]);
    ASSERT_TRUE(r.ok()) << r.problem;
    EXPECT_EQ(*in.holds(11), held);
    expectNear(held, onWire(next), own, 11);
  }
}

TEST(LevelStateDelta, UdpPartsStayUnderTheLimitAndEachAppliesOnItsOwn) {
  const size_t kLimit = net_limits::kMaxDatagramBytes;
  const LevelStateData base = level(0, 40);
  const LevelStateData next = level(7, 40);  // faster than the speeds held: every place goes
  // The cast gives both list entries one pointer type, without which the type of the list could
  // not be deduced.
  for (const LevelStateData* from : {static_cast<const LevelStateData*>(nullptr), &base}) {
    SCOPED_TRACE(from ? "changes" : "whole");
    auto parts = texts(next, 11, from, 10, kLimit);
    ASSERT_GT(parts.size(), 2u);
    for (const auto& p : parts) EXPECT_LE(p.size(), kLimit);
    // In any order, each part hands on its own entries; the last one completes the state.
    std::mt19937 rng(5);
    // The fixed seed keeps the order of parts the same on each run, so a failure can be repeated.
    std::shuffle(parts.begin(), parts.end(), rng);
    LevelStateReceiver in = holding(base);
    LevelStateData handed;
    // Cleared so that a guard found at the end can only have come from one of the parts.
    handed.guard.reset();
    for (size_t i = 0; i < parts.size(); ++i) {
      NetRead r = in.read(parts[i]);
      ASSERT_TRUE(r.ok()) << r.problem;
      const LevelStateData& got = *r.message.level_state;
      for (const auto& [id, m] : got.monsters) {
        // Each monster may belong to one part only, or a caller acting on every part would apply
        // it twice.
        EXPECT_FALSE(handed.monsters.contains(id)) << "handed twice: " << id;
        handed.monsters[id] = m;
      }
      for (const auto& [id, p] : got.players) handed.players[id] = p;
      for (const auto& [id, t] : got.throwables) handed.throwables[id] = t;
      for (const auto& [id, p] : got.props) handed.props[id] = p;
      if (got.guard) handed.guard = got.guard;
      // The acknowledged number stays at 10 until the last part is in. Moving it earlier would let
      // the sender build on a state the receiver does not fully have.
      EXPECT_EQ(in.ack(), i + 1 < parts.size() ? 10 : 11);
    }
    // nlohmann::json keeps the keys of an object sorted, so the order in which parts arrived
    // cannot affect the comparison.
    EXPECT_EQ(nlohmann::json(handed.to_json()), nlohmann::json(onWire(next).to_json()));
  }
  // One part lost: the others still apply, the state is not held, later changes go on from the
  // state the device said it has.
  auto parts = texts(next, 11, &base, 10, kLimit);
  LevelStateReceiver in = holding(base);
  // Starts at 1, so part 0 is the lost one. It is kept for the end of the test.
  for (size_t i = 1; i < parts.size(); ++i) EXPECT_TRUE(in.read(parts[i]).ok());
  EXPECT_EQ(in.ack(), 10);
  const LevelStateData later = level(2, 40);
  LevelStateData last;
  for (const auto& p : texts(later, 12, &base, in.ack(), kLimit)) {
    NetRead r = in.read(p);
    ASSERT_TRUE(r.ok()) << r.problem;
  }
  EXPECT_EQ(in.ack(), 12);
  // The late part of the overtaken state is dropped.
  EXPECT_FALSE(in.read(parts[0]).ok());
}

TEST(LevelStateDelta, AChangeOnAStateNotHeldAsksForAWholeOneAndPlaysOn) {
  LogCapture logs;
  const LevelStateData base = level(0);
  LevelStateReceiver in = holding(base);
  const LevelStateData next = level(1);
  // State 13 is written on state 12, but the receiver holds only 10, so there is nothing to apply
  // the changes to.
  NetRead r = in.read(texts(next, 13, &base, 12)[0]);
  EXPECT_FALSE(r.ok());
  // 0 is the number that asks for a whole state. It is also what the share below carries back to
  // the sender.
  EXPECT_EQ(in.ack(), 0);
  EXPECT_TRUE(logs.has("asking for a whole state"));
  // The share says so, once; a whole state ends the asking.
  NetMessage share(API_SYNC_LEVEL_STATE, level(0));
  auto stamped = in.stamped(share);
  ASSERT_TRUE(stamped);
  EXPECT_EQ(stamped->level_state->ack, 0);
  // Returns nothing for the message that already has its number, and on the next line nothing for
  // one without a level state.
  EXPECT_FALSE(in.stamped(*stamped));
  EXPECT_FALSE(in.stamped(NetMessage(API_PAUSE)));
  EXPECT_TRUE(in.read(texts(next, 14, nullptr, 0)[0]).ok());
  EXPECT_EQ(in.ack(), 14);
}

TEST(LevelStateDelta, AWholeStateFarBehindIsARoomStartedAgain) {
  LevelStateReceiver in = holding(level(0));
  // Brings the receiver to 5012. A whole state needs no base, so a large step forward is taken as
  // it is.
  for (int64_t seq : {11, 12}) ASSERT_TRUE(in.read(texts(level(1), 5000 + seq, nullptr, 0)[0]).ok());
  // Just behind: overtaken on the way. Far behind: a new numbering, taken whole or in parts.
  EXPECT_FALSE(in.read(texts(level(1), 5000, nullptr, 0)[0]).ok());
  EXPECT_EQ(in.ack(), 5012);
  // 5000 was 12 behind and refused, 7 is 5005 behind and taken. The later parts of state 7 have to
  // be accepted like the first, or the state would never be complete.
  for (const auto& part : texts(level(2, 40), 7, nullptr, 0, net_limits::kMaxDatagramBytes))
    EXPECT_TRUE(in.read(part).ok());
  EXPECT_EQ(in.ack(), 7);
  EXPECT_TRUE(in.read(texts(level(3, 40), 8, nullptr, 0)[0]).ok());
  EXPECT_EQ(in.ack(), 8);
}

TEST(LevelStateDelta, ChangesThatDoNotFitAreRefusedAndTheStateKept) {
  LogCapture logs;
  const LevelStateData base = level(0);
  // Left open inside `data`, so each case supplies its entries and the closing braces.
  const std::string head = R"({"method":"zephyrkin.game.sync_level_state","data":{"seq":11,"base":10,)";
  const std::string p0 = base.players.begin()->first;
  struct Case {
    std::string data;
    std::string reason;
  };
  // An entry the base does not have must come complete, which is why monster_99 with a location
  // alone is refused, while the same fields would do for a monster already held.
  const std::vector<Case> cases = {
      {R"("players":{")" + p0 + R"(":{"lives":-1}}}})", "players/" + p0 + "/lives: not a whole number in range"},
      {R"("players":{")" + p0 + R"(":{"location":{"x":"far","y":1}}}}})", "location: x: not a number"},
      {R"("players":{")" + p0 + R"(":[]}}})", "not an object"},
      {R"("monsters":{"monster_99":{"location":{"x":1,"y":2}}}}})", "monster_99/monster_type: missing"},
      {R"("monsters":[]}})", "data/monsters: not a map"},
      {R"("guard":{"action":99}}})", "data/guard/action: not a member"},
      {R"("props":{"prop_1":{"location":{"x":1e300,"y":0}}}}})", "number out of range"},
      {R"("players":{}}})" "x", "not JSON"},
      // Not read as changes at all: the general reader refuses it as a whole state.
      {R"("part":1,"players":{}}})", "data/monsters: missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    LevelStateReceiver in = holding(base);
    // One capture spans the whole test, so the lines of the case before must go or they could
    // satisfy the check below.
    logs.lines.clear();
    NetRead r = in.read(head + c.data);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.problem.find(c.reason), std::string::npos) << r.problem;
    EXPECT_TRUE(logs.has("level state refused") || logs.has("NetMessage read refused")) << r.problem;
    // The state held is untouched: the next change on it still applies.
    LevelStateData next = level(1);
    // Numbered two on from the base but only one frame further, so the speeds predict 401.4 where
    // player 0 is at 400.7. Places therefore travel too, and the result must still match.
    NetRead good = in.read(texts(next, 12, &base, 10)[0]);
    ASSERT_TRUE(good.ok()) << good.problem;
    EXPECT_EQ(unnumbered(*good.message.level_state), onWire(next));
  }
}

TEST(LevelStateDelta, TheSenderWritesAgainstWhatEachChannelHolds) {
  LevelStateSender out;
  auto publish = [&](int frame) { return out.publish(std::make_shared<const LevelStateData>(level(frame))); };
  // A text with base 0 is a whole state. at() throws on an empty list, so a channel given no text
  // fails loudly.
  auto baseOf = [](const std::vector<std::string>& t) { return level_state_delta::read_header(t.at(0))->base; };
  const int kOrdered = 1, kLossy = 2, kOld = 3;
  int64_t first = publish(0);
  for (int ch : {kOrdered, kLossy, kOld}) EXPECT_EQ(baseOf(out.textsFor(ch, ch == kOrdered, 0)), 0);
  // Until a device says what it holds it gets whole states (one that never says, always).
  out.acknowledged(kOrdered, first);
  out.acknowledged(kLossy, first);
  int64_t second = publish(1);
  EXPECT_EQ(baseOf(out.textsFor(kOrdered, true, 0)), first);
  EXPECT_EQ(baseOf(out.textsFor(kLossy, false, 0)), first);
  EXPECT_EQ(baseOf(out.textsFor(kOld, false, 0)), 0);
  // In order: against the last sent; lossy: against the last said; numbers never given are ignored.
  out.acknowledged(kLossy, second + 100);
  publish(2);
  // The ordered channel only ever said `first`, yet is written against `second`: what was sent in
  // order counts as arrived.
  EXPECT_EQ(baseOf(out.textsFor(kOrdered, true, 0)), second);
  EXPECT_EQ(baseOf(out.textsFor(kLossy, false, 0)), first);
  // Asked for, a whole state goes out, and not again at once while the asks keep coming.
  for (int f = 3; f < 3 + LevelStateSender::kAskedWholeEvery; ++f) publish(f);
  out.acknowledged(kLossy, 0);
  publish(10);
  EXPECT_EQ(baseOf(out.textsFor(kLossy, false, 0)), 0);
  out.acknowledged(kLossy, 0);
  publish(11);
  // The second ask comes too soon for another whole state. The sender falls back on `first`, the
  // last state this channel said it holds.
  EXPECT_EQ(baseOf(out.textsFor(kLossy, false, 0)), first);
  // Once said, a whole state every ten seconds.
  int wholes = 0;
  // The loop is one full period long, so one whole state falls into it wherever in the period it
  // begins.
  for (int f = 12; f < 12 + LevelStateSender::kWholeEvery; ++f) {
    int64_t n = publish(f);
    wholes += baseOf(out.textsFor(kOrdered, true, 0)) == 0;
    out.acknowledged(kLossy, n);
  }
  EXPECT_EQ(wholes, 1);
  // A channel forgotten starts over with whole states.
  out.forget(kOrdered);
  publish(99);
  EXPECT_EQ(baseOf(out.textsFor(kOrdered, true, 0)), 0);
}

}  // namespace
}  // namespace zk
