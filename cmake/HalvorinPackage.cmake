# The Debian package, built with CPack's DEB generator from the install rules
# that `cmake --install` follows, so the package and an install by hand hold
# the same files. Its version is the project's; its run-time dependencies are
# computed from the installed binaries by dpkg-shlibdeps
# (PackageDependencies.cmake).
#
#   cmake --build --preset release && cpack --preset deb

set(HALVORIN_PACKAGE_NAME halvorin2)
set(HALVORIN_PACKAGE_MAINTAINER "Quorlin <halvorin2@quorlin.example>")
set(HALVORIN_DOC_DIR share/doc/${HALVORIN_PACKAGE_NAME})

# The documentation: the README, the copyright file and the changelog, which
# Debian keeps compressed. A new version adds its entry at the top of
# packaging/changelog.in and leaves @PROJECT_VERSION@ in that entry.
set(halvorin_changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${halvorin_changelog} @ONLY)
add_custom_command(
  OUTPUT ${halvorin_changelog}.gz
  COMMAND gzip -9 -n -c ${halvorin_changelog} > ${halvorin_changelog}.gz
  DEPENDS ${halvorin_changelog}
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(halvorin_changelog ALL DEPENDS ${halvorin_changelog}.gz)
install(FILES README.md packaging/copyright ${halvorin_changelog}.gz DESTINATION ${HALVORIN_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${HALVORIN_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR Quorlin)
set(CPACK_PACKAGE_CONTACT ${HALVORIN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reverb for first-order Ambisonic audio (VST2, LV2, command line)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PRE_BUILD_SCRIPTS
  ${CMAKE_CURRENT_LIST_DIR}/PackageFolderModes.cmake
  ${CMAKE_CURRENT_LIST_DIR}/PackageDependencies.cmake)
# --plot draws with gnuplot; everything else works without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnuplot-nox | gnuplot")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Halvorin 2 adds a room around a whole first-order Ambisonic sound field
(AmbiX: channels W, Y, Z, X; SN3D). It reverberates either the W signal
alone or four tetrahedral directions mixed through a scattering junction,
shapes the tail by direction, and can freeze it.
.
This package holds the VST 2.4 plug-in (/usr/lib/vst/Halvorin2.so), the same
reverb as an LV2 plug-in (/usr/lib/lv2/Halvorin2.lv2/), and halvorin-render,
which renders sound files through the plug-in from the command line.")
include(CPack)
