target_compile_definitions(test_platform PRIVATE
  RUXELAB_DEFAULT_WINDIR_FOR_TESTS="${RUXELAB_DEFAULT_WINDIR}")

if(WIN32)
  # The second process of the Windows sharing and crash tests.
  add_executable(file_holder ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/file_holder.cpp)
  target_link_libraries(file_holder PRIVATE ruxelab_static)
  target_include_directories(file_holder PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(file_holder PRIVATE ${RUXELAB_WARNINGS})
  add_dependencies(test_platform file_holder)
  target_compile_definitions(test_platform PRIVATE
    RUXELAB_FILE_HOLDER="$<TARGET_FILE:file_holder>")
  # The savers of the races between loads and saves of the settings file.
  foreach(suite IN ITEMS test_book test_settings)
    if(TARGET ${suite})
      add_dependencies(${suite} file_holder)
      target_compile_definitions(${suite} PRIVATE RUXELAB_FILE_HOLDER="$<TARGET_FILE:file_holder>")
    endif()
  endforeach()
endif()
