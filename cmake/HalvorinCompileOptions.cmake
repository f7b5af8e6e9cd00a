# Compile options for the project's own targets.
#
# Bit-exact output depends on every single-precision product and sum being
# rounded on its own: no fused multiply-add contraction, no fast-math
# reassociation. Warnings are errors in our code only; third-party targets
# keep their own settings.

# GCC and Clang only (MinGW-w64 for Windows): the vectorised kernels use GNU
# inline assembly.
function(halvorin_compile_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wold-style-cast -Wnon-virtual-dtor -Wcast-align -Wdouble-promotion
    -Werror
    -ffp-contract=off -fno-fast-math)
endfunction()

# For the binaries that get installed on Linux: linked as Debian links its
# own, every symbol bound at load time and the relocations read-only
# afterwards, and in the optimised release build the C library's checked
# forms of its memory and string functions where the sizes are known. None
# of it touches the audio arithmetic.
function(halvorin_installed_binary_options target)
  if(WIN32)
    return()
  endif()
  target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  target_compile_definitions(${target} PRIVATE $<$<CONFIG:Release>:_FORTIFY_SOURCE=2>)
endfunction()
