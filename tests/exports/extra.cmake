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
  # A provider plug-in exports its entry point and nothing else.
  foreach(plugin IN ITEMS ruxelab_vcard_dir ruxelab_eds)
    if(TARGET ${plugin})
      add_test(NAME exported_symbols_${plugin}
        COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${plugin}>
                -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/exports/expected_plugin_exports.txt
                -P ${CMAKE_CURRENT_SOURCE_DIR}/exports/check_exports.cmake)
    endif()
  endforeach()
endif()

# The public header compiles as strict C99, and a C program can use the library.
add_executable(c_abi_test ${CMAKE_CURRENT_SOURCE_DIR}/exports/c_abi_test.c)
target_link_libraries(c_abi_test PRIVATE ruxelab)
set_target_properties(c_abi_test PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_compile_options(c_abi_test PRIVATE -std=c99 -pedantic -Wall -Wextra -Werror)
add_test(NAME c_abi COMMAND c_abi_test)

# The out-of-memory walk (its own program).
include(${CMAKE_CURRENT_SOURCE_DIR}/exports/oom_walk.cmake)
