# moc through a cache of its outputs (tools/moc_cache.py): in a fresh clone
# automoc otherwise spends more of a build preprocessing Qt headers than the
# compiler cache leaves for the compiler.
option(QUORIN_MOC_CACHE "Run moc through a cache of its outputs" ON)
# The system's interpreter first: a version manager's shim on the PATH
# (pyenv) takes longer to start than the cache takes to answer.
find_program(QUORIN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(QUORIN_PYTHON python3)

function(_quorin_automoc_targets folder out)
    get_property(_targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    set(_found)
    foreach(_target IN LISTS _targets)
        get_target_property(_automoc ${_target} AUTOMOC)
        if(_automoc)
            list(APPEND _found ${_target})
        endif()
    endforeach()
    get_property(_subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(_subfolder IN LISTS _subfolders)
        _quorin_automoc_targets(${_subfolder} _more)
        list(APPEND _found ${_more})
    endforeach()
    set(${out} ${_found} PARENT_SCOPE)
endfunction()

# Call once every target exists.
function(quorin_cache_moc)
    if(NOT QUORIN_MOC_CACHE OR NOT QUORIN_PYTHON)
        return()
    endif()
    get_target_property(_moc Qt6::moc LOCATION)
    # automoc takes one program without arguments: a wrapper that names them.
    set(_wrapper ${CMAKE_BINARY_DIR}/tools/moc-cached)
    file(CONFIGURE OUTPUT ${_wrapper} @ONLY CONTENT
"#!/bin/sh
exec '@QUORIN_PYTHON@' -S '${CMAKE_SOURCE_DIR}/tools/moc_cache.py' '${_moc}' '${CMAKE_SOURCE_DIR}' '${CMAKE_BINARY_DIR}' \"$@\"
")
    file(CHMOD ${_wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    _quorin_automoc_targets(${CMAKE_SOURCE_DIR} _targets)
    set_property(TARGET ${_targets} PROPERTY AUTOMOC_EXECUTABLE ${_wrapper})
endfunction()
