# The packages the build makes with CPack, into <build>/packages/ with
# SHA256SUMS of them beside them:
#
#     cmake --build build/win32 --target package
#         62811cfg-2.0.0-win32.zip   62811CFG.exe, 62811cli.exe, PANELS.DEF,
#                                    README.txt and LICENSE.txt (CR LF)
#         62811cfg_2.0.0-1_all.deb   62811CFG.exe with the 62811cfg launcher
#                                    that starts it under Wine
#     cmake --build build/native --target package
#         62811cli_2.0.0-1_amd64.deb 62811cli, its manual page, completion
#                                    and predefined panels
#
# The zip holds what `cmake --install` puts into a prefix on Windows; each
# Debian package holds what `cmake --install` puts into /usr (none for the
# Windows tree) and the files Debian asks of a package (copyright, changelog),
# which only the packages install (component deb).

include(GNUInstallDirs)

set(QVD_PACKAGE_MAINTAINER "The 62811CFG authors <authors@62811cfg.example>")
set(QVD_DEBIAN_RELEASE 1)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(made ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${made})

# gzip -9n: the compression Debian asks for, with no name or time stored, so
# that every build gives the same bytes. Without gzip (never on Debian) only
# the zip is made.
find_program(QVD_GZIP gzip)
if(NOT QVD_GZIP)
  message(STATUS "gzip not found: no Debian package")
endif()
function(qvd_gzip source target)
  execute_process(COMMAND ${QVD_GZIP} -9nc ${source} OUTPUT_FILE ${target}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# --- What Debian asks of each package: copyright and changelog ---------------
if(QVD_GZIP)
  # The copyright file in Debian's machine-readable form, made from LICENSE
  # (its copyright line, then the licence text, each line indented, an empty
  # line a lone "."). Expat is Debian's name for this MIT licence.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)$")
    message(FATAL_ERROR "LICENSE: no copyright line followed by the licence text")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" text)
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  file(WRITE ${made}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: 62811CFG\n"
    "Upstream-Contact: ${QVD_PACKAGE_MAINTAINER}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    "\n"
    "License: Expat\n"
    " ${text}\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/LICENSE ${packaging}/debian/changelog)

  # The changelog is kept by hand (packaging/debian/changelog); its newest
  # entry names the version the packages carry.
  file(STRINGS ${packaging}/debian/changelog newest LIMIT_COUNT 1)
  set(debian_version "${PROJECT_VERSION}-${QVD_DEBIAN_RELEASE}")
  if(NOT newest MATCHES "^62811cfg \\(${debian_version}\\) ")
    message(WARNING "packaging/debian/changelog: the newest entry is not ${debian_version}; "
                    "add one before making the packages")
  endif()
  qvd_gzip(${packaging}/debian/changelog ${made}/changelog.Debian.gz)
endif()

if(WIN32)
  # --- The Windows tree: the zip, and the program under Wine as a package -----
  # The zip: the two programs, their panels (src/cli installs 62811cli.exe
  # and PANELS.DEF into the prefix's top folder) and two texts for Windows
  # users with Windows line ends.
  install(TARGETS 62811CFG RUNTIME DESTINATION .)
  configure_file(${packaging}/windows/README.txt.in ${made}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${made}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${made}/README.txt ${made}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME 62811cfg)
  set(CPACK_PACKAGE_FILE_NAME 62811cfg-${PROJECT_VERSION}-win32)

  # The Debian package 62811cfg: 62811CFG.exe and its panels in
  # /usr/lib/62811cfg, where the launcher looks for them (not executable by
  # itself: Wine runs the file), the launcher with its page, its desktop
  # entry and icon, and the type of the S-record images it opens.
  if(QVD_GZIP)
    set(deb COMPONENT deb EXCLUDE_FROM_ALL)
    install(TARGETS 62811CFG RUNTIME DESTINATION lib/62811cfg ${deb}
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    install(FILES ${PROJECT_SOURCE_DIR}/data/PANELS.DEF DESTINATION lib/62811cfg ${deb})
    install(PROGRAMS ${packaging}/62811cfg DESTINATION bin ${deb})
    configure_file(${packaging}/debian/62811cfg.1.in ${made}/62811cfg.1 @ONLY)
    qvd_gzip(${made}/62811cfg.1 ${made}/62811cfg.1.gz)
    install(FILES ${made}/62811cfg.1.gz DESTINATION share/man/man1 ${deb})
    install(FILES ${packaging}/62811cfg.desktop DESTINATION share/applications ${deb})
    # The S-record images' type, which shared-mime-info's trigger builds into
    # the database (no maintainer script of ours).
    install(FILES ${packaging}/62811cfg.mime.xml DESTINATION share/mime/packages RENAME 62811cfg.xml
            ${deb})
    install(FILES ${packaging}/62811cfg.png DESTINATION share/icons/hicolor/48x48/apps ${deb})
    install(FILES ${made}/copyright ${made}/changelog.Debian.gz DESTINATION share/doc/62811cfg
            ${deb})
    list(APPEND CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_PACKAGE_NAME 62811cfg)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE all)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "wine, wine32")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine")
    string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "configuration utility for the QVD62811 display controller, under Wine\n"
      "62811CFG opens a program image (Windows PE, ELF, IDP or LVB board image,\n"
      "PalmOS PRC, Motorola S-record), finds the configuration record of the\n"
      "QVD62811 LCD display-controller / USB companion chip compiled into it,\n"
      "lets you edit the chip's registers and platform values with live\n"
      "diagnostics, writes the record back in the image's own byte order and\n"
      "exports C headers, CSV and an HTML register reference.\n"
      "\n"
      "This package holds the 32-bit Windows program and the 62811cfg command,\n"
      "which starts it under Wine in a Wine prefix of its own; 62811cfg IMAGE\n"
      "opens IMAGE. The 32-bit program needs wine32, from Debian's i386\n"
      "architecture: on an amd64 system, first run\n"
      "  dpkg --add-architecture i386 && apt-get update\n"
      "The command-line companion for Linux is the package 62811cli.")
    # The zip takes every file that is not the Debian package's own, the
    # Debian package only those (CPackProject.cmake, read for each generator).
    set(CPACK_QVD_DEB_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};deb;/")
  endif()
