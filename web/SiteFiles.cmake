# What the two site steps share (included by MakeSite.cmake and studio/MakeStudioSite.cmake).

# The page script both pages load before their own, copied beside each.
set(fb_shared_page_files ${CMAKE_CURRENT_LIST_DIR}/loading.js)

# fb_write_build_json(<site> <program> <salt variable> <file>...): names the version by the digest of
# the files (relative to <site>) and of the text in the salt variable (what belongs to the version
# without being one of the files; "" for none), writes <site>/build.json (the version, the program's
# .js, .wasm and .data, and every file's size, for the loading bar) and sets fb_version.
function(fb_write_build_json site program salt_var)
  set(salt "")
  if(salt_var)
    set(salt "${${salt_var}}")
  endif()
  set(digests "")
  set(sizes "")
  foreach(f ${ARGN})
    file(SHA256 ${site}/${f} sum)
    string(APPEND digests "${f} ${sum}\n")
    file(SIZE ${site}/${f} size)
    string(APPEND sizes "\"${f}\": ${size}, ")
  endforeach()
  string(SHA256 version "${digests}${salt}")
  string(SUBSTRING ${version} 0 16 version)
  string(REGEX REPLACE ", $" "" sizes "${sizes}")
  file(WRITE ${site}/build.json "{\"version\": \"${version}\", \"main\": \"${program}.js\", \"wasm\": \"${program}.wasm\", \"data\": \"${program}.data\", \"files\": {${sizes}}}\n")
  set(fb_version ${version} PARENT_SCOPE)
endfunction()
