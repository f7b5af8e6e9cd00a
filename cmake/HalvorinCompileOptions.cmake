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
