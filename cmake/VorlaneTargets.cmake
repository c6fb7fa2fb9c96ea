# Helpers that give every Vorlane target the same flags.

set(VORLANE_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

# Off, every test file is compiled alone, which shows a test file that misses an include of its own.
option(VORLANE_UNITY_TESTS "Compile the test files of a folder eight to a unit" ON)
# Up to this many tests of one suite run in one process (1: a process for each test). The desktop
# tests always run one to a process, each on a desktop of its own.
set(VORLANE_TEST_GROUP_SIZE 4 CACHE STRING "Tests of one suite run in one process")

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
        # Made by vorlane_share_precompiled_headers once every target is known.
        set_property(TARGET ${name} PROPERTY VORLANE_PRECOMPILE "${PROJECT_SOURCE_DIR}/cmake/Precompiled.h;${ARGN}")
        set_property(GLOBAL APPEND PROPERTY VORLANE_PRECOMPILED_TARGETS ${name})
    endif()
endfunction()

# Adds to <out> (in the caller) the targets whose compile flags <target> takes: those it links and,
# through their interfaces, what they pass on (not what they link only, $<LINK_ONLY:…>), each once.
function(_vorlane_link_closure target out)
    set(seen ${${out}})
    # The target's own links; of what it links, only their interfaces.
    if(seen)
        get_target_property(items ${target} INTERFACE_LINK_LIBRARIES)
    else()
        get_target_property(items ${target} LINK_LIBRARIES)
    endif()
    foreach(item IN LISTS items)
        if(item MATCHES "::" AND NOT item MATCHES "^\\$<" AND NOT TARGET ${item})
            # Found in a sub-folder only: its flags would be missed in choosing a shared header.
            message(AUTHOR_WARNING "${target} links ${item}, which the top-level CMakeLists does not find")
        endif()
        if(item AND TARGET ${item} AND NOT item IN_LIST seen)
            get_target_property(aliased ${item} ALIASED_TARGET)
            if(aliased)
                set(item ${aliased})
            endif()
            if(NOT item IN_LIST seen)
                list(APPEND seen ${item})
                _vorlane_link_closure(${item} seen)
            endif()
        endif()
    endforeach()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Appends to `flags` (in the caller) the definitions and options of <target>: its own (prefix "")
# or those it passes on (prefix INTERFACE_).
macro(_vorlane_append_flags target prefix)
    foreach(property ${prefix}COMPILE_DEFINITIONS ${prefix}COMPILE_OPTIONS)
        get_target_property(values ${target} ${property})
        if(values)
            list(APPEND flags ${values})
        endif()
    endforeach()
endmacro()

# vorlane_share_precompiled_headers()
# Called once at the end of the top-level CMakeLists. Targets that compile with the same flags, the
# same definitions and the same precompiled headers share one: a precompiled header costs as much as
# several source files and weighs some hundred megabytes, and most folders would make the same one.
# GCC takes a header made with other definitions or options only where they do not touch it;
# -Winvalid-pch (made an error by -Werror) says so where they would.
function(vorlane_share_precompiled_headers)
    get_property(targets GLOBAL PROPERTY VORLANE_PRECOMPILED_TARGETS)
    set(loose_definitions "^(-D)?(QT_[A-Z]+_LIB|QT_TESTCASE_BUILDDIR=.*|WEBRTC_[A-Z_]+)$")
    set(all_producers "")
    foreach(target IN LISTS targets)
        set(closure "")
        _vorlane_link_closure(${target} closure)
        get_target_property(headers ${target} VORLANE_PRECOMPILE)
        get_target_property(type ${target} TYPE)
        set(flags "")
        set(flavour "")
        foreach(item IN LISTS closure)
            _vorlane_append_flags(${item} INTERFACE_)
            get_target_property(pic ${item} INTERFACE_POSITION_INDEPENDENT_CODE)
            if(pic)
                list(APPEND flavour pic)
            endif()
            # Precompiled.h takes Qt, QCoro and GLib where their folders are on the include path.
            get_target_property(folders ${item} INTERFACE_INCLUDE_DIRECTORIES)
            foreach(folder IN LISTS folders)
                if(folder MATCHES "qt6/QtCore$")
                    list(APPEND flavour qt)
                elseif(folder MATCHES "qcoro6$")
                    list(APPEND flavour qcoro)
                elseif(folder MATCHES "glib-2.0$")
                    list(APPEND flavour glib)
                endif()
            endforeach()
        endforeach()
        _vorlane_append_flags(${target} "")
        # Definitions no header of the precompiled ones reads: which Qt modules and which audio
        # processing build a target uses. GCC still wants each definition a header was made with on
        # the files that use it, so a header is shared by the targets that have at least its own.
        # -pthread defines _REENTRANT, which the C library reads.
        set(loose ${flags})
        list(FILTER loose INCLUDE REGEX "${loose_definitions}")
        list(FILTER flags EXCLUDE REGEX "${loose_definitions}")
        list(TRANSFORM flags REPLACE "^-pthread$" "-D_REENTRANT")
        list(REMOVE_DUPLICATES flags)
        list(SORT flags)
        list(REMOVE_DUPLICATES flavour)
        list(SORT flavour)
        string(SHA1 key "${type}|${headers}|${flags}|${flavour}")
        if(VORLANE_PCH_DEBUG)
            message(STATUS "PCH ${target}: ${type} | ${flags} | ${flavour} | ${loose}")
        endif()
        set(producer "")
        foreach(candidate IN LISTS producers_${key})
            set(subset TRUE)
            foreach(definition IN LISTS loose_${candidate})
                if(NOT definition IN_LIST loose)
                    set(subset FALSE)
                endif()
            endforeach()
            if(subset)
                set(producer ${candidate})
                break()
            endif()
        endforeach()
        if(producer)
            set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${producer})
        else()
            list(APPEND producers_${key} ${target})
            list(APPEND all_producers ${target})
            set(loose_${target} ${loose})
            target_precompile_headers(${target} PRIVATE ${headers})
        endif()
    endforeach()
    list(LENGTH targets target_count)
    list(LENGTH all_producers header_count)
    message(STATUS "Precompiled headers: ${header_count} for ${target_count} targets")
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
    if(VORLANE_TEST_GROUP_SIZE GREATER 1 AND NOT ARG_DESKTOP)
        # Tests of one suite share a process, a few at a time (cmake/DiscoverTestGroups.cmake says why).
        # (A group whose tests all skip shows as passed: GoogleTest's output cannot tell ctest "all
        # skipped" from "some failed" for a pattern to match, and a failure must never read as skipped.)
        set(listed "${CMAKE_CURRENT_BINARY_DIR}/${name}_groups.cmake")
        set(include "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
        add_custom_command(TARGET ${name} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D CTEST_FILE=${listed}
                -D TARGET_NAME=${name} -D GROUP_SIZE=${VORLANE_TEST_GROUP_SIZE}
                -P ${PROJECT_SOURCE_DIR}/cmake/DiscoverTestGroups.cmake
            BYPRODUCTS ${listed} VERBATIM)
        list(JOIN props "]==] [==[" quoted)
        # GENERATE: a test's environment may name a built program ($<TARGET_FILE:…>).
        string(CONCAT content
            "if(EXISTS [==[${listed}]==])\n"
            "    include([==[${listed}]==])\n"
            "    if(${name}_TESTS)\n"
            "        set_tests_properties(\${${name}_TESTS} PROPERTIES [==[${quoted}]==])\n"
            "    endif()\n"
            "else()\n"
            "    add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
            "endif()\n")
        file(GENERATE OUTPUT ${include} CONTENT "${content}")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
    endif()
endfunction()

# vorlane_desktop_test(NAME <name> COMMAND <command> ... [TIMEOUT <seconds>] [PROPERTIES ...])
# A check of a built program on a desktop of its own (scripts/test-services.sh --private), run in
# parallel with the other tests. Exit code 77 counts as skipped. Default timeout: 300 s.
# In a sanitizer build the program is several times slower: the check's waits (which read
# VORLANE_CHECK_TIME_FACTOR, see tests/support/program_check.py) and its timeout are stretched as much.
set(VORLANE_CHECK_TIME_FACTOR 1)
if(VORLANE_SANITIZER)
    set(VORLANE_CHECK_TIME_FACTOR 3)
endif()
function(vorlane_desktop_test)
    cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "COMMAND;PROPERTIES" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${VORLANE_CHECK_TIME_FACTOR}")
    add_test(NAME ${ARG_NAME} COMMAND ${VORLANE_PRIVATE_DESKTOP} ${ARG_COMMAND})
    if(VORLANE_CHECK_TIME_FACTOR GREATER 1)
        set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT VORLANE_CHECK_TIME_FACTOR=${VORLANE_CHECK_TIME_FACTOR})
    endif()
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
