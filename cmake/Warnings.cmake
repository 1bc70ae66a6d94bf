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

include(CheckPIESupported)

# Debian's hardening flags (what dpkg-buildflags gives with hardening=+all)
# for everything built here: stack protector, stack-clash protection,
# control-flow protection, PIE, full RELRO with immediate binding, and the
# fortified libc functions where the build optimises. _FORTIFY_SOURCE stays
# out of builds without optimisation (glibc warns there, an error under
# -Werror) and out of sanitizer builds (the sanitizers' own checks take the
# functions' place). Windows builds (PE, MinGW) get none of these ELF flags.
# A macro: the PIE settings belong to the caller's scope.
macro(qel_hardening)
  if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    qel_hardening_flags()
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
endmacro()
function(qel_hardening_flags)
  include(CheckCXXCompilerFlag)
  include(CheckLinkerFlag)
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "QEL_HAS${flag}" var)
    check_cxx_compiler_flag(${flag} ${var})
    if(${var})
      add_compile_options(${flag})
    endif()
  endforeach()
  if(NOT QEL_SANITIZE)
    set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
    add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE>" "$<${optimised}:-D_FORTIFY_SOURCE=2>")
  endif()
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" QEL_HAS_RELRO_NOW)
  if(QEL_HAS_RELRO_NOW)
    add_link_options("LINKER:-z,relro,-z,now")
  endif()
endfunction()
