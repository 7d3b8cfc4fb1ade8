# The library's sources: the common part, then the platform layer's half for
# each system. Every file is named here; nothing is picked up by a glob.
set(RUXELAB_COMMON_SOURCES
  src/book/addr_book.cpp
  src/book/book_io.cpp
  src/check/book_check.cpp
  src/check/classify.cpp
  src/check/dest_checker.cpp
  src/check/label_list.cpp
  src/files/book_file.cpp
  src/files/card_file.cpp
  src/files/vcard_reader.cpp
  src/files/vcard_writer.cpp
  src/exports/exports_book.cpp
  src/exports/exports_check.cpp
  src/exports/exports_load_save.cpp
  src/exports/exports_select_dial.cpp
  src/exports/exports_speed_dial.cpp
  src/exports/exports_state.cpp
  src/exports/exports_vcard.cpp
  src/exports/exports_wab.cpp
  src/common/library_state.cpp
  src/common/text.cpp
  src/platform/code_page.cpp
  src/platform/file_buffer.cpp
  src/platform/file_hooks.cpp
  src/platform/test_hooks.cpp
  src/settings/ini_changes.cpp
  src/settings/ini_document.cpp
  src/settings/ini_patch.cpp
  src/settings/ini_syntax.cpp
  src/settings/ini_value_finder.cpp
  src/settings/settings_file.cpp
  src/settings/settings_store.cpp
  src/speeddial/book_speed_dial.cpp
  src/speeddial/speed_dial_file.cpp
  src/speeddial/speed_dial_reader.cpp
  src/speeddial/speed_dial_table.cpp
  src/speeddial/speed_dial_writer.cpp
  src/wab/ab_session.cpp
  src/wab/contact_import.cpp
  src/wab/list_graph.cpp
  src/wab/prop_text.cpp
  src/wab/provider_refs.cpp
  src/wab/recipient_picker.cpp
  src/wab/seen_set.cpp
)

set(RUXELAB_POSIX_SOURCES
  src/platform/posix/blocks_posix.cpp
  src/platform/posix/file_posix.cpp
  src/platform/posix/library_posix.cpp
  src/platform/posix/path_walk.cpp
  src/platform/posix/platform_posix.cpp
  src/platform/posix/wide_text_iconv.cpp
)

set(RUXELAB_WIN32_SOURCES
  src/platform/win32/blocks_win32.cpp
  src/platform/win32/file_security_win32.cpp
  src/platform/win32/file_win32.cpp
  src/platform/win32/library_win32.cpp
  src/platform/win32/platform_win32.cpp
  src/platform/win32/wide_text_win32.cpp
  src/platform/win32/writer_lock_win32.cpp
)

# Only in the DLL: its load and unload.
set(RUXELAB_WIN32_DLL_SOURCES
  ${PROJECT_SOURCE_DIR}/src/platform/win32/dll_lifetime_win32.cpp
)

if(WIN32)
  set(RUXELAB_PLATFORM_SOURCES ${RUXELAB_WIN32_SOURCES})
else()
  set(RUXELAB_PLATFORM_SOURCES ${RUXELAB_POSIX_SOURCES})
endif()
list(TRANSFORM RUXELAB_COMMON_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
list(TRANSFORM RUXELAB_PLATFORM_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
set(RUXELAB_SOURCES ${RUXELAB_COMMON_SOURCES} ${RUXELAB_PLATFORM_SOURCES})
