# The web build (emscripten): the same layers as the native build, with the browser's stand-ins
# for what a page cannot have. Included from the top CMakeLists.txt when EMSCRIPTEN is set;
# tools/web_build.sh configures it with ZK_WEB_PREFIX (the SDL libraries built for the web) and
# ZK_WEB_ASSETS (the assets made for the web).
set(ZK_WEB_PREFIX "" CACHE PATH "SDL2, SDL2_ttf, SDL2_image, SDL2_mixer and FreeType built for the web")
set(ZK_WEB_ASSETS "" CACHE PATH "The assets made for the web (rasterised pictures, rendered music)")
if(NOT ZK_WEB_PREFIX OR NOT ZK_WEB_ASSETS)
  message(FATAL_ERROR "the web build is made by tools/web_build.sh (ZK_WEB_PREFIX and ZK_WEB_ASSETS)")
endif()

# Header-only libraries from Debian's own packages, seen through a folder of their own so none
# of the machine's C library headers mix into the browser's.
set(host_include ${CMAKE_BINARY_DIR}/host_include)
file(MAKE_DIRECTORY ${host_include})
foreach(dir fmt nlohmann stb)
  if(NOT EXISTS ${host_include}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${host_include}/${dir} SYMBOLIC)
  endif()
endforeach()

# Symmetric transfer between coroutines needs tail calls; exceptions are caught (the JSON reader
# throws). One thread: threads would need cross-origin isolation.
set(web_flags -mtail-call -fexceptions)
add_compile_options(${web_flags})
add_compile_definitions(FMT_HEADER_ONLY ZK_WEB=1)
include_directories(BEFORE SYSTEM ${ZK_ROOT}/web/include ${ZK_WEB_PREFIX}/include ${host_include})

# Units that need what a page does not have (the machine's sockets, ENet, UDP, librsvg, child
# processes); the browser's own stand-ins (`web/` beside them) take their place.
set(native_only
  engine/render/svg_raster.cpp
  network/enet_client.cpp network/enet_server.cpp network/udp_peer.cpp
  network/websocket_server.cpp network/websocket_client.cpp network/host_probe.cpp)

function(zk_web_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${ZK_ROOT}/${dir}/*.cpp ${ZK_ROOT}/${dir}/web/*.cpp)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  foreach(skip ${native_only})
    list(REMOVE_ITEM srcs ${ZK_ROOT}/${skip})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${ZK_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

zk_web_library(zk_engine_core DIRS engine/core)
zk_web_library(zk_engine_physics DIRS engine/physics DEPS zk_engine_core)
zk_web_library(zk_engine_platform DIRS engine/render engine/text engine/ui engine/input engine/audio engine/platform
  DEPS zk_engine_core)
target_compile_definitions(zk_engine_platform PRIVATE ZK_BUILD_ASSET_DIR="/asset" ZK_INSTALLED_ASSET_DIR="../asset")
zk_web_library(zk_network DIRS network DEPS zk_engine_core zk_engine_physics zk_engine_platform)
zk_web_library(zk_game DIRS global element element/UI scene DEPS zk_network)
file(GLOB app_srcs CONFIGURE_DEPENDS ${ZK_ROOT}/app/*.cpp)
add_executable(zephyrkin ${app_srcs})
target_compile_definitions(zephyrkin PRIVATE ZK_VERSION="${PROJECT_VERSION}")
target_link_libraries(zephyrkin PRIVATE zk_game
  ${ZK_WEB_PREFIX}/lib/libSDL2_ttf.a ${ZK_WEB_PREFIX}/lib/libfreetype.a
  ${ZK_WEB_PREFIX}/lib/libSDL2_image.a ${ZK_WEB_PREFIX}/lib/libSDL2_mixer.a
  ${ZK_WEB_PREFIX}/lib/libSDL2.a)
set_target_properties(zephyrkin PROPERTIES SUFFIX ".js")
# SDL's audio resumes the page's audio context at the first input; the socket calls of the C
# library use its byte-order helpers. (Lists in files: '$' does not survive the build tool.)
file(WRITE ${CMAKE_BINARY_DIR}/library_funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]")
file(WRITE ${CMAKE_BINARY_DIR}/exported_funcs.json "[\"_main\", \"_htons\", \"_ntohs\"]")
# The page is ours (web/index.html); emscripten writes the script, the wasm and the data.
target_link_options(zephyrkin PRIVATE ${web_flags}
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB -sTOTAL_STACK=2MB
  -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=1
  -sFORCE_FILESYSTEM=1 -lidbfs.js -lwebsocket.js
  "-sEXPORTED_RUNTIME_METHODS=[\"FS\",\"ENV\",\"addRunDependency\",\"removeRunDependency\"]"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library_funcs.json"
  "-sEXPORTED_FUNCTIONS=@${CMAKE_BINARY_DIR}/exported_funcs.json"
  --preload-file ${ZK_WEB_ASSETS}@/asset)
