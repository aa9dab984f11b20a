#pragma once

#include <string>

#include "engine/ui/control.h"

namespace zk {

class Label;
class Sprite;

// One row of the endless rank list: a picture by place (gold, silver, bronze, then the plain one
// for every later row) with "IndexLabel" (the place, from 1), "DurationLabel" (the survival
// time), "ScoreLabel" (the players' score together) and "DateLabel" (when the game ended). The
// picture lights up while the row has the focus or the mouse is over it.
class RankRow : public Control {
 public:
  static constexpr Vec2 kRowSize{900.0, 110.0};  // the pictures' own proportions
  // The three columns' left edges and widths in a row of kRowSize (the table's heads share them).
  static constexpr Rect kDurationColumn{150.0, 0.0, 230.0, 110.0};
  static constexpr Rect kScoreColumn{380.0, 0.0, 125.0, 110.0};
  static constexpr Rect kDateColumn{520.0, 0.0, 362.0, 110.0};

  explicit RankRow(std::string name = "RankRow");

  int rank_index = 0;

  // Sets the 0-based place and the picture that goes with it.
  void setRankIndex(int index);
  void setIndexText(const std::string& text);
  void setDurationText(const std::string& text);
  void setScoreText(const std::string& text);
  void setDateText(const std::string& text);

  bool highlighted() const { return highlighted_; }
  Sprite* picture() const { return picture_; }
  Label* indexLabel() const { return index_label_; }
  Label* durationLabel() const { return duration_label_; }
  Label* scoreLabel() const { return score_label_; }
  Label* dateLabel() const { return date_label_; }

  // "ui/hud/rank_N.svg" (N = 1..4, the fourth for every place from the fourth on), or its
  // "_focus" variant.
  static std::string rankPicture(int index, bool highlighted);

 protected:
  void on_resized() override;

 private:
  void setHighlighted(bool on);
  static void fitText(Label* label, const std::string& text, int size);

  Sprite* picture_ = nullptr;
  Label* index_label_ = nullptr;
  Label* duration_label_ = nullptr;
  Label* score_label_ = nullptr;
  Label* date_label_ = nullptr;
  bool highlighted_ = false;
};

}  // namespace zk
