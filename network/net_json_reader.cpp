/*
 * Turns received text into a JSON value through the library's event parser, refusing text that
 * passes a limit. read_net_json hands the text to a handler that writes each value straight into
 * its final place in one tree, keeping a stack of pointers to the containers still open. A handler
 * that returns false ends the parse, and the first reason recorded is the one the caller gets. On
 * failure the half-built tree is dropped and a discarded value returned.
 */
#include "network/net_json_reader.h"

#include <algorithm>
#include <vector>

namespace zk {

namespace {

using Object = ordered_json::object_t;
using ObjectItems = Object::Container;

class Builder final : public nlohmann::json_sax<ordered_json> {
 public:
  Builder(const NetJsonLimits& limits, std::string& problem) : limits_(limits), problem_(problem) {}

  ordered_json result;

  bool null() override { return put(nullptr); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(number_integer_t v) override { return put(v); }
  bool number_unsigned(number_unsigned_t v) override { return put(v); }
  bool number_float(number_float_t v, const string_t&) override { return put(v); }
  bool string(string_t& v) override { return put(std::move(v)); }
  bool binary(binary_t&) override { return fail("binary values are not JSON text"); }

  bool start_object(std::size_t) override {
    if (!open(ordered_json::object())) return false;
    return true;
  }
  bool key(string_t& k) override {
    Object& obj = stack_.back()->get_ref<Object&>();
    if (obj.size() >= limits_.max_keys_per_object) return fail("too many keys in one object");
    // Appended without a search: repeated keys are found once, when the object closes.
    auto& items = static_cast<ObjectItems&>(obj);
    items.emplace_back(std::move(k), nullptr);
    // Growing the vector moves its elements, but an object or array grows only while it is the
    // innermost open one, so pointers held for open containers stay valid.
    pending_ = &items.back().second;
    return true;
  }
  bool end_object() override {
    const Object& obj = stack_.back()->get_ref<const Object&>();
    if (hasRepeatedKey(obj)) return fail("a key repeats in one object");
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(ordered_json::array()); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    // read_net_message tells plain syntax errors from broken limits by the prefix "not JSON", so
    // the wording here matters.
    if (problem_.empty()) problem_ = "not JSON at byte " + std::to_string(position);
    return false;
  }

 private:
  bool fail(const char* why) {
    if (problem_.empty()) problem_ = why;
    return false;
  }

  // Where the next value goes: the pending key's slot, the innermost array, or the root.
  ordered_json* slot() {
    if (stack_.empty()) {
      if (root_taken_) return nullptr;
      root_taken_ = true;
      return &result;
    }
    ordered_json* top = stack_.back();
    if (top->is_object()) {
      ordered_json* s = pending_;
      pending_ = nullptr;
      return s;
    }
    auto& arr = top->get_ref<ordered_json::array_t&>();
    if (arr.size() >= limits_.max_array_items) return nullptr;
    arr.emplace_back(nullptr);
    return &arr.back();
  }

  template <class V>
  bool put(V&& v) {
    ordered_json* s = slot();
    if (!s) return fail("too many items in one array");
    *s = std::forward<V>(v);
    return true;
  }

  bool open(ordered_json empty) {
    // With max_depth 32, 32 containers may be open at once and opening a 33rd fails, even an empty
    // one; scalars add no depth.
    if (static_cast<int>(stack_.size()) >= limits_.max_depth) return fail("nested too deep");
    ordered_json* s = slot();
    if (!s) return fail("too many items in one array");
    *s = std::move(empty);
    stack_.push_back(s);
    return true;
  }

  static bool hasRepeatedKey(const Object& obj) {
    size_t n = obj.size();
    if (n < 2) return false;
    const auto& items = static_cast<const ObjectItems&>(obj);
    // Up to 8 keys cost at most 28 comparisons and no allocation; larger objects sort views of
    // their keys so that equal ones become neighbours.
    if (n <= 8) {
      for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
          if (items[i].first == items[j].first) return true;
      return false;
    }
    std::vector<std::string_view> keys;
    keys.reserve(n);
    for (const auto& kv : obj) keys.emplace_back(kv.first);
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
  }

  const NetJsonLimits& limits_;
  std::string& problem_;
  std::vector<ordered_json*> stack_;
  ordered_json* pending_ = nullptr;
  bool root_taken_ = false;
};

}  // namespace

ordered_json read_net_json(std::string_view text, const NetJsonLimits& limits, std::string* problem) {
  std::string why;
  Builder b(limits, why);
  // The last argument makes the parser demand the end of the text after the value, so "{} x" is
  // refused.
  bool ok = ordered_json::sax_parse(text.begin(), text.end(), &b, nlohmann::detail::input_format_t::json, true);
  if (!ok) {
    if (problem) *problem = why.empty() ? std::string("not JSON") : why;
    return ordered_json(ordered_json::value_t::discarded);
  }
  // A member is not moved implicitly on return; without std::move the whole tree would be copied.
  return std::move(b.result);
}

}  // namespace zk
