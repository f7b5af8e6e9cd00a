# Reads the Windows plug-in's export and import tables and fails unless it
# exports exactly VSTPluginMain and main and imports only DLLs that every
# Windows installation has. A MinGW runtime DLL among the imports
# (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) means a user would need files
# beside the plug-in that no host folder has.
#
#   cmake -DOBJDUMP=<x86_64-w64-mingw32-objdump> -DDLL=<Halvorin2.dll> -P CheckDllTables.cmake

if(NOT EXISTS "${DLL}")
  message(FATAL_ERROR "${DLL} does not exist; build the windows preset first")
endif()

execute_process(COMMAND "${OBJDUMP}" -p "${DLL}"
  OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}: ${errors}")
endif()

# Imports: one "DLL Name: X.dll" line per imported library.
string(REGEX MATCHALL "DLL Name: [^\r\n]+" import_lines "${dump}")
set(imports)
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "DLL Name: *" "" name "${line}")
  string(STRIP "${name}" name)
  list(APPEND imports "${name}")
endforeach()

# Exports: the lines of the "[Ordinal/Name Pointer] Table", "[   0] name".
set(exports)
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" table_start)
if(table_start GREATER_EQUAL 0)
  string(SUBSTRING "${dump}" ${table_start} -1 table)
  string(REGEX MATCH "^[^\n]*\n(\t\\[ *[0-9]+\\] [^\n]+\n)*" table "${table}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" export_lines "${table}")
  foreach(line IN LISTS export_lines)
    string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${line}")
    string(STRIP "${name}" name)
    list(APPEND exports "${name}")
  endforeach()
endif()

file(SIZE "${DLL}" size)
list(JOIN imports ", " import_text)
list(JOIN exports ", " export_text)
message(STATUS "${DLL}: ${size} bytes")
message(STATUS "exports: ${export_text}")
message(STATUS "imports: ${import_text}")

set(problems)
list(SORT exports)
if(NOT exports STREQUAL "VSTPluginMain;main")
  list(APPEND problems "the exports are [${export_text}], not exactly VSTPluginMain and main")
endif()
if(NOT imports)
  list(APPEND problems "no import table found")
endif()

# Libraries of Windows itself, compared without regard to case as Windows does.
set(system_dlls kernel32.dll msvcrt.dll ucrtbase.dll user32.dll advapi32.dll ntdll.dll
  shell32.dll ole32.dll gdi32.dll)
foreach(name IN LISTS imports)
  string(TOLOWER "${name}" lower)
  if(lower MATCHES "^api-ms-win-(crt|core)-[a-z0-9-]+\\.dll$")
    continue()
  endif()
  list(FIND system_dlls "${lower}" known)
  if(known EQUAL -1)
    list(APPEND problems "imports ${name}, which is not part of Windows")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " problem_text)
  message(FATAL_ERROR "${DLL}:\n  ${problem_text}")
endif()
