/*
 * Builds the rank panel once and refills its list on demand. The constructor stacks title, column
 * heads, scrolling list and closing hint from top to bottom, each offset derived from the one
 * above. fill() retires the old rows and adds one RankRow per record; focusFirstRow() then works
 * on whatever rows are live. Retired rows stay children of the list until they are freed, so code
 * that walks the list has to pass over them. Fixed texts are set by key, while row texts are built
 * for the language given to fill(), so changing language calls for another fill.
 */
#include "element/UI/rank_table.h"

#include <fmt/format.h>

#include "element/UI/rank_row.h"
#include "engine/text/label.h"
#include "engine/ui/box_container.h"
#include "engine/ui/panel.h"
#include "engine/ui/scroll_container.h"
#include "global/global_util.h"

namespace zk {

namespace {
constexpr Color kPlate = Color::rgb8(0xff, 0xf1, 0xd6);
constexpr Color kInk = Color::rgb8(0x3a, 0x28, 0x33);
constexpr Color kSoftInk = Color::rgb8(0x7a, 0x5c, 0x66);
constexpr double kMargin = 50.0;
constexpr double kTitleHeight = 120.0;
constexpr double kHeadHeight = 70.0;
constexpr double kFootHeight = 80.0;

Label* add_label(Control& parent, const char* name, Rect box, int size, Color color, Label::Align align) {
  auto* l = parent.add<Label>(name);
  l->set_position(box.position());
  l->set_size(box.size());
  l->set_font_size(size);
  l->set_color(color);
  l->set_align(align);
  l->set_valign(Label::VAlign::kCenter);
  return l;
}
}  // namespace

RankTable::RankTable(std::string name) : Control(std::move(name)) {
  set_size(kSize);
  auto* plate = add<Panel>("Plate");
  plate->set_rect({0.0, 0.0, kSize.x, kSize.y});
  plate->set_color(kPlate);
  plate->set_border(kInk, 6.0);
  title_ = add_label(*this, "TitleLabel", {kMargin, 20.0, kSize.x - 2 * kMargin, kTitleHeight}, 64, kInk,
                     Label::Align::kCenter);
  title_->set_key("rank_title");
  // The heads stand over the rows' columns.
  const double top = 20.0 + kTitleHeight;
  // Position, width and alignment match the labels in RankRow; a change to one side must be made
  // on the other. The rows start at kMargin, hence the shift: the date head begins at 50 + 520 =
  // 570.
  const struct {
    const char* name;
    const char* key;
    Rect column;
    Label::Align align;
  } heads[] = {
      {"DurationHead", "rank_column_time", RankRow::kDurationColumn, Label::Align::kLeft},
      {"ScoreHead", "rank_column_score", RankRow::kScoreColumn, Label::Align::kRight},
      {"DateHead", "rank_column_date", RankRow::kDateColumn, Label::Align::kRight},
  };
  for (const auto& h : heads)
    add_label(*this, h.name, {kMargin + h.column.x, top, h.column.w, kHeadHeight}, 40, kSoftInk, h.align)
        ->set_key(h.key);
  const double list_top = top + kHeadHeight;
  // The list takes what is left: it starts at 20 + 120 + 70 = 210 and is 1180 - 210 - 80 - 10 =
  // 880 high, ending at 1090 where the closing hint begins. Seven rows of 110 with gaps of 12 need
  // 842, so seven show in full.
  const double list_height = kSize.y - list_top - kFootHeight - 10.0;
  scroll_ = add<ScrollContainer>("Scroll");
  scroll_->set_rect({kMargin, list_top, RankRow::kRowSize.x, list_height});
  scroll_->set_follow_focus(true);
  list_ = scroll_->add<VBoxContainer>("List");
  list_->set_rect({0.0, 0.0, RankRow::kRowSize.x, list_height});
  list_->set_separation(12.0);
  empty_label_ = add_label(*this, "EmptyLabel", {kMargin, list_top, RankRow::kRowSize.x, 200.0}, 44, kSoftInk,
                           Label::Align::kCenter);
  empty_label_->set_key("rank_empty");
  empty_label_->hide();
  add_label(*this, "CloseHint", {kMargin, kSize.y - kFootHeight - 10.0, kSize.x - 2 * kMargin, kFootHeight}, 36,
            kSoftInk, Label::Align::kCenter)
      ->set_key("rank_close_hint");
}

// Places follow the order of `rows`; nothing is sorted here, so the caller supplies them ranked.
void RankTable::fill(const RankTotal& rows, const std::string& language) {
  // Hidden at once so the list lays out only the new rows.
  for (size_t i = 0; i < list_->child_count(); ++i) {
    Node* old = list_->child(i);
    // A second fill before the old rows are freed meets them again; they are already hidden and
    // queued.
    if (old->is_queued_for_deletion()) continue;
    old->hide();
    old->queue_free();
  }
  int index = 0;
  for (const RankRecord& r : rows) {
    auto* row = list_->add<RankRow>(fmt::format("RankRow{}", index + 1));
    row->setRankIndex(index);
    row->setIndexText(std::to_string(index + 1));
    row->setDurationText(durationText(r.total_duration, language));
    row->setScoreText(std::to_string(r.total_score));
    row->setDateText(GlobalUtil::GetDisplayDateTime(r.record_time, language));
    ++index;
  }
  // index now equals the number of rows added, so zero means the table is empty.
  empty_label_->set_visible(index == 0);
  scroll_->set_scroll(0.0);
}

// Right after a fill the retired rows still come first in the list, so the queued check is what
// finds the new first row.
bool RankTable::focusFirstRow() {
  for (size_t i = 0; i < list_->child_count(); ++i) {
    auto* row = dynamic_cast<RankRow*>(list_->child(i));
    if (row && !row->is_queued_for_deletion()) {
      scroll_->set_scroll(0.0);
      row->grab_focus();
      return true;
    }
  }
  return false;
}

// Leading zero units are dropped but inner ones stay: 45 gives "45s", 3605 gives "1h0m5s" and 3723
// gives "1h2m3s". A negative time counts as 0 and gives "0s".
std::string RankTable::durationText(int64_t seconds, const std::string& language) {
  const bool zh = language == LanguageZH;
  if (!zh && language != LanguageEN) return {};
  if (seconds < 0) seconds = 0;
  const int64_t h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
  std::string text;
  if (h > 0) text += fmt::format("{}{}", h, zh ? "时" : "h");
  if (h > 0 || m > 0) text += fmt::format("{}{}", m, zh ? "分" : "m");
  text += fmt::format("{}{}", s, zh ? "秒" : "s");
  return text;
}

}  // namespace zk
