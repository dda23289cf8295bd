# SPDX-License-Identifier: MIT
# The Debian package: cpack -G DEB in a Release tree configured with
# -DCMAKE_INSTALL_PREFIX=/usr, so that the libdir is Debian's own and the
# hack goes to /usr/libexec/xscreensaver.

# What Debian keeps for every package in /usr/share/doc/PACKAGE: the
# copyright file (machine-readable) and the changelog, in Debian's changelog
# format, made from CHANGELOG.md. cmake --install puts them there too.
set(QK_PACKAGE_NAME qk-quaver)
set(QK_PACKAGE_CONTACT "QK Quaver developers <quaver@example.org>")
set(QK_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${QK_PACKAGE_NAME}")
set(QK_CHANGELOG_GZ "${CMAKE_BINARY_DIR}/doc/changelog.gz")
set(QK_COPYRIGHT "${CMAKE_BINARY_DIR}/doc/copyright")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QK_PACKAGE_DOCS "${CMAKE_SOURCE_DIR}/cmake/package-docs.py")
add_custom_command(OUTPUT "${QK_CHANGELOG_GZ}"
  COMMAND Python3::Interpreter "${QK_PACKAGE_DOCS}" changelog "${CMAKE_SOURCE_DIR}/CHANGELOG.md"
    "${QK_PACKAGE_NAME}" "${PROJECT_VERSION}" "${QK_PACKAGE_CONTACT}" "${QK_CHANGELOG_GZ}"
  DEPENDS "${CMAKE_SOURCE_DIR}/CHANGELOG.md" "${QK_PACKAGE_DOCS}"
  COMMENT "Making the package's changelog from CHANGELOG.md"
  VERBATIM)
# CLI11's parser is compiled into saverhost: its notice goes with the
# binaries, from the copyright file of the package that brought it.
set(QK_PARSER_COPYRIGHT "/usr/share/doc/libcli11-dev/copyright")
if(NOT EXISTS "${QK_PARSER_COPYRIGHT}")
  message(WARNING "No ${QK_PARSER_COPYRIGHT}: the installed copyright file lacks the notice of CLI11, "
    "which saverhost has compiled in; add it by hand before shipping")
  set(QK_PARSER_COPYRIGHT "")
endif()
add_custom_command(OUTPUT "${QK_COPYRIGHT}"
  COMMAND Python3::Interpreter "${QK_PACKAGE_DOCS}" copyright "${CMAKE_SOURCE_DIR}/debian/copyright"
    "${QK_COPYRIGHT}" ${QK_PARSER_COPYRIGHT}
  DEPENDS "${CMAKE_SOURCE_DIR}/debian/copyright" "${QK_PACKAGE_DOCS}" ${QK_PARSER_COPYRIGHT}
  COMMENT "Making the package's copyright file"
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS "${QK_CHANGELOG_GZ}" "${QK_COPYRIGHT}")
install(FILES "${QK_COPYRIGHT}" "${QK_CHANGELOG_GZ}" DESTINATION "${QK_DOC_DIR}")

# What cmake --install puts in must be there after building saverhost alone
# (scripts/demo builds only that target).
add_dependencies(saverhost man_pages package_docs)

# Stripped binaries (cmake --install --strip, and the package) also lose the
# compilers' .comment and the .note sections, as Debian's own tools strip them.
find_program(QK_OBJCOPY NAMES objcopy HINTS "${CMAKE_OBJCOPY}")
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(binary
        \"${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:saverhost>\"
        \"${QK_KITS_SUBDIR}/$<TARGET_FILE_NAME:kits>\"
        \"${QK_ADDON_SUBDIR}/$<TARGET_FILE_NAME:QK_Quaver>\")
      execute_process(COMMAND \"${QK_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"objcopy failed on \${binary}\")
      endif()
    endforeach()
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${QK_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${QK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/quaver")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver that makes a snapshot of the screen quiver")
set(CPACK_PACKAGE_DESCRIPTION
  "Takes a snapshot of the screen and slides every row of pixels sideways by a
sine wave that runs down the screen, swells, fades and rests in turn. Runs as
an xscreensaver hack (qk-quaver) and on its own (saverhost).")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The kits library ships in the package itself, in saverhost's private
# folder: dpkg-shlibdeps looks there, and no shlibs file or ldconfig trigger
# is made for it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/${QK_KITS_SUBDIR}")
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
# The same bytes from every build of one commit: times from the last commit
# (SOURCE_DATE_EPOCH, unless the caller sets it), folders made with fixed
# modes whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
find_package(Git QUIET)
set(QK_GIT_EXECUTABLE "${GIT_EXECUTABLE}")
configure_file("${CMAKE_SOURCE_DIR}/cmake/CPackProjectConfig.cmake.in"
  "${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake")
include(CPack)
