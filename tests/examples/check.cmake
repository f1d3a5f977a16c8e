# The README's examples built against the build tree: the C host on the
# module's interface and the C++ host on the host API draw the same picture,
# and the README quotes both files whole.
# Variables: C_HOST, CPP_HOST, MODULE, WORK, README, EXAMPLES.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

run(${C_HOST} ${MODULE} ${WORK}/c.ppm)
run(${CPP_HOST} ${WORK}/cpp.ppm)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/c.ppm ${WORK}/cpp.ppm RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "examples/host.c and examples/host.cpp drew different pictures")
endif()

file(READ ${README} readme)
foreach(example "c:host.c" "c++:host.cpp")
  string(REPLACE ":" ";" parts "${example}")
  list(GET parts 0 language)
  list(GET parts 1 name)
  file(READ ${EXAMPLES}/${name} text)
  string(FIND "${readme}" "```${language}\n${text}```\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not quote examples/${name} whole in a ```${language} block")
  endif()
endforeach()
