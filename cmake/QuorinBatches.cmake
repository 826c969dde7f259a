# Batch compilation: a library's sources are compiled a batch at a time, one
# compiler run per batch, which saves parsing the same Qt headers again for
# every source (on two cores the libraries build several times faster).
#
# CMake's own unity build includes sources by absolute path, which would put
# the clone's folder into every batch and miss the compiler cache in a clone
# elsewhere. These batches include each source by its path relative to the
# batch file instead, so they read the same in any clone whose build folder
# sits at the same depth below the source root.
#
# A source that cannot share a batch (one that defines macros or brings a
# namespace into scope at file level for the sources after it) carries the
# SKIP_UNITY_BUILD_INCLUSION property and is compiled on its own; set it for
# the target's folder, e.g.
#   set_source_files_properties(X.cpp TARGET_DIRECTORY <target>
#       PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# Names local to one source (statics, anonymous namespaces) share a batch
# with its neighbours: two sources defining the same one fail to compile,
# and the error names the batch file and the sources it includes.
option(QUORIN_BATCH_BUILD "Compile the libraries' sources in batches (faster full builds; turn off for quicker rebuilds of one source)" ON)
set(QUORIN_BATCH_SIZE 16 CACHE STRING "Most sources of one folder in one batch")

# quorin_batch_sources(<target>)
# Call in the target's own folder once all its sources are added. Sources
# are batched per folder in sorted order, so a new source changes the
# batches of its own folder only. The batches are written into
# <target's build folder>/<target>_batches, the folder set as the target's
# QUORIN_BATCH_DIR property.
function(quorin_batch_sources target)
    get_target_property(_source_dir ${target} SOURCE_DIR)
    get_target_property(_binary_dir ${target} BINARY_DIR)
    set(_batch_dir ${_binary_dir}/${target}_batches)
    set_property(TARGET ${target} PROPERTY QUORIN_BATCH_DIR ${_batch_dir})
    if(NOT QUORIN_BATCH_BUILD)
        return()
    endif()
    get_target_property(_sources ${target} SOURCES)
    set(_folders "")
    foreach(_source IN LISTS _sources)
        if(NOT _source MATCHES "\\.(cpp|cc|cxx)$" OR _source MATCHES "^\\$<")
            continue()
        endif()
        get_filename_component(_path "${_source}" ABSOLUTE BASE_DIR ${_source_dir})
        get_source_file_property(_skip "${_path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
        get_source_file_property(_generated "${_path}" TARGET_DIRECTORY ${target} GENERATED)
        get_source_file_property(_options "${_path}" TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
        get_source_file_property(_definitions "${_path}" TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
        # Sources with options of their own keep them by being compiled alone.
        if(_skip OR _generated OR _options OR _definitions)
            continue()
        endif()
        get_filename_component(_folder "${_path}" DIRECTORY)
        file(RELATIVE_PATH _folder_key ${_source_dir} ${_folder})
        if(_folder_key STREQUAL "")
            set(_folder_key "top")
        endif()
        string(MAKE_C_IDENTIFIER "${_folder_key}" _folder_key)
        list(APPEND _folders ${_folder_key})
        list(APPEND _batch_sources_${_folder_key} "${_path}")
    endforeach()
    list(REMOVE_DUPLICATES _folders)
    list(SORT _folders)
    set(_written "")
    foreach(_folder_key IN LISTS _folders)
        set(_folder_sources ${_batch_sources_${_folder_key}})
        list(REMOVE_DUPLICATES _folder_sources)
        list(SORT _folder_sources)
        list(LENGTH _folder_sources _count)
        # A lone source gains nothing from a batch.
        if(_count LESS 2)
            continue()
        endif()
        set(_index 0)
        set(_number 1)
        while(_index LESS _count)
            set(_content "// Written by the build: sources of ${target} compiled in one run.\n")
            set(_members "")
            set(_taken 0)
            while(_index LESS _count AND _taken LESS QUORIN_BATCH_SIZE)
                list(GET _folder_sources ${_index} _path)
                file(RELATIVE_PATH _relative ${_batch_dir} "${_path}")
                string(APPEND _content "#include \"${_relative}\"\n")
                list(APPEND _members "${_path}")
                math(EXPR _index "${_index} + 1")
                math(EXPR _taken "${_taken} + 1")
            endwhile()
            set(_batch ${_batch_dir}/${_folder_key}_${_number}.cpp)
            # Written only when it changes, so a configure run alone
            # recompiles nothing.
            file(CONFIGURE OUTPUT ${_batch} CONTENT "${_content}" @ONLY)
            list(APPEND _written ${_batch})
            set_source_files_properties(${_members} TARGET_DIRECTORY ${target}
                PROPERTIES HEADER_FILE_ONLY ON)
            set_source_files_properties(${_batch} TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_AUTOGEN ON)
            target_sources(${target} PRIVATE ${_batch})
            math(EXPR _number "${_number} + 1")
        endwhile()
    endforeach()
    # Batches of sources removed since the last configure run go.
    file(GLOB _old ${_batch_dir}/*.cpp)
    foreach(_file IN LISTS _old)
        if(NOT _file IN_LIST _written)
            file(REMOVE ${_file})
        endif()
    endforeach()
endfunction()
