# Install rules and the Debian package (cpack -G DEB in a build directory
# configured with -DCMAKE_INSTALL_PREFIX=/usr; scripts/package-check does it).

# Directories the install makes get the same mode whatever the umask, so the
# package comes out the same on every machine.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

foreach(program fe5680a fe5680a-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(package_dir ${PROJECT_BINARY_DIR}/package)

# Writes a generated file only when its text changes, so a reconfigure does
# not rebuild what depends on it.
function(fe5680a_write_file path text)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()

set(maintainer "${FE5680A_MAINTAINER_NAME} <${FE5680A_MAINTAINER_EMAIL}>")

# The manual pages with the project version in their footer: the sources
# carry the program's name there and nothing that could go stale.
set(manual_pages)
foreach(name fe5680a.1 fe5680a-sim.1)
  set(source ${PROJECT_SOURCE_DIR}/man/${name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} page)
  string(REGEX MATCHALL "(^|\n)\\.TH [^\n]*" headers "${page}")
  list(LENGTH headers header_count)
  if(NOT header_count EQUAL 1 OR NOT headers MATCHES "^\n?\\.TH [^ ]+ [0-9] [0-9-]+ \"fe5680a\" ")
    message(FATAL_ERROR "man/${name} needs one .TH line of the form "
                        ".TH NAME SECTION DATE \"fe5680a\" \"User Commands\"")
  endif()
  string(REGEX REPLACE "(^|\n)(\\.TH [^ ]+ [0-9] [0-9-]+ \"fe5680a)\"" "\\1\\2 ${PROJECT_VERSION}\""
         page "${page}")
  # The sources name the package's documentation directory; a build for
  # another prefix installs it elsewhere, and the page says where.
  string(REPLACE "-" "\\-" man_docdir "${CMAKE_INSTALL_FULL_DOCDIR}")
  string(REPLACE "/usr/share/doc/fe5680a" "${man_docdir}" page "${page}")
  fe5680a_write_file(${package_dir}/man/${name} "${page}")
  list(APPEND manual_pages ${package_dir}/man/${name})
endforeach()

# The machine-readable copyright file, made from LICENSE so that the licence
# text lives in one place.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE should be the MIT licence: a title, a copyright line, the text")
endif()
set(copyright_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" licence_text)
# In the copyright format the text is indented by one blank and an empty
# line is a lone ".".
string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REPLACE "\n" "\n " licence_text "${licence_text}")
fe5680a_write_file(${package_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Upstream-Contact: ${maintainer}

Files: *
Copyright: ${copyright_holder}
License: Expat
 ${licence_text}
")

# The package's changelog, in Debian's format, from the hand-kept CHANGELOG.md.
include(${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
fe5680a_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_NAME} "${maintainer}" changelog)
fe5680a_write_file(${package_dir}/changelog "${changelog}")

# Manual pages and the changelog go in gzipped, as Debian wants them; -n
# keeps the name and time out of the archive, so the package builds the same
# every time.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(packed_files)
foreach(file ${manual_pages} ${package_dir}/changelog)
  set(packed ${file}.gz)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${packed}
                     COMMAND ${GZIP_PROGRAM} -9nc ${file} > ${packed}
                     DEPENDS ${file}
                     COMMENT "Compressing ${name}")
  list(APPEND packed_files ${packed})
endforeach()
add_custom_target(package_files ALL DEPENDS ${packed_files})
# Everything the package holds, for building just that (scripts/package-check).
add_custom_target(package_contents)
add_dependencies(package_contents package_files)
foreach(program fe5680a fe5680a-sim)
  if(TARGET ${program})
    add_dependencies(package_contents ${program})
  endif()
endforeach()

list(TRANSFORM manual_pages APPEND .gz)
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_dir}/copyright ${package_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The title screen points at reference.md and README.md there. The package's
# README.md is the operators' one, docs/README.md: the source tree's README
# is for those who build, and links to files the package does not hold.
file(GLOB guides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${guides} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The lab machine's examples (a systemd service and timer, a udev rule, a
# logrotate file) name the program and the documents where this build
# installs them.
set(lab_examples)
foreach(name fe5680a-status.service fe5680a-status.timer 60-fe5680a.rules fe5680a.logrotate)
  set(source ${PROJECT_SOURCE_DIR}/docs/examples/${name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} example)
  string(REPLACE "/usr/bin/fe5680a" "${CMAKE_INSTALL_FULL_BINDIR}/fe5680a" example "${example}")
  string(REPLACE "/usr/share/doc/fe5680a" "${CMAKE_INSTALL_FULL_DOCDIR}" example "${example}")
  fe5680a_write_file(${package_dir}/examples/${name} "${example}")
  list(APPEND lab_examples ${package_dir}/examples/${name})
endforeach()
install(FILES ${lab_examples} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/app/fe5680a.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME fe5680a)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME fe5680a)
# zsh and fish read completions of packages from their vendor directories.
install(FILES ${PROJECT_SOURCE_DIR}/app/fe5680a.zsh-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions RENAME _fe5680a)
install(FILES ${PROJECT_SOURCE_DIR}/app/fe5680a.fish-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d RENAME fe5680a.fish)

# The title screen's addresses name documents that the install makes, and
# every relative link of an installed document resolves.
add_test(NAME title_screen_names_installed_documents
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-installed-documents ${PROJECT_BINARY_DIR}
                 ${CMAKE_INSTALL_FULL_BINDIR}/fe5680a ${CMAKE_INSTALL_FULL_MANDIR})

# The changelog conversion, on a sample that has what it must get right.
add_test(NAME debian_changelog_conversion
         COMMAND ${CMAKE_COMMAND} -DMARKDOWN=${PROJECT_SOURCE_DIR}/cmake/testdata/changelog.md
                 -DEXPECTED=${PROJECT_SOURCE_DIR}/cmake/testdata/changelog.debian
                 -P ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake)
add_test(NAME debian_changelog_refuses_stray_lines
         COMMAND ${CMAKE_COMMAND} -DMARKDOWN=${PROJECT_SOURCE_DIR}/cmake/testdata/changelog-stray-line.md
                 -DEXPECTED=/dev/null -P ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake)
set_tests_properties(debian_changelog_refuses_stray_lines PROPERTIES
                     PASS_REGULAR_EXPRESSION "changelog-stray-line.md:9: ")

# The version text of each place that shows one, checked against the
# project version.
add_test(NAME version_is_the_same_everywhere
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-version ${PROJECT_VERSION}
                 --cpack ${PROJECT_BINARY_DIR}/CPackConfig.cmake
                 --changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                 --debian-changelog ${package_dir}/changelog.gz
                 --man ${package_dir}/man/fe5680a.1.gz
                 --man ${package_dir}/man/fe5680a-sim.1.gz
                 --program $<TARGET_FILE:fe5680a>)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fe5680a)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${maintainer}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer}")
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
# The program shows where its documentation is, so the package must be built
# for the prefix it installs to.
set(CPACK_FE5680A_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-prefix-check.cmake)
include(CPack)
