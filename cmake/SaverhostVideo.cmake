# MP4 and WebM files through FFmpeg's libraries, which saverhost loads by
# their SONAMEs only for a video file (outputs/files/FfmpegLibrary.cpp): the
# headers here, and the names read from the libraries the build finds.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
set(QK_VIDEO_DIR "${CMAKE_SOURCE_DIR}/host/saverhost/outputs/files")
add_library(saverhost_video STATIC
  "${QK_VIDEO_DIR}/FfmpegLibrary.cpp"
  "${QK_VIDEO_DIR}/FfmpegMessages.cpp"
  "${QK_VIDEO_DIR}/StagedAvio.cpp"
  "${QK_VIDEO_DIR}/VideoEncoder.cpp"
  "${QK_VIDEO_DIR}/VideoFile.cpp"
  "${QK_VIDEO_DIR}/VideoFormat.cpp"
  "${QK_VIDEO_DIR}/YuvConverter.cpp")
target_compile_options(saverhost_video PRIVATE ${QK_WARNINGS})
target_include_directories(saverhost_video PRIVATE ${FFMPEG_INCLUDE_DIRS})
find_package(Threads REQUIRED)
target_link_libraries(saverhost_video PUBLIC saverhost_images PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
foreach(library avutil swscale avcodec avformat)
  find_library(QK_${library}_LIBRARY NAMES ${library} HINTS ${FFMPEG_LIBRARY_DIRS} REQUIRED)
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${QK_${library}_LIBRARY}" OUTPUT_VARIABLE QK_HEADERS
    RESULT_VARIABLE QK_READ)
  if(NOT QK_READ EQUAL 0 OR NOT QK_HEADERS MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "cannot read the SONAME of ${QK_${library}_LIBRARY}")
  endif()
  string(TOUPPER ${library} QK_NAME)
  set_property(SOURCE "${QK_VIDEO_DIR}/FfmpegLibrary.cpp" APPEND PROPERTY COMPILE_DEFINITIONS
    "SAVERHOST_${QK_NAME}_SONAME=\"${CMAKE_MATCH_1}\"")
  # For the Debian package, which lists them by hand: dpkg-shlibdeps does
  # not see what is loaded at run time.
  set(QK_${QK_NAME}_SONAME "${CMAKE_MATCH_1}" CACHE INTERNAL "The SONAME saverhost loads ${library} by")
endforeach()
