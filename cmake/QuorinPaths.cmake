# Absolute paths of this tree (the source root, the build folder, built
# files) reach the tests and benchmarks through BuildPaths
# (tests/support/buildpaths): one small generated source holds them, so every
# other source compiles the same in any clone folder and hits the compiler
# cache. Compile definitions hold paths relative to a root, if any.
set(QUORIN_BUILD_PATHS_SOURCE ${CMAKE_BINARY_DIR}/generated/BuildPaths.cpp)

# quorin_build_path_targets(<target>...)
# Records targets whose built file BuildPaths::targetFile() returns.
function(quorin_build_path_targets)
    set_property(GLOBAL APPEND PROPERTY QUORIN_BUILD_PATH_TARGETS ${ARGN})
endfunction()

# quorin_write_build_paths()
# Writes the generated source; called once, after every folder is added, so
# that every recorded target exists.
function(quorin_write_build_paths)
    foreach(_root IN ITEMS SOURCE BINARY PROGRAMS)
        if(_root STREQUAL "SOURCE")
            set(_path "${CMAKE_SOURCE_DIR}")
        elseif(_root STREQUAL "BINARY")
            set(_path "${CMAKE_BINARY_DIR}")
        else()
            set(_path "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
        endif()
        string(REPLACE "\\" "\\\\" _path "${_path}")
        string(REPLACE "\"" "\\\"" _path "${_path}")
        set(QUORIN_BUILD_PATH_${_root} "${_path}")
    endforeach()
    get_property(_targets GLOBAL PROPERTY QUORIN_BUILD_PATH_TARGETS)
    list(REMOVE_DUPLICATES _targets)
    set(QUORIN_BUILD_PATH_TABLE "")
    foreach(_target IN LISTS _targets)
        if(NOT TARGET ${_target})
            message(FATAL_ERROR "quorin_build_path_targets: no target ${_target}")
        endif()
        string(APPEND QUORIN_BUILD_PATH_TABLE "    {\"${_target}\", \"$<TARGET_FILE:${_target}>\"},\n")
    endforeach()
    file(READ ${CMAKE_SOURCE_DIR}/tests/support/buildpaths/BuildPaths.cpp.in _template)
    string(CONFIGURE "${_template}" _content @ONLY)
    file(GENERATE OUTPUT ${QUORIN_BUILD_PATHS_SOURCE} CONTENT "${_content}")
endfunction()
