# velk_add_test(<name> SOURCES <files...> LIBRARIES <targets...> [GUI])
# One Qt Test executable per class or area, registered with CTest. Every test
# runs in the registry's test context (see TestSupport) with the offscreen platform.
function(velk_add_test name)
    if(NOT VELK_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test PlatformTestSupport ${ARG_LIBRARIES})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()

# Qt is not built with the sanitizers: a use of an object it has released goes
# unseen there and crashes only now and then. Filling freed memory with a pattern
# makes such a use crash at once, in both builds.
function(velk_fill_freed_memory)
    if(NOT VELK_BUILD_TESTS)
        return()
    endif()
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "MALLOC_PERTURB_=165")
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT_MODIFICATION
        "ASAN_OPTIONS=string_append::max_free_fill_size=1048576:free_fill_byte=165")
endfunction()
