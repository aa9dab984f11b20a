/*
 * Asks the browser about touch support through inline JavaScript; without Emscripten the answer is
 * false.
 */
#include "engine/platform/web_page.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace zk {

bool WebPage::has_touch_screen() {
#ifdef __EMSCRIPTEN__
  return EM_ASM_INT({ return (navigator.maxTouchPoints > 0 || 'ontouchstart' in window) ? 1 : 0; }) != 0;
#else
  return false;
#endif
}

}  // namespace zk
