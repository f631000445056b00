# The header-only libraries of the build machine, for a cross build.
#
# Debian installs CLI11, toml++ and nlohmann-json under /usr/include, which a cross build cannot
# use as an include folder: it would shadow the target's own C and C++ headers. Their headers
# suit any target, though. So a folder in the build tree holds one link per library to its
# header folder and stands in for their include root, and a small package configuration per
# library makes find_package() give the usual imported target with only that root. Every target
# also sees the root, as every native target sees /usr/include.
set(_tavrion_host_root "${CMAKE_BINARY_DIR}/host-headers")
set(_tavrion_host_include "${_tavrion_host_root}/include")
file(MAKE_DIRECTORY "${_tavrion_host_include}")

# package name; header folder under /usr/include; imported target; its definitions
set(_tavrion_host_libraries
  "CLI11|CLI|CLI11::CLI11|"
  "tomlplusplus|toml++|tomlplusplus::tomlplusplus|TOML_HEADER_ONLY=1"
  "nlohmann_json|nlohmann|nlohmann_json::nlohmann_json|"
)
foreach(_entry IN LISTS _tavrion_host_libraries)
  string(REPLACE "|" ";" _fields "${_entry}")
  list(GET _fields 0 _package)
  list(GET _fields 1 _folder)
  list(GET _fields 2 _target)
  list(GET _fields 3 _definitions)
  if(NOT IS_DIRECTORY "/usr/include/${_folder}")
    continue()  # not installed: find_package() fails as it would natively
  endif()
  file(CREATE_LINK "/usr/include/${_folder}" "${_tavrion_host_include}/${_folder}" SYMBOLIC)
  set(_config_dir "${_tavrion_host_root}/${_package}")
  file(WRITE "${_config_dir}/${_package}Config.cmake"
    "# The host's ${_folder}/ headers for a cross build (cmake/HostHeaderLibraries.cmake).\n"
    "if(NOT TARGET ${_target})\n"
    "  add_library(${_target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${_target} PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES \"${_tavrion_host_include}\"\n"
    "    INTERFACE_COMPILE_DEFINITIONS \"${_definitions}\")\n"
    "endif()\n")
  set(${_package}_DIR "${_config_dir}" CACHE PATH "The host's ${_folder}/ headers" FORCE)
endforeach()

include_directories(SYSTEM "${_tavrion_host_include}")
