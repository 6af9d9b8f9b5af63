# The Windows build: ORNAMAIL.DLL with its exports at their fixed ordinals,
# undecorated, and an import library that C clients link against.

# The runtime is linked in statically, so the DLL and the test programs
# import only system DLLs (KERNEL32, USER32, ADVAPI32, msvcrt).
add_link_options(-static -static-libgcc -static-libstdc++)
# Programs find the DLL beside them.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# Links `target` as ORNAMAIL.DLL from res/ornamail.def (undecorated names
# at fixed ordinals, matched to the __stdcall symbols by stdcall fixup) and
# replaces the linker's import library, which lacks the decorated names, by
# one that dlltool makes from a decorated copy of the .def.
function(ornamail_windows_dll target)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ORNAMAIL PREFIX "" SUFFIX ".DLL"
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/res/ornamail.def)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/res/ornamail.def)
  target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup -Wl,--no-undefined)
  set(decorated ${PROJECT_BINARY_DIR}/ornamail-decorated.def)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDEF=${PROJECT_SOURCE_DIR}/res/ornamail.def
            -DOBJECTS=$<TARGET_OBJECTS:ornamail_objects> -DOUTPUT=${decorated}
            -P ${PROJECT_SOURCE_DIR}/cmake/DecorateDef.cmake
    COMMAND ${CMAKE_DLLTOOL} -k -d ${decorated} -D $<TARGET_FILE_NAME:${target}>
            -l $<TARGET_LINKER_FILE:${target}>
    COMMENT "Making the import library from the decorated export list"
    VERBATIM)
endfunction()
