// The vectorised sub-block for processors with AVX-512F. This file alone is
// compiled with -mavx512f; it is only called after the processor and the
// operating system have both been found to support AVX-512.
#include "Vec16.h" // first: it includes the intrinsics header in its own way
#include "SubBlock.h"

namespace halvorin {

void processSubBlockAvx512(FastKernelJob& job, int frames)
{
    processSubBlockOver<Vec16>(job, frames);
}

} // namespace halvorin
