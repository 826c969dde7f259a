# quorin_add_test(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>])
# One Qt Test executable per area, run headless through CTest. A time-out
# only ends a program that hangs: generous, so that a machine busy with
# other work makes a program slower, never red.
# A program whose classes register with QUORIN_TEST_SUITE(<Class>) (at the
# start of a line of its sources) gets one CTest entry per class,
# <name>.<Class>, which runs the program with QUORIN_TEST_SUITE=<Class>: so
# `ctest -j` spreads the classes, and `ctest -R <name>` still runs them all.
# The classes are read at configure time; editing a source re-reads them.
# Its sources are compiled in batches (QuorinBatches.cmake): helpers local to
# one test file (anonymous namespace, statics, file-level using-declarations)
# need names the program's other files do not use; a helper two files share
# belongs in a fixture file of the folder or in tests/support.
function(quorin_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # Sanitized code runs several times slower.
    if(QUORIN_SANITIZE OR QUORIN_TSAN)
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Core quorin_testsupport ${ARG_LIBS})
    if(QUORIN_SANITIZE)
        target_link_libraries(${name} PRIVATE quorin_threadsgoneatexit)
    endif()
    # A test's own code only drives and checks the program's and the
    # libraries' code, which keeps its optimization: unoptimized, the test
    # programs compile in half the time (a third with the sanitizers) and
    # run about as fast.
    target_compile_options(${name} PRIVATE -O0)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    quorin_batch_sources(${name})
    # Qt Test ends a test function after 5 minutes of wall time by itself:
    # only CTest's time-out, the one hang guard, may end a program.
    math(EXPR function_timeout_ms "${ARG_TIMEOUT} * 1000")
    set(environment "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QTEST_FUNCTION_TIMEOUT=${function_timeout_ms}")
    quorin_test_suites(suites ${ARG_SOURCES})
    if(NOT suites)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}")
        return()
    endif()
    foreach(suite IN LISTS suites)
        add_test(NAME ${name}.${suite} COMMAND ${name})
        set_tests_properties(${name}.${suite} PROPERTIES
            TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "${environment};QUORIN_TEST_SUITE=${suite}")
    endforeach()
endfunction()

# The classes that the given sources (relative to the calling folder)
# register with QUORIN_TEST_SUITE, in source order, into <out>.
function(quorin_test_suites out)
    set(found "")
    foreach(source IN LISTS ARGN)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS "${path}")
            continue()
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
        file(STRINGS "${path}" lines REGEX "^QUORIN_TEST_SUITE\\(")
        foreach(line IN LISTS lines)
            if(NOT line MATCHES "^QUORIN_TEST_SUITE\\(([A-Za-z_][A-Za-z0-9_]*)\\)")
                message(FATAL_ERROR "${path}: cannot read the class of '${line}'")
            endif()
            if(CMAKE_MATCH_1 IN_LIST found)
                message(FATAL_ERROR "${path}: ${CMAKE_MATCH_1} is registered twice")
            endif()
            list(APPEND found ${CMAKE_MATCH_1})
        endforeach()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# quorin_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
# Google Benchmark programs: built with everything, run by hand.
function(quorin_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark Qt6::Core quorin_buildpaths ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    quorin_batch_sources(${name})
endfunction()
