# The out-of-memory walk is a program of its own: it replaces the global
# operator new (oom_new.cpp), which no other test program may see.
file(GLOB RUXELAB_OOM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/frame/oom_*.cpp)
add_executable(test_oom_walk ${RUXELAB_OOM_SOURCES})
target_link_libraries(test_oom_walk PRIVATE ruxelab_test_support GTest::gtest_main)
target_compile_options(test_oom_walk PRIVATE ${RUXELAB_WARNINGS})
target_compile_definitions(test_oom_walk PRIVATE
  RUXELAB_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
gtest_discover_tests(test_oom_walk DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
