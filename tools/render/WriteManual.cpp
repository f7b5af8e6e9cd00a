// halvorin-render-manual PLUGIN OUTPUT: writes the manual page of
// halvorin-render, with the parameters as the plug-in library PLUGIN
// describes them. Run by the build; not installed.
#include "ManualPage.h"

#include <cstdio>
#include <exception>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: halvorin-render-manual PLUGIN OUTPUT\n");
        return 2;
    }
    try {
        const std::string page = halvorin::render::manualPage(argv[1], HALVORIN_VERSION);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << page;
        out.close();
        if (!out) {
            std::fprintf(stderr, "halvorin-render-manual: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvorin-render-manual: %s\n", error.what());
        return 1;
    }
}
