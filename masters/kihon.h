// VESKO010, the basic-master editor: the facility name, the personal name
// and the operator's kana-kanji front-end choice.
#pragma once

#include "console/input_loop.h"
#include "masters/master_records.h"

namespace kihon {

inline constexpr int kFields = 3;
inline constexpr int kTextBytes = 42;

extern masters::BasicMasterRecord KI_M;
extern char texts[kFields][kTextBytes];
extern mjinl::InputField fields[kFields];

void syoki();      // the program's data as at start
void mas_yomi();   // read the master, or run the first-start prompt
int nyuryoku();    // the input loop; returns the exit code of f-1 or f-5
bool mas_kaki();   // save: VESKOkan.dat, then VESKO010.dat; false on a failure
int tobisaki(int i, int k);

// The whole run after start-up of the machine; the result is the exit code
// when the menu cannot be started.
int run();

}  // namespace kihon
