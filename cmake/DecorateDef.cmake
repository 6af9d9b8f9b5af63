# Writes OUTPUT: the module definition file DEF with each exported name
# decorated as its __stdcall symbol in OBJECTS is (MimeCreateMessage@0), so
# that dlltool -k makes an import library whose symbols C clients link
# against while they name the DLL's undecorated exports.
execute_process(COMMAND ${NM} --defined-only -g ${OBJECTS}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on the library's objects")
endif()
file(STRINGS ${DEF} lines)
set(out "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([ \t]+)([A-Za-z_][A-Za-z0-9_]*)([ \t]+@[0-9]+.*)$")
    set(name ${CMAKE_MATCH_2})
    set(indent "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_3}")
    if(NOT symbols MATCHES "[ \t]T _${name}(@[0-9]+)\n")
      message(FATAL_ERROR "no __stdcall symbol for the export ${name}")
    endif()
    string(APPEND out "${indent}${name}${CMAKE_MATCH_1}${rest}\n")
  else()
    string(APPEND out "${line}\n")
  endif()
endforeach()
file(WRITE ${OUTPUT} "${out}")
