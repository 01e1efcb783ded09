# Installs the library, its headers and data, and a package: a host needs only find_package(vrender) and
# vrender::vrender. The package sets vrender_DATA_DIR.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(headers_dir ${CMAKE_INSTALL_INCLUDEDIR}/vrender)
set(data_dir ${CMAKE_INSTALL_DATADIR}/vrender)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vrender)

install(TARGETS vrender EXPORT vrender INCLUDES DESTINATION ${headers_dir})
install(EXPORT vrender NAMESPACE vrender:: FILE vrenderTargets.cmake DESTINATION ${package_dir})
install(DIRECTORY include/ platform/ DESTINATION ${headers_dir}
  FILES_MATCHING PATTERN *.h PATTERN *.inl PATTERN vulkan EXCLUDE)
install(DIRECTORY data/ DESTINATION ${data_dir})

configure_package_config_file(cmake/vrenderConfig.cmake.in vrenderConfig.cmake
  INSTALL_DESTINATION ${package_dir} PATH_VARS data_dir)
write_basic_package_version_file(vrenderConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vrenderConfig.cmake ${PROJECT_BINARY_DIR}/vrenderConfigVersion.cmake
  DESTINATION ${package_dir})
