# qvd_add_test(NAME name SOURCES ... LIBS ...)
# Natively every test case is its own ctest entry; under Wine each process
# start costs seconds, so the cross build registers one entry per program.
function(qvd_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(CMAKE_CROSSCOMPILING)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gtest gtest_main)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    include(GoogleTest)
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# qvd_add_gui_test(NAME source...): one GUI test program (Win32 only) with
# the resources linked in and tests/ui's fixtures on its include path. Its
# windows are left unmanaged: on a display without a window manager (Xvfb),
# Wine waits two seconds for the manager whenever a captioned window goes
# away; one registry entry for NAME.exe, made before the program runs.
function(qvd_add_gui_test NAME)
  qvd_add_test(NAME ${NAME} SOURCES ${ARGN} $<TARGET_OBJECTS:qvd_resources> LIBS qvd_app)
  target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${NAME}_unmanaged_windows
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh reg add
        "HKCU\\Software\\Wine\\AppDefaults\\${NAME}.exe\\X11 Driver" /v Managed /d N /f)
    set_tests_properties(${NAME}_unmanaged_windows PROPERTIES FIXTURES_SETUP ${NAME}_unmanaged)
    set_tests_properties(${NAME} PROPERTIES FIXTURES_REQUIRED ${NAME}_unmanaged)
    # GUI programs share one display: run in parallel they take the
    # activation and the focus from each other.
    set_tests_properties(${NAME} PROPERTIES RESOURCE_LOCK qvd_gui_display)
  endif()
endfunction()

# 62811cli as a test script runs it: under the emulator for the .exe.
if(CMAKE_CROSSCOMPILING)
  set(QVD_CLI_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:62811cli>)
else()
  set(QVD_CLI_COMMAND $<TARGET_FILE:62811cli>)
endif()
