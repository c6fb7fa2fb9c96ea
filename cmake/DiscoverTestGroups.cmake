# Run after a test executable is linked (cmake -P): lists its GoogleTest tests and writes a CTest
# file that adds one test per group of at most GROUP_SIZE tests of one suite, each group run in one
# process with a filter naming its tests.
#
# Why groups: each of our test executables loads about two hundred shared libraries (Qt and FFmpeg
# with everything Debian builds FFmpeg with), and starting one costs a quarter to a third of a second
# of processor time before the first test runs, more than most unit tests take. One process per
# test spent several minutes of a two-core machine's run on that alone. Groups stay small so that a
# suite of slow tests still spreads over the cores.
#
# In: TEST_EXECUTABLE, CTEST_FILE, TARGET_NAME, GROUP_SIZE.
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n${listing}\n${errors}")
endif()

# A listing reads "Suite.\n  Test\n  Other  # GetParam() = ...\n"; a suite line can carry a comment
# too ("Prefix/Suite.  # TypeParam = int").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "^Running main")
        continue()
    endif()
    string(REGEX REPLACE "  #.*$" "" line "${line}")
    if(line MATCHES "^  (.+)$")
        set(test "${CMAKE_MATCH_1}")
        if(suite STREQUAL "" OR test MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
            continue()
        endif()
        string(MAKE_C_IDENTIFIER "${suite}" key)
        list(APPEND tests_${key} "${suite}.${test}")
    else()
        string(REGEX REPLACE "\\.$" "" suite "${line}")
        string(STRIP "${suite}" suite)
        list(APPEND suites "${suite}")
    endif()
endforeach()

set(content "# Made by DiscoverTestGroups.cmake from ${TEST_EXECUTABLE}\n")
set(names "")
foreach(suite IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${suite}" key)
    list(LENGTH tests_${key} count)
    if(count EQUAL 0)
        continue()
    endif()
    math(EXPR groups "(${count} + ${GROUP_SIZE} - 1) / ${GROUP_SIZE}")
    math(EXPR last "${groups} - 1")
    foreach(group RANGE ${last})
        math(EXPR first "${group} * ${GROUP_SIZE}")
        list(SUBLIST tests_${key} ${first} ${GROUP_SIZE} members)
        list(JOIN members ":" filter)
        if(groups EQUAL 1)
            set(name "${suite}")
        else()
            math(EXPR number "${group} + 1")
            set(name "${suite}(${number}/${groups})")
        endif()
        string(APPEND content "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
        list(APPEND names "${name}")
    endforeach()
endforeach()
list(JOIN names "]==] [==[" joined)
string(APPEND content "set(${TARGET_NAME}_TESTS [==[${joined}]==])\n")
file(WRITE "${CTEST_FILE}" "${content}")
