# Install rules and the Debian package (cpack -G DEB in the build directory).

include(GNUInstallDirs)

foreach(program fe5680a fe5680a-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Manual pages go in gzipped, as Debian wants them; -n keeps the name and
# time out of the archive, so the package builds the same every time.
set(manual_pages ${PROJECT_SOURCE_DIR}/man/fe5680a.1 ${PROJECT_SOURCE_DIR}/man/fe5680a-sim.1)
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  set(installed_pages)
  foreach(page ${manual_pages})
    get_filename_component(name ${page} NAME)
    set(packed ${PROJECT_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${packed}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                       COMMAND ${GZIP_PROGRAM} -9nc ${page} > ${packed}
                       DEPENDS ${page}
                       COMMENT "Compressing ${name}")
    list(APPEND installed_pages ${packed})
  endforeach()
  add_custom_target(manual_pages ALL DEPENDS ${installed_pages})
else()
  set(installed_pages ${manual_pages})
endif()
install(FILES ${installed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/app/fe5680a.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME fe5680a)

# The title screen points at reference.md there.
file(GLOB guides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${guides} ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fe5680a)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "fe5680a developers <root@localhost>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "fe5680a developers <root@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operate an FE-5680A rubidium frequency standard over RS-232")
# The summary is the Description's first line; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "fe5680a is a keyboard-driven console program for the FE-5680A rubidium
frequency standard with an internal RS-232 control port. It reads the
device's status, sets the output frequency by typing it or by stepping the
32-bit tuning word, sets the reference frequency the device keeps, has the
device store its settings in its EEPROM, and takes every number through a
small Forth-like RPN interpreter.
.
The package also holds fe5680a-sim, a simulator of the device on a
pseudo-terminal, for trying the program without the device.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
