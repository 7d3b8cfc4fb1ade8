# The out-of-memory walk is a program of its own: it replaces the global
# operator new (oom_new.cpp), which no other test program may see. It also
# drives the test provider of tests/wab for the external address-book calls.
file(GLOB RUXELAB_OOM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exports/oom_*.cpp)
add_executable(test_oom_walk ${RUXELAB_OOM_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/wab/provider_state.cpp)
target_link_libraries(test_oom_walk PRIVATE ruxelab_test_support GTest::gtest_main)
target_compile_options(test_oom_walk PRIVATE ${RUXELAB_WARNINGS})
set_target_properties(test_oom_walk PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(test_oom_walk wab_test_provider)
target_compile_definitions(test_oom_walk PRIVATE
  RUXELAB_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
  RUXELAB_OOM_PROVIDER="$<TARGET_FILE:wab_test_provider>"
  RUXELAB_OOM_PROVIDER_NAME="$<TARGET_FILE_NAME:wab_test_provider>")
if(WIN32)
  # One process under Wine; it writes the machine-wide provider setting,
  # which the other provider tests change too.
  add_test(NAME test_oom_walk COMMAND test_oom_walk)
  set_tests_properties(test_oom_walk PROPERTIES TIMEOUT 1200
                       RESOURCE_LOCK ruxelab_provider_setting)
else()
  gtest_discover_tests(test_oom_walk DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endif()
