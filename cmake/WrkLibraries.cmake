# The game's libraries and their layers.
#
# Every library of src/ belongs to one layer, and a library links only libraries of its own layer or of layers
# below it; within a layer the links must not form a cycle. Bottom first:
#
#   engine      src/platform/{math,io,engine}: objects, hooks, loop, resources, files (wrk_math, wrk_io, wrk_engine)
#   platform    the other folders of src/platform: physics, render, input, ui, audio, jobs, net, ...
#   game-base   shared game enums and small types, the app root's events, the session queries (wrk_game_base)
#   save        the save store and its accessors (wrk_save)
#   catalogue   car data, catalogues, tuning assets, bundles (wrk_car_data, wrk_catalogues)
#   services    the platform services the app root uses: adverts, the games service (wrk_game_services)
#   app-root    the app root (Utility), boot and scene flow (wrk_app_root); wrk_core names it with all below
#   subsystem   the game's subsystems: src/vehicle, src/damage, src/match, src/ui, src/audio, src/world, ...
#   app         the binaries' own libraries (src/app)
#
# The subsystems call the app root (scene changes, money, the online tests); the app root reaches them only
# through the events of core/AppEvents.h and the queries of core/GameSession.h, so it links none of them.
#
# A folder's library is declared in the folder's CMakeLists.txt:
#
#   wrk_library(wrk_damage DEPS wrk_core wrk_physics)              # every .cpp/.c of the folder, recursively
#   wrk_library(wrk_car_data SOURCES CarData.cpp ... DEPS ...)     # only these files (a folder of several libraries)
#
# A library without SOURCES takes the folder's files that no earlier library of the same folder took. The layer
# follows from the folder (src/platform/<x> is platform, src/<x> is subsystem); LAYER <name> sets it where a
# folder holds libraries of several layers. HEADERS names header-only files a library owns, where the header has
# no .cpp of the same name in the library.
#
# Two checks keep the layering: at configure time, a link to a library of a higher layer or a cycle of links
# stops the configuration; at build time (target wrk_layer_check, part of every build), an #include of a header
# that belongs to a library the including library does not link stops the build.

