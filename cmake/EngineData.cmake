# The engine's own data: the library knows the names of its files, so that no other file can stand in for one even
# where the file is missing, and finds the folder beside its own once installed, or in the source tree in the build.

file(GLOB_RECURSE engine_data_files RELATIVE ${PROJECT_SOURCE_DIR}/data CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
list(SORT engine_data_files)
list(TRANSFORM engine_data_files REPLACE "(.+)" "\"\\1\",")
list(JOIN engine_data_files "\n" engine_data_list)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/EngineDataFiles.inc CONTENT "${engine_data_list}\n")
target_include_directories(vrender_core PRIVATE ${PROJECT_BINARY_DIR}/generated)

file(RELATIVE_PATH data_from_library /${CMAKE_INSTALL_LIBDIR} /${CMAKE_INSTALL_DATADIR}/vrender)
set_property(SOURCE src/core/resources/vEngineData.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "VRENDER_DATA_FROM_LIBRARY=\"${data_from_library}\"" "VRENDER_BUILD_TREE=\"${PROJECT_BINARY_DIR}\""
  "VRENDER_BUILD_DATA=\"${PROJECT_SOURCE_DIR}/data\"")
