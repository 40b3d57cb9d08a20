# debian/changelog and debian/copyright are kept in the tree, where
# dpkg-buildpackage reads them, but each is made from a file of the project:
# the changelog from CHANGELOG.md (its trailer lines name debian/control's
# Maintainer), the copyright file from LICENSE with the project's contact as
# Upstream-Contact. This script compares them or writes them anew:
#
#   cmake -DSOURCE=DIR -DCONTACT="NAME <MAIL>" [-DUPDATE=ON] -P debian-files.cmake
#
# Without UPDATE it fails, naming the file, when one is not what its source
# makes; the build's "debian-files" target runs it with UPDATE=ON.

include(${CMAKE_CURRENT_LIST_DIR}/debian-changelog.cmake)

foreach(variable SOURCE CONTACT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "debian-files.cmake needs -D${variable}=...")
  endif()
endforeach()

# The Maintainer field of debian/control, the one place of the packager.
file(STRINGS ${SOURCE}/debian/control maintainer REGEX "^Maintainer: " LIMIT_COUNT 1)
if(NOT maintainer MATCHES "^Maintainer: ([^\n]+ <[^<>@ ]+@[^<>@ ]+>)$")
  message(FATAL_ERROR "${SOURCE}/debian/control has no \"Maintainer: NAME <MAIL>\" line")
endif()
set(maintainer "${CMAKE_MATCH_1}")
fe5680a_debian_changelog(${SOURCE}/CHANGELOG.md fe5680a "${maintainer}" changelog)

# The machine-readable copyright format, the licence text from LICENSE: in
# that format the text is indented by one blank and an empty line is a lone ".".
file(READ ${SOURCE}/LICENSE licence)
if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE should be the MIT licence: a title, a copyright line, the text")
endif()
set(copyright_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" licence_text)
string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REPLACE "\n" "\n " licence_text "${licence_text}")
set(copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: fe5680a
Upstream-Contact: ${CONTACT}

Files: *
Copyright: ${copyright_holder}
License: Expat
 ${licence_text}
")

set(stale "")
foreach(pair "changelog;CHANGELOG.md" "copyright;LICENSE")
  list(GET pair 0 name)
  list(GET pair 1 origin)
  set(path ${SOURCE}/debian/${name})
  set(old "")
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(old STREQUAL "${${name}}")
    continue()
  endif()
  if(UPDATE)
    file(WRITE ${path} "${${name}}")
    message(STATUS "Wrote debian/${name} from ${origin}")
  else()
    string(APPEND stale "debian/${name} is not what ${origin} makes of it.\n")
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "${stale}Make them anew with: cmake --build BUILD-DIR --target debian-files")
endif()
