#pragma once

namespace zk {

// What the browser page around a web build tells; a native build answers as a desktop would.
class WebPage {
 public:
  // Whether the page runs on a touch screen (the HUD then shows its touch controls).
  static bool has_touch_screen();
};

}  // namespace zk
