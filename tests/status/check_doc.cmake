# Runs the documentation program and compares its output with the
# committed file.
# EMULATOR runs it when it is built for another system (Wine).
execute_process(COMMAND ${EMULATOR} ${PROGRAM} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${DOC} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${DOC} is not what the status list gives (${OUT}); "
                      "rewrite it with: cmake --build <build> --target status_codes_doc")
endif()
