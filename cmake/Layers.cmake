# The engine is one object library per folder, linked twice: into libvrender.so for hosts, and
# directly into the tests, which may reach what the shared library hides.

add_library(vrender_public_headers INTERFACE)
target_include_directories(vrender_public_headers INTERFACE
  ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/platform)

add_library(vrender_private_headers INTERFACE)
target_include_directories(vrender_private_headers INTERFACE
  ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/PrivateInterfaces)
target_link_libraries(vrender_private_headers INTERFACE vrender_public_headers tsl::robin_map)

add_library(vrender_internals INTERFACE)
target_link_libraries(vrender_internals INTERFACE vrender_private_headers)

# vrender_add_layer(<name> <folder> [USES <library>...]): compiles every source under the folder.
function(vrender_add_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 layer "" "" USES)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  # A Main.cpp is the entry of a program of the engine's own, built on its own.
  list(FILTER sources EXCLUDE REGEX "/Main[.]cpp$")
  add_library(vrender_${name} OBJECT ${sources})
  target_link_libraries(vrender_${name} PRIVATE vrender_private_headers ${layer_USES})
  # CMake lists a precompiled header among the objects.
  target_link_libraries(vrender_internals INTERFACE vrender_${name} $<FILTER:$<TARGET_OBJECTS:vrender_${name}>,INCLUDE,[.]o$>)
  set_property(GLOBAL APPEND PROPERTY VRENDER_LAYERS vrender_${name})
endfunction()

# vrender_precompile_header(<name> <header>): for a layer whose sources nearly all include a slow header.
function(vrender_precompile_header name header)
  if(VRENDER_PRECOMPILE_HEADERS)
    target_precompile_headers(vrender_${name} PRIVATE ${PROJECT_SOURCE_DIR}/${header})
  endif()
endfunction()

# Links the layers added so far into the shared library.
function(vrender_add_library)
  get_property(layers GLOBAL PROPERTY VRENDER_LAYERS)
  add_library(vrender SHARED)
  add_library(vrender::vrender ALIAS vrender)
  target_link_libraries(vrender PUBLIC $<BUILD_INTERFACE:vrender_public_headers> PRIVATE ${layers})
  target_compile_features(vrender PUBLIC cxx_std_20)
  # Calls between the library's own functions go straight to them, not through its procedure table: a host cannot
  # replace them anyway, and the path of every draw makes dozens of such calls.
  target_link_options(vrender PRIVATE LINKER:--exclude-libs,ALL LINKER:-Bsymbolic-functions)
endfunction()
