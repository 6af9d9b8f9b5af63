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
# The pkg-config file names its directories relative to its own place
# (${pcfiledir}), so it is right for whatever prefix the package is
# installed under; absolute install directories stay as they are.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ORNAMAIL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH pc_to_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(ORNAMAIL_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(ORNAMAIL_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(ORNAMAIL_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/ornamail.pc.in ${PROJECT_BINARY_DIR}/ornamail.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ornamail.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
