#include "KernelDispatch.h"

#include "CpuFeatures.h"
#include "FastKernel.h"

namespace halvorin {
namespace {

// Asked once, while the library loads, so that the audio path never executes
// cpuid (slow, and trapped by some hypervisors). Before this initialiser has
// run both flags read false and blocks take the reference path: still right.
const CpuFeatures gCpuFeatures = detectCpuFeatures();

KernelPath gOverride = KernelPath::Automatic;

KernelPath bestAvailablePath()
{
    if (gCpuFeatures.avx)
        return KernelPath::Avx;
    if (gCpuFeatures.sse2)
        return KernelPath::Sse2;
    return KernelPath::Reference;
}

} // namespace

const char* kernelPathName(KernelPath path)
{
    switch (path) {
    case KernelPath::Automatic: return "automatic";
    case KernelPath::Reference: return "reference";
    case KernelPath::Sse2: return "sse2";
    case KernelPath::Avx: return "avx";
    }
    return "unknown";
}

bool kernelPathAvailable(KernelPath path)
{
    switch (path) {
    case KernelPath::Automatic:
    case KernelPath::Reference: return true;
    case KernelPath::Sse2: return gCpuFeatures.sse2;
    case KernelPath::Avx: return gCpuFeatures.avx;
    }
    return false;
}

bool setKernelOverride(KernelPath path)
{
    if (!kernelPathAvailable(path))
        return false;
    gOverride = path;
    return true;
}

KernelPath activeKernelPath()
{
    return gOverride == KernelPath::Automatic ? bestAvailablePath() : gOverride;
}

bool runBlockKernel(BlockForm form, ReverbModel& model, float** inputs, float** outputs,
                          std::int32_t frames)
{
    switch (activeKernelPath()) {
    case KernelPath::Avx:
        return fastProcess(form, model, inputs, outputs, frames, processSubBlockAvx);
    case KernelPath::Sse2:
        return fastProcess(form, model, inputs, outputs, frames, processSubBlockSse2);
    case KernelPath::Automatic:
    case KernelPath::Reference:
        break;
    }
    return referenceProcess(form, model, inputs, outputs, frames);
}

} // namespace halvorin
