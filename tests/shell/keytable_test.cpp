// Key definitions between the key-definition service and the slots of
// VESKO001.dat: never more than 15 bytes and a NUL, never past a slot.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "shell/keytable.h"
#include "support/machine_fixture.h"

namespace {

class KeyTable : public test_support::MachineTest {};

TEST_F(KeyTable, DefinitionWithoutNulCutTo15Bytes) {
  // A damaged definition: 16 bytes and no NUL.
  std::memset(pc98::st().keydefs[5], 'A', pc98::kKeyDefBytes);
  uint8_t def[shell::kServiceBufBytes];
  shell::read_key(5, def);
  shell::FunctionKeyTable t{};
  std::memset(t.key_slot[6], 0x77, shell::kSlotBytes);
  shell::to_slot(def, sizeof def, t.key_slot[5]);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.key_slot[5])), std::string(15, 'A'));
  EXPECT_EQ(t.key_slot[5][15], 0);
  EXPECT_EQ(t.key_slot[6][0], 0x77);
}

TEST_F(KeyTable, SlotKeepsDefinitionAndZeros) {
  const uint8_t def[20] = {0x1B, 'S', 0, 'x', 'y'};
  uint8_t slot[shell::kSlotBytes];
  std::memset(slot, 0x77, sizeof slot);
  shell::to_slot(def, sizeof def, slot);
  const uint8_t want[shell::kSlotBytes] = {0x1B, 'S'};
  EXPECT_EQ(std::memcmp(slot, want, sizeof want), 0);
}

TEST_F(KeyTable, SetAndReadBack) {
  const uint8_t def[] = {0xFF, 0x62, 0x00};
  shell::set_key(1, def);
  EXPECT_EQ(pc98::st().keydefs[1][0], 0xFF);
  EXPECT_EQ(pc98::st().keydefs[1][1], 0x62);
  EXPECT_EQ(pc98::st().keydefs[1][2], 0x00);
  const uint8_t empty[] = {0};
  shell::set_key(2, empty);
  EXPECT_EQ(pc98::st().keydefs[2][0], 0x00);
}

}  // namespace
