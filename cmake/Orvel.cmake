# Small helpers shared by the project's CMake files.

# Build settings that the code must not spell itself.
set(ORVEL_PASSWORD_SALT "KeyholdVex" CACHE STRING "Salt mixed into cashier password digests (shared with the back office)")
set(ORVEL_PAYLINK_HOST "pay.example.by" CACHE STRING "Host of the national payment system's pay links")

# orvel_add_library(NAME DIR [EXCLUDE regex] LIBS ...)
# A static library from every .cpp/.h in DIR (recursively), main.cpp excluded.
# New files and sub-folders join the library at the next configure.
function(orvel_add_library name dir)
  cmake_parse_arguments(L "" "EXCLUDE" "LIBS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h ${dir}/*.hpp)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  if(L_EXCLUDE)
    list(FILTER _src EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(NOT _src)
    # An empty subsystem still yields a linkable library.
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${_stub})
      file(WRITE ${_stub} "// empty subsystem\nnamespace { int orvel_empty_${name} = 0; }\n")
    endif()
    set(_src ${_stub})
  endif()
  add_library(${name} STATIC ${_src})
  # Every folder that holds a header is on the include path, so headers are
  # included by file name across the program ("Auth.h", "ModelCheck.h").
  set(_inc ${dir})
  foreach(_f ${_src})
    if(_f MATCHES "\\.(h|hpp)$")
      get_filename_component(_d ${_f} DIRECTORY)
      list(APPEND _inc ${_d})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _inc)
  target_include_directories(${name} PUBLIC ${_inc})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# orvel_add_test(NAME SOURCES... LIBS ... LABELS kind... [TIMEOUT s])
# A Qt Test executable registered with CTest. Each test runs offscreen with
# XDG folders of its own (created in the build tree, wiped before each run);
# ORVEL_TEST_DATA_DIR names the data/ folder next to the test's CMakeLists.txt
# (canned replies, TestSupport::dataFile).
#
# LABELS is required and names the kind of test, so that a quick run is one
# command (ctest -L unit):
#   unit      pure in-process tests, no stand-in, no real-time waits
#   emulator  tests that talk to a stand-in (emulator program or library)
#   process   tests that run one of our programs as a child process
#   form      QML form tests (Qt Quick Test or loaded forms)
#   slow      in-process tests that wait on real timers for seconds (kept out
#             of the quick unit run)
set(ORVEL_TEST_LABELS unit emulator process form slow)
function(orvel_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    message(FATAL_ERROR "orvel_add_test(${name}): LABELS is required (one of: ${ORVEL_TEST_LABELS})")
  endif()
  foreach(_l ${T_LABELS})
    if(NOT _l IN_LIST ORVEL_TEST_LABELS)
      message(FATAL_ERROR "orvel_add_test(${name}): unknown label '${_l}' (known: ${ORVEL_TEST_LABELS})")
    endif()
  endforeach()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE orvel_testsupport Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set(_home ${CMAKE_BINARY_DIR}/testhome/${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVEL_TEST_HOME=${_home};XDG_DATA_HOME=${_home}/data-user;XDG_DATA_DIRS=${_home}/data;XDG_CONFIG_HOME=${_home}/config;ORVEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin;ORVEL_SOURCE_DIR=${CMAKE_SOURCE_DIR};ORVEL_TEST_DATA_DIR=${CMAKE_CURRENT_SOURCE_DIR}/data")
endfunction()

# orvel_add_qml_test(NAME QML_DIR dir SOURCES... LIBS ... [LABELS kind...]
#                    [TIMEOUT s] [ENVIRONMENT VAR=value...])
# A Qt Quick Test suite: every tst_*.qml file of QML_DIR (relative to the
# calling folder) run by a program built from SOURCES, whose main is
# ORVEL_FORM_TEST_MAIN (tests/formsupport/FormTest.h). Labelled "form" (and
# any LABELS given). Screen pictures go to build/screens/NAME/ (passed as
# ORVEL_SCREENS_DIR); ENVIRONMENT adds variables (a locale, for example).
function(orvel_add_qml_test name)
  cmake_parse_arguments(Q "" "QML_DIR;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT Q_QML_DIR)
    message(FATAL_ERROR "orvel_add_qml_test(${name}): QML_DIR is required")
  endif()
  get_filename_component(_qml_dir ${Q_QML_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(_labels form ${Q_LABELS})
  list(REMOVE_DUPLICATES _labels)
  if(NOT Q_TIMEOUT)
    set(Q_TIMEOUT 120)
  endif()
  file(GLOB _qml CONFIGURE_DEPENDS ${_qml_dir}/*.qml)
  orvel_add_test(${name} SOURCES ${Q_SOURCES} ${_qml} LIBS orvel_formtest ${Q_LIBS}
    LABELS ${_labels} TIMEOUT ${Q_TIMEOUT})
  target_compile_definitions(${name} PRIVATE QUICK_TEST_SOURCE_DIR="${_qml_dir}")
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
    "ORVEL_SCREENS_DIR=${CMAKE_BINARY_DIR}/screens/${name}" ${Q_ENVIRONMENT})
endfunction()

# orvel_add_benchmark(NAME SOURCES... LIBS ...)
# Built by CI, never run by CTest.
function(orvel_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE orvel_testsupport Qt6::Test ${B_LIBS})
endfunction()
