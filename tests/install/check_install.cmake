# Installs the build into a scratch prefix, then configures, builds and runs
# a consumer project that finds the package with find_package(ornamail).
set(prefix ${BINARY_DIR}/install-check/prefix)
set(consumer_build ${BINARY_DIR}/install-check/consumer)
file(REMOVE_RECURSE ${BINARY_DIR}/install-check)
foreach(step
    "${CMAKE_COMMAND};--install;${BINARY_DIR};--prefix;${prefix}"
    "${CMAKE_COMMAND};-S;${SOURCE_DIR}/tests/install/consumer;-B;${consumer_build};-DCMAKE_PREFIX_PATH=${prefix}"
    "${CMAKE_COMMAND};--build;${consumer_build}")
  execute_process(COMMAND ${step} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install check failed at: ${step}\n${out}\n${err}")
  endif()
endforeach()
file(GLOB_RECURSE pc_files ${prefix}/*/ornamail.pc)
if(NOT pc_files)
  message(FATAL_ERROR "no pkg-config file was installed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib:${prefix}/lib64
                ${consumer_build}/consumer RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "consumer failed: ${out}")
endif()
message(STATUS "${out}")
