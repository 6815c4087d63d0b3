# Fails when a pattern of PATTERNS (GoogleTest filter patterns joined by ":") names no
# test of TEST_EXECUTABLE: a threaded test that was renamed or moved would otherwise
# quietly leave the ThreadSanitizer selection.
string(REPLACE ":" ";" patterns "${PATTERNS}")
foreach(pattern IN LISTS patterns)
    execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_filter=${pattern}"
        OUTPUT_VARIABLE listed RESULT_VARIABLE result)
    # Suites are listed at the start of a line, their tests indented by two blanks.
    if(NOT result EQUAL 0 OR NOT listed MATCHES "\n  [^ ]")
        message(FATAL_ERROR "No test matches the threaded pattern \"${pattern}\"")
    endif()
    message(STATUS "${pattern}: found")
endforeach()
