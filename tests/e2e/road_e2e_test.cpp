// The whole suite as one operator uses it, across programs, on one data
// directory: from loader through the menu into the working programs and
// back, and out of the run through VESKO002. Each test checks what the
// operator sees and what the files hold; the programs' own tests look at
// the details.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/session.h"
#include "pc98/charset.h"
#include "pc98/machine.h"
#include "records/measurement.h"
#include "records/patient.h"
#include "support/suite_run.h"

namespace {

using pc98::Key;
using records::MeasurementRecord;
using records::PatientRecord;

const char kNoBasicMaster[] = "基本マスターを先に登録して下さい";

std::string bin_dir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, size_t(n > 0 ? n : 0));
  return p.substr(0, p.rfind('/'));
}

std::string sjis(const std::string& utf8) {
  std::string s;
  EXPECT_TRUE(pc98::utf8_to_sjis(utf8, &s)) << utf8;
  return s;
}

// The definitions a fresh machine gives the 31 special keys.
std::vector<std::string> machine_definitions() {
  std::string err;
  auto m = pc98::Machine::create_anonymous(&err);
  std::vector<std::string> defs(32);
  for (int k = 1; k <= 31; ++k)
    defs[size_t(k)] = std::string(reinterpret_cast<const char*>(m->state().keydefs[k]),
                                  strnlen(reinterpret_cast<const char*>(m->state().keydefs[k]), 16));
  return defs;
}

// A program that the sanitizers stopped shows only in the run's log.
void expect_clean_log(const std::string& path) {
  std::ifstream in(path);
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
  EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
}

class Road : public test_support::SuiteRun {
 protected:
  void TearDown() override {
    run_.reset();
    expect_clean_log(log_dir_.file("run.log"));
  }
  // The run from loader, its log kept outside the data directory.
  void start_logged() {
    pc98host::Options o = quiet();
    o.log_path = log_dir_.file("run.log");
    start(o);
  }
  void press(Key k) {
    ASSERT_TRUE(run_->key(k));
    idle();
  }
  void type(const std::string& utf8) {
    ASSERT_TRUE(run_->type(utf8));
    idle();
  }
  void enter(const std::string& utf8) {
    type(utf8);
    press(Key::Return);
  }
  void menu(int n, const char* program) {
    enter(std::to_string(n));
    ASSERT_EQ(waiting(), program);
  }
  void back_to_menu() {
    press(Key::F5);
    ASSERT_EQ(waiting(), "VESKO000");
  }
  bool shows(int r, const std::string& utf8) const { return run_->row(r).find(utf8) != std::string::npos; }
  void play_keys(const std::string& script) {
    std::string err;
    ASSERT_TRUE(run_->play(script, 30, &err)) << err;
  }
  bool exists(const std::string& name) const { return dir_.read(file_name(name)).has_value(); }
  std::string printer() const { return dir_.read(pc98host::kDefaultPrinterName).value_or(""); }

  // --- The steps before the first patient, as the operator takes them.

  // Menu 1 on a first start: the front-end choice, the facility and the
  // personal name; f-1 saves and goes back to the menu.
  void make_basic_master() {
    menu(1, "VESKO010");
    enter("0");
    enter("中央病院");
    type("山田");
    press(Key::F1);
    ASSERT_EQ(waiting(), "VESKO000");
  }
  // Menu 2: shoulder flexion and extension, a pair of the upper limb.
  void make_joint_master() {
    menu(2, "VESKO020");
    for (const char* row : {"肩関節屈曲", "1", "1", "150", "肩関節伸展", "1", "2", "50"}) enter(row);
    press(Key::F1);
    back_to_menu();
  }
  // Menu 6: patient A001 typed and saved, then back to the menu.
  void register_patient() {
    menu(6, "VESKO060");
    enter("A001");
    enter("K-12");
    enter("ﾔﾏﾀﾞ ﾀﾛｳ");
    enter("山田　太郎");
    type("1");
    press(Key::F1);
    back_to_menu();
  }
  // Menu 8: a first examination of A001, flexion 120 on 94/04/01.
  void record_examination() {
    menu(8, "VESKO080");
    enter("A001");
    press(Key::F2);
    enter("94/04/01");
    type("120");
    press(Key::F1);
    back_to_menu();
  }
  void prepare_masters() {
    start_logged();
    make_basic_master();
    make_joint_master();
  }

