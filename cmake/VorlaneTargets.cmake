# Helpers that give every Vorlane target the same flags.

set(VORLANE_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

# Off, every test file is compiled alone, which shows a test file that misses an include of its own.
option(VORLANE_UNITY_TESTS "Compile the test files of a folder eight to a unit" ON)

# The sanitizer presets name their sanitizer here; every test program then carries the default
# options of that sanitizer, with the suppressions of third-party libraries in scripts/sanitizers
# (tests/support/SanitizerDefaults.cpp), whether ctest runs it or it is started by hand.
set(VORLANE_SANITIZER "" CACHE STRING "Sanitizer of this build for the test programs: address, thread or empty")

# vorlane_precompile(<target> [HEADER ...])
# The standard library, the JSON library and (where linked) Qt are parsed once per target instead of
# once per file: they are most of what a file costs to parse, and they never change with our own.
# Targets compiled in one or two units are left alone: there the precompiled header would cost more
# than it saves.
function(vorlane_precompile name)
    get_target_property(sources ${name} SOURCES)
    list(LENGTH sources units)
    get_target_property(unity ${name} UNITY_BUILD)
    if(unity)
        get_target_property(batch ${name} UNITY_BUILD_BATCH_SIZE)
        math(EXPR units "(${units} + ${batch} - 1) / ${batch}")
    endif()
    if(units GREATER 2)
        target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/Precompiled.h ${ARGN})
    endif()
endfunction()

# vorlane_hot_sources(<file> ...)
# Sources of per-pixel loops, compiled at -O3 so that the compiler vectorises them. They skip their
# target's precompiled header, which is made at the build's own level: GCC refuses one made at
# another (a debug build's header differs in its predefined macros).
function(vorlane_hot_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-O3" SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# vorlane_library(<name> SOURCES ... [LINKS ...])
# A static library for one folder; its include root is src/, so headers are included as "Core/Json.h".
function(vorlane_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${VORLANE_WARNINGS})
    if(ARG_LINKS)
        target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    endif()
    vorlane_precompile(${name})
endfunction()

# The command that runs a test in a desktop of its own (X server, window manager, session bus,
# accessibility bus, sound server, home folder): see scripts/test-services.sh.
set(VORLANE_PRIVATE_DESKTOP bash ${PROJECT_SOURCE_DIR}/scripts/test-services.sh --private)

# vorlane_test(<name> SOURCES ... [LINKS ...] [DESKTOP] [SERIAL] [LABELS ...] [ENVIRONMENT ...])
# One GoogleTest executable per folder, registered with CTest test by test.
# DESKTOP: each test runs in a desktop of its own, so tests that drive the screen, the keyboard or the
# sound server run in parallel with everything else. SERIAL: each test runs alone, nothing beside it;
# with DESKTOP, only for tests that measure real time (sound played without holes, frames at their
# rate) and fail when the processor is shared; alone, the old form of a desktop test (move it to DESKTOP).
function(vorlane_test name)
    cmake_parse_arguments(ARG "SERIAL;DESKTOP" "TIMEOUT" "SOURCES;LINKS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${VORLANE_WARNINGS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gmock GTest::gtest_main)
    # Test files are compiled eight to a unit: most of what each costs is the test framework's and the
    # JSON library's templates, which a unit then makes once. A test file's helpers therefore stay in
    # its own unnamed namespace under names no other file of the folder uses. (In a unit, a fixture
    # in an unnamed namespace looks to GCC like one in a header, hence the warning turned off.)
    if(VORLANE_UNITY_TESTS)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    vorlane_precompile(${name} <gmock/gmock.h> <gtest/gtest.h>)
    set(props "")
    if(ARG_SERIAL AND NOT ARG_DESKTOP)
        message(AUTHOR_WARNING "${name}: SERIAL makes every test of it wait for the whole suite and "
            "run alone; DESKTOP gives each its own desktop and runs it beside the others")
    endif()
    if(ARG_SERIAL)
        list(APPEND props RUN_SERIAL TRUE)
    endif()
    if(ARG_DESKTOP)
        # GoogleTest's discovery and every test it finds run through the emulator; the script runs a
        # listing of the tests as it is.
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${VORLANE_PRIVATE_DESKTOP}")
        list(APPEND ARG_LABELS desktop)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    list(APPEND props TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABELS)
        list(APPEND props LABELS "${ARG_LABELS}")
    endif()
    if(ARG_ENVIRONMENT)
        list(APPEND props ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    if(VORLANE_SANITIZER)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
        target_compile_definitions(${name} PRIVATE
            VORLANE_SANITIZER_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/scripts/sanitizers")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# vorlane_desktop_test(NAME <name> COMMAND <command> ... [TIMEOUT <seconds>] [PROPERTIES ...])
# A check of a built program on a desktop of its own (scripts/test-services.sh --private), run in
# parallel with the other tests. Exit code 77 counts as skipped. Default timeout: 300 s.
function(vorlane_desktop_test)
    cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "COMMAND;PROPERTIES" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_test(NAME ${ARG_NAME} COMMAND ${VORLANE_PRIVATE_DESKTOP} ${ARG_COMMAND})
    # COST: ctest starts the long checks first (before it has timings of its own), so that they do
    # not close the run alone.
    set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT} SKIP_RETURN_CODE 77 LABELS desktop
        COST ${ARG_TIMEOUT} ${ARG_PROPERTIES})
endfunction()

# vorlane_benchmark(<name> SOURCES ... [LINKS ...])
function(vorlane_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${VORLANE_WARNINGS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests
                                                ${PROJECT_SOURCE_DIR}/bench)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
    vorlane_precompile(${name} <benchmark/benchmark.h>)
endfunction()

# vorlane_folder_library(<name> [LINKS ...] [RECURSE])
# The target of one source folder: every .cpp in it (and in its sub-folders with RECURSE), so that
# adding a file needs no CMake edit. A folder without sources yet gives an interface target.
function(vorlane_folder_library name)
    cmake_parse_arguments(ARG "RECURSE" "" "LINKS" ${ARGN})
    if(ARG_RECURSE)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
        # A sub-folder with a CMakeLists.txt of its own is a target of its own.
        file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
        foreach(own_list ${own_lists})
            get_filename_component(own_folder ${own_list} DIRECTORY)
            list(FILTER sources EXCLUDE REGEX "^${own_folder}/")
        endforeach()
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    if(sources)
        vorlane_library(${name} SOURCES ${sources} LINKS ${ARG_LINKS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    endif()
endfunction()

# vorlane_folder_test(<name> [LINKS ...] [DESKTOP] [SERIAL] [LABELS ...] [ENVIRONMENT ...])
# One test executable of every *.cpp in the test folder; nothing when the folder has none yet.
function(vorlane_folder_test name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        vorlane_test(${name} SOURCES ${sources} ${ARGN})
    endif()
endfunction()

# vorlane_folder_benchmark(<name> [LINKS ...])
function(vorlane_folder_benchmark name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        vorlane_benchmark(${name} SOURCES ${sources} ${ARGN})
    endif()
endfunction()
