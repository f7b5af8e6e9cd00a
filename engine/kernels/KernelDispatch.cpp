#include "KernelDispatch.h"

#include "CpuFeatures.h"
#include "FastKernel.h"

namespace halvorin {
namespace {

// Asked once, while the library loads, so that the audio path never executes
// cpuid (slow, and trapped by some hypervisors). Before these initialisers
// have run the features read false and blocks take the reference path:
// still right.
const CpuFeatures gCpuFeatures = detectCpuFeatures();

const KernelPathRow* rowOf(KernelPath path)
{
    for (const KernelPathRow& row : kernelPaths())
        if (row.path == path)
            return &row;
    return nullptr;
}

const KernelPathRow* bestAvailableRow()
{
    const KernelPathRow* best = nullptr;
    for (const KernelPathRow& row : kernelPaths())
        if (row.runsOn(gCpuFeatures))
            best = &row;
    return best;
}

const KernelPathRow* const gBest = bestAvailableRow();
const KernelPathRow* gOverride = nullptr; // none: the best

// The row every block runs through; null only before the initialisers above
// have run, when blocks take the reference path.
const KernelPathRow* activeRow()
{
    return gOverride ? gOverride : gBest;
}

} // namespace

const char* kernelPathName(KernelPath path)
{
    if (path == KernelPath::Automatic)
        return "automatic";
    const KernelPathRow* row = rowOf(path);
    return row ? row->name : "unknown";
}

bool kernelPathAvailable(KernelPath path)
{
    if (path == KernelPath::Automatic)
        return true;
    const KernelPathRow* row = rowOf(path);
    return row && row->runsOn(gCpuFeatures);
}

std::vector<KernelPath> pathsOfThisMachine()
{
    std::vector<KernelPath> paths;
    for (const KernelPathRow& row : kernelPaths())
        if (row.runsOn(gCpuFeatures))
            paths.push_back(row.path);
    return paths;
}

bool setKernelOverride(KernelPath path)
{
    if (!kernelPathAvailable(path))
        return false;
    gOverride = path == KernelPath::Automatic ? nullptr : rowOf(path);
    return true;
}

KernelPath activeKernelPath()
{
    const KernelPathRow* row = activeRow();
    return row ? row->path : KernelPath::Reference;
}

bool runBlockKernel(BlockForm form, ReverbNetwork& network, float** inputs, float** outputs, std::int32_t frames)
{
    const KernelPathRow* row = activeRow();
    if (row && row->subBlock)
        return fastProcess(form, network, inputs, outputs, frames, row->subBlock);
    return referenceProcess(form, network, inputs, outputs, frames);
}

} // namespace halvorin
