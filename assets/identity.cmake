# The Windows program file's identity data, its version block and its icon,
# as lanyue.rc in the including folder's build tree, with the icon's
# resources split out of assets/lanyue.ico beside it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(icon_resources ${CMAKE_CURRENT_BINARY_DIR}/icon)
execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/assets/icon_resources.py
        ${PROJECT_SOURCE_DIR}/assets/lanyue.ico 30001 ${icon_resources}
    COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/assets/lanyue.ico ${PROJECT_SOURCE_DIR}/assets/icon_resources.py)
configure_file(${PROJECT_SOURCE_DIR}/assets/lanyue.rc.in lanyue.rc @ONLY)
