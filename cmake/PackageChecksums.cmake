# Run by cpack after it has made the packages of one generator
# (CPACK_POST_BUILD_SCRIPTS), before it copies them into the output folder:
# SHA256SUMS there, as `sha256sum -c SHA256SUMS` reads it, with a line for
# each package just made and the lines kept of the other packages that lie
# in the folder (the zip and a Debian package are made one after the other).
set(folder "${CPACK_OUTPUT_FILE_PREFIX}")
set(lines "")
set(made "")
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${file}" NAME)
  file(SHA256 "${file}" sum)
  list(APPEND lines "${name}|${sum}")
  list(APPEND made "${name}")
endforeach()
if(EXISTS "${folder}/SHA256SUMS")
  file(STRINGS "${folder}/SHA256SUMS" kept)
  foreach(line IN LISTS kept)
    if(line MATCHES "^[0-9a-f]+  (.+)$" AND NOT CMAKE_MATCH_1 IN_LIST made
       AND EXISTS "${folder}/${CMAKE_MATCH_1}")
      string(REGEX REPLACE "^([0-9a-f]+)  (.+)$" "\\2|\\1" line "${line}")
      list(APPEND lines "${line}")
    endif()
  endforeach()
endif()
# In the order of the file names.
list(SORT lines)
list(TRANSFORM lines REPLACE "^(.+)\\|([0-9a-f]+)$" "\\2  \\1")
list(JOIN lines "\n" text)
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${folder}/SHA256SUMS" "${text}\n")
message(STATUS "CPack: - checksums: ${folder}/SHA256SUMS")
