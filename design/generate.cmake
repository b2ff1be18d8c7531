# The design's forms for its readers, made from design.json when CMake
# configures, and again whenever design.json or its generator changes:
# design.h for the C++ front ends (the target lanyue_design), design.js for the
# page, design.sh for the shell tests, and design.cmake, whose design_* values
# this file sets for the build scripts.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(design_json ${PROJECT_SOURCE_DIR}/design/design.json)
set(design_folder ${PROJECT_BINARY_DIR}/design)
execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/design/make_design.py ${design_json} ${design_folder}
    COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${design_json} ${PROJECT_SOURCE_DIR}/design/make_design.py)
include(${design_folder}/design.cmake)

add_library(lanyue_design INTERFACE ${design_folder}/design.h)
# With translator_of.h, which makes the core's translator of a button's table.
target_include_directories(lanyue_design INTERFACE ${design_folder} ${PROJECT_SOURCE_DIR}/design)
target_link_libraries(lanyue_design INTERFACE lanyue_translate)
