# Warning flags for the project's own targets (not for third-party headers).
function(qel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
    # printf-style formats: literal formats only, each argument of the type
    # its conversion names.
    -Wformat=2)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # ... and of its signedness (GCC only).
    target_compile_options(${target} PRIVATE -Wformat-signedness)
  endif()
  # -Wnull-dereference is left out: at -O2 GCC 12 reports it inside libstdc++
  # and CLI11 templates where no null pointer can occur.
  if(QEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