elseif(QVD_GZIP)
  # --- The native tree: the Debian package 62811cli -----------------------------
  # What cmake --install puts into /usr, and the Debian files.
  install(FILES ${made}/copyright ${made}/changelog.Debian.gz DESTINATION share/doc/62811cli
          COMPONENT deb EXCLUDE_FROM_ALL)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME 62811cli)
  set(CPACK_DEBIAN_PACKAGE_NAME 62811cli)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "command-line companion of the QVD62811 configuration utility\n"
    "62811cli reads a program image (ELF, Windows PE, IDP or LVB board image,\n"
    "PalmOS PRC, Motorola S-record), finds the configuration record of the\n"
    "QVD62811 LCD display-controller / USB companion chip compiled into it,\n"
    "shows and checks its settings and registers, writes edits back in the\n"
    "image's own byte order and exports C headers, CSV and an HTML register\n"
    "reference, as the 62811CFG program does; for scripts and build jobs,\n"
    "with JSON output. It takes the predefined panels from\n"
    "/usr/share/62811cfg/PANELS.DEF.")
  set(CPACK_QVD_DEB_PROJECTS
      "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/;${CMAKE_BINARY_DIR};${PROJECT_NAME};deb;/")
else()
  return()  # nothing to package
endif()

set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the 62811CFG authors")
set(CPACK_PACKAGE_CONTACT "${QVD_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QVD_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QVD_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE 62811cfg)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProject.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageChecksums.cmake)
# No source packages: the source is the git repository.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
