# The shared library exports exactly the 47 functions of the public header.
if(WIN32)
  # The DLL, read on this machine with the toolchain's objdump: names,
  # ordinals and the DLLs it imports.
  find_program(RUXELAB_OBJDUMP NAMES ${CMAKE_OBJDUMP} i686-w64-mingw32-objdump REQUIRED)
  add_test(NAME exported_symbols
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${RUXELAB_OBJDUMP} -DLIBRARY=$<TARGET_FILE:ruxelab>
            -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/exports/expected_exports.txt
            -P ${CMAKE_CURRENT_SOURCE_DIR}/exports/check_dll_exports.cmake)
else()
  add_test(NAME exported_symbols
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:ruxelab>
            -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/exports/expected_exports.txt
            -P ${CMAKE_CURRENT_SOURCE_DIR}/exports/check_exports.cmake)
endif()

# The public header compiles as strict C99, and a C program can use the library.
add_executable(c_abi_test ${CMAKE_CURRENT_SOURCE_DIR}/exports/c_abi_test.c)
target_link_libraries(c_abi_test PRIVATE ruxelab)
set_target_properties(c_abi_test PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_compile_options(c_abi_test PRIVATE -std=c99 -pedantic -Wall -Wextra -Werror)
add_test(NAME c_abi COMMAND c_abi_test)

# The out-of-memory walk (its own program).
include(${CMAKE_CURRENT_SOURCE_DIR}/exports/oom_walk.cmake)

if(WIN32)
  # A host that loads and frees the DLL thousands of times in one process.
  # 3,000 cycles take about 20 s under Wine (10,000: about 70 s).
  set(RUXELAB_RELOAD_CYCLES 3000 CACHE STRING "Load and free cycles of the dll_reload test")
  add_executable(dll_reload ${CMAKE_CURRENT_SOURCE_DIR}/exports/win32/dll_reload.cpp)
  target_link_libraries(dll_reload PRIVATE ruxelab_test_support GTest::gtest_main psapi)
  target_compile_options(dll_reload PRIVATE ${RUXELAB_WARNINGS})
  target_compile_definitions(dll_reload PRIVATE RUXELAB_DLL="$<TARGET_FILE:ruxelab>")
  add_dependencies(dll_reload ruxelab)
  add_test(NAME dll_reload COMMAND dll_reload)
  set_tests_properties(dll_reload PROPERTIES TIMEOUT 600
    ENVIRONMENT "RUXELAB_RELOAD_CYCLES=${RUXELAB_RELOAD_CYCLES}")
endif()
