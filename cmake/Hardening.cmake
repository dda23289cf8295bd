# SPDX-License-Identifier: MIT
# Debian's hardening flags (what dpkg-buildflags gives with hardening=+all)
# for the optimised builds, which are the ones that ship: fortified libc
# calls, stack protector and stack clash probes, control-flow protection,
# PIE, and a read-only GOT bound at start. Release builds also keep build
# paths out of the binaries, so that two builds of one commit are the same
# bytes wherever they ran. Debug, sanitizer and fuzz builds stay as they were:
# the sanitizers bring checks of their own, and fortification needs -O.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(QK_HARDENING "Debian's hardening flags in Release, RelWithDebInfo and MinSizeRel builds" ON)

if(QK_HARDENING AND NOT (QK_SANITIZE OR QK_TSAN OR QK_FUZZ OR EMSCRIPTEN))
  check_pie_supported(LANGUAGES C CXX)
  set(qk_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  # A compiler that defines a level of its own (some do by default) would
  # warn at the redefinition.
  set(qk_harden_compile -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
    -Wformat -Werror=format-security -Wdate-time)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "QK_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      list(APPEND qk_harden_compile ${flag})
    endif()
  endforeach()
  add_compile_options("$<${qk_optimised}:${qk_harden_compile}>")
  add_link_options("$<${qk_optimised}:LINKER:-z,relro,-z,now>")

  # Paths of the source and build folders never reach a Release binary
  # (__FILE__, and debug information where flags add it). The build folder
  # is named last: it often lies inside the source folder, and the last
  # match wins.
  set(qk_release "$<CONFIG:Release,MinSizeRel>")
  add_compile_options(
    "$<${qk_release}:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
    "$<${qk_release}:-ffile-prefix-map=${CMAKE_BINARY_DIR}=.>")
endif()
