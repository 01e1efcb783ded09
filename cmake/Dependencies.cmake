# Everything here is installed by scripts/setup.

find_package(Threads REQUIRED)  # before glslang, whose package uses it without asking for it
find_package(PkgConfig REQUIRED)

find_package(Vulkan 1.3 REQUIRED)
find_package(glslang CONFIG REQUIRED)
find_package(TBB REQUIRED)
find_package(tsl-robin-map REQUIRED)
find_package(XercesC REQUIRED)
find_package(RapidJSON REQUIRED)
find_package(glm REQUIRED)
find_package(PNG REQUIRED)
find_package(glfw3 REQUIRED)
pkg_check_modules(libzip REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(spirv_cross REQUIRED IMPORTED_TARGET spirv-cross-c-shared)

add_library(vrender_shader_compiler INTERFACE)
target_link_libraries(vrender_shader_compiler INTERFACE
  glslang::glslang glslang::SPIRV glslang::glslang-default-resource-limits PkgConfig::spirv_cross)
# glslang's calls of its global lock go through wrappers that count what each thread holds, to release it where
# memory ran out inside glslang (platform/graphics/vulkan/spirv/GlslangProcess.cpp).
target_link_options(vrender_shader_compiler INTERFACE
  LINKER:--wrap=_ZN7glslang13GetGlobalLockEv LINKER:--wrap=_ZN7glslang17ReleaseGlobalLockEv)
