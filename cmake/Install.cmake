# Installs the library, its header, a CMake package (find_package(ornamail),
# target ornamail::ornamail) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(ornamail PROPERTIES PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/include/ornamail.h)
install(TARGETS ornamail EXPORT ornamailTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT ornamailTargets NAMESPACE ornamail::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ornamail)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ornamailConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ornamailConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ornamail)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ornamailConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ornamailConfig.cmake
  ${PROJECT_BINARY_DIR}/ornamailConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ornamail)
configure_file(${PROJECT_SOURCE_DIR}/cmake/ornamail.pc.in ${PROJECT_BINARY_DIR}/ornamail.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ornamail.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
