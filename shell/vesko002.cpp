// VESKO002: ends a run of the suite. Puts back the key definitions saved by
// the start program, switches to 25 lines and shows the function-key line.
#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "pc98/runtime.h"
#include "shell/keytable.h"

namespace {

using namespace mjinl;
namespace dos = pc98::dos;

shell::FunctionKeyTable S{};

}  // namespace

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "VESKO002");

  con_send("\x1b[>1h");
  dos::File* fp = dos::fopen(shell::kSaveFile, "rb");
  if (fp == nullptr) {
    beep(3);
    print(1, kMessageRow, pc98::sj("ファイルｏｐｅｎ異常"), 40);
    return 1;
  }
  if (dos::fread(&S, 1, sizeof S, fp) != sizeof S) {
    beep(3);
    print(1, kMessageRow, pc98::sj("ファンクションキー・データが読めません"), 40);
  }
  dos::fclose(fp);

  for (int k = 1; k <= pc98::kKeyCount; ++k) {
    uint8_t def[shell::kSlotBytes];
    shell::to_slot(S.key_slot[k], shell::kSlotBytes, def);
    shell::set_key(k, def);
  }

  con_send("\x1b[>3l");
  con_send("\x1b[>1l");
  return 0;
}
