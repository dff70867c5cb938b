# The Debian package: cpack -G DEB in a build folder configured with
# CMAKE_INSTALL_PREFIX=/usr (scripts/package does both).
set(CPACK_PACKAGE_NAME deskslim)
set(CPACK_PACKAGE_VENDOR "the deskslim maintainers")
set(CPACK_PACKAGE_CONTACT "deskslim maintainers <maintainers@deskslim.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "narrow the top window to a strip, or widen it back")
set(CPACK_PACKAGE_DESCRIPTION
    "deskslim narrows the window on top of the desktop to a strip 70 pixels\n\
wide, or n pixels with /SIZE:n, or with /RESTORE widens it back to the\n\
screen's width. The window keeps its height and lower-left corner and is\n\
activated. Made to be bound to hotkeys.\n\
.\n\
The package also carries the static library of its routines for C and C++\n\
programs: Shift-JIS aware case conversion and text clean-up, half-width\n\
katakana widening, command-line and CGI query-string scanners, and\n\
formatting.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://deskslim.invalid/")
include(CPack)
