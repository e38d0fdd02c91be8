#pragma once
// The simulated bus of a transport set-up: the link layer hands it out as a plain transport,
// since only the tests (and the soak) may look inside the simulator.

#include "link/TransportFactory.h"
#include "sim/SimBus.h"

#include <memory>

inline std::shared_ptr<CSimBus> SimBusOf(const STransportSetup& setup)
{
    return std::dynamic_pointer_cast<CSimBus>(setup.pSimBus);
}
