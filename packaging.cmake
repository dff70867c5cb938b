# The Debian packages: cpack -G DEB in a build folder configured with
# CMAKE_INSTALL_PREFIX=/usr (scripts/package does both). Each install
# COMPONENT becomes one package:
#   program      -> deskslim          the programs, manual pages, icon, desktop entry
#   library      -> libdeskslim0      the shared library
#   development  -> libdeskslim-dev   headers, static library, .so link, pkg-config, CMake package
set(DESKSLIM_LIBRARY_PACKAGE libdeskslim${PROJECT_VERSION_MAJOR})

set(CPACK_PACKAGE_NAME deskslim)
set(CPACK_PACKAGE_VENDOR "the deskslim maintainers")
set(CPACK_PACKAGE_CONTACT "deskslim maintainers <maintainers@deskslim.invalid>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program library development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://deskslim.invalid/")

set(DESKSLIM_LIBRARY_TEXT
    "Its routines, callable from C and C++: Shift-JIS aware case conversion\n\
and text clean-up, half-width katakana widening, command-line and CGI\n\
query-string scanners, system locations, and number, date and time\n\
formatting.")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME deskslim)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION x11)
# libsystemd is loaded at run time (platform/bus.h), when GNOME Shell or
# KWin is asked over the session bus, so shlibdeps cannot see it: deskslim
# works without it elsewhere, so it is recommended, at the version whose
# symbols the table loads (sd_bus_object_vtable_format: 243). json-c is
# linked, and shlibdeps reads it.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "libsystemd0 (>= 243)")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "narrow the window you work in to a strip, or widen it back\n\
deskslim narrows the active window to a strip 70 pixels wide, or n pixels\n\
with /SIZE:n, or with /RESTORE widens it back to the width of its monitor;\n\
/TOGGLE narrows it or widens it back to the width it had. The window keeps\n\
its height and lower-left corner and is activated. Made to be bound to a\n\
hotkey, it works on X11 under any window manager, on i3 and sway, on KDE\n\
Plasma (KWin) and, with the GNOME Shell extension it brings, on GNOME.\n\
.\n\
deskslim-widen widens the half-width katakana of Shift-JIS text.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${DESKSLIM_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# ldconfig runs from dpkg's trigger, in place of the scripts CPack adds; the
# symbols file tells programs built against the library which version of
# it each routine needs.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/resources/debian/triggers
    ${PROJECT_SOURCE_DIR}/resources/debian/symbols)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Every package is stripped the Debian way and built again with fixed
# timestamps (resources/debian/repack.cmake).
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/resources/debian/repack.cmake)
set(CPACK_DESKSLIM_STRIP ${CMAKE_STRIP})
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
    "deskslim's library of text, scanner and formatting routines\n\
${DESKSLIM_LIBRARY_TEXT}\n\
.\n\
This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libdeskslim-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "deskslim's library of text, scanner and formatting routines (development)\n\
${DESKSLIM_LIBRARY_TEXT}\n\
.\n\
This package holds the headers, the static library, the pkg-config file and\n\
the CMake package.")

# Every package carries the copyright and the changelog in a folder of its own.
foreach(pair library:${DESKSLIM_LIBRARY_PACKAGE} development:libdeskslim-dev)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES resources/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
include(CPack)
