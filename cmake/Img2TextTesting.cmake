# img2text_add_qtest(<name> SOURCES ... [LIBRARIES ...] [ENVIRONMENT ...] [LABELS ...] [TIMEOUT s])
#
# Builds one QtTest executable and registers it with ctest. Every test runs
# offscreen with Qt Quick's software renderer, and with Tesseract's OpenMP
# limited to one thread: libgomp reads OMP_THREAD_LIMIT when it loads, so it
# must be in the environment before the process starts.
set(IMG2TEXT_TEST_ENV
    "OMP_THREAD_LIMIT=1"
    "QT_QPA_PLATFORM=offscreen"
    "QT_QUICK_BACKEND=software"
    # The per-user folders follow HOME, which the tests point at folders of
    # their own; empty XDG variables count as unset.
    "XDG_DATA_HOME="
    "XDG_CONFIG_HOME="
    "XDG_CACHE_HOME="
    "IMG2TEXT_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "IMG2TEXT_BINARY_DIR=${CMAKE_BINARY_DIR}")

function(img2text_add_qtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBRARIES;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBRARIES})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${IMG2TEXT_TEST_ENV};${T_ENVIRONMENT}"
      TIMEOUT ${T_TIMEOUT}
      LABELS "${T_LABELS}")
endfunction()
