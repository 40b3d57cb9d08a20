# Read by cpack. The program names the directory of its documentation as the
# build's install prefix makes it, so a package for another prefix would
# point at files that are not there.
if(NOT CPACK_FE5680A_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(FATAL_ERROR "This build is for the prefix ${CPACK_FE5680A_INSTALL_PREFIX}; "
                      "the package installs to ${CPACK_PACKAGING_INSTALL_PREFIX}. "
                      "Configure with -DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX} "
                      "to build the package.")
endif()
