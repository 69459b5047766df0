# The version and build date of every program, from the project's values: link
# vora_build_info and include "build_info.h", generated into the build tree.
set(vora_generated_dir ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_info.h.in ${vora_generated_dir}/build_info.h @ONLY)
add_library(vora_build_info INTERFACE)
target_include_directories(vora_build_info INTERFACE ${vora_generated_dir})
