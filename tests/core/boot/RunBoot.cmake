# Runs `wrecklund --headless --seconds 4` in fresh data and configuration folders and checks its log: the main
# menu was reached once ("OLWL: MainMenu" exactly once) and nothing failed on the way.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data ${WORK}/config)
set(ENV{WRECKLUND_SERVER_URL} "http://127.0.0.1:9/")
execute_process(
  COMMAND ${GAME} --headless --seconds 4 --data-dir ${WORK}/data --config-dir ${WORK}/config
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
set(log "${out}\n${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wrecklund exited with ${rc}:\n${log}")
endif()
string(REGEX MATCHALL "OLWL: MainMenu[\r\n]" lines "${log}")
list(LENGTH lines count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected the line 'OLWL: MainMenu' once, found it ${count} times:\n${log}")
endif()
string(REGEX MATCHALL "\\[error\\][^\r\n]*" errors "${log}")
if(errors)
  message(FATAL_ERROR "the boot logged errors:\n${log}")
endif()
message(STATUS "booted into the main menu:\n${log}")
