# The Debian package: cpack -G DEB in a tree configured with
# -DCMAKE_INSTALL_PREFIX=/usr, so that the libdir is Debian's own and the
# hack goes to /usr/libexec/xscreensaver.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qk-quaver)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "QK Quaver developers <quaver@example.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/quaver")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver that makes a snapshot of the screen quiver")
set(CPACK_PACKAGE_DESCRIPTION
  "Takes a snapshot of the screen and slides every row of pixels sideways by a
sine wave that runs down the screen, swells, fades and rests in turn. Runs as
an xscreensaver hack (qk-quaver) and on its own (saverhost).")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The kits library is a shared library of the package: ldconfig learns of it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The kits library ships in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}")
# FFmpeg's libraries are loaded with dlopen too, only for a video file: a
# package for each SONAME (libavcodec.so.59: libavcodec59), recommended, so
# that a lean install without them still runs and writes GIFs.
set(QK_VIDEO_PACKAGES "")
foreach(library AVUTIL SWSCALE AVCODEC AVFORMAT)
  if(NOT QK_${library}_SONAME MATCHES "^(lib[a-z]+)\\.so\\.([0-9]+)$")
    message(FATAL_ERROR "no Debian package name for ${QK_${library}_SONAME}")
  endif()
  string(APPEND QK_VIDEO_PACKAGES ", ${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
endforeach()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xscreensaver${QK_VIDEO_PACKAGES}")
# saverhost loads SDL with dlopen, which dpkg-shlibdeps does not see: at
# least the version it was built against.
find_package(SDL2 CONFIG REQUIRED)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libsdl2-2.0-0 (>= ${SDL2_VERSION})")
set(CPACK_STRIP_FILES ON)
include(CPack)
