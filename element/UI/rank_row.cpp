/*
 * Draws one row of the rank list: a background picture chosen by place, with the text labels over
 * it. The constructor builds the children and lays them out; later calls swap the picture, change
 * a text or, on a resize, move the boxes. Place and highlight together choose the picture, so a
 * change to either asks rankPicture for the path again. The column texts go through fitText, which
 * relies on the widths that on_resized has given the labels.
 */
#include "element/UI/rank_row.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "engine/render/sprite.h"
#include "engine/text/label.h"

namespace zk {

namespace {
constexpr Color kRowText = Color::rgb8(0x3a, 0x28, 0x33);
constexpr Color kPaper = Color::rgb8(0xff, 0xfa, 0xf0);
// The place badge is a circle at 70 / 900 of the picture's width.
constexpr double kBadgeCentre = 70.0 / 900.0;
constexpr int kDurationFont = 46, kScoreFont = 44, kDateFont = 32, kSmallestFont = 20;
}  // namespace

RankRow::RankRow(std::string name) : Control(std::move(name)) {
  set_focusable(true);
  picture_ = add<Sprite>("Picture", rankPicture(0, false));
  picture_->set_centered(false);
  index_label_ = add<Label>("IndexLabel");
  index_label_->set_font_size(44);
  index_label_->set_color(kRowText);
  // Readable over the medal's star.
  index_label_->set_outline(kPaper, 6);
  index_label_->set_align(Label::Align::kCenter);
  index_label_->set_valign(Label::VAlign::kCenter);
  auto column = [this](const char* name, int size, Label::Align align) {
    auto* l = add<Label>(name);
    l->set_font_size(size);
    l->set_color(kRowText);
    l->set_align(align);
    l->set_valign(Label::VAlign::kCenter);
    return l;
  };
  duration_label_ = column("DurationLabel", kDurationFont, Label::Align::kLeft);
  score_label_ = column("ScoreLabel", kScoreFont, Label::Align::kRight);
  date_label_ = column("DateLabel", kDateFont, Label::Align::kRight);
  focus_entered.connect(this, [this] { setHighlighted(true); });
  focus_exited.connect(this, [this] { setHighlighted(false); });
  mouse_entered.connect(this, [this] { setHighlighted(true); });
  mouse_exited.connect(this, [this] { setHighlighted(false); });
  set_minimum_size(kRowSize);
  set_size(kRowSize);
  // fitText measures against the label widths, so they must be set before the first text arrives.
  on_resized();
}

// Index 0 gives rank_1; index 7 gives place 8, clamped to rank_4; a negative index ends at rank_1.
std::string RankRow::rankPicture(int index, bool highlighted) {
  int n = std::clamp(index + 1, 1, 4);
  return fmt::format("ui/hud/rank_{}{}.svg", n, highlighted ? "_focus" : "");
}

// Writing rank_index directly would leave the old picture up; this keeps the two in step and
// retains the highlight.
void RankRow::setRankIndex(int index) {
  rank_index = index;
  picture_->set_picture(rankPicture(rank_index, highlighted_));
}

void RankRow::setIndexText(const std::string& text) {
  index_label_->set_text(text);
}

void RankRow::setDurationText(const std::string& text) { fitText(duration_label_, text, kDurationFont); }

void RankRow::setScoreText(const std::string& text) { fitText(score_label_, text, kScoreFont); }

void RankRow::setDateText(const std::string& text) { fitText(date_label_, text, kDateFont); }

void RankRow::fitText(Label* label, const std::string& text, int size) {
  // A long run (hours) or a big score takes a smaller font rather than the next column's room.
  label->set_text(text);
  // Restarts from the full size, so a short text after a long one grows back. The loop then goes
  // down by 2 (46, 44, 42...) until the text fits or 20 is reached, where it may still be too
  // wide.
  label->set_font_size(size);
  while (size > kSmallestFont && label->text_size().x > label->size().x) label->set_font_size(size -= 2);
}

void RankRow::setHighlighted(bool on) {
  highlighted_ = on;
  picture_->set_picture(rankPicture(rank_index, highlighted_));
}

void RankRow::on_resized() {
  // date_label_ is created last, so once it is set the other children exist too.
  if (!picture_ || !date_label_) return;  // still being built
  const Vec2 s = size();
  picture_->set_size(s);
  const double badge = kBadgeCentre * s.x;
  const double badge_w = s.y * 0.9;
  // At 900 x 110 the centre is x = 70 and the box is 99 wide, running from 20.5 to 119.5, clear of
  // the duration column at 150.
  index_label_->set_position({badge - badge_w * 0.5, 0.0});
  index_label_->set_size({badge_w, s.y});
  // The columns keep their places in the row's proportions.
  const double k = s.x / kRowSize.x;
  for (auto [label, column] : {std::pair{duration_label_, kDurationColumn}, std::pair{score_label_, kScoreColumn},
                               std::pair{date_label_, kDateColumn}}) {
    // In a row 450 wide k is 0.5, so the duration column starts at 75 and is 115 wide.
    label->set_position({column.x * k, 0.0});
    label->set_size({column.w * k, s.y});
  }
}

}  // namespace zk
