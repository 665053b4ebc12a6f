# Install layout: the programs in <prefix>/bin, the content in <prefix>/share/firebrigade/content. The
# programs find the content by that relative name above their own folder (engine/core/Application.cpp),
# so an installed or copied tree runs from any working folder.
include(GNUInstallDirs)
if(IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
  message(FATAL_ERROR "CMAKE_INSTALL_DATADIR must be relative to the prefix: the programs look for their content by it")
endif()
set(FB_CONTENT_DIR_NAME ${CMAKE_INSTALL_DATADIR}/firebrigade/content)

# The build tree gets the same name as a link to the source tree's content, so programs, tests and
# benchmarks run in the build tree see content edits at once.
get_filename_component(fb_content_parent ${PROJECT_BINARY_DIR}/${FB_CONTENT_DIR_NAME} DIRECTORY)
file(MAKE_DIRECTORY ${fb_content_parent})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/content ${PROJECT_BINARY_DIR}/${FB_CONTENT_DIR_NAME} SYMBOLIC)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${FB_CONTENT_DIR_NAME})

# fb_install_program(TARGET): installs one of the programs into <prefix>/bin.
function(fb_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
