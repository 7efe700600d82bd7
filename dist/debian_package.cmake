# The Debian package: `cpack -G DEB` in the build folder writes
# pelmark_<version>_amd64.deb with what `cmake --install` lays out under
# /usr. Its dependencies are read from the programs' shared libraries by
# dpkg-shlibdeps (package dpkg-dev), never listed by hand.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pelmark developers")
set(CPACK_PACKAGE_CONTACT "The Pelmark developers <support@pelmark.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  # The manual pages name the help page where this prefix puts it.
  message(WARNING "The Debian package installs under /usr, and this build's manual pages "
                  "name ${CMAKE_INSTALL_PREFIX}: configure with -DCMAKE_INSTALL_PREFIX=/usr "
                  "before making the package")
endif()
# Debug information stays out of the package; the programs are stripped.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # pelmark_1.0.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://pelmark.example.com/)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The first line is the summary; the rest is the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"repair damaged OpenDocument presentations
Pelmark repairs damaged OpenDocument presentations (.odp): files cut short
by an interrupted copy, with garbage in front of them, or with damaged bytes
inside. It recovers every member it can find in the raw bytes, mends what
the recorded checksums allow, rebuilds a lost manifest and stands in for
lost pictures, and saves each repaired presentation as a new file; the
damaged file is only read.

This package holds the window program, pelmark, and the terminal program,
pelmark-cli, which repairs batches of files at once and writes a report
for machines.")

include(CPack)
