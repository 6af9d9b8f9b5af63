# Warnings are errors in all code of the project.
function(ornamail_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
