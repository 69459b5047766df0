# Settings of the fuzz configuration, read before the options they replace are declared.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VORA_FUZZ needs clang (CC=clang CXX=clang++)")
endif()
set(VORA_WITH_GUI OFF)
set(BUILD_TESTING OFF)
set(VORA_BENCH OFF)
set(VORA_SANITIZE OFF)
# Every library carries coverage for the fuzzer; only the targets link its main.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
