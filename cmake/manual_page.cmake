# The manual page of this build: src/velmora.1.in with the paragraphs that
# name the build's IDNA standard and library (what -c does, its example,
# its failure message) filled in from src/velmora-BUILD.roff, where each
# paragraph runs from a marker line ".\" @NAME@" to the next marker.
set(fragments_file ${PROJECT_SOURCE_DIR}/src/velmora-${VELMORA_IDNA}.roff)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fragments_file})
file(READ ${fragments_file} fragments)
string(REGEX MATCHALL "\\.\\\\\" @[A-Z_]+@\n" markers "${fragments}")
foreach(marker IN LISTS markers)
  string(REGEX REPLACE "^\\.\\\\\" @([A-Z_]+)@\n$" "\\1" name "${marker}")
  string(FIND "${fragments}" "${marker}" begin)
  string(LENGTH "${marker}" marker_length)
  math(EXPR begin "${begin} + ${marker_length}")
  string(SUBSTRING "${fragments}" ${begin} -1 rest)
  string(FIND "${rest}" ".\\\" @" end)
  string(SUBSTRING "${rest}" 0 ${end} text)
  # The last line end goes: the page's own lines stand around the marker.
  string(REGEX REPLACE "\n$" "" ${name} "${text}")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/src/velmora.1.in ${PROJECT_BINARY_DIR}/velmora.1 @ONLY)
