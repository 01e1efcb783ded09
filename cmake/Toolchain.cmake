# Language level, warnings, sanitizers and the tools that make builds quick.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Descriptions are filled with designated initialisers, which leave the other fields at their defaults on purpose.
add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers -fno-semantic-interposition)
# Keeps the checkout's location out of __FILE__, and so out of log messages and binaries.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

if(VRENDER_SANITIZERS)
  add_compile_options(-fsanitize=${VRENDER_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VRENDER_SANITIZERS})
  # GCC's flow analysis reports false positives in instrumented code.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endif()

if(VRENDER_BUILD_FUZZERS)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=mold VRENDER_HAS_MOLD)
if(VRENDER_HAS_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

if(VRENDER_SANITIZERS MATCHES "address|thread")
  add_library(vrender_sanitizer_defaults OBJECT tests/sanitizers/Defaults.cpp)
  target_include_directories(vrender_sanitizer_defaults PRIVATE platform)
  set(is_program "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
  link_libraries("$<${is_program}:$<TARGET_OBJECTS:vrender_sanitizer_defaults>>")
  foreach(symbol dlclose __lsan_default_suppressions __lsan_default_options __tsan_default_suppressions)
    add_link_options("$<${is_program}:LINKER:--export-dynamic-symbol=${symbol}>")
  endforeach()
endif()
