// The browser build has no shared stb library to link: its resizer is compiled in here.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
