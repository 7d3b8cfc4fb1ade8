# Install rules, the exported CMake package and the pkg-config file of
# ruxelab.
#
#   cmake --install <build> [--prefix <dir>]
#       headers, libruxelab.so.1.x.y with its SONAME and development links,
#       lib/cmake/ruxelab (find_package(ruxelab) gives ruxelab::ruxelab),
#       lib/pkgconfig/ruxelab.pc, the program ruxelab with its manual page
#       and bash completion, and the provider plug-ins in lib/ruxelab
#
# The Debian packages are made from debian/ (scripts/make-debs.sh), which
# installs these rules under /usr with the multiarch library directory.
option(RUXELAB_INSTALL "Generate the install and package rules" ${PROJECT_IS_TOP_LEVEL})
if(NOT RUXELAB_INSTALL)
  return()
endif()

include(CMakePackageConfigHelpers)

set(RUXELAB_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ruxelab)
set(RUXELAB_PUBLIC_HEADERS
    ${PROJECT_SOURCE_DIR}/include/ruxelab.h
    ${PROJECT_SOURCE_DIR}/include/ruxelab_status.h
    ${PROJECT_SOURCE_DIR}/include/ruxelab_provider.h
    ${PROJECT_BINARY_DIR}/include/ruxelab_version.h)

set_target_properties(ruxelab PROPERTIES EXPORT_NAME ruxelab)
install(TARGETS ruxelab EXPORT ruxelabTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT development
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${RUXELAB_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development)
if(WIN32)
  # The import library for MSVC linkers beside the mingw one, and the DLL's
  # separate debug information.
  install(FILES ${RUXELAB_MSVC_IMPLIB} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  install(FILES $<TARGET_FILE:ruxelab>.debug DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT debug)
endif()
if(TARGET ruxelab_cli)
  install(TARGETS ruxelab_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
  include(${CMAKE_CURRENT_LIST_DIR}/cli_manual.cmake)
endif()

install(EXPORT ruxelabTargets NAMESPACE ruxelab:: DESTINATION ${RUXELAB_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ruxelabConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ruxelabConfig.cmake INSTALL_DESTINATION ${RUXELAB_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ruxelabConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ruxelabConfig.cmake
              ${PROJECT_BINARY_DIR}/ruxelabConfigVersion.cmake
        DESTINATION ${RUXELAB_CMAKE_DIR} COMPONENT development)

# The pkg-config file names the prefix the files are installed under, so it
# is written at install time: `cmake --install --prefix` and the packages
# (installed with DESTDIR under /usr) each get their own.
install(CODE "
  set(RUXELAB_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(RUXELAB_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(RUXELAB_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(RUXELAB_PC_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/ruxelab.pc.in\"
                 \"${PROJECT_BINARY_DIR}/pkgconfig/ruxelab.pc\" @ONLY)
  " COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/ruxelab.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
