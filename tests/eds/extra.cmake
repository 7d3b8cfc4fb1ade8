# The desktop address-book provider. The unit tests link its core and need
# no server; the server test runs a private session bus with a real
# Evolution Data Server, fills it through the client library and imports it
# through the library and the plug-in, and through the ruxelab program.
set(EDS_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/eds)
if(TARGET test_eds)
  target_link_libraries(test_eds PRIVATE ruxelab_eds_core)
  add_dependencies(test_eds ruxelab_eds)
  target_compile_definitions(test_eds PRIVATE RUXELAB_EDS_PROVIDER="$<TARGET_FILE:ruxelab_eds>")
  target_sources(test_eds PRIVATE ${EDS_TEST_DIR}/eds_harness.cpp)

  # A child process for the tests whose calls may wait too long.
  add_executable(eds_bus_probe ${EDS_TEST_DIR}/bus_probe.cpp)
  target_link_libraries(eds_bus_probe PRIVATE ruxelab)
  target_compile_options(eds_bus_probe PRIVATE ${RUXELAB_WARNINGS})
  add_dependencies(test_eds eds_bus_probe)
  target_compile_definitions(test_eds PRIVATE RUXELAB_EDS_BUS_PROBE="$<TARGET_FILE:eds_bus_probe>")

  add_executable(eds_seed_contacts ${EDS_TEST_DIR}/server/seed_contacts.cpp)
  target_link_libraries(eds_seed_contacts PRIVATE PkgConfig::RUXELAB_EBOOK)
  target_compile_options(eds_seed_contacts PRIVATE ${RUXELAB_WARNINGS})

  add_executable(eds_server_import ${EDS_TEST_DIR}/server/server_import.cpp
                                   ${EDS_TEST_DIR}/eds_harness.cpp)
  target_link_libraries(eds_server_import PRIVATE ruxelab_test_support GTest::gtest_main)
  target_include_directories(eds_server_import PRIVATE ${EDS_TEST_DIR})
  target_compile_options(eds_server_import PRIVATE ${RUXELAB_WARNINGS})
  add_dependencies(eds_server_import ruxelab_eds)
  target_compile_definitions(eds_server_import PRIVATE
    RUXELAB_EDS_PROVIDER="$<TARGET_FILE:ruxelab_eds>")

  # The program's import from the same server, when the program is built.
  set(EDS_SERVER_TESTS $<TARGET_FILE:eds_server_import>)
  if(TARGET ruxelab_cli)
    add_executable(eds_server_cli ${EDS_TEST_DIR}/server/server_cli.cpp
                                  ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_runner.cpp)
    target_link_libraries(eds_server_cli PRIVATE ruxelab_test_support GTest::gtest_main
                                                 nlohmann_json::nlohmann_json util)
    target_include_directories(eds_server_cli PRIVATE ${EDS_TEST_DIR})
    target_compile_options(eds_server_cli PRIVATE ${RUXELAB_WARNINGS})
    add_dependencies(eds_server_cli ruxelab_eds ruxelab_cli)
    target_compile_definitions(eds_server_cli PRIVATE
      RUXELAB_CLI_PATH="$<TARGET_FILE:ruxelab_cli>"
      RUXELAB_EDS_PROVIDER="$<TARGET_FILE:ruxelab_eds>")
    list(APPEND EDS_SERVER_TESTS $<TARGET_FILE:eds_server_cli>)
  endif()

  add_test(NAME eds_server
    COMMAND bash ${EDS_TEST_DIR}/server/eds_server_test.sh $<TARGET_FILE:eds_seed_contacts>
            ${EDS_SERVER_TESTS})
  set_tests_properties(eds_server PROPERTIES TIMEOUT 300)
endif()
