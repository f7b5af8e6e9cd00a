# Fails when the object compiled for AVX defines any symbol that another
# object could also define. Such a symbol (an inline function or template
# from a shared header, emitted as a weak definition) may be the copy the
# linker keeps for the whole program, and then code built for AVX runs on
# machines without it. The file may define its entry point and nothing else.
#
#   cmake -DNM=nm -DOBJECTS="a.o|b.o|..." -P CheckAvxObject.cmake

string(REPLACE "|" ";" objects "${OBJECTS}")
set(avx_object "")
foreach(object IN LISTS objects)
  if(object MATCHES "FastKernelAvx")
    set(avx_object "${object}")
  endif()
endforeach()
if(NOT avx_object)
  message(FATAL_ERROR "No object of FastKernelAvx.cpp among ${OBJECTS}")
endif()

execute_process(COMMAND "${NM}" --defined-only -C "${avx_object}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${avx_object}")
endif()

set(entry "halvorin::processSubBlockAvx(halvorin::FastKernelJob&, int)")
set(shared "")
set(entry_found FALSE)
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.*)$")
    set(kind "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(kind STREQUAL "T" AND name STREQUAL entry)
      set(entry_found TRUE)
    elseif(name MATCHES "^DW\\.ref\\.")
      # A pointer to the exception personality routine (data, not code),
      # which some builds emit in every object.
    elseif(NOT kind MATCHES "^[tdrbn]$")
      list(APPEND shared "${kind} ${name}")
    endif()
  endif()
endforeach()

if(NOT entry_found)
  message(FATAL_ERROR "${avx_object} does not define ${entry}")
endif()
if(shared)
  string(REPLACE ";" "\n  " shared "${shared}")
  message(FATAL_ERROR "${avx_object} defines symbols other objects may share:\n  ${shared}")
endif()