  PatientRecord patient() const {
    PatientRecord r{};
    const std::string b = read("VESKO060.dat");
    if (b.size() >= sizeof r) std::memcpy(&r, b.data(), sizeof r);
    return r;
  }
  MeasurementRecord measurement(int32_t n) const {
    MeasurementRecord m{};
    const std::string b = read("VESKO080.dat");
    EXPECT_GE(b.size(), size_t(n + 1) * sizeof m);
    if (b.size() >= size_t(n + 1) * sizeof m) std::memcpy(&m, b.data() + size_t(n) * sizeof m, sizeof m);
    return m;
  }

  pc98host::TempDataDir log_dir_;
};

// Nothing in the data directory: every program that needs the basic master
// says so; menu 1 makes it, after which the patients come next.
TEST_F(Road, OrderOfFirstUseBeginsWithTheBasicMaster) {
  start_logged();
  // The joint-motion editor shows the message, and its own file's open
  // error right after it on the same row: the joint master does not exist
  // yet either. Both sound their three bells.
  uint32_t bells = run_->bells();
  menu(2, "VESKO020");
  EXPECT_EQ(message(), "関節マスターファイルのopen異常");
  EXPECT_EQ(run_->bells() - bells, 6u);
  back_to_menu();

  for (auto [n, program] : {std::pair{6, "VESKO060"}, {8, "VESKO080"}, {10, "VESKO100"}, {11, "VESKO110"},
                            {9, "VESKO090"}}) {
    SCOPED_TRACE(program);
    bells = run_->bells();
    menu(n, program);
    EXPECT_EQ(message(), kNoBasicMaster);  // the message row, on 25 and 20 lines alike
    EXPECT_GE(run_->bells() - bells, 3u);
    back_to_menu();
  }
  EXPECT_FALSE(exists("VESKO060.dat"));
  EXPECT_FALSE(exists("VESKO061.dat"));
  // The joint-motion editor works all the same: once its file exists, its
  // next start shows the basic master's message alone.
  make_joint_master();
  ASSERT_EQ(read("VESKO020.dat").size(), 130u * 28);
  menu(2, "VESKO020");
  EXPECT_EQ(message(), kNoBasicMaster);
  back_to_menu();

  make_basic_master();
  const std::string ki = read("VESKO010.dat");
  ASSERT_EQ(ki.size(), 70u);
  EXPECT_EQ(ki.substr(0, 8), sjis("中央病院"));
  EXPECT_EQ(ki.substr(42, 4), sjis("山田"));
  EXPECT_EQ(read("VESKOkan.dat"), "0");
  // Next in the order: the patients.
  menu(8, "VESKO080");
  EXPECT_EQ(message(), "患者インデックスを先に登録して下さい");
}

