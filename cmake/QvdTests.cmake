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

# 62811cli as a test script runs it: under the emulator for the .exe.
if(CMAKE_CROSSCOMPILING)
  set(QVD_CLI_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:62811cli>)
else()
  set(QVD_CLI_COMMAND $<TARGET_FILE:62811cli>)
endif()
