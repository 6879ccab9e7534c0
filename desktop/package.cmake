# The Debian package, made by CPack (tools/package.sh builds it). Its
# dependencies are found from the libraries the program links
# (dpkg-shlibdeps), not typed here.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME crayonwhirligig)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Crayonwhirligig developers <crayonwhirligig@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drawing program for young children")
# Debian shows the description as it stands: lines of at most 79 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A drawing program for young children in the manner of the first home\n"
  "computers: a 320 by 200 screen in four colours, a flashing star steered\n"
  "with the mouse, a gamepad or the arrow keys, and a menu of drawing tools,\n"
  "stamps and ready-made pictures.\n"
  "\n"
  "A child can draw lines, boxes and dots, fill areas, put down stamps, type\n"
  "text, place pictures, and save, load and print drawings. Nothing the child\n"
  "drew is lost when the program is closed. Saved pictures get a PNG copy\n"
  "and show as thumbnails in file managers. Parents set it up once in a\n"
  "settings file, and a school every account at once in a system-wide one\n"
  "(full screen kept, printing off, no disk prompts).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CW_WEBSITE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CW_WEBSITE})
endif()
# Printing goes through lp when the system has it; without it pages are
# PNG files, so it is a suggestion, not a need.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian asks of every package: the copyright and the changelog,
# compressed without a time stamp.
set(cw_changelog ${CMAKE_CURRENT_BINARY_DIR}/desktop/changelog.gz)
add_custom_command(
  OUTPUT ${cw_changelog}
  COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/desktop/changelog > ${cw_changelog}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/desktop/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(package_docs ALL DEPENDS ${cw_changelog})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/copyright ${cw_changelog}
        DESTINATION share/doc/crayonwhirligig)
# The administrator's starting point: every setting, commented.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/settings.example
        DESTINATION share/doc/crayonwhirligig/examples RENAME settings)
# The package's copyright file holds the licence already (a second copy is
# one lintian objects to); an install by hand gets the LICENSE file.
if(NOT CW_PACKAGE)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DESTINATION share/doc/crayonwhirligig)
endif()

include(CPack)
