# The fuzz build (VELK_BUILD_FUZZERS, clang only; scripts/fuzz drives it): every
# library is instrumented for libFuzzer and built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets of Platform/Fuzz and VELK/Fuzz
# are added. Only the libraries the targets link are built (target velk_fuzzers).
if(VELK_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "The fuzz targets need clang (-fsanitize=fuzzer); configure with CMAKE_CXX_COMPILER=clang++")
    endif()
    # The function-type check is left out: clang 14 cannot emit it for coroutines
    # ("Cannot represent a difference across sections"), and the decoders make no
    # calls through mistyped function pointers for it to catch.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # Qt's inline range checks (QByteArrayView::sliced and the like) stay on in
    # an optimised build: a slice out of range is the fault to find.
    add_compile_definitions(QT_FORCE_ASSERTS)
    add_custom_target(velk_fuzzers)
    # One line per target for scripts/fuzz: name, executable, seed folders
    # (separated by ';'), longest input, dictionary (or "-").
    file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.tsv "")
endif()

# velk_add_fuzzer(<name> SOURCES <files...> LIBRARIES <targets...> SEEDS <folders...>
#                 [MAX_LEN <bytes>] [DICTIONARY <file>])
# A libFuzzer target of one decoder of outside input, seeded with real samples.
# A dictionary gives the words of a format that is parsed inside Qt, where the
# fuzzer sees no comparisons to learn them from.
function(velk_add_fuzzer name)
    if(NOT VELK_BUILD_FUZZERS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "MAX_LEN;DICTIONARY" "SOURCES;LIBRARIES;SEEDS" ${ARGN})
    if(NOT ARG_MAX_LEN)
        set(ARG_MAX_LEN 65536)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
    add_dependencies(velk_fuzzers ${name})
    set(seeds "")
    foreach(folder IN LISTS ARG_SEEDS)
        get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(NOT IS_DIRECTORY ${folder})
            message(FATAL_ERROR "Seeds of ${name}: ${folder} is no folder")
        endif()
        list(APPEND seeds ${folder})
    endforeach()
    set(dictionary -)
    if(ARG_DICTIONARY)
        get_filename_component(dictionary ${ARG_DICTIONARY} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.tsv
         "${name}\t${CMAKE_BINARY_DIR}/fuzzers/${name}\t${seeds}\t${ARG_MAX_LEN}\t${dictionary}\n")
endfunction()
