// Prints the sub-block entry of every vectorised path in the table of kernel
// paths, one a line, for the build's check of the kernel objects.
#include "kernels/KernelPaths.h"

#include <cstdio>

int main()
{
    for (const halvorin::KernelPathRow& row : halvorin::kernelPaths())
        if (row.entry)
            std::printf("%s\n", row.entry);
    return 0;
}
