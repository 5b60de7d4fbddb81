// VESKO000: the menu. Draws its form, reads a menu number from one
// two-character field and hands over to the program of that number; f-5
// ends the run through the closing program.
#include "console/mjinl.h"
#include "pc98/dos.h"
#include "pc98/glib.h"
#include "pc98/runtime.h"

namespace {

using namespace mjinl;
namespace dos = pc98::dos;

constexpr int kFieldColumn = 46;
constexpr int kFieldRow = 14;
constexpr int kFieldLen = 2;
constexpr uint16_t kFieldMask = 0x0835;  // f-5, ESC, TAB, arrows, HOME/CLR

// The program of each menu number 1-11.
constexpr const char* kPrograms[] = {
    nullptr,    "vesko010", "vesko020", "vesko030", "vesko040", "vesko050",
    "vesko060", "vesko070", "vesko080", "vesko090", "vesko100", "vesko110",
};

char number_field[kFieldLen + 1] = "";

void nyuryoku() {
  for (;;) {
    int code = mjin(kFieldColumn, kFieldRow, number_field, kFieldLen, kFrontEndNone, kFieldMask);
    con_send("\x1b[0m");
    print(kFieldColumn, kFieldRow, number_field, kFieldLen);
    if (code == exit_fkey(5)) return;
    int n = leading_number(number_field);
    if (n >= 1 && n <= 11) dos::exec(kPrograms[n], {});  // returns only when it cannot start
  }
}

void owari() {
  pc98::glib::set_video_mode(-3);
  cls();
  con_send("\x1b[>3l");
  con_send("\x1b[>1h");
  dos::exec("vesko002", {});
}

}  // namespace

int main(int argc, char** argv) {
  pc98::boot(argc, argv, "VESKO000");
  dos::system("vesko005 vesko000.scr");
  nyuryoku();
  owari();
  return 1;  // the closing program could not be started
}
