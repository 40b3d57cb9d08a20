# Install rules, which the Debian package (debian/, built by dpkg-buildpackage;
# scripts/package-check) installs through, and the checks of debian/'s files
# that are made from the project's.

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

# Manual pages go in gzipped, as Debian wants them; -n keeps the name and
# time out of the archive, so the package builds the same every time.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(packed_files)
foreach(file ${manual_pages})
  set(packed ${file}.gz)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${packed}
                     COMMAND ${GZIP_PROGRAM} -9nc ${file} > ${packed}
                     DEPENDS ${file}
                     COMMENT "Compressing ${name}")
  list(APPEND packed_files ${packed})
endforeach()
add_custom_target(package_files ALL DEPENDS ${packed_files})
list(TRANSFORM manual_pages APPEND .gz)
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The manual pages name the copyright file there. The Debian package's
# changelog.gz is debhelper's, from debian/changelog.
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
                     PASS_REGULAR_EXPRESSION "changelog-stray-line.md:9:")

# debian/changelog follows CHANGELOG.md and debian/copyright LICENSE and the
# project's contact; the target writes both anew after a change of those.
set(debian_files_command ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
    "-DCONTACT=${FE5680A_CONTACT_NAME} <${FE5680A_CONTACT_EMAIL}>")
set(debian_files_script -P ${PROJECT_SOURCE_DIR}/cmake/debian-files.cmake)
add_test(NAME debian_files_follow_their_sources COMMAND ${debian_files_command} ${debian_files_script})
add_custom_target(debian-files COMMAND ${debian_files_command} -DUPDATE=ON ${debian_files_script} VERBATIM)
# The same check on a tree whose debian/changelog has an entry that its
# CHANGELOG.md lacks: it names that file and no other.
add_test(NAME debian_files_check_names_a_stale_changelog
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/cmake/testdata/stale-debian
                 "-DCONTACT=Upstream <up@example.org>" -P ${PROJECT_SOURCE_DIR}/cmake/debian-files.cmake)
set_tests_properties(debian_files_check_names_a_stale_changelog PROPERTIES
                     PASS_REGULAR_EXPRESSION "debian/changelog is not what CHANGELOG.md makes of it"
                     FAIL_REGULAR_EXPRESSION "debian/copyright")

# The version text of each place that shows one, checked against the
# project version.
add_test(NAME version_is_the_same_everywhere
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-version ${PROJECT_VERSION}
                 --changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                 --debian-changelog ${PROJECT_SOURCE_DIR}/debian/changelog
                 --man ${package_dir}/man/fe5680a.1.gz
                 --man ${package_dir}/man/fe5680a-sim.1.gz
                 --program $<TARGET_FILE:fe5680a>)
