# The manual page ruxelab(1) and the bash completion of the program, written
# from the built program's own help, so that every command it has is in them.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(STATUS "python3 not found: no manual page or bash completion for ruxelab")
  return()
endif()
set(RUXELAB_CLI_DOC_DIR ${PROJECT_BINARY_DIR}/cli-docs)
set(RUXELAB_CLI_MAN ${RUXELAB_CLI_DOC_DIR}/ruxelab.1)
set(RUXELAB_CLI_COMPLETION ${RUXELAB_CLI_DOC_DIR}/ruxelab)
add_custom_command(
  OUTPUT ${RUXELAB_CLI_MAN} ${RUXELAB_CLI_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RUXELAB_CLI_DOC_DIR}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/cli_manual.py
          $<TARGET_FILE:ruxelab_cli> ${PROJECT_VERSION} ${RUXELAB_CONFIG_DIR}
          ${RUXELAB_CLI_MAN} ${RUXELAB_CLI_COMPLETION}
  DEPENDS ruxelab_cli ${CMAKE_CURRENT_LIST_DIR}/cli_manual.py
  COMMENT "Writing the manual page and the bash completion of ruxelab from its help")
add_custom_target(ruxelab_cli_manual ALL DEPENDS ${RUXELAB_CLI_MAN} ${RUXELAB_CLI_COMPLETION})
install(FILES ${RUXELAB_CLI_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES ${RUXELAB_CLI_COMPLETION}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)
