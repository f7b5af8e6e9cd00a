#pragma once

#include <cstdio>
#include <string>

// Counts the host's checks and prints each one that fails.
class CheckLog {
public:
    bool expect(bool passed, const std::string& what)
    {
        ++checkCount;
        if (!passed) {
            ++failureCount;
            std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        }
        return passed;
    }

    int checks() const { return checkCount; }
    int failures() const { return failureCount; }

private:
    int checkCount = 0;
    int failureCount = 0;
};
