# kivo.exe and its Windows-only parts.
set(KIVO_WIN_LIBS user32 gdi32 comctl32 comdlg32 shell32 shlwapi ole32 oleaut32 uuid advapi32 version wininet)
set(KIVO_STATIC_LINK -static -static-libgcc -static-libstdc++)

# Event message table: compiled from the message file into an .rc and a .bin.
set(KIVO_MC_OUT ${CMAKE_BINARY_DIR}/mc)
add_custom_command(
  OUTPUT ${KIVO_MC_OUT}/kivo_msg.rc ${KIVO_MC_OUT}/kivo_msg.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KIVO_MC_OUT}
  COMMAND ${KIVO_WINDMC} -A -r ${KIVO_MC_OUT} -h ${KIVO_MC_OUT} ${CMAKE_SOURCE_DIR}/resources/kivo_msg.mc
  COMMAND sed -i "s/^LANGUAGE .*/LANGUAGE 0, 0/" ${KIVO_MC_OUT}/kivo_msg.rc
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/kivo_msg.mc
  VERBATIM)

# Windows-side units, shared by kivo.exe and the Windows tests.
add_library(kivo_win STATIC
  src/uLib_win.cpp
  src/uLog_win.cpp
  src/uKivo_win.cpp
  src/kivo_main_win.cpp
  src/kivo_job_win.cpp
  src/kivo_http_win.cpp
)
target_link_libraries(kivo_win PUBLIC kivo_core ${KIVO_WIN_LIBS})
target_include_directories(kivo_win PUBLIC src resources)
target_compile_definitions(kivo_win PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
target_compile_options(kivo_win PRIVATE ${KIVO_WARNINGS})
target_compile_definitions(kivo_core PUBLIC NOMINMAX)

add_executable(kivo WIN32
  src/kivo.cpp
  resources/kivo.rc
  ${KIVO_MC_OUT}/kivo_msg.rc
)
target_include_directories(kivo PRIVATE src resources ${KIVO_MC_OUT})
target_link_libraries(kivo PRIVATE kivo_win)
target_compile_options(kivo PRIVATE ${KIVO_WARNINGS})
target_link_options(kivo PRIVATE ${KIVO_STATIC_LINK})
set_source_files_properties(resources/kivo.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/resources/kivo.manifest;${CMAKE_SOURCE_DIR}/resources/kivo.ico")
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 1252")

# Benchmarks print rates and ratios (scripts/bench-*); they are not tests.
add_executable(download_bench bench/download/download_bench.cpp)
target_link_libraries(download_bench PRIVATE kivo_win)
target_compile_options(download_bench PRIVATE ${KIVO_WARNINGS})
target_link_options(download_bench PRIVATE ${KIVO_STATIC_LINK})
