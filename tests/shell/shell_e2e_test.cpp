// Whole runs of the suite shell on the headless machine: loader saves and
// redefines the keys and starts the menu, the menu starts the program of a
// number, f-5 ends the run through VESKO002, which puts the keys back.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/session.h"
#include "pc98/charset.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "support/bin_dir.h"

namespace {

namespace fs = std::filesystem;
using pc98::Key;
using test_support::bin_dir;
using pc98host::Session;
using pc98host::TempDataDir;
using pc98host::Wait;

// Drives the suite through a headless Session in a temporary data directory and checks what is
// left behind: screen cells, key definitions, bells, exit code and the save file. ShellRun holds
// one directory and one session at a time; start() launches the loader with named faults, and the
// tests call wait_idle() or wait_end() after sending keys, before they look at the result. The
// expected definitions come from a second, fresh machine, so they do not depend on the run under
// test. Saving, restoring and failing runs come first, then the handling of the menu's number
// field.
bool same_name(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The machine keeps DOS names in its own letter case: find a file by name.
std::optional<fs::path> find_file(const TempDataDir& dir, const std::string& name) {
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (same_name(e.path().filename().string(), name)) return e.path();
  return std::nullopt;
}

std::optional<std::string> read_file(const TempDataDir& dir, const std::string& name) {
  auto p = find_file(dir, name);
  // A missing file stays distinct from an empty one, so a test can assert that no save file was
  // left.
  if (!p) return std::nullopt;
  std::ifstream in(*p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const TempDataDir& dir, const std::string& name, const std::string& bytes) {
  // Deletes the file under whatever spelling it has. Where file names are case-sensitive, writing
  // another spelling would leave two files, and find_file could return either.
  if (auto p = find_file(dir, name)) fs::remove(*p);
  ASSERT_TRUE(dir.write(name, bytes));
}

// The definitions a fresh machine gives the 31 keys, as the service keeps them.
std::vector<std::string> default_definitions() {
  std::string err;
  auto m = pc98::Machine::create_anonymous(&err);
  // One entry more than there are keys, so the index is the key number; entry 0 stays empty.
  std::vector<std::string> defs(32);
  for (int k = 1; k <= 31; ++k)
    defs[k] = std::string(reinterpret_cast<const char*>(m->state().keydefs[k]),
                          strnlen(reinterpret_cast<const char*>(m->state().keydefs[k]), 16));
  return defs;
}

// Second byte of the run's definition, indexed by key number: keys 1-20 have 0x62-0x75, keys 21-31
// have 0x36-0x40. Entry 0 is only a filler.
constexpr uint8_t kCodes[32] = {0,    0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B,
                                0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x36,
                                0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40};

// The two bytes a key sends during the run: 0xFF, then its code. Key 1 gives FF 62, key 31 gives
// FF 40.
std::string redefined(int k) { return std::string("\xff") + char(kCodes[k]); }

class ShellRun : public ::testing::Test {
 protected:
  // Starts loader and waits for the menu at its field.
  void start(std::vector<std::string> faults = {}) {
    // Nothing is waited for here, because some faults end the run and others leave it idle; the
    // caller picks wait_idle() or wait_end(). A fault is written as operation:file, such as
    // "open:vesko001.dat".
    pc98host::Options opt;
    opt.faults = std::move(faults);
    std::string err;
    run_ = Session::start("loader", {}, dir_.path(), opt, &err);
    ASSERT_TRUE(run_) << err;
  }
  void start_menu() {
    start();
    ASSERT_EQ(run_->wait_idle(), Wait::Idle);
    ASSERT_TRUE(at_menu());
  }
  bool at_menu() const { return same_name(run_->waiting_program(), "vesko000"); }
  // The program the machine is running, taken from its state; at_menu() asks instead which program
  // waits for a key.
  std::string program() const { return run_->state().run.program; }
  std::string field() const {  // the menu's number field, two cells at (46, 14)
    // Keeps the low byte of each cell, which is enough for half-width characters only. The
    // full-width test reads the cell itself.
    return std::string{char(run_->cell(46, 14)), char(run_->cell(47, 14))};
  }

  // Declared before run_, so it is destroyed after it: the session is gone before its data
  // directory goes.
  TempDataDir dir_;
  std::unique_ptr<Session> run_;
};

TEST_F(ShellRun, LoaderSavesDefinitionsRedefinesKeysAndStartsMenu) {
  start_menu();
  auto saved = read_file(dir_, "VESKO001.dat");
  ASSERT_TRUE(saved);
  // 33 slots of 16 bytes make 528. Slots 1-31 belong to the keys; slots 0 and 32 are expected to
  // be all zero.
  ASSERT_EQ(saved->size(), 528u);
  const std::vector<std::string> before = default_definitions();
  EXPECT_EQ(saved->substr(0, 16), std::string(16, '\0'));
  EXPECT_EQ(saved->substr(512, 16), std::string(16, '\0'));
  for (int k = 1; k <= 31; ++k) {
    std::string slot = saved->substr(size_t(k) * 16, 16);
    // The slot must hold the old definition while the machine already has the new one, which
    // proves that the saving came before the redefining. Bytes after the definition must be zero,
    // not leftovers.
    EXPECT_EQ(slot, before[k] + std::string(16 - before[k].size(), '\0')) << "slot " << k;
    EXPECT_EQ(run_->key_definition(k), redefined(k)) << "key " << k;
  }
  EXPECT_EQ(run_->key_definition(1), "\xff\x62");   // f-1
  EXPECT_EQ(run_->key_definition(31), "\xff\x40");  // SHIFT+HOME/CLR
  EXPECT_FALSE(run_->function_key_line());
  EXPECT_EQ(run_->bells(), 0u);
}

TEST_F(ShellRun, F5EndsRunRestoringDefinitions) {
  start_menu();
  // Taken before f-5 and compared after the end, to show that closing only reads the save file.
  auto saved = read_file(dir_, "VESKO001.dat");
  // Text still in the field must not keep f-5 from ending the run.
  ASSERT_TRUE(run_->type("12"));
  ASSERT_TRUE(run_->key(Key::F5));
  EXPECT_EQ(run_->wait_end(), 0);
  const std::vector<std::string> before = default_definitions();
  for (int k = 1; k <= 31; ++k) EXPECT_EQ(run_->key_definition(k), before[k]) << "key " << k;
  EXPECT_TRUE(run_->function_key_line());
  EXPECT_EQ(run_->line_mode(), 25);
  EXPECT_EQ(read_file(dir_, "VESKO001.dat"), saved);
  EXPECT_EQ(run_->bells(), 0u);
  // The menu's form is gone from both screens, the cursor at the top left.
  for (int r = 0; r < 25; ++r) EXPECT_EQ(run_->row(r), "") << "row " << r;
  for (uint16_t seg : {pc98::kGraphBlueSeg, pc98::kGraphRedSeg, pc98::kGraphGreenSeg}) {
    // A segment times 16 is the linear address of its plane; each of the three colour planes must
    // be blank over its whole length.
    const uint8_t* plane = &run_->state().mem[uint32_t(seg) << 4];
    EXPECT_TRUE(std::all_of(plane, plane + pc98::kPlaneBytes, [](uint8_t b) { return b == 0; }))
        << std::hex << seg;
  }
  EXPECT_EQ(run_->cursor_col(), 0);
  EXPECT_EQ(run_->cursor_row(), 0);
}

TEST_F(ShellRun, SaveFileCannotBeCreated) {
  start({"open:vesko001.dat"});
  EXPECT_EQ(run_->wait_end(), 1);
  // The message starts in column 1, so the row text begins with the blank of column 0.
  EXPECT_EQ(run_->row(18), " " + std::string("ファイルｏｐｅｎ異常"));
  EXPECT_EQ(run_->attr(1, 18), 0xE1);
  EXPECT_EQ(run_->bells(), 3u);
  const std::vector<std::string> before = default_definitions();
  // The loader gives up before it redefines a key, so there is nothing to restore.
  for (int k = 1; k <= 31; ++k) EXPECT_EQ(run_->key_definition(k), before[k]) << "key " << k;
  EXPECT_FALSE(read_file(dir_, "VESKO001.dat"));
  EXPECT_NE(run_->row(11).find("関節可動域"), std::string::npos) << "the banner";
  EXPECT_FALSE(run_->function_key_line());
}

// A write or a close that fails leaves no saved definitions: the message,
// and the menu is started all the same.
TEST_F(ShellRun, SaveFileWriteOrCloseFailsMenuStartedAllTheSame) {
  for (const char* fault : {"write:vesko001.dat", "close:vesko001.dat"}) {
    SCOPED_TRACE(fault);
    start({fault, "exec:vesko005"});  // no menu form over the message
    ASSERT_EQ(run_->wait_idle(), Wait::Idle);
    EXPECT_TRUE(at_menu());
    EXPECT_EQ(run_->row(18), " " + std::string("基本マスターファイルに書けません"));
    EXPECT_EQ(run_->bells(), 3u);
    EXPECT_EQ(run_->key_definition(1), "\xff\x62");
    EXPECT_FALSE(read_file(dir_, "VESKO001.dat"));
    // Ends this session first. Otherwise the next start() would launch its session in the same
    // directory while the old one still existed, since the assignment drops the old one last.
    run_.reset();
  }
}

TEST_F(ShellRun, MenuCannotBeStarted) {
  start({"exec:vesko000"});
  EXPECT_EQ(run_->wait_end(), 1);
  // No message and no bell here: exit code 1 is what reports the failed start.
  EXPECT_EQ(run_->row(18), "");
  EXPECT_EQ(run_->bells(), 0u);
  EXPECT_EQ(run_->key_definition(1), "\xff\x62");  // the keys stay redefined
  ASSERT_TRUE(read_file(dir_, "VESKO001.dat"));
  EXPECT_EQ(read_file(dir_, "VESKO001.dat")->size(), 528u);
}

TEST_F(ShellRun, ClosingProgramCannotBeStarted) {
  // The fault strikes only at f-5, so the menu comes up normally first.
  start({"exec:vesko002"});
  ASSERT_EQ(run_->wait_idle(), Wait::Idle);
  ASSERT_TRUE(run_->key(Key::F5));
  EXPECT_EQ(run_->wait_end(), 1);
  EXPECT_EQ(run_->key_definition(1), "\xff\x62");
  EXPECT_FALSE(run_->function_key_line());
}

TEST_F(ShellRun, ClosingWithoutSaveFileKeepsRunKeys) {
  start_menu();
  // Removed while the menu waits; the file is needed again only when the closing program opens it.
  fs::remove(*find_file(dir_, "VESKO001.dat"));
  ASSERT_TRUE(run_->key(Key::F5));
  EXPECT_EQ(run_->wait_end(), 1);
  EXPECT_EQ(run_->row(18), " " + std::string("ファイルｏｐｅｎ異常"));
  EXPECT_EQ(run_->bells(), 3u);
  EXPECT_EQ(run_->key_definition(1), "\xff\x62");
  EXPECT_FALSE(run_->function_key_line());
}

TEST_F(ShellRun, ClosingWithShortSaveFile) {
  start_menu();
  std::string saved = *read_file(dir_, "VESKO001.dat");
  // 100 bytes: slots 1-5 whole, then 4 bytes of slot 6 without a NUL.
  std::string part = saved.substr(0, 96) + "ABCD";
  write_file(dir_, "VESKO001.dat", part);
  ASSERT_TRUE(run_->key(Key::F5));
  // A short file gives a message but still counts as a normal end, unlike a missing file, which
  // ends with 1 and leaves the run's keys in place.
  EXPECT_EQ(run_->wait_end(), 0);
  EXPECT_EQ(run_->row(18), " " + std::string("ファンクションキー・データが読めません"));
  EXPECT_EQ(run_->bells(), 3u);
  const std::vector<std::string> before = default_definitions();
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(run_->key_definition(k), before[k]) << "key " << k;
  EXPECT_EQ(run_->key_definition(6), "ABCD");
  // Slots beyond the end of the file become empty definitions; the run's own definitions must not
  // survive there.
  for (int k = 7; k <= 31; ++k) EXPECT_EQ(run_->key_definition(k), "") << "key " << k;
  EXPECT_TRUE(run_->function_key_line());
  EXPECT_EQ(run_->line_mode(), 25);
}

TEST_F(ShellRun, ClosingWithDamagedSlotCutWithinIt) {
  start_menu();
  std::string saved = *read_file(dir_, "VESKO001.dat");
  // Slot 3 is bytes 48-63 of the file.
  saved.replace(16 * 3, 16, std::string(16, 'Z'));  // slot 3 without a NUL
  write_file(dir_, "VESKO001.dat", saved);
  ASSERT_TRUE(run_->key(Key::F5));
  EXPECT_EQ(run_->wait_end(), 0);
  // The 16th byte gives way to the NUL, leaving 15. Key 4 is checked next, to show that the cut
  // did not run into the following slot.
  EXPECT_EQ(run_->key_definition(3), std::string(15, 'Z'));
  EXPECT_EQ(run_->key_definition(4), default_definitions()[4]);
}

// --- A program started on its own ------------------------------------------

// The definitions as the report lists them: hex, the bytes up to the NUL.
std::string report_definitions(const std::vector<std::string>& defs) {
  static const char* d = "0123456789abcdef";
  std::string o = "\"key_definitions\": [";
  for (int k = 1; k <= 31; ++k) {
    o += k > 1 ? ", \"" : "\"";
    for (char c : defs[size_t(k)]) o += {d[uint8_t(c) >> 4], d[uint8_t(c) & 15]};
    o += '"';
  }
  return o + "]";
}

struct AloneCase {
  const char* program;    // the first program of the run
  const char* before;     // keys before f-5 leaves it
  bool operator_file;     // the data directory holds a VESKO001.dat of its own
};

void PrintTo(const AloneCase& c, std::ostream* os) {
  *os << c.program << (c.operator_file ? " with VESKO001.dat" : "");
}

class Alone : public ShellRun, public ::testing::WithParamInterface<AloneCase> {};

// A program other than loader as the first of a run has the keys of a run
// from loader: f-5 leads to the menu and f-5 there ends the run, with the
// machine's own definitions back. VESKO001.dat of the data directory is
// neither written nor read: one that a twice-started loader left (the run's
// FFh + code strings) stays as it is and gives the keys nothing.
TEST_P(Alone, FunctionKeysLeadThroughTheMenuOutOfTheRun) {
  const AloneCase& c = GetParam();
  std::string operator_keys(528, '\0');
  for (int k = 1; k <= 31; ++k) operator_keys.replace(size_t(k) * 16, 2, redefined(k));
  if (c.operator_file) write_file(dir_, "VESKO001.dat", operator_keys);

  std::string err;
  run_ = Session::start(c.program, {}, dir_.path(), {}, &err);
  ASSERT_TRUE(run_) << err;
  ASSERT_EQ(run_->wait_idle(), Wait::Idle);
  EXPECT_TRUE(same_name(run_->waiting_program(), c.program)) << run_->waiting_program();
  for (int k = 1; k <= 31; ++k) EXPECT_EQ(run_->key_definition(k), redefined(k)) << "key " << k;
  EXPECT_FALSE(run_->function_key_line());
  if (!same_name(c.program, "vesko000")) {
    ASSERT_TRUE(run_->play(c.before));
    ASSERT_TRUE(run_->key(Key::F5));
    ASSERT_EQ(run_->wait_idle(), Wait::Idle);
    ASSERT_TRUE(at_menu()) << run_->waiting_program();
  }
  const uint32_t bells = run_->bells();
  ASSERT_TRUE(run_->key(Key::F5));
  EXPECT_EQ(run_->wait_end(), 0);

  const std::vector<std::string> before = default_definitions();
  for (int k = 1; k <= 31; ++k) EXPECT_EQ(run_->key_definition(k), before[k]) << "key " << k;
  EXPECT_NE(run_->report_json().find(report_definitions(before)), std::string::npos)
      << run_->report_json();
  EXPECT_TRUE(run_->function_key_line());
  EXPECT_EQ(run_->line_mode(), 25);
  EXPECT_EQ(run_->bells(), bells);
  EXPECT_EQ(run_->row(18), "");
  if (c.operator_file)
    EXPECT_EQ(read_file(dir_, "VESKO001.dat"), operator_keys);
  else
    EXPECT_FALSE(find_file(dir_, "VESKO001.dat"));
}

const AloneCase kAlone[] = {
    {"VESKO060", "", false},
    {"VESKO010", "{RET}{idle}", false},  // RETURN takes its message on a new basic master
    {"VESKO000", "", false},
    {"VESKO060", "", true},
};

INSTANTIATE_TEST_SUITE_P(Table, Alone, ::testing::ValuesIn(kAlone), [](const auto& info) {
  return std::string(info.param.program) + (info.param.operator_file ? "WithSaveFile" : "");
});

// --- Menu numbers --------------------------------------------------------------

struct MenuCase {
  const char* name;
  std::string typed;  // UTF-8
  // The key sent after the typed text to end the edit.
  Key end;
  bool starts;        // VESKO010 (menu number 1) is started
  // Both cells, so a single digit is followed by a blank; not looked at when starts is true.
  const char* shown;  // the field afterwards when the menu stays
};

// Makes a failing case show up by its name instead of as a dump of the structure's bytes.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

// Leading blanks and zeros still give 1. 0 and 12 lie just outside the numbers 1-11, and the other
// texts are no number in that range. In the last case ESC drops the typed 1 and the field is blank
// again, as it was when the edit began.
const MenuCase kMenu[] = {
    {"OneReturn", "1", Key::Return, true, ""},
    {"OneDown", "1", Key::Down, true, ""},
    {"OneTab", "1", Key::Tab, true, ""},
    {"OneUp", "1", Key::Up, true, ""},
    {"BlankOne", " 1", Key::Return, true, ""},
    {"ZeroOne", "01", Key::Return, true, ""},
    {"Twelve", "12", Key::Return, false, "12"},
    {"Zero", "0", Key::Return, false, "0 "},
    {"Letters", "ab", Key::Return, false, "ab"},
    {"Negative", "-1", Key::Return, false, "-1"},
    {"EmptyField", "", Key::Return, false, "  "},
    {"EscOnEmptyField", "1", Key::Esc, false, "  "},
};

class MenuNumber : public ShellRun, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuNumber, StartsOrStays) {
  const MenuCase& c = GetParam();
  start_menu();
  ASSERT_TRUE(run_->type(c.typed));
  ASSERT_TRUE(run_->key(c.end));
  ASSERT_EQ(run_->wait_idle(), Wait::Idle);
  if (c.starts) {
    EXPECT_TRUE(same_name(program(), "vesko010")) << program();
  } else {
    EXPECT_TRUE(at_menu()) << run_->waiting_program();
    EXPECT_EQ(field(), c.shown);
    EXPECT_EQ(run_->attr(46, 14), 0xC1);  // yellow: the field is edited again
    EXPECT_EQ(run_->attr(47, 14), 0xC1);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MenuNumber, ::testing::ValuesIn(kMenu),
                         [](const auto& info) { return std::string(info.param.name); });

// → on the last cell and ← on the first cell end the edit like RETURN; the
// keys the mask leaves out (HELP, ROLL UP, f-1) do nothing.
TEST_F(ShellRun, ArrowExitsActOnNumberOtherKeysNot) {
  // After "1" the cursor is on the second cell, so one RIGHT leaves the field. One LEFT only moves
  // to the first cell; the second LEFT leaves and starts the program.
  struct {
    const char* script;
    bool starts;
  } cases[] = {
      {"1{RIGHT}", true}, {"1{LEFT}{LEFT}", true}, {"1{LEFT}", false},
      {"1{HELP}", false}, {"1{ROLLUP}{ROLLDOWN}", false}, {"1{F1}{F10}{S-F5}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    start_menu();
    ASSERT_TRUE(run_->play(c.script));
    ASSERT_EQ(run_->wait_idle(), Wait::Idle);
    if (c.starts)
      EXPECT_TRUE(same_name(program(), "vesko010")) << program();
    else
      EXPECT_TRUE(at_menu()) << run_->waiting_program();
    run_.reset();
  }
}

TEST_F(ShellRun, HomeClrEmptiesField) {
  start_menu();
  ASSERT_TRUE(run_->type("12"));
  ASSERT_TRUE(run_->key(Key::HomeClr));
  ASSERT_TRUE(run_->key(Key::Return));
  ASSERT_EQ(run_->wait_idle(), Wait::Idle);
  EXPECT_TRUE(at_menu());
  EXPECT_EQ(field(), "  ");
}

TEST_F(ShellRun, FullWidthDigitIsNoNumber) {
  start_menu();
  ASSERT_TRUE(run_->type("１"));
  ASSERT_TRUE(run_->key(Key::Return));
  ASSERT_EQ(run_->wait_idle(), Wait::Idle);
  EXPECT_TRUE(at_menu());
  // The cell holds the JIS row byte less 20h in its low half and the second byte in its high half:
  // 23h - 20h = 03h with 31h gives 3103h.
  EXPECT_EQ(run_->cell(46, 14), 0x3103);  // the left half of １, JIS 2331h
}

TEST_F(ShellRun, FailedStartStaysAndEscTriesAgain) {
  // This fault fails a single start of the program, so the second attempt below can succeed.
  start({"exec:vesko010"});
  ASSERT_EQ(run_->wait_idle(), Wait::Idle);
  ASSERT_TRUE(run_->type("1"));
  ASSERT_TRUE(run_->key(Key::Return));
  ASSERT_EQ(run_->wait_idle(), Wait::Idle);
  EXPECT_TRUE(at_menu());
  EXPECT_EQ(field(), "1 ");
  EXPECT_EQ(run_->bells(), 0u);
  // Here the edit began with "1 " already in the field, so ESC ends with that text and the number
  // is acted on again.
  ASSERT_TRUE(run_->key(Key::Esc));  // the same text again: only the first start failed
  ASSERT_EQ(run_->wait_idle(), Wait::Idle);
  EXPECT_TRUE(same_name(program(), "vesko010")) << program();
}

// Every menu number starts its program.
TEST_F(ShellRun, EachNumberStartsItsProgram) {
  static constexpr const char* kPrograms[] = {"vesko010", "vesko020", "vesko030", "vesko040",
                                              "vesko050", "vesko060", "vesko070", "vesko080",
                                              "vesko090", "vesko100", "vesko110"};
  for (int n = 1; n <= 11; ++n) {
    SCOPED_TRACE(kPrograms[n - 1]);
    // A directory and session for each number, so files written by one program cannot influence
    // the next.
    TempDataDir dir;
    std::string err;
    auto run = Session::start("loader", {}, dir.path(), {}, &err);
    ASSERT_TRUE(run) << err;
    ASSERT_EQ(run->wait_idle(), Wait::Idle);
    ASSERT_TRUE(run->type(std::to_string(n)));
    ASSERT_TRUE(run->key(Key::Return));
    // The result is left unchecked on purpose of the assertion below, which asks only which
    // program is running, not whether it waits for a key.
    run->wait_idle();
    EXPECT_TRUE(same_name(run->state().run.program, kPrograms[n - 1])) << run->state().run.program;
  }
}

}  // namespace
