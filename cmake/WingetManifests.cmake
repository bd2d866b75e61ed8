# Writes the winget manifests of the release (installer/winget/*.yaml.in) into OUT, for the
# installer just built: run by the build (cmake -P) once Tamberly.exe is linked and signed.
#   -DTEMPLATES=dir -DOUT=dir -DINSTALLER=Tamberly.exe -DVERSION=x.y.z
# The installer's address is the release's: QUORLANE_RELEASE_URL in the build's environment,
# else a placeholder under the reserved domain .example that a release replaces.
foreach(var TEMPLATES OUT INSTALLER VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "WingetManifests.cmake: ${var} is not given")
  endif()
endforeach()
file(SHA256 "${INSTALLER}" INSTALLER_SHA256)
string(TOUPPER "${INSTALLER_SHA256}" INSTALLER_SHA256)
if(DEFINED ENV{QUORLANE_RELEASE_URL} AND NOT "$ENV{QUORLANE_RELEASE_URL}" STREQUAL "")
  set(INSTALLER_URL "$ENV{QUORLANE_RELEASE_URL}")
else()
  set(INSTALLER_URL "https://zembrook.example/quorlane/${VERSION}/Tamberly.exe")
endif()
file(GLOB templates "${TEMPLATES}/*.yaml.in")
file(MAKE_DIRECTORY "${OUT}")
foreach(template IN LISTS templates)
  get_filename_component(name "${template}" NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  configure_file("${template}" "${OUT}/${name}" @ONLY)
endforeach()
