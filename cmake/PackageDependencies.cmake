# Run by cpack once the package's files are staged, before it builds the
# package: the run-time dependencies that dpkg-shlibdeps computes from the
# staged ELF binaries become the package's Depends. (CPack's own shlibdeps
# option does the same but also adds ldconfig calls to the maintainer scripts,
# because the VST2 plug-in lies under /usr/lib; a plug-in is no library that
# the dynamic linker looks up, so there is nothing for ldconfig to do.)
#
# dpkg-shlibdeps runs as in a Debian source tree: beside a debian/control
# (which it reads nothing from when empty), with the binaries in a package
# folder debian/PACKAGE/ that has a DEBIAN/ folder. Here that folder links to
# what cpack staged; it stays outside the staged files.
set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
set(package_folder "${work}/debian/${CPACK_PACKAGE_NAME}")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "")
file(MAKE_DIRECTORY "${package_folder}/DEBIAN")
file(GLOB top_level RELATIVE "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS top_level)
  file(CREATE_LINK "${CPACK_TEMPORARY_DIRECTORY}/${entry}" "${package_folder}/${entry}" SYMBOLIC)
endforeach()

file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
  "${CPACK_TEMPORARY_DIRECTORY}/*")
set(binaries)
foreach(file IN LISTS staged)
  file(READ "${CPACK_TEMPORARY_DIRECTORY}/${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46") # "\x7fELF"
    list(APPEND binaries "debian/${CPACK_PACKAGE_NAME}/${file}")
  endif()
endforeach()
if(NOT binaries)
  message(FATAL_ERROR "The package holds no ELF binary to compute its dependencies from")
endif()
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
