# MP4 and WebM files through FFmpeg's libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
set(QK_VIDEO_DIR "${CMAKE_SOURCE_DIR}/host/saverhost/outputs/files")
add_library(saverhost_video STATIC
  "${QK_VIDEO_DIR}/FfmpegMessages.cpp"
  "${QK_VIDEO_DIR}/StagedAvio.cpp"
  "${QK_VIDEO_DIR}/VideoFile.cpp"
  "${QK_VIDEO_DIR}/VideoFormat.cpp"
  "${QK_VIDEO_DIR}/YuvConverter.cpp")
target_compile_options(saverhost_video PRIVATE ${QK_WARNINGS})
target_link_libraries(saverhost_video PUBLIC saverhost_images PRIVATE PkgConfig::FFMPEG)
find_package(Threads REQUIRED)
target_link_libraries(saverhost_video PRIVATE Threads::Threads)