// One request: a patient registered, a first examination recorded, its
// graph drawn and printed, and the run ended with the keys given back.
TEST_F(Road, RoadOfOneRequest) {
  const std::vector<std::string> before = machine_definitions();
  prepare_masters();
  const std::string saved_keys = read("VESKO001.dat");

  // The registry's first start.
  menu(6, "VESKO060");
  EXPECT_EQ(message(), "患者インデックスを新規作成します");
  ASSERT_TRUE(exists("VESKO080.dat"));
  EXPECT_EQ(read("VESKO080.dat"), "");
  EXPECT_FALSE(exists("VESKO061.dat"));
  enter("A001");  // no patient yet: a new one at once
  EXPECT_EQ(text(15, 2, 4), "A001");
  enter("K-12");
  enter("ﾔﾏﾀﾞ ﾀﾛｳ");
  enter("山田　太郎");
  type("1");
  press(Key::F1);
  EXPECT_EQ(text(15, 2, 4), "    ");  // the form empty again
  EXPECT_EQ(read("VESKO081.dat"), "1");
  EXPECT_EQ(read("VESKO061.dat"), "1");
  ASSERT_EQ(read("VESKO060.dat").size(), sizeof(PatientRecord));
  const PatientRecord p = patient();
  EXPECT_EQ(std::string(p.code, 5), std::string("A001\0", 5));
  EXPECT_EQ(std::string(p.name, 16), sjis("山田　太郎") + "      ");
  EXPECT_EQ(p.record_no(), 0);
  ASSERT_EQ(read("VESKO080.dat").size(), size_t(records::kMeasurementBytes));  // record 0 at 0 x 5306
  MeasurementRecord m = measurement(p.record_no());
  EXPECT_EQ(std::memcmp(m.patient_code, "A001\0\0", 6), 0);
  for (int k = 0; k < records::DATE_SLOTS; ++k)
    for (int j = 0; j < records::JOINT_ROWS; ++j) {
      ASSERT_EQ(m.left[k][j], records::MISSING_VALUE) << k << "," << j;
      ASSERT_EQ(m.right[k][j], records::MISSING_VALUE) << k << "," << j;
    }
  back_to_menu();

  // The measurement entry: the same patient, a date and two values.
  menu(8, "VESKO080");
  enter("A001");
  EXPECT_TRUE(shows(1, "山田　太郎"));
  EXPECT_EQ(message(), "");
  press(Key::F2);
  enter("94/04/01");
  enter("120");  // flexion, left; RETURN goes down to extension
  type("30");
  press(Key::F1);
  ASSERT_EQ(read("VESKO080.dat").size(), size_t(records::kMeasurementBytes));  // in place
  m = measurement(p.record_no());
  EXPECT_EQ(std::memcmp(m.patient_code, "A001\0\0", 6), 0);
  EXPECT_EQ(std::string(m.dates[0].text, 8), "94/04/01");
  EXPECT_EQ(m.left[0][0], 120);
  EXPECT_EQ(m.left[0][1], 30);
  EXPECT_EQ(m.right[0][0], records::MISSING_VALUE);
  EXPECT_EQ(m.left[1][0], records::MISSING_VALUE);
  back_to_menu();

  // The recovery graph of the pair, its hard copy, and back to the form.
  menu(11, "VESKO110");
  enter("A001");
  EXPECT_TRUE(shows(4, "A001    山田　太郎"));
  enter("1");  // the upper limb
  EXPECT_TRUE(shows(10, "肩関節屈曲"));
  type("1");  // its first pair
  press(Key::F1);
  ASSERT_EQ(waiting(), "VESKO110");
  EXPECT_EQ(run_->line_mode(), 20);
  EXPECT_TRUE(shows(2, "［肩関節屈曲"));
  EXPECT_TRUE(shows(3, "［肩関節伸展"));
  EXPECT_EQ(text(6, 17, 8), "94/04/01");
  EXPECT_TRUE(shows(19, "1印刷") && shows(19, "Hit Return Key"));
  EXPECT_EQ(printer(), "");
  press(Key::F1);
  ASSERT_EQ(waiting(), "VESKO110");
  const std::string copy = printer();
  ASSERT_EQ(copy.size(), 6u + 25 * 1522 + 4 + 5);  // the screen as a bit image, then the paper out
  EXPECT_EQ(copy.substr(0, 6), "\x1bT16\x1b" "D");
  EXPECT_EQ(copy.substr(copy.size() - 9), "\x1b" "A\x1b" "M\r\n\r\n\f");
  EXPECT_TRUE(shows(19, "1印刷") && shows(19, "Hit Return Key"));
  EXPECT_FALSE(shows(19, "中央病院"));
  press(Key::Return);
  EXPECT_TRUE(shows(0, "回復経過グラフ"));
  EXPECT_TRUE(shows(4, "A001    山田　太郎"));
  back_to_menu();

  // f-5 at the menu: VESKO002 puts the keys back and the run ends.
  ASSERT_TRUE(run_->key(Key::F5));
  EXPECT_EQ(run_->wait_end(), 0);
  for (int k = 1; k <= 31; ++k) EXPECT_EQ(run_->key_definition(k), before[size_t(k)]) << "key " << k;
  EXPECT_TRUE(run_->function_key_line());
  EXPECT_EQ(run_->line_mode(), 25);
  EXPECT_EQ(read("VESKO001.dat"), saved_keys);
}

// Once a patient exists, the joint rows are fixed: no row deletion or
// insertion, and the names are no longer edited.
TEST_F(Road, JointRowsAreLockedOnceAPatientExists) {
  prepare_masters();
  register_patient();
  ASSERT_TRUE(exists("VESKO061.dat"));
  const std::string joints = read("VESKO020.dat");
  ASSERT_EQ(joints.size(), 130u * 28);
  EXPECT_EQ(joints.substr(0, 10), sjis("肩関節屈曲"));

  menu(2, "VESKO020");
  EXPECT_EQ(message(), "");
  // The cursor starts in the group field of the first row, not in its name.
  EXPECT_EQ(run_->cursor_col(), 26);
  EXPECT_EQ(run_->cursor_row(), 3);
  uint32_t bells = run_->bells();
  press(Key::F3);
  EXPECT_EQ(message(), "患者データ入力後は行の削除は出来ません");
  EXPECT_EQ(run_->bells() - bells, 3u);
  press(Key::F6);
  EXPECT_EQ(message(), "患者データ入力後は行の挿入は出来ません");
  EXPECT_TRUE(shows(3, "肩関節屈曲"));
  EXPECT_TRUE(shows(4, "肩関節伸展"));  // nothing moved
  // ← from the first group field and ↓ to the next row never reach a name.
  press(Key::Left);
  EXPECT_EQ(run_->cursor_col(), 26);
  EXPECT_EQ(run_->cursor_row(), 3);
  enter("1");
  enter("1");
  enter("150");  // the last field of the row: on to the next row's group
  EXPECT_EQ(run_->cursor_col(), 26);
  EXPECT_EQ(run_->cursor_row(), 4);
  type("X");  // would land in a name that could be edited
  press(Key::F1);
  const std::string after = read("VESKO020.dat");
  EXPECT_EQ(after.substr(0, 28), joints.substr(0, 28));
  EXPECT_EQ(after.substr(28, 16), joints.substr(28, 16));
  EXPECT_EQ(after[28 + 18], 'X');  // the group field took the typed text
  back_to_menu();
}

