# cmake -DSOURCE=web/studio -DTOOL=<folder of vimble.js> -DSITE=<site>/studio -P MakeStudioSite.cmake
# Copies the studio's page and the tool into SITE and writes build.json: the version (a digest of
# every file) and the file sizes, for the loading bar.
include(${CMAKE_CURRENT_LIST_DIR}/../SiteFiles.cmake)

file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})
foreach(f index.html studio.js)
  file(COPY ${SOURCE}/${f} DESTINATION ${SITE})
endforeach()
file(COPY ${fb_shared_page_files} DESTINATION ${SITE})
foreach(f vimble.js vimble.wasm vimble.data)
  file(COPY ${TOOL}/${f} DESTINATION ${SITE})
endforeach()

file(GLOB files RELATIVE ${SITE} ${SITE}/*)
list(SORT files)
fb_write_build_json(${SITE} vimble "" ${files})
message(STATUS "studio version ${fb_version}: ${SITE}")
