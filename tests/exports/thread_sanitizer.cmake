# The thread test on its own, for the ThreadSanitizer build (RUXELAB_TSAN):
# only the library and this one program, so that the build stays small.
find_package(GTest REQUIRED)
add_executable(test_threads ${PROJECT_SOURCE_DIR}/tests/exports/threads_test.cpp
                            ${PROJECT_SOURCE_DIR}/tests/support/book_fixture.cpp)
target_include_directories(test_threads PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(test_threads PRIVATE ruxelab_static GTest::gtest_main)
target_compile_options(test_threads PRIVATE ${RUXELAB_WARNINGS})
