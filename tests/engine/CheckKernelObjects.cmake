# Fails when an object that defines a vectorised path's sub-block entry
# defines any other symbol that another object could also define. Such a
# symbol (an inline function or template from a shared header, emitted as a
# weak definition) may be the copy the linker keeps for the whole program,
# and then code built for AVX or AVX-512 runs on machines without it. Each
# entry of the table of kernel paths (as LISTER prints them) must be defined
# by exactly one object, and that object may define its entry and nothing
# else.
#
#   cmake -DNM=nm -DLISTER=kernel_path_list -DOBJECTS="a.o|b.o|..." -P CheckKernelObjects.cmake

string(REPLACE "|" ";" objects "${OBJECTS}")
execute_process(COMMAND "${LISTER}" OUTPUT_VARIABLE listed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${LISTER} failed")
endif()
string(STRIP "${listed}" listed)
string(REPLACE "\n" ";" entries "${listed}")
if(NOT entries)
  message(FATAL_ERROR "The table of kernel paths names no sub-block entry")
endif()

# Every object's global definitions, demangled.
foreach(object IN LISTS objects)
  execute_process(COMMAND "${NM}" --defined-only -C "${object}" OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  set(symbols_of_${object} "${symbols}")
endforeach()

set(failures "")
foreach(entry IN LISTS entries)
  set(signature "halvorin::${entry}(halvorin::FastKernelJob&, int)")
  set(owners "")
  foreach(object IN LISTS objects)
    string(REPLACE "\n" ";" lines "${symbols_of_${object}}")
    set(defines_entry FALSE)
    set(shared "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.*)$")
        set(kind "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        if(kind STREQUAL "T" AND name STREQUAL signature)
          set(defines_entry TRUE)
        elseif(name MATCHES "^DW\\.ref\\.")
          # A pointer to the exception personality routine (data, not code),
          # which some builds emit in every object.
        elseif(NOT kind MATCHES "^[tdrbn]$")
          list(APPEND shared "${kind} ${name}")
        endif()
      endif()
    endforeach()
    if(defines_entry)
      list(APPEND owners "${object}")
      if(shared)
        string(REPLACE ";" "\n  " shared "${shared}")
        string(APPEND failures "${object} (${entry}) defines symbols other objects may share:\n  ${shared}\n")
      endif()
    endif()
  endforeach()
  list(LENGTH owners owner_count)
  if(NOT owner_count EQUAL 1)
    string(APPEND failures "${entry} is defined by ${owner_count} objects, not one: ${owners}\n")
  endif()
  message(STATUS "${entry}: ${owners}")
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
