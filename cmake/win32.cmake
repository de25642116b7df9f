# Cross build: the launcher stub, Win32 test binaries under Wine, the stand-in runtime.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -fno-exceptions)
add_compile_definitions(WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 QLN_WIN32=1)

find_library(QLN_ZLIB NAMES libz.a z REQUIRED)
find_path(QLN_ZLIB_INCLUDE zlib.h REQUIRED)

add_library(launcher_core STATIC ${QLN_PORTABLE_SOURCES} ${QLN_WIN_SOURCES})
target_include_directories(launcher_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${QLN_ZLIB_INCLUDE})
target_link_libraries(launcher_core PUBLIC ${QLN_ZLIB} comctl32 comdlg32 advapi32 shell32 user32 gdi32 kernel32)

# The stub must be stripped: the appended block starts right at the end of the last
# section's raw data, where an unstripped image would carry its symbol table.
add_executable(qlnlauncher WIN32 src/startup/main_win.cpp src/res/launcher.rc)
target_link_libraries(qlnlauncher PRIVATE launcher_core)
# Hardening bits of the PE header: ASLR (a dynamic base; the .reloc section stays so the
# loader can really move the image), DEP, and no terminal-server compatibility shims.
target_link_options(qlnlauncher PRIVATE -s -static
  -Wl,--dynamicbase -Wl,--nxcompat -Wl,--tsaware)
# The resource compiler reports no dependencies; name the files the script pulls in.
set_source_files_properties(src/res/launcher.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/src/res/resource.h;${CMAKE_SOURCE_DIR}/src/res/launcher.ico;${CMAKE_SOURCE_DIR}/src/res/launcher.manifest")
set_target_properties(qlnlauncher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# GoogleTest cross-built from the Debian sources. Exceptions stay on for test code.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The stub's path as a Windows program sees it (Z: maps the Linux root), handed to the
# Win32 tests that read or run the stub.
string(REPLACE "/" "\\" QLN_STUB_EXE_WINPATH "Z:${CMAKE_BINARY_DIR}/bin/qlnlauncher.exe")

# One test binary per file in tests/win; each runs under Wine as one CTest test.
file(GLOB QLN_WIN_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*_test.cpp)
foreach(test_source ${QLN_WIN_TESTS})
  get_filename_component(test_name ${test_source} NAME_WE)
  add_executable(win_${test_name} ${test_source} ${CMAKE_SOURCE_DIR}/tests/win/win_test_main.cpp)
  target_compile_options(win_${test_name} PRIVATE -fexceptions)
  target_link_libraries(win_${test_name} PRIVATE launcher_core gtest)
  target_include_directories(win_${test_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/win)
  set_target_properties(win_${test_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(win_${test_name} qlnlauncher)
  add_test(NAME win.${test_name} COMMAND win_${test_name})
  set_tests_properties(win.${test_name} PROPERTIES TIMEOUT 300 LABELS win
    ENVIRONMENT "QLN_STUB_EXE=${QLN_STUB_EXE_WINPATH}")
endforeach()

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/standin/CMakeLists.txt)
  add_subdirectory(tests/standin)
endif()

# Benchmark driver: the launcher's archive extraction on one file (bench/jre_extract_bench.sh).
add_executable(qln_untar_bench ${CMAKE_SOURCE_DIR}/bench/untar_bench_main.cpp)
target_link_libraries(qln_untar_bench PRIVATE launcher_core psapi)
set_target_properties(qln_untar_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
