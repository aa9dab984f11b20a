/*
 * Reads, checks and writes the messages of a network game. read_net_message takes received bytes
 * through a size limit, a direct path for level states, the JSON reader, the envelope's keys and
 * then check_net_message, which picks a payload check by method and receiving side from a table
 * laid out beside the catalogue. A level state may be held as a shared record instead of JSON
 * data, and writing, comparing and checking all prefer the record when it is present. The text
 * writers build the envelope by hand, with the same keys in the same order as to_json.
 */
#include "network/net_message.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "network/net_catalogue.h"
#include "network/net_json_reader.h"
#include "network/net_record_io.h"
#include "network/net_state_reader.h"

namespace zk {

// The game records of a level's info, described here for the messages that carry them.
template <>
struct net_record::RecordFields<PlayerInfo> {
  static constexpr bool kExternal = true;
  static constexpr auto fields() {
    using T = PlayerInfo;
    return std::tuple{field("client_id", &T::client_id, 1, kMaxNetTextBytes),
                      field("player_type", &T::player_type),
                      field("character_type", &T::character_type),
                      field("is_bot", &T::is_bot),
                      field("lives", &T::lives, 0, INT32_MAX),
                      field("balloons", &T::balloons, 0, INT32_MAX),
                      field("throwables", &T::throwables, 0, INT32_MAX),
                      field("score", &T::score)};
  }
};
template <>
struct net_record::RecordFields<MonsterInfo> {
  static constexpr bool kExternal = true;
  static constexpr auto fields() {
    using T = MonsterInfo;
    return std::tuple{field("monster_id", &T::monster_id), field("monster_type", &T::monster_type)};
  }
};

// These stay below the two specialisations above: a specialisation has to be declared before the
// first use that would otherwise instantiate the general template for its type.
ZK_NET_RECORD_DEFINE(DetectRequestData)
ZK_NET_RECORD_DEFINE(JoinRoomData)
ZK_NET_RECORD_DEFINE(HandShakeData)
ZK_NET_RECORD_DEFINE(RoomStateData)
ZK_NET_RECORD_DEFINE(LevelStartData)
ZK_NET_RECORD_DEFINE(LevelInfoData)
ZK_NET_RECORD_DEFINE(PlayerStateData)
ZK_NET_RECORD_DEFINE(MonsterStateData)
ZK_NET_RECORD_DEFINE(GuardStateData)
ZK_NET_RECORD_DEFINE(ThrowableStateData)
ZK_NET_RECORD_DEFINE(PropStateData)
ZK_NET_RECORD_DEFINE(LevelStateData)
ZK_NET_RECORD_DEFINE(GameCompleteData)
ZK_NET_RECORD_DEFINE(PlayerPresenceData)
ZK_NET_RECORD_DEFINE(DialogueNextData)
ZK_NET_RECORD_DEFINE(PlayerFaceDirectionData)
ZK_NET_RECORD_DEFINE(PlayerThrowData)
ZK_NET_RECORD_DEFINE(PlayerInjuredData)
ZK_NET_RECORD_DEFINE(PlayerMeetPropData)
ZK_NET_RECORD_DEFINE(PlayerGainScoreData)
ZK_NET_RECORD_DEFINE(PlayerGainLifeData)
ZK_NET_RECORD_DEFINE(MonsterInjuredData)
ZK_NET_RECORD_DEFINE(MonsterBornData)
ZK_NET_RECORD_DEFINE(GuardAttackData)
ZK_NET_RECORD_DEFINE(BossWeakInjuredData)
ZK_NET_RECORD_DEFINE(BossChangePhaseData)
ZK_NET_RECORD_DEFINE(BossActionData)
ZK_NET_RECORD_DEFINE(PropGenerateData)
ZK_NET_RECORD_DEFINE(PlayerDieData)
ZK_NET_RECORD_DEFINE(PlayerLostLifeData)
ZK_NET_RECORD_DEFINE(PlayerBorrowLifeData)
ZK_NET_RECORD_DEFINE(PlayerRebornData)
ZK_NET_RECORD_DEFINE(MonsterRecoverdData)
ZK_NET_RECORD_DEFINE(MonsterKilledData)


std::optional<int64_t> net_record::whole_number(const ordered_json& j, int64_t lo, int64_t hi) {
  int64_t n = 0;
  // is_number_integer is true for unsigned values too, so they are taken first. Above INT64_MAX
  // the cast would wrap, turning 18446744073709551615 into -1, hence the refusal.
  if (j.is_number_unsigned()) {
    uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    n = static_cast<int64_t>(u);
  } else if (j.is_number_integer()) {
    n = j.get<int64_t>();
  } else if (j.is_number_float()) {
    // 3.0 becomes 3 while 3.5 is refused. The bound of 9.0e15 lies just under 2^53, up to which a
    // double holds each whole number exactly.
    double d = j.get<double>();
    // Whole reals only, and inside the range that converts exactly.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return std::nullopt;
    n = static_cast<int64_t>(d);
  } else {
    return std::nullopt;
  }
  // Both bounds are inclusive.
  if (n < lo || n > hi) return std::nullopt;
  return n;
}

ordered_json NetMessage::to_json() const {
  ordered_json j = ordered_json::object();
  j["method"] = method;
  // The record wins when both are set. Data that is not an object goes out as {}, because
  // read_net_message refuses an envelope whose data is anything else.
  if (level_state)
    j["data"] = level_state->to_json();
  else
    j["data"] = data.is_object() ? data : ordered_json::object();
  j["ip"] = ip;
  j["port"] = port;
  j["ret_code"] = ret_code;
  j["ret_desc"] = ret_desc;
  return j;
}

std::string NetMessage::to_text() const {
  // Written piece by piece so that the payload is not copied into an envelope first.
  std::string out = "{\"method\":";
  net_record::append_json_string(out, method);
  out += ",\"data\":";
  // The replace handler matters here: with the default one, dump throws on text in the payload
  // that is not valid UTF-8.
  if (level_state)
    net_record::append_record(out, *level_state);
  else
    out += data.is_object() ? data.dump(-1, ' ', false, ordered_json::error_handler_t::replace) : std::string("{}");
  out += ",\"ip\":";
  net_record::append_json_string(out, ip);
  out += ",\"port\":" + std::to_string(port) + ",\"ret_code\":" + std::to_string(ret_code) + ",\"ret_desc\":";
  net_record::append_json_string(out, ret_desc);
  out += '}';
  return out;
}

std::shared_ptr<const LevelStateData> NetMessage::levelState(ReadIssues* issues) const {
  if (level_state) return level_state;
  // Without a held record the JSON is read anew on each call and the result is not kept in the
  // message, so repeated use should hold on to the returned pointer. Null means the data could not
  // be read.
  auto read = LevelStateData::from_json(data, issues);
  if (!read) return nullptr;
  return std::make_shared<const LevelStateData>(std::move(*read));
}

bool NetMessage::operator==(const NetMessage& o) const {
  if (method != o.method || ip != o.ip || port != o.port || ret_code != o.ret_code || ret_desc != o.ret_desc)
    return false;
  // One side may hold the record and the other JSON for the same state, so both are compared as
  // records; a side whose data cannot be read makes them unequal.
  if (level_state || o.level_state) return levelState() && o.levelState() && *levelState() == *o.levelState();
  return data == o.data;
}

namespace {

using Check = bool (*)(const NetMessage&, ReadIssues*);

// The record is built only to learn whether it can be read, then dropped; the message keeps its
// JSON data.
template <class P>
bool check_payload(const NetMessage& m, ReadIssues* issues) {
  return net_record::read<P>(m.data, issues).has_value();
}

// A failed join is answered with the request's own data; a successful one with the room state.
bool check_join_answer(const NetMessage& m, ReadIssues* issues) {
  return m.ret_code == kRetCodeSuccess ? check_payload<RoomStateData>(m, issues)
                                       : check_payload<JoinRoomData>(m, issues);
}

bool check_detect_either(const NetMessage& m, ReadIssues* issues) {
  // Reasons from the first attempt go to a list of their own, so the caller sees only why the data
  // failed as a RoomInfoData.
  ReadIssues as_request;
  if (check_payload<DetectRequestData>(m, &as_request)) return true;
  return check_payload<RoomInfoData>(m, issues);
}

// The check of one side, as the catalogue's column says: nothing where the side refuses it, the
// record for the rest, but for the answer to a join.
template <class P>
constexpr Check check_for(std::string_view method, NetTake take) {
  if (take == NetTake::kOff) return nullptr;
  if (take == NetTake::kResponse && method == API_JOIN_ROOM) return &check_join_answer;
  return &check_payload<P>;
}

// One row of the table; check_net_message turns a null check into kNotDispatched for that side.
struct Entry {
  Check client;  // nullptr: not read on the client side
  Check server;  // nullptr: not read on the server side
};

// Beside the catalogue's lines, in their order.
constexpr std::array kReaders = {
#define ZK_READER(Name, method, Record, client, server, from, room, level) \
  Entry{check_for<Record>(method, NetTake::k##client), check_for<Record>(method, NetTake::k##server)},
    ZK_NET_MESSAGES(ZK_READER)
#undef ZK_READER
};
// find_entry uses one index for both arrays, so a row must stand at its method's position. This
// assertion compares the lengths only, not the order.
static_assert(kReaders.size() == kNetCatalogue.size());

const Entry* find_entry(std::string_view method) {
  for (size_t i = 0; i < kNetCatalogue.size(); ++i)
    if (kNetCatalogue[i].method == method) return &kReaders[i];
  return nullptr;
}

// Reads the optional keys of the envelope: absent keys keep their defaults.
bool read_envelope_extras(const ordered_json& j, NetMessage& m, std::string& problem) {
  net_record::Cursor c;
  struct Extras {
    std::string ip;
    int port = 0;
    int ret_code = kRetCodeSuccess;
    std::string ret_desc;
    static constexpr auto fields() {
      using T = Extras;
      return std::tuple{net_record::field("ip", &T::ip, 0, net_limits::kMaxAddressBytes, net_record::kOptionalKey),
                        net_record::field("port", &T::port, 0, 65535, net_record::kOptionalKey),
                        net_record::field("ret_code", &T::ret_code, net_record::kOptionalKey),
                        net_record::field("ret_desc", &T::ret_desc, net_record::kOptionalKey)};
    }
  } x;
  c.path = "envelope";
  // The values land in a local first, so a failed read leaves the message's own fields as they
  // were.
  if (!net_record::read_record(j, x, c)) {
    problem = c.problem;
    return false;
  }
  m.ip = std::move(x.ip);
  m.port = x.port;
  m.ret_code = x.ret_code;
  m.ret_desc = std::move(x.ret_desc);
  return true;
}

}  // namespace

const NetMethodInfo* find_net_method(std::string_view method) {
  for (const NetMethodInfo& e : kNetCatalogue)
    if (e.method == method) return &e;
  return nullptr;
}

std::string_view net_read_result_name(NetReadResult r) {
  // With no default case, a compiler that warns about switches can point out a missing enumerator;
  // the return after it covers values outside the enum.
  switch (r) {
    case NetReadResult::kOk: return "ok";
    case NetReadResult::kTooLarge: return "too large";
    case NetReadResult::kNotJson: return "not json";
    case NetReadResult::kNotEnvelope: return "not an envelope";
    case NetReadResult::kNotDispatched: return "not dispatched";
    case NetReadResult::kBadField: return "bad field";
  }
  return "?";
}

NetReadResult check_net_message(const NetMessage& msg, NetSide side, std::string* problem) {
  const Entry* e = find_entry(msg.method);
  if (!e) return NetReadResult::kNotDispatched;
  Check check = nullptr;
  // Discovery takes API_DETECT alone, and accepts its data either as a request or as room info,
  // since both use the same method.
  switch (side) {
    case NetSide::kClient: check = e->client; break;
    case NetSide::kServer: check = e->server; break;
    case NetSide::kDiscovery: check = msg.method == API_DETECT ? &check_detect_either : nullptr; break;
  }
  // Holds whatever the catalogue's columns say: outside discovery a detect message is not
  // dispatched.
  if (msg.method == API_DETECT && side != NetSide::kDiscovery) check = nullptr;
  if (!check) return NetReadResult::kNotDispatched;
  // A level state held as its record has been read and checked already.
  if (msg.level_state) return msg.method == API_SYNC_LEVEL_STATE ? NetReadResult::kOk : NetReadResult::kNotEnvelope;
  if (!msg.data.is_object()) return NetReadResult::kNotEnvelope;
  ReadIssues issues;
  if (!check(msg, &issues)) {
    if (problem) {
      // The last reason is reported, with its path made to start at data: "lives: too big" becomes
      // "data/lives: too big", while text already starting with "data:" is kept.
      std::string what = issues.empty() ? std::string("data: refused") : issues.back();
      *problem = what.rfind("data:", 0) == 0 ? what : "data/" + what;
    }
    return NetReadResult::kBadField;
  }
  return NetReadResult::kOk;
}

NetRead read_net_message(std::string_view bytes, NetSide side) {
  NetRead r;
  if (bytes.size() > kMaxNetMessageBytes) {
    r.result = NetReadResult::kTooLarge;
    log("NetMessage read refused, {} bytes is over the limit of {}", bytes.size(), kMaxNetMessageBytes);
    return r;
  }
  // The level state, many times a second, goes straight into its record.
  if (read_level_state_message(bytes, side, r)) return r;
  std::string why;
  ordered_json j = read_net_json(bytes, NetJsonLimits{}, &why);
  if (j.is_discarded()) {
    r.result = NetReadResult::kNotJson;
    r.problem = why;
    // Text that breaks a limit is refused here; plain non-JSON is the caller's to log.
    if (why.rfind("not JSON", 0) != 0) log("NetMessage read refused, {}", why);
    return r;
  }
  auto method = j.is_object() ? j.find("method") : j.end();
  auto data = j.is_object() ? j.find("data") : j.end();
  // The order of the tests matters: the iterators may be dereferenced only once they are known to
  // differ from end().
  if (!j.is_object() || method == j.end() || data == j.end() || !method->is_string() || !data->is_object()) {
    r.result = NetReadResult::kNotEnvelope;
    return r;
  }
  r.message.method = method->get<std::string>();
  // An unknown method stops here, before the other keys are read. A known method that this side
  // does not take gets the same result later, from check_net_message.
  if (!find_entry(r.message.method)) {
    r.result = NetReadResult::kNotDispatched;
    return r;
  }
  if (!read_envelope_extras(j, r.message, r.problem)) {
    r.result = NetReadResult::kBadField;
    log("NetMessage read refused, method: {}, {}", r.message.method, r.problem);
    return r;
  }
  // Moving spares a copy of the payload tree; the method and the other keys have already been
  // taken out of j.
  r.message.data = std::move(*data);
  r.result = check_net_message(r.message, side, &r.problem);
  if (r.result == NetReadResult::kBadField)
    log("NetMessage read refused, method: {}, {}", r.message.method, r.problem);
  return r;
}

void net_record::append_json_string(std::string& out, std::string_view s) {
  // Valid UTF-8 is copied with JSON's escapes; anything else goes the careful way, with
  // replacement characters, as to_text writes it.
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length, and 0 marks a byte that cannot lead: 0x80 to 0xC1
    // and anything above 0xF4. For C3 A9 the length is 2, and A9 passes the continuation test
    // below because its top two bits are 10.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 && c >= 0xC2 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E && c <= 0xF4 ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (!ok) {
      // Nothing has been appended yet, so the whole string can be handed over. dump writes its own
      // quotes, hence the return before the ones below.
      out += ordered_json(std::string(s)).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
      return;
    }
    i += len;
  }
  out += '"';
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void net_record::append_json_number(std::string& out, int64_t n) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room and ec needs no test.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, end);
}

