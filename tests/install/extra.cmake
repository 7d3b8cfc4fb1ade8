# Installs the build and packages it, then builds a C consumer against both.
find_program(RUXELAB_PKG_CONFIG pkg-config)
find_program(RUXELAB_DPKG_DEB dpkg-deb)
if(RUXELAB_INSTALL AND RUXELAB_PKG_CONFIG AND RUXELAB_DPKG_DEB)
  set(consumer_flags "")
  if(RUXELAB_SANITIZE)
    set(consumer_flags "-fsanitize=address,undefined")
  endif()
  add_test(NAME install_and_package
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/check_install.sh ${PROJECT_BINARY_DIR}
            ${PROJECT_SOURCE_DIR} ${CMAKE_C_COMPILER} "${consumer_flags}")
  set_tests_properties(install_and_package PROPERTIES TIMEOUT 600)
elseif(RUXELAB_INSTALL)
  message(WARNING "pkg-config or dpkg-deb missing: the install test is not built")
endif()

# Built inside another project, without GoogleTest.
add_test(NAME library_as_subproject
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/check_subproject.sh ${PROJECT_SOURCE_DIR})

# The manual page and the bash completion written from the program's help.
find_program(RUXELAB_MAN man)
if(TARGET ruxelab_cli_manual AND RUXELAB_MAN)
  add_test(NAME cli_manual_and_completion
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/check_manual.sh $<TARGET_FILE:ruxelab_cli>
            ${RUXELAB_CLI_MAN} ${RUXELAB_CLI_COMPLETION})
endif()
