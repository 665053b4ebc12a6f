# cmake -DSOURCE=web -DGAME=<folder of firebrigade.js> -DSITE=<out> -P MakeSite.cmake
# Copies the page and the game into SITE, names the version by the digest of every file, and writes
# build.json (the file sizes, for the loading bar) and sw.js (the version and the files it caches).
# The studio's page (studio/, web/studio) is put together by a step of its own: left in place here,
# and no part of the game's version or offline copy.
include(${CMAKE_CURRENT_LIST_DIR}/SiteFiles.cmake)

file(GLOB earlier RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM earlier studio)
foreach(f ${earlier})
  file(REMOVE_RECURSE ${SITE}/${f})
endforeach()
file(MAKE_DIRECTORY ${SITE}/icons)
# web-config.json is the host's to fill in (where analytics go); shipped empty.
foreach(f index.html page.js manifest.webmanifest web-config.json)
  file(COPY ${SOURCE}/${f} DESTINATION ${SITE})
endforeach()
file(COPY ${fb_shared_page_files} DESTINATION ${SITE})
file(GLOB icons ${SOURCE}/icons/*.png)
file(COPY ${icons} DESTINATION ${SITE}/icons)
foreach(f firebrigade.js firebrigade.wasm firebrigade.data)
  file(COPY ${GAME}/${f} DESTINATION ${SITE})
endforeach()

file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(FILTER files EXCLUDE REGEX "^studio/")
list(SORT files)
file(READ ${SOURCE}/sw.js worker)
fb_write_build_json(${SITE} firebrigade worker ${files})
set(version ${fb_version})

# Everything the offline copy holds: the site's files, build.json, and the folder itself (the page).
set(list "[\"./\", \"build.json\"")
foreach(f ${files})
  string(APPEND list ", \"${f}\"")
endforeach()
string(APPEND list "]")
string(REPLACE "@FB_VERSION@" "${version}" worker "${worker}")
string(REPLACE "@FB_FILES@" "${list}" worker "${worker}")
file(WRITE ${SITE}/sw.js "${worker}")
message(STATUS "site version ${version}: ${SITE}")
