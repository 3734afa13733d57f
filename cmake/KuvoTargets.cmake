# Shared compile settings for every target of the project.
#
# kuvo_core_target(): plain C++ code without GUI libraries (file formats,
#   geometry, platform helpers). Sanitizers apply here when KUVO_SANITIZE is on.
# kuvo_gui_target(): Qt / GL code; never sanitized.

set(KUVO_WARNINGS -Wall -Wextra)
set(KUVO_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

function(kuvo_warnings target)
  target_compile_options(${target} PRIVATE ${KUVO_WARNINGS})
endfunction()

function(kuvo_core_target target)
  kuvo_warnings(${target})
  if(KUVO_SANITIZE OR KUVO_FUZZ)
    target_compile_options(${target} PRIVATE ${KUVO_SAN_FLAGS})
    target_link_options(${target} PUBLIC ${KUVO_SAN_FLAGS})
  endif()
  if(KUVO_SANITIZE)
    # At -O0 the lens-table and stitching code runs tens of times slower
    # under the sanitizers, and work with a time bound (examining a file)
    # misses it on a busy machine; -O1 keeps every check and sane stacks.
    target_compile_options(${target} PRIVATE -O1)
  endif()
  if(KUVO_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

function(kuvo_gui_target target)
  kuvo_warnings(${target})
endfunction()

# kuvo_test(NAME [SERIAL] SOURCES... LIBS ... [LABELS ...])
#   A GoogleTest program registered with CTest. Label "gui" marks tests that
#   need an X display and GL; the test command runs them under xvfb-run.
function(kuvo_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  kuvo_core_target(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  include(GoogleTest)
  set(labels core)
  if(T_LABELS)
    set(labels ${T_LABELS})
  endif()
  # SERIAL: tests that drive modal dialogs and playback in real time, which a
  # loaded machine running other tests beside them can starve.
  set(serial FALSE)
  if(T_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${labels}" RUN_SERIAL ${serial} DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# kuvo_atspi_tests(PREFIX SCRIPT PROBE PASS_REGEX): SCRIPT drives PROBE from
# outside over AT-SPI, once in English and once in Chinese, each under a
# private session bus (tests PREFIX_en, PREFIX_zh). Nothing without
# dbus-run-session.
function(kuvo_atspi_tests prefix script probe pass)
  find_program(KUVO_DBUS_RUN_SESSION dbus-run-session)
  if(NOT KUVO_DBUS_RUN_SESSION)
    return()
  endif()
  foreach(language en zh)
    add_test(NAME ${prefix}_${language}
      COMMAND ${KUVO_DBUS_RUN_SESSION} -- /usr/bin/python3 ${script} $<TARGET_FILE:${probe}> ${language})
    # One AT-SPI session at a time: two probes started at once raced for
    # the accessibility bus and one never announced itself.
    set_tests_properties(${prefix}_${language} PROPERTIES LABELS gui TIMEOUT 180 RUN_SERIAL TRUE
      PASS_REGULAR_EXPRESSION "${pass}")
  endforeach()
endfunction()

# kuvo_fuzzer(NAME SOURCES... LIBS ...): a libFuzzer target, only with KUVO_FUZZ.
function(kuvo_fuzzer name)
  if(NOT KUVO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
