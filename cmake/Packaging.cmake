# `cpack -G DEB` in a build tree makes a Debian package of what `cmake --install` puts in place.
set(CPACK_PACKAGE_NAME firebrigade)
set(CPACK_PACKAGE_VENDOR "The Fire Brigade team")
set(CPACK_PACKAGE_CONTACT "The Fire Brigade team <firebrigade@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fire Brigade, a 3D fire-fighting game, with its scene viewer, its analytics collector and the Vimble block-map tool")
set(CPACK_PACKAGE_DESCRIPTION "Steer a fire engine, lead a crew of firemen, put out fires and bring cats and hostages to safety before the timer runs out. Also holds the scene viewer, the analytics collector that receives the game's events and reports on them, and the vimble command-line tool for layered block maps.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY firebrigade)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Shared libraries the programs link are found by dpkg-shlibdeps; what they open at run time or read as
# files is listed by hand: the OpenGL drivers (SDL loads them when a window or offscreen drawing starts)
# and the GUI's font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, libgl1-mesa-dri, fonts-dejavu-core")

include(CPack)
