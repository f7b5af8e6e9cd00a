// libFuzzer entry: every input is one session of a hostile host.

#include "FuzzInput.h"
#include "HostileHost.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    HostileHost host(input);
    host.run();
    return 0;
}
