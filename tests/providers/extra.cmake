# The vCard directory provider: unit tests link its core; the end-to-end
# tests load the plug-in itself through the library's provider setting.
set(VCARD_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/providers)
if(TARGET test_providers)
  target_sources(test_providers PRIVATE ${VCARD_TEST_DIR}/vcard_dir_harness.cpp)
  target_link_libraries(test_providers PRIVATE ruxelab_vcard_dir_core util)
  add_dependencies(test_providers ruxelab_vcard_dir)
  target_compile_definitions(test_providers PRIVATE
    RUXELAB_VCARD_PROVIDER="$<TARGET_FILE:ruxelab_vcard_dir>"
    RUXELAB_VCARD_FIXTURES="${VCARD_TEST_DIR}/data")
endif()
if(TARGET test_providers)
  # Screenshots of the desktop dialog test.
  target_compile_definitions(test_providers PRIVATE
    RUXELAB_TEST_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/test-artifacts")
endif()
