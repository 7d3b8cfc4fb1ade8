# Install rules, the exported CMake package, pkg-config file and Debian
# packages of ruxelab.
#
#   cmake --install <build> [--prefix <dir>]
#       headers, libruxelab.so.1.x.y with its SONAME and development links,
#       lib/cmake/ruxelab (find_package(ruxelab) gives ruxelab::ruxelab),
#       lib/pkgconfig/ruxelab.pc and the program ruxelab
#   cpack -G DEB  (in the build directory)
#       libruxelab1 (the shared library), libruxelab-dev (headers, link,
#       CMake package, pkg-config file) and ruxelab (the program)
option(RUXELAB_INSTALL "Generate the install and package rules" ${PROJECT_IS_TOP_LEVEL})
if(NOT RUXELAB_INSTALL)
  return()
endif()

include(CMakePackageConfigHelpers)

set(RUXELAB_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ruxelab)
set(RUXELAB_PUBLIC_HEADERS
    ${PROJECT_SOURCE_DIR}/include/ruxelab.h
    ${PROJECT_SOURCE_DIR}/include/ruxelab_status.h
    ${PROJECT_SOURCE_DIR}/include/ruxelab_provider.h)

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

# Debian packages, one per component.
set(CPACK_PACKAGE_NAME ruxelab)
set(CPACK_PACKAGE_VENDOR "ruxelab")
set(CPACK_PACKAGE_CONTACT "ruxelab maintainers <ruxelab@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "address-book and destination library of a PC fax application")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development cli)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libruxelab1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6, libstdc++6")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libruxelab-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libruxelab1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_CLI_PACKAGE_NAME ruxelab)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "libruxelab1 (= ${PROJECT_VERSION}), libc6, libstdc++6")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "ruxelab shared library")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "ruxelab headers, CMake package and pkg-config file")
set(CPACK_COMPONENT_CLI_DESCRIPTION "ruxelab command-line program")
include(CPack)
