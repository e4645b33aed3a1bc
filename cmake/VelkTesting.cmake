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
