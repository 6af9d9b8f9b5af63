# docs/api.md: every C block of the page is compiled, so that the reference
# cannot drift away from the header.
#
# - A block holding a main function is an example program. Each is built
#   with the project's warnings, as strict C, and run as a test of its own
#   (named after the section it stands in) in a directory of its own.
# - Every other block declares functions. They are compiled together after
#   the header, where a declaration that differs from the header's is an
#   error, and api_doc_declarations_test checks that they declare each
#   export of the header exactly once.
#
# The blocks are taken from the page when the build is configured; a change
# of the page configures the build again.
set(ORNAMAIL_API_DOC ${PROJECT_SOURCE_DIR}/docs/api.md)
set(ORNAMAIL_API_DOC_DIR ${CMAKE_CURRENT_BINARY_DIR}/api_doc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORNAMAIL_API_DOC})

# Writes `content` to `path` only when it differs from what is there, so that
# configuring again rebuilds nothing that did not change.
function(ornamail_write_if_changed path content)
  file(WRITE ${path}.new "${content}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

# `heading` as a name for targets and tests: "Date, digest and boundary"
# gives date_digest_and_boundary.
function(ornamail_heading_name heading out)
  string(TOLOWER "${heading}" name)
  string(REGEX REPLACE "[^a-z0-9]+" "_" name "${name}")
  string(REGEX REPLACE "^_+|_+$" "" name "${name}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(ornamail_add_api_example name source)
  set(target api_example_${name})
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ornamail)
  ornamail_warnings(${target})
  target_compile_options(${target} PRIVATE -pedantic)
  set(directory ${ORNAMAIL_API_DOC_DIR}/run_${name})
  file(MAKE_DIRECTORY ${directory})
  add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${directory})
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "${ORNAMAIL_TEST_ENVIRONMENT}" LABELS docs)
  ornamail_shared_resource_locks(${target} ${source})
endfunction()

file(READ ${ORNAMAIL_API_DOC} page)
set(fence_open "\n```c\n")
set(fence_close "\n```\n")
string(LENGTH "${fence_open}" fence_open_length)
string(LENGTH "${fence_close}" fence_close_length)
set(declarations "/* The declaration blocks of docs/api.md, after the header they describe. */\n")
string(APPEND declarations "#include \"ornamail.h\"\n")
set(section "")
set(example_names "")
set(rest "${page}")
while(TRUE)
  string(FIND "${rest}" "${fence_open}" start)
  if(start EQUAL -1)
    break()
  endif()
  # The section a block stands in: the last second-level heading before it.
  string(SUBSTRING "${rest}" 0 ${start} before)
  string(REGEX MATCHALL "\n## [^\n]+" headings "${before}")
  if(headings)
    list(GET headings -1 heading)
    string(REGEX REPLACE "^\n## " "" section "${heading}")
  endif()
  math(EXPR body_start "${start} + ${fence_open_length}")
  string(SUBSTRING "${rest}" ${body_start} -1 rest)
  string(FIND "${rest}" "${fence_close}" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "docs/api.md: a C block in \"${section}\" is not closed")
  endif()
  string(SUBSTRING "${rest}" 0 ${end} block)
  math(EXPR after "${end} + ${fence_close_length} - 1")
  string(SUBSTRING "${rest}" ${after} -1 rest)

  if(block MATCHES "int main\\(")
    ornamail_heading_name("${section}" name)
    if(name IN_LIST example_names)
      message(FATAL_ERROR "docs/api.md: \"${section}\" has more than one example program")
    endif()
    list(APPEND example_names ${name})
    ornamail_write_if_changed(${ORNAMAIL_API_DOC_DIR}/${name}.c "${block}\n")
    ornamail_add_api_example(${name} ${ORNAMAIL_API_DOC_DIR}/${name}.c)
  else()
    string(APPEND declarations "\n/* ${section} */\n${block}\n")
  endif()
endwhile()
if(NOT example_names)
  message(FATAL_ERROR "docs/api.md holds no example program")
endif()

set(declarations_source ${ORNAMAIL_API_DOC_DIR}/declarations.c)
ornamail_write_if_changed(${declarations_source} "${declarations}")
add_library(api_doc_declarations OBJECT ${declarations_source})
target_include_directories(api_doc_declarations PRIVATE ${PROJECT_SOURCE_DIR}/include)
ornamail_warnings(api_doc_declarations)
target_compile_options(api_doc_declarations PRIVATE -pedantic)

add_test(NAME api_doc_declarations_test
  COMMAND ${CMAKE_COMMAND} -DDECLARATIONS=${declarations_source} -DHEADER=${PROJECT_SOURCE_DIR}/include/ornamail.h
          -P ${CMAKE_CURRENT_SOURCE_DIR}/docs/check_api_declarations.cmake)
set_tests_properties(api_doc_declarations_test PROPERTIES LABELS docs)
