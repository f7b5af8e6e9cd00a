# Fails unless the plug-in library's dynamic symbol table defines exactly the
# entry point under its two names, both as functions.
#   cmake -DNM=<nm> -DLIBRARY=<path> -P CheckExports.cmake
execute_process(
  COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

string(REGEX REPLACE "\n$" "" symbols "${symbols}")
string(REPLACE "\n" ";" lines "${symbols}")
set(names)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
    message(FATAL_ERROR "unexpected nm line: ${line}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL "T")
    message(FATAL_ERROR "exported symbol is not a function: ${line}")
  endif()
  list(APPEND names "${CMAKE_MATCH_2}")
endforeach()
list(SORT names)
if(NOT names STREQUAL "VSTPluginMain;main")
  message(FATAL_ERROR "exported symbols are [${names}], expected [VSTPluginMain;main]")
endif()

get_filename_component(file_name ${LIBRARY} NAME)
if(NOT file_name STREQUAL "Halvorin2.so")
  message(FATAL_ERROR "the library is named ${file_name}, expected Halvorin2.so")
endif()
message(STATUS "exports: ${names}")