set(WRK_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(WRK_LAYERS engine platform game-base save catalogue services app-root subsystem app)

function(_wrk_layer_rank layer out)
  list(FIND WRK_LAYERS ${layer} rank)
  if(rank LESS 0)
    message(FATAL_ERROR "unknown library layer \"${layer}\" (known: ${WRK_LAYERS})")
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

function(_wrk_default_layer out)
  file(RELATIVE_PATH rel ${WRK_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(rel MATCHES "^src/platform/(math|io|engine)(/|$)")
    set(layer engine)
  elseif(rel MATCHES "^src/platform/")
    set(layer platform)
  elseif(rel MATCHES "^src/app(/|$)")
    set(layer app)
  elseif(rel MATCHES "^src/")
    set(layer subsystem)
  else()
    message(FATAL_ERROR "wrk_library: ${rel} is not a folder of src/; give the library a LAYER")
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# wrk_library(<name> [LAYER <layer>] [SOURCES <files...>] [HEADERS <files...>] [DEPS <targets...>])
function(wrk_library name)
  cmake_parse_arguments(A "" "LAYER" "SOURCES;HEADERS;DEPS" ${ARGN})
  if(NOT A_LAYER)
    _wrk_default_layer(A_LAYER)
  endif()
  _wrk_layer_rank(${A_LAYER} rank)

  get_directory_property(taken WRK_TAKEN_SOURCES)
  if(A_SOURCES)
    set(srcs)
    foreach(s ${A_SOURCES})
      get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND srcs ${abs})
    endforeach()
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    if(taken)
      list(REMOVE_ITEM srcs ${taken})
    endif()
  endif()
  set_property(DIRECTORY APPEND PROPERTY WRK_TAKEN_SOURCES ${srcs})

  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${WRK_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    # A folder with headers only so far: an interface library, so that others can already name it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${WRK_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()

  # Headers this library owns: those next to its sources, and the named header-only ones.
  set(headers)
  foreach(s ${srcs})
    string(REGEX REPLACE "\\.(cpp|c)$" ".h" h ${s})
    if(EXISTS ${h})
      list(APPEND headers ${h})
    endif()
  endforeach()
  foreach(h ${A_HEADERS})
    get_filename_component(abs ${h} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND headers ${abs})
  endforeach()

  set_property(GLOBAL APPEND PROPERTY WRK_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY WRK_LIB_LAYER_${name} ${A_LAYER})
  set_property(GLOBAL PROPERTY WRK_LIB_DEPS_${name} ${A_DEPS})
  set_property(GLOBAL PROPERTY WRK_LIB_FILES_${name} ${srcs} ${headers})
  set_property(GLOBAL PROPERTY WRK_LIB_DIR_${name} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT A_SOURCES)
    # The folder's catch-all library owns the folder's remaining headers.
    set_property(GLOBAL APPEND PROPERTY WRK_FOLDER_LIBS "${CMAKE_CURRENT_SOURCE_DIR}=${name}")
  endif()
endfunction()

# wrk_library_group(<name> LAYER <layer> DEPS <libraries...>): a name for several libraries together.
function(wrk_library_group name)
  cmake_parse_arguments(A "" "LAYER" "DEPS" ${ARGN})
  _wrk_layer_rank(${A_LAYER} rank)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY WRK_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY WRK_LIB_LAYER_${name} ${A_LAYER})
  set_property(GLOBAL PROPERTY WRK_LIB_DEPS_${name} ${A_DEPS})
  set_property(GLOBAL PROPERTY WRK_LIB_FILES_${name} "")
endfunction()

# wrk_link_game(<target> [libs...]): links the game libraries (default: every library of src/) whole, so that
# component and asset types that register themselves through static initialisers are kept by the linker. The
# links are made at the end of the configuration, when every library is known.
function(wrk_link_game target)
  # Arguments of a deferred call are expanded when it runs: pass the values, not the variables.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${WRK_SOURCE_DIR}]] CALL _wrk_link_game_now [[${target}]] ${ARGN})")
endfunction()

function(_wrk_topo_visit lib)
  get_property(seen GLOBAL PROPERTY WRK_TOPO_SEEN)
  if(lib IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY WRK_TOPO_SEEN ${lib})
  get_property(all GLOBAL PROPERTY WRK_LIBRARIES)
  get_property(deps GLOBAL PROPERTY WRK_LIB_DEPS_${lib})
  foreach(d ${deps})
    if(d IN_LIST all)
      _wrk_topo_visit(${d})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY WRK_TOPO_ORDER ${lib})
endfunction()

function(_wrk_link_game_now target)
  set(libs ${ARGN})
  if(NOT libs)
    get_property(libs GLOBAL PROPERTY WRK_LIBRARIES)
  endif()
  # Users before what they use, so that the link line names every archive once (twice would define it twice).
  set_property(GLOBAL PROPERTY WRK_TOPO_SEEN "")
  set_property(GLOBAL PROPERTY WRK_TOPO_ORDER "")
  foreach(lib ${libs})
    if(TARGET ${lib})
      _wrk_topo_visit(${lib})
    endif()
  endforeach()
  get_property(libs GLOBAL PROPERTY WRK_TOPO_ORDER)
  list(REVERSE libs)
  # A game library the target already links by name (wrk_test DEPS) moves into that order too.
  get_target_property(existing ${target} LINK_LIBRARIES)
  if(existing)
    list(REMOVE_ITEM existing ${libs})
    set_property(TARGET ${target} PROPERTY LINK_LIBRARIES ${existing})
  endif()
  set(whole)
  foreach(lib ${libs})
    if(TARGET ${lib})
      get_target_property(type ${lib} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND whole ${lib})
      endif()
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
  # Each game archive is linked whole wherever it appears in the link, also where another library brings it in.
  foreach(lib ${whole})
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
endfunction()

# ---- the checks ------------------------------------------------------------------------------------------------

function(_wrk_visit lib path)
  get_property(state GLOBAL PROPERTY WRK_VISIT_${lib})
  if(state STREQUAL "done")
    return()
  endif()
  if(state STREQUAL "open")
    list(JOIN path " -> " chain)
    message(FATAL_ERROR "library cycle: ${chain} -> ${lib}")
  endif()
  set_property(GLOBAL PROPERTY WRK_VISIT_${lib} open)
  get_property(deps GLOBAL PROPERTY WRK_LIB_DEPS_${lib})
  get_property(all GLOBAL PROPERTY WRK_LIBRARIES)
  set(closure)
  foreach(d ${deps})
    if(d IN_LIST all)
      _wrk_visit(${d} "${path};${lib}")
      get_property(sub GLOBAL PROPERTY WRK_CLOSURE_${d})
      list(APPEND closure ${d} ${sub})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY WRK_CLOSURE_${lib} ${closure})
  set_property(GLOBAL PROPERTY WRK_VISIT_${lib} done)
