/*
 * Carries the host's options over into the machine's state, one after the other, and stops at the
 * first fault rule that is refused.
 */
#include "host/machine_setup.h"

#include "pc98/bios.h"
#include "pc98/dos.h"

namespace pc98host {

bool setup_machine(pc98::Machine& m, const Options& options, std::string* error) {
  pc98::MachineState& s = m.state();
  pc98::install_frontend(s, options.fep == Fep::Atok5  ? pc98::FrontEnd::Atok5
                            : options.fep == Fep::Atok ? pc98::FrontEnd::AtokOther
                                                       : pc98::FrontEnd::None);
  s.faults.fail_alloc = options.fail_alloc ? 1 : 0;
  for (const std::string& rule : options.faults) {
    std::string why;
    // Rules accepted before the refused one stay in the state, so false leaves the machine partly
    // set up.
    if (!pc98::dos::add_fault(s, rule, &why)) {
      *error = "--fault " + rule + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace pc98host
