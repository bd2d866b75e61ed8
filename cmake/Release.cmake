# What every shipped Windows program carries: its manifest, a version resource that says who made
# it, the same version in its PE header, and no symbols.
#
# quorlane_release(TARGET FILE_NAME DESCRIPTION MANIFEST)
#   FILE_NAME    the name the program is shipped under (OriginalFilename)
#   DESCRIPTION  what Explorer and Task Manager show for it, in Russian
#   MANIFEST     a manifest template; @QUORLANE_VERSION_QUAD@ becomes the version

set(QUORLANE_RELEASE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(quorlane_release target file_name description manifest)
  if(NOT WIN32)
    return()
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}-release")
  set(QUORLANE_MANIFEST_FILE "${out}.manifest")
  set(QUORLANE_FILE_NAME "${file_name}")
  set(QUORLANE_FILE_DESCRIPTION "${description}")
  set(QUORLANE_INTERNAL_NAME "${target}")
  configure_file("${manifest}" "${QUORLANE_MANIFEST_FILE}" @ONLY)
  configure_file("${QUORLANE_RELEASE_DIR}/Release.rc.in" "${out}.rc" @ONLY)
  set_source_files_properties("${out}.rc" PROPERTIES OBJECT_DEPENDS "${QUORLANE_MANIFEST_FILE}")
  target_sources(${target} PRIVATE "${out}.rc")
  # CMake writes the image version into the PE header from this property.
  set_target_properties(${target} PROPERTIES VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
  target_link_options(${target} PRIVATE -s)
endfunction()
