# Read by cpack once for each generator (CPACK_PROJECT_CONFIG_FILE): a Debian
# package takes the install components Packaging.cmake names for it, the
# zip everything that is not the Debian package's own.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_QVD_DEB_PROJECTS}")
endif()
