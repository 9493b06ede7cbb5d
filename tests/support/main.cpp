// The test program's main: gtest's own, but for its end. ctest starts the
// program once a test, some 3600 times, and tearing down the registry of all
// the program's tests (every name, parameter and factory) took about a
// fifth of each start. Once the tests have run and their output is flushed,
// a build without sanitizers ends at once with their status. The sanitized
// builds return from main: their checks at the end of the process (the leak
// scan of the address sanitizer, the thread sanitizer's status of reported
// races) run as usual.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
#else
    return status;
#endif
}