// The master printer's patient list and the table printer's table for the
// registered patient, each appended to the run's printer file.
TEST_F(Road, MasterAndTablePrintersPrintForThePatient) {
  prepare_masters();
  register_patient();
  record_examination();

  menu(7, "VESKO070");
  play_keys("{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}1{F1}{idle}");  // the patient list alone
  const std::string list = printer();
  const std::string list_head = sjis("[ D.U.Z.of Morvantis ] 【患者マスター】") + "\r\n\r\n";
  ASSERT_GE(list.size(), list_head.size());
  EXPECT_EQ(list.substr(0, list_head.size()), list_head);
  EXPECT_NE(list.find("CODE:A001"), std::string::npos);
  EXPECT_NE(list.find(sjis("山田　太郎")), std::string::npos);
  EXPECT_EQ(list.back(), '\f');
  back_to_menu();

  menu(9, "VESKO090");
  enter("A001");
  EXPECT_EQ(text(20, 2, 4), "A001");
  type("1");  // the upper limb's table
  press(Key::F1);
  EXPECT_EQ(message(), "印刷終了");
  const std::string all = printer();
  ASSERT_GT(all.size(), list.size());
  EXPECT_EQ(all.substr(0, list.size()), list);  // appended, the list kept
  const std::string table = all.substr(list.size());
  const std::string table_head = sjis("[ D.U.Z. of Morvantis ] 上肢 関節可動域表  【K-12     山田　太郎");
  ASSERT_GE(table.size(), table_head.size());
  EXPECT_EQ(table.substr(0, table_head.size()), table_head);
  EXPECT_EQ(table.back(), '\f');
  back_to_menu();
}

// loader started from a shell on a terminal, with no machine around it,
// starts the host itself: the menu on the terminal, f-5 ends the run.
TEST_F(Road, LoaderFromAShellStartsTheMachineAroundItself) {
  pc98host::TempDataDir state_home;
  struct winsize ws {};
  ws.ws_col = 80;
  ws.ws_row = 25;
  const std::string loader = bin_dir() + "/loader";
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir_.path().c_str()) != 0) _exit(99);
    unsetenv(pc98::kStateEnv);
    setenv("XDG_STATE_HOME", state_home.path().c_str(), 1);
    execl(loader.c_str(), "loader", static_cast<char*>(nullptr));
    _exit(98);
  }
  std::string out;
  auto wait_for = [&](const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end && out.find(text) == std::string::npos) {
      struct pollfd pf = {master, POLLIN, 0};
      if (poll(&pf, 1, 100) <= 0) continue;
      char buf[8192];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
    return out.find(text) != std::string::npos;
  };
  // The menu's form and its prompt: the whole menu is up.
  EXPECT_TRUE(wait_for("メインメニュー")) << out;
  EXPECT_TRUE(wait_for("番号を入力して")) << out;
  ASSERT_EQ(::write(master, "\x1b[15~", 5), 5);  // F5
  wait_for("\x1b[?1049l");  // the terminal given back
  int ws_status = 0;
  ASSERT_EQ(waitpid(pid, &ws_status, 0), pid);
  close(master);
  ASSERT_TRUE(WIFEXITED(ws_status)) << ws_status;
  EXPECT_EQ(WEXITSTATUS(ws_status), 0);
  const auto saved = dir_.read(file_name("VESKO001.dat"));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->size(), 528u);
  // The machine's own definitions were saved: f-1 sends ESC S.
  EXPECT_EQ(saved->substr(16, 3), std::string("\x1bS\0", 3));
  // The run's standard error went to the log of the user's state folder.
  EXPECT_TRUE(std::filesystem::exists(state_home.file("vesko/pc98.log")));
  expect_clean_log(state_home.file("vesko/pc98.log"));
}

}  // namespace
