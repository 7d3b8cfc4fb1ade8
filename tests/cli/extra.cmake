# The command-line tests run the installed-to-be program itself.
if(TARGET test_cli)
  target_sources(test_cli PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_runner.cpp
                                  ${CMAKE_CURRENT_SOURCE_DIR}/cli/json_check.cpp)
  add_dependencies(test_cli ruxelab_cli)
  # The tests parse the program's JSON with a strict parser of their own.
  target_link_libraries(test_cli PRIVATE nlohmann_json::nlohmann_json util)
  target_compile_definitions(test_cli PRIVATE
    RUXELAB_CLI_PATH="$<TARGET_FILE:ruxelab_cli>"
    RUXELAB_CLI_VERSION="${PROJECT_VERSION}")
  if(TARGET ruxelab_vcard_dir)
    add_dependencies(test_cli ruxelab_vcard_dir)
    target_compile_definitions(test_cli PRIVATE
      RUXELAB_VCARD_PLUGIN="$<TARGET_FILE:ruxelab_vcard_dir>")
  endif()
  if(TARGET ruxelab_eds)
    add_dependencies(test_cli ruxelab_eds)
    target_compile_definitions(test_cli PRIVATE
      RUXELAB_EDS_PLUGIN="$<TARGET_FILE:ruxelab_eds>")
  endif()
endif()
