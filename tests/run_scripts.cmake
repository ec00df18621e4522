# Runs quorrel-script on every tests/scripts/*.txt and compares its standard
# output with the .out file beside it. A script's first line may read
# "# exit N" for an expected status other than 0. EMULATOR, when given, runs
# the runner (Wine for a Windows build, node for the runner compiled to
# WebAssembly).
file(GLOB scripts ${DIR}/*.txt)
if(NOT scripts)
  message(FATAL_ERROR "no scripts in ${DIR}")
endif()
set(failed 0)
foreach(script ${scripts})
  get_filename_component(name ${script} NAME_WE)
  file(STRINGS ${script} first LIMIT_COUNT 1)
  set(want_status 0)
  if(first MATCHES "^# exit ([0-9]+)")
    set(want_status ${CMAKE_MATCH_1})
  endif()
  execute_process(COMMAND ${EMULATOR} ${RUNNER} ${script} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  file(READ ${DIR}/${name}.out want)
  if(NOT status EQUAL want_status)
    message(SEND_ERROR "${name}: exit ${status}, expected ${want_status}\n${err}")
    set(failed 1)
  elseif(NOT out STREQUAL want)
    message(SEND_ERROR "${name}: output differs\n--- got\n${out}--- expected\n${want}")
    set(failed 1)
  else()
    message(STATUS "${name}: ok")
  endif()
endforeach()
