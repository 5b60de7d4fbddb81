#include "host/first_program.h"

#include <cstring>

#include "pc98/dos.h"
#include "pc98/file_access.h"
#include "shell/keytable.h"

namespace pc98host {

void prepare_first_program(pc98::MachineState& s, const std::string& program) {
  if (pc98::fold_name(program) == "LOADER") return;
  shell::FunctionKeyTable saved{};
  for (int k = 1; k <= pc98::kKeyCount; ++k) {
    shell::to_slot(s.keydefs[k], pc98::kKeyDefBytes, saved.key_slot[k]);
    const auto def = shell::run_definition(k);
    std::memset(s.keydefs[k], 0, pc98::kKeyDefBytes);
    std::memcpy(s.keydefs[k], def.data(), def.size());
  }
  s.con.fkey_line_shown = 0;
  pc98::dos::lend_file(s, shell::kSaveFile, &saved, sizeof saved);
}

}  // namespace pc98host
