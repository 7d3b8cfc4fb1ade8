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

if(WIN32)
  # The marks of a Windows DLL: its version resource, its separate debug
  # information and the import library for MSVC linkers.
  add_executable(dll_version ${CMAKE_CURRENT_SOURCE_DIR}/exports/win32/dll_version.cpp)
  target_link_libraries(dll_version PRIVATE GTest::gtest_main version)
  target_include_directories(dll_version PRIVATE ${RUXELAB_INCLUDE_DIRS})
  target_compile_options(dll_version PRIVATE ${RUXELAB_WARNINGS})
  target_compile_definitions(dll_version PRIVATE RUXELAB_DLL="$<TARGET_FILE:ruxelab>")
  add_dependencies(dll_version ruxelab)
  add_test(NAME dll_version COMMAND dll_version)

  find_program(RUXELAB_ADDR2LINE NAMES ${RUXELAB_MINGW_PREFIX}-addr2line i686-w64-mingw32-addr2line
               REQUIRED)
  add_test(NAME dll_debug_file
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${RUXELAB_OBJDUMP} -DADDR2LINE=${RUXELAB_ADDR2LINE}
            -DLIBRARY=$<TARGET_FILE:ruxelab> -P ${CMAKE_CURRENT_SOURCE_DIR}/exports/check_dll_debug.cmake)

  # A C caller compiled for the MSVC target and linked by lld-link against
  # ruxelab.lib alone, then run against the DLL.
  find_program(RUXELAB_CLANG NAMES clang clang-14)
  find_program(RUXELAB_LLD_LINK NAMES lld-link lld-link-14)
  if(RUXELAB_CLANG AND RUXELAB_LLD_LINK AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(caller_obj ${CMAKE_CURRENT_BINARY_DIR}/msvc_caller.obj)
    set(caller_exe ${CMAKE_BINARY_DIR}/bin/msvc_caller.exe)
    add_custom_command(OUTPUT ${caller_exe}
      COMMAND ${RUXELAB_CLANG} --target=i686-pc-windows-msvc -ffreestanding -fno-builtin -O1
              -I${PROJECT_SOURCE_DIR}/include -I${PROJECT_BINARY_DIR}/include
              -c ${CMAKE_CURRENT_SOURCE_DIR}/exports/win32/msvc_caller.c
              -o ${caller_obj}
      COMMAND ${RUXELAB_LLD_LINK} /nologo /entry:caller_main /subsystem:console /nodefaultlib
              ${caller_obj} ${RUXELAB_MSVC_IMPLIB} /out:${caller_exe}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exports/win32/msvc_caller.c
              ${PROJECT_SOURCE_DIR}/include/ruxelab.h ${RUXELAB_MSVC_IMPLIB}
      VERBATIM)
    add_custom_target(msvc_caller ALL DEPENDS ${caller_exe})
    # The import library is made in the top directory: order the targets.
    add_dependencies(msvc_caller ruxelab_msvc_implib)
    add_test(NAME msvc_import_library COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${caller_exe})
  else()
    message(STATUS "clang or lld-link not found: the MSVC import library is not link-tested")
  endif()
endif()
