target_compile_definitions(test_platform PRIVATE
  RUXELAB_DEFAULT_WINDIR_FOR_TESTS="${RUXELAB_DEFAULT_WINDIR}")
