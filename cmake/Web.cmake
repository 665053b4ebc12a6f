# The browser build (emcmake, scripts/build web): the same sources compiled to WebAssembly with emcc.
# Its libraries come from build-web/third-party/prefix (scripts/web-third-party builds them from Debian's
# sources), laid out as Debian lays them out under /usr, so every module finds its libraries the way it
# does on the desktop: CMake package files, pkg-config files, and headers by name.
set(FB_WEB_PREFIX "${PROJECT_SOURCE_DIR}/build-web/third-party/prefix" CACHE PATH
  "the browser build's third-party libraries (scripts/web-third-party)")
if(NOT EXISTS "${FB_WEB_PREFIX}/stamp")
  message(FATAL_ERROR "no third-party libraries in ${FB_WEB_PREFIX}: run scripts/web-third-party")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${FB_WEB_PREFIX}")
foreach(package SDL2 fmt nlohmann_json CLI11 GTest)
  set(${package}_DIR "${FB_WEB_PREFIX}/lib/cmake/${package}" CACHE PATH "" FORCE)
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} "${FB_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# What /usr/include is to the desktop build (glm, stb and the GL declarations are found there).
include_directories(SYSTEM "${FB_WEB_PREFIX}/include")

# The game throws and catches (content errors); Debian's emscripten has JavaScript-based exceptions only.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
set(FB_BENCH OFF CACHE BOOL "" FORCE)

# emcc's JavaScript optimiser needs Node modules that Debian installs in /usr/share/nodejs, which a Node
# from elsewhere does not search.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
