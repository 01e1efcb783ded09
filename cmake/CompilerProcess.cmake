# The engine's compiler process, in which client programs are compiled behind limits (see
# platform/graphics/vulkan/compiler/CompilerFence.h). It shares the front end's sources with the library, and lies
# beside it in the build tree and in libexec when installed, where the library looks for it.

set(spirv platform/graphics/vulkan/spirv)
set(compiler platform/graphics/vulkan/compiler)
add_executable(vrender-compiler ${compiler}/Main.cpp ${compiler}/CompilerProtocol.cpp
  ${spirv}/GlslFrontEnd.cpp ${spirv}/GlslDialect.cpp ${spirv}/ClientTree.cpp ${spirv}/TreeDepth.cpp
  ${spirv}/GlslangProcess.cpp ${spirv}/MacroExpansion.cpp)
target_link_libraries(vrender-compiler PRIVATE vrender_private_headers vrender_shader_compiler Threads::Threads)
set_target_properties(vrender-compiler PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
# Whatever compiles client programs, the library or the tests that link its objects, needs it built.
add_dependencies(vrender_graphics vrender-compiler)

file(RELATIVE_PATH compiler_from_library /${CMAKE_INSTALL_LIBDIR} /${CMAKE_INSTALL_LIBEXECDIR}/vrender)
set_property(SOURCE ${compiler}/CompilerFence.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "VRENDER_COMPILER_FROM_LIBRARY=\"${compiler_from_library}\"")
install(TARGETS vrender-compiler RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vrender)
