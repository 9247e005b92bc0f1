# Builds small projects on the game's library module and checks what it lets through.
#   -DMODULE=<cmake/WrkLibraries.cmake> -DWORK=<scratch folder> -DGENERATOR=<generator> -DCXX=<compiler>
cmake_minimum_required(VERSION 3.25)

# project(<name> <expect: ok | configure | build> <message part> <folder:deps:includes>...)
# Each folder entry: src/<folder> gets one library wrk_<folder> with DEPS <deps> (comma-separated) and a source
# that includes the headers <includes> (comma-separated, relative to src/).
function(check name expect needle)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  set(top "cmake_minimum_required(VERSION 3.25)\nproject(t CXX)\nset(WRK_SOURCE_DIR \${CMAKE_CURRENT_SOURCE_DIR})\n")
  string(APPEND top "include(${MODULE})\n")
  foreach(entry ${ARGN})
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 deps)
    list(GET parts 2 incs)
    string(REPLACE "," " " deps "${deps}")
    string(REPLACE "/" "_" lib "${folder}")
    file(WRITE ${dir}/src/${folder}/CMakeLists.txt "wrk_library(wrk_${lib} DEPS ${deps})\n")
    set(body "")
    string(REPLACE "," ";" incs "${incs}")
    foreach(i ${incs})
      string(APPEND body "#include \"${i}\"\n")
    endforeach()
    string(MAKE_C_IDENTIFIER "${folder}" id)
    file(WRITE ${dir}/src/${folder}/${id}.h "#pragma once\n${body}inline int ${id}_h() { return 1; }\n")
    file(WRITE ${dir}/src/${folder}/${id}.cpp "#include \"${folder}/${id}.h\"\nint ${id}() { return ${id}_h(); }\n")
    string(APPEND top "add_subdirectory(src/${folder})\n")
  endforeach()
  file(WRITE ${dir}/CMakeLists.txt "${top}")

  execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir} -B ${dir}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(stage configure)
  if(rc EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir}/build RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(stage build)
  endif()
  if(expect STREQUAL "ok")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name}: expected to build, failed at ${stage}:\n${out}")
    endif()
  elseif(rc EQUAL 0)
    message(FATAL_ERROR "${name}: expected to fail at ${expect}, but it built")
  elseif(NOT stage STREQUAL expect)
    message(FATAL_ERROR "${name}: expected to fail at ${expect}, failed at ${stage}:\n${out}")
  else()
    # CMake wraps its messages: compare with the line breaks and indents folded.
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
    string(FIND "${flat}" "${needle}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${name}: the failure does not say \"${needle}\":\n${out}")
    endif()
  endif()
  message(STATUS "${name}: as expected (${expect})")
endfunction()

# The layers as they should be: a subsystem on the engine layer, including what it links.
check(layered ok ""
  "platform/engine::" "platform/render:wrk_platform_engine:platform/engine/platform_engine.h"
  "match:wrk_platform_render:platform/render/platform_render.h,platform/engine/platform_engine.h")
# A cycle between two subsystems.
check(cycle configure "library cycle"
  "platform/engine::" "damage:wrk_match,wrk_platform_engine:" "match:wrk_damage:")
# The engine layer linking a subsystem.
check(upward configure "of the higher layer subsystem"
  "platform/engine:wrk_match:" "match::")
# An include of a library that is not linked (the render layer reaching into input).
check(include build "platform/render/platform_render.h (wrk_platform_render) includes platform/input/platform_input.h"
  "platform/engine::" "platform/input:wrk_platform_engine:" "platform/render:wrk_platform_engine:platform/input/platform_input.h")
