# quill_add_test(<name> SOURCES <files...> LIBS <targets...>)
#
# One GoogleTest executable, its cases discovered when ctest runs (run through
# an emulator, the whole program is one test). Every test
# process gets a private HOME and XDG folders inside the build tree, so no test
# can reach the real home directory.
option(QUILLARY_TESTS "Build the test programs" ON)
if(NOT QUILLARY_TESTS)
  function(quill_add_test name)
  endfunction()
  return()
endif()

find_package(GTest REQUIRED)
include(GoogleTest)

set(QUILL_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${QUILL_TEST_HOME} ${QUILL_TEST_HOME}/config ${QUILL_TEST_HOME}/data
     ${QUILL_TEST_HOME}/local ${QUILL_TEST_HOME}/roaming)
set(QUILL_TEST_ENVIRONMENT
  "HOME=${QUILL_TEST_HOME};XDG_CONFIG_HOME=${QUILL_TEST_HOME}/config;XDG_DATA_HOME=${QUILL_TEST_HOME}/data")
if(WIN32)
  # Under wine the build tree is on drive Z:.
  set(QUILL_TEST_ENVIRONMENT "LOCALAPPDATA=Z:${QUILL_TEST_HOME}/local;APPDATA=Z:${QUILL_TEST_HOME}/roaming")
endif()

function(quill_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} testsupport GTest::gtest GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under wine every process start costs a second or more: one test per
    # program, whose output names each case that failed.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${QUILL_TEST_ENVIRONMENT}" TIMEOUT 900)
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "${QUILL_TEST_ENVIRONMENT}")
endfunction()
