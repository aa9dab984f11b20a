#pragma once

#include "engine/core/math.h"

namespace zk {

// Colours and sizes of the built-in controls. A game puts its own in the Context to restyle
// every control; text stays at least 36 px on the field so menus read in a 960 x 540 window.
struct UiTheme {
  int font_size = 44;
  int small_font_size = 36;
  Color text = Color::rgb8(250, 246, 236);
  Color text_disabled = Color::rgb8(160, 160, 168);
  Color text_dark = Color::rgb8(44, 40, 52);

  Color button_normal = Color::rgb8(58, 96, 150);
  Color button_hover = Color::rgb8(78, 124, 186);
  Color button_pressed = Color::rgb8(36, 64, 110);
  Color button_disabled = Color::rgb8(92, 96, 108);
  Color button_border = Color::rgb8(22, 34, 58);
  Color focus_ring = Color::rgb8(255, 206, 72);
  double focus_ring_width = 8.0;
  double border_width = 4.0;

  Color panel = Color::rgb8(30, 38, 60, 232);
  Color panel_border = Color::rgb8(120, 150, 200);

  // Rounded buttons (radius > 0): a face on a darker lip, an outline, a soft highlight along the
  // top and a white glow while focused; the text outlined. 0 keeps flat rectangles.
  double button_radius = 0.0;
  Color button_lip = Color::rgb8(36, 64, 110);
  Color button_outline = Color::rgb8(22, 34, 58);
  double button_outline_width = 4.0;
  Color text_outline{0, 0, 0, 0};
  int text_outline_width = 0;
  // Rounded panels (radius > 0).
  double panel_radius = 0.0;

  Color field = Color::rgb8(246, 242, 230);
  Color field_border = Color::rgb8(70, 80, 100);
  Color caret = Color::rgb8(40, 40, 60);
  Color placeholder = Color::rgb8(140, 140, 150);

  Color bar_back = Color::rgb8(40, 44, 60);
  Color bar_fill = Color::rgb8(110, 200, 120);

  Color check_on = Color::rgb8(110, 200, 120);
  Color check_off = Color::rgb8(70, 74, 90);
  Color scroll_bar = Color::rgb8(200, 210, 230, 160);
};

}  // namespace zk
