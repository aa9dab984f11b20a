#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/control.h"
#include "global/global_struct.h"

namespace zk {

class Label;
class ScrollContainer;
class VBoxContainer;

// The endless rank table as a panel of its own: a title, the heads of its three columns
// (survival time, score, date), a scrolling list of RankRows, longest survival first, and a
// line saying how to close it. The completion dialog of the endless level and the endless
// lobby both show it.
class RankTable : public Control {
 public:
  static constexpr Vec2 kSize{1000.0, 1180.0};

  explicit RankTable(std::string name = "RankTable");

  // Lists `rows` afresh (the old rows are hidden at once and freed at the end of the frame),
  // with durations and dates in `language`; an empty table says so.
  void fill(const RankTotal& rows, const std::string& language);
  // Gives the first row the focus and scrolls to the top; false when there is no row.
  bool focusFirstRow();

  Label* title() const { return title_; }
  Label* emptyLabel() const { return empty_label_; }
  ScrollContainer* scroll() const { return scroll_; }
  VBoxContainer* list() const { return list_; }

  // "5分0秒" / "5m0s" ("1时2分3秒" / "1h2m3s"); "" in other languages.
  static std::string durationText(int64_t seconds, const std::string& language);

 private:
  Label* title_ = nullptr;
  Label* empty_label_ = nullptr;
  ScrollContainer* scroll_ = nullptr;
  VBoxContainer* list_ = nullptr;
};

}  // namespace zk
