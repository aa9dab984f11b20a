#pragma once

#include <string>

#include "engine/ui/button.h"

namespace zk {

// A toggle with its text: a ticked box, or a sliding switch. Emits toggled(bool) on every press.
class CheckBox : public Button {
 public:
  enum class Look { kBox, kSwitch };

  explicit CheckBox(std::string name = "CheckBox", std::string text_key = {});

  void set_look(Look l) { look_ = l; }
  Look look() const { return look_; }

  void draw(Canvas& canvas) override;

 private:
  Look look_ = Look::kBox;
};

}  // namespace zk
