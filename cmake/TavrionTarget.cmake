# The settings every Tavrion target states for itself: C++20 and the warnings the code base
# keeps clean.
function(tavrion_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# A program a user runs: it lands in <build>/bin, where it also writes its reports. Tests,
# benchmarks and fuzz targets stay in their own build folders.
function(tavrion_user_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()