void net_record::append_json_number(std::string& out, double d) {
  // JSON has no way to write infinity or NaN.
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[32];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
  // This standard library has no floating-point to_chars; fmt writes the same shortest form.
  char* end = fmt::format_to_n(buf, sizeof buf, "{}", d).out;
#else
  // Without a precision, to_chars gives the shortest text that reads back as the same double, at
  // most 24 characters.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
#endif
  std::string_view t(buf, static_cast<size_t>(end - buf));
  // 5.0 arrives here as "5" and leaves as "5.0"; 1e+22 already has an exponent and stays as it is.
  out += t;
  // Whole reals keep their point, as the JSON library writes them.
  if (t.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void write_level_state_text(std::string& out, const LevelStateData& state) {
  // Replaces whatever the caller's string held, unlike the append functions, so one string can
  // serve for message after message.
  out.clear();
  out += "{\"method\":";
  net_record::append_json_string(out, API_SYNC_LEVEL_STATE);
  out += ",\"data\":";
  net_record::append_record(out, state);
  // The fixed tail has to keep the keys and order that to_text writes.
  out += ",\"ip\":\"\",\"port\":0,\"ret_code\":0,\"ret_desc\":\"\"}";
}

// The port is part of the id, so two senders behind one address get separate channels.
std::string udp_channel_id(std::string_view ip, int port) { return fmt::format("{}:{}", ip, port); }

// Compares the address the message claims with the one it came from, as exact text and without the
// port. An empty claim does not match, even against an empty source.
bool udp_sender_matches(const NetMessage& msg, std::string_view source_ip) {
  return !msg.ip.empty() && msg.ip == source_ip;
}

}  // namespace zk
