# The vCard interoperability test reads files written by the library with
# python3-vobject. Debian installs that package for its own python3, which
# is looked for first.
find_program(RUXELAB_VOBJECT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT RUXELAB_VOBJECT_PYTHON)
  find_program(RUXELAB_VOBJECT_PYTHON NAMES python3)
endif()
if(TARGET test_files)
  target_compile_definitions(test_files PRIVATE
    RUXELAB_VOBJECT_PYTHON="${RUXELAB_VOBJECT_PYTHON}"
    RUXELAB_VOBJECT_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/files/vobject_read.py")
endif()
