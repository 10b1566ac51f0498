# Warnings are errors on our own code only.
function(tessel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
