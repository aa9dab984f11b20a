/*
 * Asks the X server for a window's real size through a function that is looked up once, at the
 * first query on an X11 window, and kept in the object. A build without X11 support, or a window
 * on another video driver, gets false, and w and h keep the caller's values.
 */
#include "engine/platform/native_window_size.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>) && __has_include(<dlfcn.h>)
#include <X11/Xlib.h>
#include <dlfcn.h>
#define ZK_ASK_X11 1
#endif

namespace zk {

bool NativeWindowSize::query(SDL_Window* window, int& w, int& h) {
#ifdef ZK_ASK_X11
  if (!window) return false;
  SDL_SysWMinfo info;
  // SDL reads this version to learn which struct layout the caller was built with, so it must be
  // set before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  if (!looked_up_) {
    looked_up_ = true;
    // SDL has loaded libX11 already (it talks to the server through it): no link of our own.
    if (void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) get_attributes_ = dlsym(lib, "XGetWindowAttributes");
  }
  if (!get_attributes_) return false;
  using GetAttributes = Status (*)(Display*, ::Window, XWindowAttributes*);
  XWindowAttributes a{};
  if (!reinterpret_cast<GetAttributes>(get_attributes_)(info.info.x11.display, info.info.x11.window, &a))
    return false;
  if (a.width <= 0 || a.height <= 0) return false;
  w = a.width;
  h = a.height;
  return true;
#else
  (void)window;
  (void)w;
  (void)h;
  return false;
#endif
}

}  // namespace zk
