// Runs a fixed amount of audio through one kernel path, for instruction
// counts (repeatable where times are not):
//   halvorin_kernel_run PATH FORM METHOD BLOCK BLOCKS [RATE]
//   halvorin_kernel_run --paths     names the paths this machine runs
// PATH a name from the table of kernel paths (reference, sse2, ...), FORM
// replace|mix, METHOD w|aformat. Under callgrind, the difference between two
// runs with different BLOCKS, divided by the frames between them, is the
// cost per frame without start-up and tear-down. With HALVORIN_MARK_BLOCKS
// set in the environment the program stops itself (SIGSTOP) after one first
// block and after the others, for halvorin_step_count, which counts what
// lies between.

#include "BenchBlock.h"
#include "ReverbModel.h"
#include "kernels/KernelDispatch.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    using namespace halvorin;
    if (argc == 2 && std::strcmp(argv[1], "--paths") == 0) {
        for (KernelPath path : pathsOfThisMachine())
            std::printf("%s\n", kernelPathName(path));
        return 0;
    }
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s PATH replace|mix w|aformat BLOCK BLOCKS [RATE]\n", argv[0]);
        return 2;
    }
    const KernelPathRow* row = nullptr;
    for (const KernelPathRow& candidate : kernelPaths())
        if (std::strcmp(argv[1], candidate.name) == 0)
            row = &candidate;
    if (!row)
        return 2;
    const KernelPath path = row->path;
    const bool mix = std::strcmp(argv[2], "mix") == 0;
    const bool aFormat = std::strcmp(argv[3], "aformat") == 0;
    const int frames = std::atoi(argv[4]);
    const int blocks = std::atoi(argv[5]);
    if (frames <= 0 || blocks < 0)
        return 2;
    if (!setKernelOverride(path)) {
        std::fprintf(stderr, "this machine cannot run the %s path\n", argv[1]);
        return 1;
    }

    auto model = std::make_unique<ReverbModel>();
    model->init(argc == 7 ? static_cast<float>(std::atof(argv[6])) : 44100.0f);
    model->setMethod(aFormat ? 1.0f : 0.0f);
    BenchBlock block(frames);
    float check = 0.0f;
    const bool mark = std::getenv("HALVORIN_MARK_BLOCKS") != nullptr;
    for (int b = 0; b < blocks; ++b) {
        if (mark && b == 1)
            std::raise(SIGSTOP);
        block.restore(mix); // accumulating, the sum would grow until the guard stepped in
        if (mix) {
            model->processMix(block.inputs.data(), block.outputs.data(), frames);
        } else {
            model->processReplace(block.inputs.data(), block.outputs.data(), frames);
        }
        check += block.output[0][block.size - 1];
    }
    if (mark)
        std::raise(SIGSTOP);
    std::printf("%g\n", static_cast<double>(check));
    return 0;
}
