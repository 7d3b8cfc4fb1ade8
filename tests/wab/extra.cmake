# The test provider: a provider library of its own, loaded by the library
# through dlopen. Its state lives in the test program, which exports it.
set(WAB_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/wab)

if(WIN32)
  # A provider DLL with winpthread linked in starts its own copy at every
  # load, and each start takes a thread-local storage slot that is never
  # given back: after about a thousand loads in one process (the system has
  # 1,088 slots) the next one aborts. The test programs load their providers
  # many thousand times, so the providers use the winpthread DLL instead,
  # which the test program loads once and keeps (provider_state.cpp); the C
  # and C++ runtimes stay linked in.
  find_file(RUXELAB_WINPTHREAD_DLL libwinpthread-1.dll PATHS ${CMAKE_FIND_ROOT_PATH}
            PATH_SUFFIXES lib bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(COPY ${RUXELAB_WINPTHREAD_DLL} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()
function(ruxelab_shared_winpthread target)
  if(WIN32)
    set_target_properties(${target} PROPERTIES RUXELAB_SHARED_WINPTHREAD ON)
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++)
  endif()
endfunction()

function(ruxelab_wab_provider target output_name output_dir prefix)
  add_library(${target} MODULE ${WAB_TEST_DIR}/test_provider.cpp)
  target_include_directories(${target} PRIVATE ${RUXELAB_INCLUDE_DIRS}
                                               ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${RUXELAB_WARNINGS})
  set_target_properties(${target} PROPERTIES PREFIX "${prefix}" OUTPUT_NAME ${output_name}
                        LIBRARY_OUTPUT_DIRECTORY ${output_dir})
  ruxelab_shared_winpthread(${target})
endfunction()

ruxelab_wab_provider(wab_test_provider ruxtestwab ${CMAKE_CURRENT_BINARY_DIR}/wab_provider lib)
# The same provider under the fallback name "WAB32.DLL" (on POSIX systems
# the name it maps to).
if(WIN32)
  ruxelab_wab_provider(wab_fallback_provider WAB32 ${CMAKE_CURRENT_BINARY_DIR}/wab_fallback "")
else()
  ruxelab_wab_provider(wab_fallback_provider wab32 ${CMAKE_CURRENT_BINARY_DIR}/wab_fallback lib)
endif()

add_library(wab_no_entry_provider MODULE ${WAB_TEST_DIR}/no_entry_provider.cpp)
target_compile_options(wab_no_entry_provider PRIVATE ${RUXELAB_WARNINGS})
set_target_properties(wab_no_entry_provider PROPERTIES
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/wab_provider)
ruxelab_shared_winpthread(wab_no_entry_provider)

set(WAB_HARNESS ${WAB_TEST_DIR}/provider_state.cpp ${WAB_TEST_DIR}/wab_harness.cpp)

if(TARGET test_wab)
  target_sources(test_wab PRIVATE ${WAB_HARNESS})
  set_target_properties(test_wab PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(test_wab wab_test_provider wab_no_entry_provider)
  target_compile_definitions(test_wab PRIVATE
    RUXELAB_TEST_PROVIDER="$<TARGET_FILE:wab_test_provider>"
    RUXELAB_NO_ENTRY_PROVIDER="$<TARGET_FILE:wab_no_entry_provider>"
    RUXELAB_CONFIG_DIR_FOR_TESTS="${RUXELAB_CONFIG_DIR}")
endif()

# Without a provider setting the library loads "WAB32.DLL" by its platform
# name from the loader's search path.
add_executable(test_wab_fallback ${WAB_TEST_DIR}/fallback_check.cpp ${WAB_HARNESS})
target_link_libraries(test_wab_fallback PRIVATE ruxelab_test_support GTest::gtest_main)
target_compile_options(test_wab_fallback PRIVATE ${RUXELAB_WARNINGS})
set_target_properties(test_wab_fallback PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(test_wab_fallback wab_fallback_provider)
add_test(NAME wab_fallback_name COMMAND test_wab_fallback)
if(WIN32)
  # The system's loader finds "WAB32.DLL" on the search path (Wine adds
  # WINEPATH to it; drive Z: is the root of this machine).
  set_tests_properties(wab_fallback_name PROPERTIES
    ENVIRONMENT "WINEPATH=Z:${CMAKE_CURRENT_BINARY_DIR}/wab_fallback"
    RESOURCE_LOCK ruxelab_provider_setting)
  set_tests_properties(test_wab PROPERTIES RESOURCE_LOCK ruxelab_provider_setting)
else()
  set_tests_properties(wab_fallback_name PROPERTIES
    ENVIRONMENT "LD_LIBRARY_PATH=${CMAKE_CURRENT_BINARY_DIR}/wab_fallback")
endif()

# A provider in strict C99 from the public plug-in header alone.
add_library(wab_c_provider MODULE ${WAB_TEST_DIR}/c_provider.c)
target_include_directories(wab_c_provider PRIVATE ${RUXELAB_INCLUDE_DIRS})
set_target_properties(wab_c_provider PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/wab_provider)
target_compile_options(wab_c_provider PRIVATE -std=c99 -pedantic -Wall -Wextra -Werror)
if(TARGET test_wab)
  add_dependencies(test_wab wab_c_provider)
  target_compile_definitions(test_wab PRIVATE RUXELAB_C_PROVIDER="$<TARGET_FILE:wab_c_provider>")
endif()

if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  # The machine-wide registry value, registered in the test's own Wine
  # prefix with "wine reg add": with it the provider is found; after
  # "wine reg delete", with no WAB32.DLL either (Wine's own is switched
  # off), the connection fails with -40116.
  add_executable(test_wab_registry ${WAB_TEST_DIR}/win32/registry_check.cpp
                                   ${WAB_TEST_DIR}/provider_state.cpp)
  target_link_libraries(test_wab_registry PRIVATE ruxelab_test_support GTest::gtest_main)
  target_compile_options(test_wab_registry PRIVATE ${RUXELAB_WARNINGS})
  set_target_properties(test_wab_registry PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(test_wab_registry wab_test_provider)
  set(provider_key "HKLM\\Software\\Microsoft\\WAB\\DLLPath")
  set(provider_dll "Z:$<TARGET_FILE:wab_test_provider>")
  add_test(NAME wab_registry_add
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} reg add ${provider_key} /ve /d ${provider_dll} /f)
  add_test(NAME wab_registry_value
    COMMAND test_wab_registry --gtest_filter=Registered.*)
  add_test(NAME wab_registry_delete
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} reg delete ${provider_key} /f)
  add_test(NAME wab_registry_absent
    COMMAND test_wab_registry --gtest_filter=Unregistered.*)
  set_tests_properties(wab_registry_add PROPERTIES FIXTURES_SETUP wab_registered)
  set_tests_properties(wab_registry_value PROPERTIES FIXTURES_REQUIRED wab_registered)
  set_tests_properties(wab_registry_delete PROPERTIES
    FIXTURES_CLEANUP wab_registered FIXTURES_SETUP wab_unregistered)
  set_tests_properties(wab_registry_absent PROPERTIES FIXTURES_REQUIRED wab_unregistered
    DEPENDS wab_registry_value ENVIRONMENT "WINEDLLOVERRIDES=wab32=")
  set_tests_properties(wab_registry_add wab_registry_value wab_registry_delete
    wab_registry_absent PROPERTIES RESOURCE_LOCK ruxelab_provider_setting)
endif()
