cmake_minimum_required(VERSION 3.25)
# Runs the round-trip example PROGRAM (through EMULATOR when given) in
# WORK_DIR. It attaches a binary file, the program itself; the exported
# message must carry it base64-encoded under its name, and the extracted
# file must hold the same bytes. A file that cannot be attached must fail
# the program with the library's error text.
set(attachment ${WORK_DIR}/attachment.bin)
set(message ${WORK_DIR}/message.eml)
set(extracted ${WORK_DIR}/extracted.bin)
file(REMOVE ${attachment} ${message} ${extracted})
file(COPY_FILE ${PROGRAM} ${attachment})

function(run_round_trip attached)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${attached} message.eml extracted.bin
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(status ${status} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

run_round_trip(attachment.bin)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "round_trip failed (${status}):\n${output}${errors}")
endif()
message(STATUS "${output}")

file(READ ${message} exported)
foreach(field "Content-Transfer-Encoding: base64" "Content-Disposition: attachment; filename=\"attachment.bin\"")
  string(FIND "${exported}" "${field}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the exported message lacks the field ${field}")
  endif()
endforeach()

if(NOT EXISTS ${extracted})
  message(FATAL_ERROR "round_trip wrote no ${extracted}")
endif()
file(SHA256 ${attachment} attached_sum)
file(SHA256 ${extracted} extracted_sum)
if(NOT attached_sum STREQUAL extracted_sum)
  file(SIZE ${attachment} attached_size)
  file(SIZE ${extracted} extracted_size)
  message(FATAL_ERROR "the extracted file (${extracted_size} bytes) differs from the attached one (${attached_size} bytes)")
endif()

run_round_trip(no_such_file.bin)
if(NOT status EQUAL 1 OR NOT errors MATCHES "attaching the file failed: error 26317: Invalid file name specified")
  message(FATAL_ERROR "a missing attachment gave status ${status} and the message:\n${errors}")
endif()