endfunction()

function(_wrk_check_libraries)
  get_property(all GLOBAL PROPERTY WRK_LIBRARIES)
  # Layers: no link upwards.
  foreach(lib ${all})
    get_property(layer GLOBAL PROPERTY WRK_LIB_LAYER_${lib})
    _wrk_layer_rank(${layer} rank)
    get_property(deps GLOBAL PROPERTY WRK_LIB_DEPS_${lib})
    foreach(d ${deps})
      if(d IN_LIST all)
        get_property(dlayer GLOBAL PROPERTY WRK_LIB_LAYER_${d})
        _wrk_layer_rank(${dlayer} drank)
        if(drank GREATER rank)
          message(FATAL_ERROR "library ${lib} (layer ${layer}) links ${d} of the higher layer ${dlayer}")
        endif()
      elseif(d MATCHES "^wrk_")
        message(FATAL_ERROR "library ${lib} links ${d}, which is no library of src/ (a typo, or a folder not added)")
      endif()
    endforeach()
  endforeach()
  # No cycles; the transitive links of each library for the include check.
  foreach(lib ${all})
    _wrk_visit(${lib} "")
  endforeach()

  # The data of the include check: each library's files and transitive links, and who owns which header.
  set(data "# Generated at configure time by cmake/WrkLibraries.cmake\nset(WRK_LIBRARIES \"${all}\")\n")
  set(stamp_inputs)
  foreach(lib ${all})
    get_property(files GLOBAL PROPERTY WRK_LIB_FILES_${lib})
    get_property(closure GLOBAL PROPERTY WRK_CLOSURE_${lib})
    string(APPEND data "set(WRK_FILES_${lib} \"${files}\")\nset(WRK_CLOSURE_${lib} \"${closure}\")\n")
    list(APPEND stamp_inputs ${files})
  endforeach()
  get_property(folders GLOBAL PROPERTY WRK_FOLDER_LIBS)
  string(APPEND data "set(WRK_FOLDER_LIBS \"${folders}\")\n")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/wrk_layers.cmake CONTENT "${data}")

  # Every header of a library folder takes part, so that an edited header is checked again.
  foreach(f ${folders})
    string(REGEX REPLACE "=.*$" "" dir ${f})
    file(GLOB_RECURSE hs CONFIGURE_DEPENDS ${dir}/*.h)
    list(APPEND stamp_inputs ${hs})
  endforeach()
  list(REMOVE_DUPLICATES stamp_inputs)
  set(stamp ${CMAKE_BINARY_DIR}/wrk_layer_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDATA=${CMAKE_BINARY_DIR}/wrk_layers.cmake -DSRC=${WRK_SOURCE_DIR}/src
            -DSTAMP=${stamp} -P ${WRK_CMAKE_DIR}/CheckIncludes.cmake
    DEPENDS ${stamp_inputs} ${WRK_CMAKE_DIR}/CheckIncludes.cmake ${CMAKE_BINARY_DIR}/wrk_layers.cmake
    COMMENT "Checking that no library includes from a library it does not link"
    VERBATIM)
  add_custom_target(wrk_layer_check ALL DEPENDS ${stamp})
endfunction()

# With WRK_WERROR, folders listed in WRK_WARNINGS_PENDING (root CMakeLists.txt) build without -Wunused-parameter
# and without -Werror: every target of the folder and of the folders below it.
function(_wrk_relax_folder dir)
  file(RELATIVE_PATH rel ${WRK_SOURCE_DIR} ${dir})
  set(relax OFF)
  foreach(pending ${WRK_WARNINGS_PENDING})
    if(rel STREQUAL pending OR rel MATCHES "^${pending}/")
      set(relax ON)
    endif()
  endforeach()
  if(relax)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
        target_compile_options(${t} PRIVATE -Wno-unused-parameter -Wno-error)
      endif()
    endforeach()
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _wrk_relax_folder(${sub})
  endforeach()
endfunction()

function(_wrk_relax_pending_folders)
  # Only where warnings are errors; elsewhere the pending folders' warnings show as warnings.
  if(WRK_WERROR AND WRK_WARNINGS_PENDING)
    _wrk_relax_folder(${WRK_SOURCE_DIR})
  endif()
endfunction()

cmake_language(DEFER DIRECTORY ${WRK_SOURCE_DIR} CALL _wrk_check_libraries)
cmake_language(DEFER DIRECTORY ${WRK_SOURCE_DIR} CALL _wrk_relax_pending_folders)
