# What every shipped Windows program carries: its manifest, a version resource that says who made
# it, the same version in its PE header, and no symbols.
#
# quorlane_release(TARGET FILE_NAME DESCRIPTION MANIFEST)
#   FILE_NAME    the name the program is shipped under (OriginalFilename)
#   DESCRIPTION  what Explorer and Task Manager show for it, in Russian
#   MANIFEST     a manifest template; @QUORLANE_VERSION_QUAD@ becomes the version

set(QUORLANE_RELEASE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Whether and with what the release is signed: scripts/build writes it into the tree before each
# build (from QUORLANE_SIGN_PFX and QUORLANE_SIGN_TIMESTAMP), rewriting it only when it changed, so
# that a change relinks and signs anew what was built the other way; scripts/sign does the signing
# with the key that the build's environment names. Unsigned when nothing was written.
set(QUORLANE_SIGNING_STAMP "${CMAKE_BINARY_DIR}/signing")
if(NOT EXISTS "${QUORLANE_SIGNING_STAMP}")
  file(WRITE "${QUORLANE_SIGNING_STAMP}" "unsigned\n")
endif()
set(QUORLANE_SIGN "${CMAKE_SOURCE_DIR}/scripts/sign")

# quorlane_sign(TARGET): the program is signed as soon as it is linked, when the build signs.
function(quorlane_sign target)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${QUORLANE_SIGNING_STAMP}")
  add_custom_command(TARGET ${target} POST_BUILD COMMAND "${QUORLANE_SIGN}" "$<TARGET_FILE:${target}>" VERBATIM)
endfunction()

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
