// Compiled against a layer's include roots by the layer probes in tests/CMakeLists.txt: it
// compiles where the simulator may be included and fails where it may not.
#include "sim/SimBus.h"

int ProbeSimBus()
{
    return sizeof(CSimBus) > 0 ? 1 : 0;
}
