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

# pkg-config gives the flags of wherever the package stands: the prefix it
# was installed into, and a copy of it moved elsewhere.
find_program(PKG_CONFIG NAMES pkg-config pkgconf)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config is not installed (scripts/install-deps.sh installs it)")
endif()
set(moved ${BINARY_DIR}/install-check/moved)
file(COPY ${prefix}/ DESTINATION ${moved})
foreach(root ${prefix} ${moved})
  file(GLOB_RECURSE pc_file ${root}/*/ornamail.pc)
  get_filename_component(pc_dir ${pc_file} DIRECTORY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir} PKG_CONFIG_LIBDIR=${pc_dir}
                  ${PKG_CONFIG} --cflags --libs ornamail
                  RESULT_VARIABLE rc OUTPUT_VARIABLE flags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config failed for ${root}: ${err}")
  endif()
  string(REGEX MATCH "-I([^ ]+)" match "${flags}")
  file(REAL_PATH "${CMAKE_MATCH_1}" include_dir)
  string(REGEX MATCH "-L([^ ]+)" match "${flags}")
  file(REAL_PATH "${CMAKE_MATCH_1}" lib_dir)
  file(REAL_PATH "${root}" real_root)
  if(NOT EXISTS ${include_dir}/ornamail.h OR NOT include_dir MATCHES "^${real_root}/")
    message(FATAL_ERROR "pkg-config names no header under ${root}: ${flags}")
  endif()
  file(GLOB libraries ${lib_dir}/libornamail.*)
  if(NOT libraries OR NOT lib_dir MATCHES "^${real_root}/" OR NOT flags MATCHES "-lornamail")
    message(FATAL_ERROR "pkg-config names no library under ${root}: ${flags}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib:${prefix}/lib64
                ${consumer_build}/consumer RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "consumer failed: ${out}")
endif()
message(STATUS "${out}")
