# Fails when the Windows plug-in moves a vector register to or from the stack
# with an instruction that requires alignment. 64-bit Windows aligns the stack
# to 16 bytes only and GCC does not realign it for 32- and 64-byte registers,
# so such a spill of an AVX or AVX-512 register faults on the first
# misaligned frame. The kernels are built with the assembler told to encode
# those moves unaligned; this checks that it was.
#
#   cmake -DOBJDUMP=<x86_64-w64-mingw32-objdump> -DDLL=<Halvorin2.dll> -P CheckDllStackMoves.cmake

if(NOT EXISTS "${DLL}")
  message(FATAL_ERROR "${DLL} does not exist; build the windows preset first")
endif()
execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${DLL}"
  OUTPUT_VARIABLE code RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}: ${errors}")
endif()

string(REGEX MATCHALL "[^\n]*\tv?mov(aps|apd|dqa|dqa32|dqa64|ntps|ntdq) +[^\n]*\\(%r[sb]p\\)[^\n]*" aligned "${code}")
string(REGEX MATCHALL "[^\n]*\tvmovups +%zmm[0-9]+,[^\n]*\\(%r[sb]p\\)" wide_spills "${code}")
list(LENGTH wide_spills wide_spill_count)
message(STATUS "64-byte register spills to the stack, all unaligned moves: ${wide_spill_count}")
if(aligned)
  list(LENGTH aligned count)
  list(SUBLIST aligned 0 10 first)
  string(REPLACE ";" "\n  " first "${first}")
  message(FATAL_ERROR "${DLL} has ${count} aligned vector moves on the stack, such as:\n  ${first}")
endif()
