// loader: starts a run of the suite. Hides the function-key line, shows the
// banner, saves the definitions of the 31 special keys in VESKO001.dat,
// redefines each to send FFh + its key code, and hands over to the menu.
#include <cstdio>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "pc98/runtime.h"
#include "shell/keytable.h"

namespace {

using namespace mjinl;
namespace dos = pc98::dos;

shell::FunctionKeyTable S{};

// The product banner, framed in the middle of the screen.
void banner() {
  static constexpr const char* kLines[] = {
      "┌──────────────────┐",
      "│                                    │",
      "│    関節可動域　測定記録システム    │",
      "│                                    │",
      "└──────────────────┘",
  };
  for (int i = 0; i < 5; ++i) print(20, 9 + i, pc98::sj(kLines[i]), 80);
}

}  // namespace

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "LOADER");

  con_send("\x1b[>1h");
  cls();
  banner();
  std::fputs("\n\n\n", stdout);
  std::fflush(stdout);

  for (int k = 1; k <= pc98::kKeyCount; ++k) {
    uint8_t def[shell::kServiceBufBytes];
    shell::read_key(k, def);
    shell::to_slot(def, sizeof def, S.key_slot[k]);
  }

  dos::File* fp = dos::fopen(shell::kSaveFile, "wb");
  if (fp == nullptr) {
    beep(3);
    print(1, kMessageRow, pc98::sj("ファイルｏｐｅｎ異常"), 40);
    return 1;
  }
  bool written = dos::fwrite(&S, sizeof S, 1, fp) == 1;
  // A close that fails leaves the file unwritten: the same as a failed write.
  if (dos::fclose(fp) != 0) written = false;
  if (!written) {
    beep(3);
    print(1, kMessageRow, pc98::sj("基本マスターファイルに書けません"), 40);
  }

  for (int k = 1; k <= pc98::kKeyCount; ++k) shell::set_key(k, shell::run_definition(k).data());

  dos::exec("vesko000", {});
  return 1;  // the menu could not be started
}
