# SPDX-License-Identifier: MIT
# What `cmake --install` puts beside the programs, and the Debian package built from it
# (`make package`: cpack -G DEB in a Release build configured for /usr).
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The package carries the licence in its copyright file instead.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)

# Debian's own documentation files, in the package only (component "debian", left out of a plain
# install): the licence as a machine-readable copyright file made from LICENSE, and the changelog.
set(kalvex_debian_dir ${PROJECT_BINARY_DIR}/debian)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE kalvex_license)
string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" kalvex_license_body
       "${kalvex_license}")
string(REGEX REPLACE "\n+$" "" kalvex_license_body "${kalvex_license_body}")
string(REPLACE "\n\n" "\n.\n" kalvex_license_body "${kalvex_license_body}")
string(REPLACE "\n" "\n " kalvex_license_body "${kalvex_license_body}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${kalvex_license}")
set(kalvex_copyright_holder "${CMAKE_MATCH_1}")
file(WRITE ${kalvex_debian_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kalvex
Upstream-Contact: Kalvex project <maintainers@kalvex.example.org>
Source: https://kalvex.example.org/

Files: *
Copyright: ${kalvex_copyright_holder}
License: Expat
 ${kalvex_license_body}
")
configure_file(${PROJECT_SOURCE_DIR}/share/changelog.Debian.in ${kalvex_debian_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${kalvex_debian_dir}/changelog.gz
  COMMAND gzip -9nkf ${kalvex_debian_dir}/changelog
  DEPENDS ${kalvex_debian_dir}/changelog
  VERBATIM)
add_custom_target(kalvex_debian_changelog ALL DEPENDS ${kalvex_debian_dir}/changelog.gz)
install(FILES ${kalvex_debian_dir}/copyright ${kalvex_debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kalvex project")
set(CPACK_PACKAGE_CONTACT "Kalvex project <maintainers@kalvex.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scramble short texts and see every step")
set(CPACK_PACKAGE_DESCRIPTION
"Kalvex scrambles a short text and unscrambles it again, and shows every
intermediate value on screen while you type: key one, key two, the
ciphertext and the one-line combined line that carries all three.

The package holds the Qt window, kalvex, and its command-line companion,
kalvex-cli, for scripts, pipes and files of any size.

This is scrambling, not encryption: the keys travel with the ciphertext,
so anyone who has the program can read the text.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Stripped as Debian's own tools strip, unneeded sections included.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/KalvexStrip.cmake)
# What a plain install puts in, with the Debian files in place of LICENSE.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};kalvex;Unspecified;/"
    "${PROJECT_BINARY_DIR};kalvex;debian;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kalvex.example.org/")
# Libraries from the binaries (libuchardet0 among them, the charset detector both front ends
# use to read texts in an unnamed code page; the package check makes sure it is there); at run
# time the window also needs Qt's Chinese translation for its message-box buttons, a Chinese
# font for its labels, and emoji, Arabic and Hebrew glyphs for whatever text is typed or pasted.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk, fonts-noto-color-emoji, fonts-noto-core")
# Qt's Wayland platform plugin: without it the window runs through Xwayland (blurred when the
# desktop scales it) or does not start at all where there is no Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
