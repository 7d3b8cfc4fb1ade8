# The example's tests run the example program itself.
if(TARGET test_examples)
  add_dependencies(test_examples ruxelab_example)
  target_compile_definitions(test_examples PRIVATE
    RUXELAB_EXAMPLE_PATH="$<TARGET_FILE:ruxelab_example>")
endif()
