# Installs the build into a fresh prefix, then builds and runs the consumer
# project and the README's examples against it through find_package and
# through pkg-config, and runs the installed command.
# Variables: BUILD_DIR, SOURCE_DIR, EXAMPLES, WORK, FLAGS.
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file bin/tovrin lib/libtovrin.so lib/libtovrin_platform.so lib/libtovrin_host.so lib/libtovrin_host.a
        include/tovrin.h include/tovrin/host.hpp lib/cmake/Tovrin/TovrinConfig.cmake lib/pkgconfig/tovrin.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK}/build -DCMAKE_PREFIX_PATH=${prefix} -DEXAMPLES=${EXAMPLES}
    "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/build)
run(${WORK}/build/consumer_shared)
run(${WORK}/build/consumer_static)

set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs tovrin)
string(STRIP "${output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(extra UNIX_COMMAND "${FLAGS}")
run(c++ -std=c++20 ${extra} ${SOURCE_DIR}/consumer.cpp -o ${WORK}/consumer_pc ${pc_flags}
    -Wl,-rpath,${prefix}/lib -ldl)
run(${WORK}/consumer_pc)

# The examples: the C++ host through find_package and through pkg-config,
# the C host with pkg-config's flags and the module path it names; all three
# draw the same picture.
run(${WORK}/build/example_cpp ${WORK}/cmake.ppm)
run(c++ -std=c++20 ${extra} ${EXAMPLES}/host.cpp -o ${WORK}/example_cpp_pc ${pc_flags}
    -Wl,-rpath,${prefix}/lib -ldl)
run(${WORK}/example_cpp_pc ${WORK}/pkg-config.ppm)
run(pkg-config --variable=module tovrin)
string(STRIP "${output}" module)
if(NOT EXISTS ${module})
  message(FATAL_ERROR "pkg-config names the module ${module}, which is not there")
endif()
run(pkg-config --cflags tovrin)
string(STRIP "${output}" c_flags)
separate_arguments(c_flags UNIX_COMMAND "${c_flags}")
run(cc ${extra} ${c_flags} ${EXAMPLES}/host.c -o ${WORK}/example_c -ldl)
run(${WORK}/example_c ${module} ${WORK}/c.ppm)
foreach(other pkg-config c)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/cmake.ppm ${WORK}/${other}.ppm
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "the installed examples drew different pictures (${other}.ppm)")
  endif()
endforeach()

run(${prefix}/bin/tovrin list)
if(NOT output MATCHES "Plain")
  message(FATAL_ERROR "installed tovrin list shows no Plain:\n${output}")
endif()
