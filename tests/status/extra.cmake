# docs/status-codes.md is the output of status_doc, made from the status list.
add_executable(status_doc ${CMAKE_CURRENT_SOURCE_DIR}/status/status_doc.cpp)
target_include_directories(status_doc PRIVATE ${RUXELAB_INCLUDE_DIRS}
                                              ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(status_doc PRIVATE ${RUXELAB_WARNINGS})
set(RUXELAB_STATUS_DOC ${PROJECT_SOURCE_DIR}/docs/status-codes.md)
add_test(NAME status_codes_doc
  COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
          -DPROGRAM=$<TARGET_FILE:status_doc> -DDOC=${RUXELAB_STATUS_DOC}
          -DOUT=${CMAKE_CURRENT_BINARY_DIR}/status-codes.md
          -P ${CMAKE_CURRENT_SOURCE_DIR}/status/check_doc.cmake)
add_custom_target(status_codes_doc
  COMMAND status_doc > ${RUXELAB_STATUS_DOC}
  COMMENT "Writing docs/status-codes.md from the status list")
