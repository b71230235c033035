# SPDX-License-Identifier: MIT
# What `cmake --install` puts beside the programs, and the Debian package built from it.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
