#pragma once

#include <string>

namespace halvorin {

// Removes --table_only from the command line, before the benchmark library
// sees it, and says whether it was there: the benchmark then prints only its
// closing tables, not every run.
inline bool takeTableOnlyFlag(int& argc, char** argv)
{
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--table_only")
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return found;
}

} // namespace halvorin
