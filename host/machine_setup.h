// Fills a fresh machine with what the host's options ask for: the default
// key definitions, the front end, the fault rules, the failing allocations.
#pragma once

#include <string>

#include "host/session.h"

namespace pc98host {

bool setup_machine(pc98::Machine& m, const Options& options, std::string* error);

}  // namespace pc98host
