# Run by cpack once the package's files are staged, before it builds the
# package: the run-time dependencies that dpkg-shlibdeps computes from the
# staged ELF binaries become the package's Depends. (CPack's own shlibdeps
# option does the same but also adds ldconfig calls to the maintainer scripts,
# because the VST2 plug-in lies under /usr/lib; a plug-in is no library that
# the dynamic linker looks up, so there is nothing for ldconfig to do.)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(binaries)
foreach(file IN LISTS staged)
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46") # "\x7fELF"
    list(APPEND binaries "${file}")
  endif()
endforeach()
if(NOT binaries)
  message(FATAL_ERROR "The package holds no ELF binary to compute its dependencies from")
endif()

# dpkg-shlibdeps wants a debian/control in the folder it runs in; it reads
# nothing from an empty one. It lives outside the staged files.
set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps -O ${binaries}
  WORKING_DIRECTORY "${work}"
  RESULT_VARIABLE result OUTPUT_VARIABLE substitutions ERROR_VARIABLE complaints)
if(NOT result EQUAL 0 OR NOT substitutions MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${result}): ${complaints}")
endif()
if(complaints)
  message(WARNING "dpkg-shlibdeps: ${complaints}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
