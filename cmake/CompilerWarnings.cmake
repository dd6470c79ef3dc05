# Compiler warnings for the project's own code, set in one place.
#
# orvel_enable_warnings() is called once at the end of the top-level
# CMakeLists.txt: it walks every target defined in the project and puts the
# warning flags on the target's own source files only. Files the build
# generates (moc, rcc, autogen, the empty-subsystem stubs) live in the build
# tree and are left alone.
#
# ORVEL_WARNINGS_AS_ERRORS=ON turns every warning into an error; CI builds with
# it on (scripts/test passes it).
#
# Expected and not a compiler warning: AutoMoc prints "Signals cannot be
# declared virtual" for ModuleSearch::dataFound, ModuleAddGoods::dataFound and
# ModulePosTerminal::sgnPrintBankCheck. The framework declares those interface
# signals virtual on purpose; the generated code is right. Any other line
# that says "warning" is new and should be looked at.

option(ORVEL_WARNINGS_AS_ERRORS "Treat compiler warnings in the project's own code as errors" OFF)

set(ORVEL_WARNING_FLAGS
  -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual
  -Wcast-align -Wnull-dereference -Wimplicit-fallthrough -Wformat=2)

function(_orvel_collect_targets dir out)
  get_property(_t DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_s ${_subs})
    _orvel_collect_targets(${_s} _sub_t)
    list(APPEND _t ${_sub_t})
  endforeach()
  set(${out} ${_t} PARENT_SCOPE)
endfunction()

function(orvel_enable_warnings)
  set(_flags ${ORVEL_WARNING_FLAGS})
  if(ORVEL_WARNINGS_AS_ERRORS)
    list(APPEND _flags -Werror)
  endif()
  _orvel_collect_targets(${CMAKE_SOURCE_DIR} _targets)
  foreach(_tgt ${_targets})
    get_target_property(_type ${_tgt} TYPE)
    if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(_srcs ${_tgt} SOURCES)
    get_target_property(_tdir ${_tgt} SOURCE_DIR)
    set(_own)
    foreach(_s ${_srcs})
      if(_s MATCHES "^\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${_s})
        set(_s ${_tdir}/${_s})
      endif()
      cmake_path(NORMAL_PATH _s)
      string(FIND "${_s}" "${CMAKE_BINARY_DIR}/" _in_build)
      if(_in_build EQUAL 0 OR NOT _s MATCHES "\\.(cpp|c|cc)$")
        continue()
      endif()
      list(APPEND _own ${_s})
    endforeach()
    if(_own)
      set_source_files_properties(${_own} TARGET_DIRECTORY ${_tgt}
        PROPERTIES COMPILE_OPTIONS "${_flags}")
    endif()
  endforeach()
endfunction()
