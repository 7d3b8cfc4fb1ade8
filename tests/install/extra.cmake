# Installs the build, then builds a C consumer against it.
find_program(RUXELAB_PKG_CONFIG pkg-config)
if(RUXELAB_INSTALL AND RUXELAB_PKG_CONFIG)
  set(consumer_flags "")
  if(RUXELAB_SANITIZE)
    set(consumer_flags "-fsanitize=address,undefined")
  endif()
  add_test(NAME install_tree
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/check_install.sh ${PROJECT_BINARY_DIR}
            ${PROJECT_SOURCE_DIR} ${CMAKE_C_COMPILER} "${consumer_flags}")
  set_tests_properties(install_tree PROPERTIES TIMEOUT 600)
elseif(RUXELAB_INSTALL)
  message(WARNING "pkg-config missing: the install test is not built")
endif()

# The Debian packages, built from the tree with debian/ and checked from a
# scratch root, with lintian. Once per suite: not in the sanitizer builds.
find_program(RUXELAB_DPKG_BUILDPACKAGE dpkg-buildpackage)
find_program(RUXELAB_DH dh)
find_program(RUXELAB_LINTIAN lintian)
if(RUXELAB_PKG_CONFIG AND RUXELAB_DPKG_BUILDPACKAGE AND RUXELAB_DH AND RUXELAB_LINTIAN
   AND NOT RUXELAB_SANITIZE)
  add_test(NAME debian_packages
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/check_debian.sh ${PROJECT_SOURCE_DIR}
            ${CMAKE_C_COMPILER})
  set_tests_properties(debian_packages PROPERTIES TIMEOUT 900 PROCESSORS 2)
elseif(NOT RUXELAB_SANITIZE)
  message(STATUS "dpkg-buildpackage, debhelper or lintian missing: the package test is not built")
endif()

# Built inside another project, without GoogleTest.
add_test(NAME library_as_subproject
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/check_subproject.sh ${PROJECT_SOURCE_DIR})

# The manual page and the bash completion written from the program's help.
find_program(RUXELAB_MAN man)
if(TARGET ruxelab_cli_manual AND RUXELAB_MAN)
  add_test(NAME cli_manual_and_completion
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/check_manual.sh $<TARGET_FILE:ruxelab_cli>
            ${RUXELAB_CLI_MAN} ${RUXELAB_CLI_COMPLETION}
            ${PROJECT_SOURCE_DIR}/cmake/cli_manual.py)
endif()
