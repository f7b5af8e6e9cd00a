// The vectorised sub-block for processors with AVX (no AVX2, no FMA). This
// file alone is compiled with -mavx; it is only called after the processor
// and the operating system have both been found to support AVX.
#include "SubBlock.h"
#include "Vec8.h"

namespace halvorin {

void processSubBlockAvx(FastKernelJob& job, int frames)
{
    processSubBlockOver<Vec8>(job, frames);
}

} // namespace halvorin
