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
  target_sources(${target} PRIVATE "${out}.rc" "${CMAKE_SOURCE_DIR}/win32/Terminate.cpp")
  target_link_options(${target} PRIVATE -s)
  # CMake's own image version (0.0, or the VERSION property, which would also rename the file)
  # comes after the link options: among the libraries these come last, and the last one counts.
  target_link_libraries(${target} PRIVATE
    "-Wl,--major-image-version,${PROJECT_VERSION_MAJOR},--minor-image-version,${PROJECT_VERSION_MINOR}")
endfunction()
