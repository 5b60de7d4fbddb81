// The registry's file errors, made by the machine's fault injection: each
// message as the operator sees it, and what stays of the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <functional>
#include <optional>

#include "registry_fixture.h"

namespace {

using namespace registry_test;
using pc98::Key;

constexpr size_t kRec = 5306;

class RegistryFaults : public ::testing::Test, public Registry {
 protected:
  // Two patients with the records 0 and 1 of a two-record measurement file.
  void two_patients() {
    masters();
    store({{.code = "P001", .name = "一", .record_no = 0}, {.code = "P003", .name = "三", .record_no = 1}}, 2);
  }
  // A new patient P002 typed and saved.
  bool register_p002() {
    return code("P002") && key(Key::Esc) && type("K2") && key(Key::F1);
  }
};

struct SaveFault {
  const char* rule;
  const char* message;
  bool patient_saved;
  bool record_written;
};

// Faults of a save: the message stays on the row after the form is emptied;
// a failed rewrite leaves both patient files as they were.
TEST_F(RegistryFaults, SavingANewPatient) {
  const SaveFault cases[] = {
      {"open:VESKO060.dat:2", "患者マスターファイルがopen異常です", false, true},
      {"write:VESKO060.dat:2", "患者マスターファイルが異常です", false, true},
      {"seek:VESKO060.dat:4", "患者マスターファイルが異常です", false, true},
      {"close:VESKO060.dat:2", "患者マスターファイルが異常です", false, true},
      {"open:VESKO081.dat:2", "ＤＵＺインデックスが異常です", false, false},
      {"write:VESKO081.dat:1", "ＤＵＺインデックスが異常です", false, false},
      {"open:VESKO080.dat:2", "ＤＵＺファイルがopen異常です", true, false},
      {"seek:VESKO080.dat:2", "ＤＵＺファイルが異常です", true, false},
      {"write:VESKO080.dat:1", "ＤＵＺファイルが異常です", true, false},
  };
  for (const SaveFault& c : cases) {
    SCOPED_TRACE(c.rule);
    Registry r;
    r.masters();
    r.store({{.code = "P001", .name = "一", .record_no = 0}, {.code = "P003", .name = "三", .record_no = 1}}, 2);
    const std::string p060 = *r.file("VESKO060.dat");
    ASSERT_TRUE(r.start(quiet({c.rule})));
    const uint32_t bells = r.run->bells();
    ASSERT_TRUE(r.code("P002") && r.key(Key::Esc) && r.type("K2") && r.key(Key::F1));
    EXPECT_EQ(r.message(), std::string(" ") + c.message);
    EXPECT_EQ(r.run->bells(), bells + 3);
    const bool numbered = c.patient_saved || c.record_written;
    // Without a record number nothing is saved and the form stays; any later
    // failure empties it as a save does.
    EXPECT_EQ(r.field(2), numbered ? "" : "P002");
    const std::string after = *r.file("VESKO060.dat");
    if (c.patient_saved) {
      EXPECT_EQ(after.size(), 3 * sizeof(PatientRecord));
      EXPECT_EQ(r.file("VESKO061.dat"), "3");
    } else {
      EXPECT_EQ(after, p060);  // whole, as it was
      EXPECT_EQ(r.file("VESKO061.dat"), "2");  // never ahead of the patient file
    }
    EXPECT_EQ(r.file("VESKO081.dat"), numbered ? "3" : "2");
    const std::string duz = r.file("VESKO080.dat").value_or("");
    if (c.record_written) {
      ASSERT_EQ(duz.size(), 3 * kRec);
      EXPECT_EQ(duz.substr(2 * kRec, 6), std::string("P002\0\0", 6));
    } else {
      EXPECT_EQ(duz, std::string(2 * kRec, 'm'));
    }
  }
}

// The count file cannot be written: the patient file is already rewritten.
TEST_F(RegistryFaults, CountFileCannotBeWritten) {
  two_patients();
  ASSERT_TRUE(start(quiet({"open:VESKO061.dat:2"})));
  ASSERT_TRUE(register_p002());
  EXPECT_EQ(message(), " 患者インデックスファイルが異常です");
  EXPECT_EQ(patients().size(), 3u);
  EXPECT_EQ(file("VESKO061.dat"), "2");
  // The next save writes it again.
  ASSERT_TRUE(code("P002"));
  ASSERT_TRUE(key(Key::F1));
  EXPECT_EQ(message(), "");
  EXPECT_EQ(file("VESKO061.dat"), "3");
}

struct LoadFault {
  std::vector<std::string> rules;
  const char* message;
};

// A count or patient file that could not be read: the message, and no save
// or deletion that would shorten the stored patient file.
TEST_F(RegistryFaults, AfterAFailedLoadNothingIsRewritten) {
  const LoadFault cases[] = {
      {{"open:VESKO060.dat:1"}, "患者マスターファイルのopen異常"},
      {{"read:VESKO060.dat:2"}, "患者マスターファイルが異常です"},
      {{"seek:VESKO060.dat:2"}, "患者マスターファイルが異常です"},
      {{"open:VESKO061.dat:1"}, "患者インデックスを新規作成します"},
      {{"open:VESKOkan.dat:1"}, "基本マスターを先に登録して下さい"},
  };
  for (const LoadFault& c : cases) {
    SCOPED_TRACE(c.message);
    Registry r;
    r.masters();
    r.store({{.code = "P001", .name = "一", .record_no = 0}, {.code = "P003", .name = "三", .record_no = 1}}, 2);
    const auto before = r.all_files();
    ASSERT_TRUE(r.start(quiet(c.rules)));
    EXPECT_EQ(r.message(), std::string(" ") + c.message);
    ASSERT_TRUE(r.code("P001"));
    if (r.field(5) == "一") {  // the first record was read: it can be chosen, not deleted
      ASSERT_TRUE(r.key(Key::F3));
      EXPECT_EQ(r.message(), " 患者データが読めないため登録・削除は出来ません");
      ASSERT_TRUE(r.key(Key::F1));
    } else {
      ASSERT_TRUE(r.key(Key::F1));
    }
    EXPECT_EQ(r.message(), " 患者データが読めないため登録・削除は出来ません");
    EXPECT_EQ(r.run->attr(1, 18), 0x41);
    EXPECT_TRUE(r.all_files() == before);
  }
}

// Where the count file disagrees with a patient file that was read whole
// (a count write that failed, or a kill between the two renames), the
// patient file is the truth: every patient is loaded, the message shows
// once, and the next save writes both files right. A save is refused only
// where a stored record was not read, and a next-record number far beyond
// every record is damage.
TEST_F(RegistryFaults, TheNextStartAfterAFault) {
  enum Action { kAdd, kDelete };
  struct Sequence {
    const char* what;
    std::function<void(Registry&)> fault;  // leaves the files as the fault did
    const char* start_message;
    const char* found;  // a code the lookup takes at once, its chart number "C" + the last two digits
    Action action;      // kAdd: the patient 0040; kDelete: the one found
    const char* message;
    std::optional<std::vector<Patient>> after;  // nullopt: every file as the fault left it
  };
  const Patient p10{.code = "0010", .chart_no = "C10", .record_no = 0};
  const Patient p20{.code = "0020", .chart_no = "C20", .record_no = 1};
  const Patient p30{.code = "0030", .chart_no = "C30", .record_no = 2};
  const std::string blanks(8, ' ');
  auto numbered = [](int n) {
    std::vector<Patient> ps;
    for (int i = 0; i < n; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "%04d", i);
      ps.push_back({.code = code, .chart_no = "C" + std::string(code + 2), .record_no = i});
    }
    return ps;
  };
  // Two patients stored, then one file written over.
  auto beside_two = [p10, p20](const char* name, const char* text) {
    return [=](Registry& r) {
      r.store({p10, p20}, 2);
      r.dir.write(name, text);
    };
  };
  // The message row as message() reads it: from column 1, nothing when empty.
  auto row = [](const char* text) { return *text ? std::string(" ") + text : std::string(); };
  const char* index_msg = "患者インデックスファイルが異常です";
  const Sequence cases[] = {
      {"the count write after an addition failed",
       [&](Registry& r) {
         r.store({p10, p20}, 2);
         ASSERT_TRUE(r.start(quiet({"open:VESKO061.dat:2"})));
         ASSERT_TRUE(r.code("0030") && r.key(Key::Esc) && r.type("C30") && r.key(Key::F1));
         r.run.reset();
         ASSERT_EQ(r.file("VESKO061.dat"), "2");
         ASSERT_EQ(r.file("VESKO060.dat")->size(), 3 * sizeof(PatientRecord));
       },
       index_msg, "0030", kAdd, "",
       std::vector<Patient>{p10, p20, {.code = "0030", .chart_no = "C30     ", .record_no = 2},
                            {.code = "0040", .chart_no = blanks, .record_no = 3}}},
      {"the count write after a deletion failed",
       [&](Registry& r) {
         r.store({p10, p20, p30}, 3);
         ASSERT_TRUE(r.start(quiet({"open:VESKO061.dat:2"})));
         ASSERT_TRUE(r.code("0020") && r.key(Key::F3) && r.enter("Y"));
         r.run.reset();
         ASSERT_EQ(r.file("VESKO061.dat"), "3");
         ASSERT_EQ(r.file("VESKO060.dat")->size(), 2 * sizeof(PatientRecord));
       },
       index_msg, "0030", kAdd, "",
       std::vector<Patient>{p10, p30, {.code = "0040", .chart_no = blanks, .record_no = 3}}},
      {"the first count write failed",
       [&](Registry& r) {
         ASSERT_TRUE(r.start(quiet({"open:VESKO061.dat:2"})));
         ASSERT_TRUE(r.code("0010") && r.type("C10") && r.key(Key::F1));
         r.run.reset();
         ASSERT_FALSE(r.file("VESKO061.dat"));
         ASSERT_EQ(r.file("VESKO060.dat")->size(), sizeof(PatientRecord));
       },
       index_msg, "0010", kAdd, "",
       std::vector<Patient>{{.code = "0010", .chart_no = "C10     ", .record_no = 0},
                            {.code = "0040", .chart_no = blanks, .record_no = 1}}},
      {"an empty count file", beside_two("VESKO061.dat", ""), index_msg, "0020", kAdd, "",
       std::vector<Patient>{p10, p20, {.code = "0040", .chart_no = blanks, .record_no = 2}}},
      {"a count of no digits", beside_two("VESKO061.dat", "abc"), index_msg, "0020", kAdd, "",
       std::vector<Patient>{p10, p20, {.code = "0040", .chart_no = blanks, .record_no = 2}}},
      {"a count of 0", beside_two("VESKO061.dat", "0"), index_msg, "0020", kAdd, "",
       std::vector<Patient>{p10, p20, {.code = "0040", .chart_no = blanks, .record_no = 2}}},
      {"a count of 1", beside_two("VESKO061.dat", "1"), index_msg, "0020", kAdd, "",
       std::vector<Patient>{p10, p20, {.code = "0040", .chart_no = blanks, .record_no = 2}}},
      {"a count of 101 beside 100 patients",
       [&](Registry& r) {
         r.store(numbered(100), 100);
         r.dir.write("VESKO061.dat", "101");
       },
       index_msg, "0099", kDelete, "", numbered(99)},
      // A next-record number far beyond the file and every record is
      // damage: the number after them is used, nothing lands gigabytes into
      // the measurement file.
      {"a next number 2 GiB into the measurement file", beside_two("VESKO081.dat", "404726"), "",
       "0020", kAdd, "", std::vector<Patient>{p10, p20, {.code = "0040", .chart_no = blanks, .record_no = 2}}},
      {"a next number 102 records beyond the file", beside_two("VESKO081.dat", "104"), "", "0020", kAdd, "",
       std::vector<Patient>{p10, p20, {.code = "0040", .chart_no = blanks, .record_no = 2}}},
  };
  for (const Sequence& c : cases) {
    SCOPED_TRACE(c.what);
    Registry r;
    r.masters();
    c.fault(r);
    if (HasFatalFailure()) return;
    const auto before = r.all_files();
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.message(), row(c.start_message));
    ASSERT_TRUE(r.code(c.found));
    EXPECT_EQ(r.field(3), std::string("C") + (c.found + 2));  // found, no pick list
    if (c.action == kAdd) {
      ASSERT_TRUE(r.key(Key::Up) && r.key(Key::HomeClr));
      ASSERT_TRUE(r.code("0040") && r.key(Key::Esc) && r.key(Key::F1));
    } else {
      ASSERT_TRUE(r.key(Key::F3));
      if (c.after) {
        ASSERT_TRUE(r.enter("Y"));  // a refused deletion asks nothing
      }
    }
    EXPECT_EQ(r.message(), row(c.message));
    if (!c.after) {
      // The measurement file by its size first: a record written gigabytes
      // into it is not read back.
      ASSERT_EQ(std::filesystem::file_size(r.dir.file("VESKO080.dat")), before[2]->size());
      EXPECT_TRUE(r.all_files() == before);
      continue;
    }
    std::vector<PatientRecord> want;
    for (const Patient& p : *c.after) want.push_back(record_of(p));
    EXPECT_EQ(r.file("VESKO060.dat"), bytes_of(want));
    EXPECT_EQ(r.file("VESKO061.dat"), std::to_string(want.size()));
    if (c.action == kAdd) {
      const int32_t added = c.after->back().record_no;
      EXPECT_EQ(r.file("VESKO081.dat"), std::to_string(added + 1));
      EXPECT_EQ(r.file("VESKO080.dat")->substr(size_t(added) * kRec, 6), std::string("0040\0\0", 6));
    }
  }
}

// The code tables: each message, and the load goes on with the next table.
TEST_F(RegistryFaults, CodeTables) {
  struct Case {
    const char* rule;
    const char* message;
    int fallback_row;  // the name that reads "その他" (0: none)
  } cases[] = {
      {"open:VESKO050.dat:1", "受診科マスターファイルのopen異常", 10},
      {"read:VESKO050.dat:3", "受診科マスターファイルが異常です", 0},  // K1 was read first
      {"open:VESKO030.dat:1", "職種マスターファイルのopen異常", 8},
      {"seek:VESKO030.dat:20", "職種マスターファイルが異常です", 0},
      {"open:VESKO040.dat:1", "病名マスターファイルのopen異常", 9},
      {"read:VESKO040.dat:1", "病名マスターファイルが異常です", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    Registry r;
    r.masters();
    r.store({{.code = "P001", .name = "一", .occupation = "S1  ", .disease = "D1  ", .department = "K1  "}}, 1);
    ASSERT_TRUE(r.start(quiet({c.rule})));
    EXPECT_EQ(r.message(), std::string(" ") + c.message);
    EXPECT_EQ(r.run->bells(), 3u);
    ASSERT_TRUE(r.code("P001"));
    const char* names[] = {"会社員          ", "骨折            ", "整形外科        "};
    for (int row = 8; row <= 10; ++row)
      EXPECT_EQ(r.text(24, row, 16), row == c.fallback_row ? "その他　　　　　" : names[row - 8]) << row;
  }
}

// The first start: the measurement file is created only when there is
// none, and a failed creation has a message of its own.
TEST_F(RegistryFaults, FirstStartAndTheMeasurementFile) {
  masters();
  ASSERT_TRUE(start(quiet({"open:VESKO080.dat:2"})));
  EXPECT_EQ(message(), " 患者インデックスファイルが異常です");
  EXPECT_FALSE(file("VESKO080.dat"));
  run.reset();

  // A count file that is missing while the measurement file holds records:
  // the records stay, and the new patient's record comes after them.
  Registry r;
  r.masters();
  r.dir.write("VESKO080.dat", std::string(3 * kRec, 'm'));
  ASSERT_TRUE(r.start());
  EXPECT_EQ(r.message(), " 患者インデックスを新規作成します");
  EXPECT_EQ(r.file("VESKO080.dat")->size(), 3 * kRec);
  ASSERT_TRUE(r.code("N1") && r.key(Key::F1));
  EXPECT_EQ(r.patients().at(0).record_no(), 3);
  EXPECT_EQ(r.file("VESKO081.dat"), "4");
  const std::string duz = *r.file("VESKO080.dat");
  ASSERT_EQ(duz.size(), 4 * kRec);
  EXPECT_EQ(duz.substr(0, 3 * kRec), std::string(3 * kRec, 'm'));
  EXPECT_EQ(duz.substr(3 * kRec, 6), std::string("N1  \0\0", 6));
}

// Patients registered before the basic master: the first patient's
// measurement record has a file to go into, or no program could ever
// create it later (the count file exists from then on).
TEST_F(RegistryFaults, FirstPatientBeforeTheBasicMaster) {
  ASSERT_TRUE(start());
  EXPECT_EQ(message(), " 基本マスターを先に登録して下さい");
  ASSERT_TRUE(code("A1") && key(Key::F1));
  EXPECT_EQ(message(), "");
  EXPECT_EQ(file("VESKO061.dat"), "1");
  const std::string duz = file("VESKO080.dat").value_or("");
  ASSERT_EQ(duz.size(), kRec);
  EXPECT_EQ(duz.substr(0, 6), std::string("A1  \0\0", 6));
}

// A lost, empty or damaged next-number file never hands out a record that
// lies in the measurement file or that a stored patient holds.
TEST_F(RegistryFaults, RecordNumbersAreNeverHandedOutTwice) {
  struct Case {
    std::optional<std::string> next;  // VESKO081.dat, nullopt: missing
    size_t records_in_file;
    int32_t want;
  } cases[] = {
      {std::nullopt, 5, 7},  // patient 2 holds record 6: beyond the file
      {"", 8, 8},
      {"abc", 3, 7},
      {"-4", 7, 7},
      {"2", 9, 9},
      {"12", 5, 12},  // beyond the end of the file: the gap is left as it is
      {"107", 5, 107},
      {"108", 5, 108},  // 101 beyond the record after the highest stored one: still a number
      {"109", 5, 7},    // damage: the record after every stored one
      {"999999", 5, 7},
      {"150", 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    Registry r;
    r.masters();
    r.store({{.code = "R001", .record_no = 0}, {.code = "R002", .record_no = 6}}, 0);
    r.dir.write("VESKO080.dat", std::string(c.records_in_file * kRec, 'm'));
    std::filesystem::remove(r.dir.file("VESKO081.dat"));
    if (c.next) r.dir.write("VESKO081.dat", *c.next);
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.code("R000") && r.key(Key::Esc) && r.key(Key::F1));
    auto stored = r.patients();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].record_no(), c.want);
    EXPECT_EQ(r.file("VESKO081.dat"), std::to_string(c.want + 1));
    const std::string duz = *r.file("VESKO080.dat");
    ASSERT_EQ(duz.size(), size_t(c.want + 1) * kRec);
    EXPECT_EQ(duz.substr(0, c.records_in_file * kRec), std::string(c.records_in_file * kRec, 'm'));
    EXPECT_EQ(duz.substr(size_t(c.want) * kRec, 6), std::string("R000\0\0", 6));
    for (size_t i = c.records_in_file * kRec; i < size_t(c.want) * kRec; ++i)
      ASSERT_EQ(duz[i], '\0') << i;
  }
}

// The next-record number never refuses a registration: the measurement file
// made anew (here with every other file) while VESKO081.dat kept counting.
TEST_F(RegistryFaults, ANumberThatRanAheadOfAMeasurementFileMadeAnew) {
  dir.write("VESKOkan.dat", "0");
  dir.write("VESKO081.dat", "150");
  ASSERT_TRUE(start());
  EXPECT_EQ(message(), " 患者インデックスを新規作成します");
  ASSERT_TRUE(code("N001") && key(Key::F1));
  EXPECT_EQ(message(), "");
  ASSERT_EQ(patients().size(), 1u);
  EXPECT_EQ(patients()[0].record_no(), 0);
  EXPECT_EQ(file("VESKO081.dat"), "1");
  EXPECT_EQ(file("VESKO080.dat").value_or("").size(), kRec);
  EXPECT_EQ(file("VESKO080.dat")->substr(0, 6), std::string("N001\0\0", 6));
}

// Registrations whose writes fail push VESKO081.dat far ahead of the five
// records the files hold; the registry never locks: the next registration
// without faults takes the record after them.
TEST_F(RegistryFaults, FailedRegistrationsNeverLockTheRegistry) {
  masters();
  std::vector<Patient> five;
  for (int i = 0; i < 5; ++i) five.push_back({.code = "A00" + std::to_string(i + 1), .record_no = i});
  store(five, 5);
  const std::string measurements = *file("VESKO080.dat");
  int registered = 0;
  for (int batch : {95, 9}) {  // a run's table holds at most 100 patients
    ASSERT_TRUE(start(quiet({"write:VESKO080.dat:1+", "write:VESKO060.dat:1+"})));
    for (int i = 0; i < batch; ++i, ++registered) {
      const std::string n = std::to_string(1000 + registered);
      ASSERT_TRUE(code("B" + n.substr(1)) && key(Key::Esc) && key(Key::F1));
    }
    run.reset();
  }
  ASSERT_GE(std::stoi(file("VESKO081.dat").value_or("0")), 107);
  ASSERT_EQ(patients().size(), 5u);
  ASSERT_EQ(*file("VESKO080.dat"), measurements);
  ASSERT_TRUE(start());
  ASSERT_TRUE(code("C001") && key(Key::Esc) && key(Key::F1));
  EXPECT_EQ(message(), "");
  const auto stored = patients();
  ASSERT_EQ(stored.size(), 6u);
  EXPECT_EQ(std::string(stored[5].code), "C001");
  EXPECT_EQ(stored[5].record_no(), 5);
  EXPECT_EQ(file("VESKO081.dat"), "6");
  const std::string duz = *file("VESKO080.dat");
  ASSERT_EQ(duz.size(), 6 * kRec);
  EXPECT_EQ(duz.substr(0, 5 * kRec), measurements);
  EXPECT_EQ(duz.substr(5 * kRec, 6), std::string("C001\0\0", 6));
}

// No measurement file while patients are stored: the fresh record has
// nothing stored to write over, so its file is made for it.
TEST_F(RegistryFaults, AMissingMeasurementFileIsMadeForTheFreshRecord) {
  two_patients();
  std::filesystem::remove(dir.file("VESKO080.dat"));
  ASSERT_TRUE(start());
  ASSERT_TRUE(register_p002());
  EXPECT_EQ(message(), "");
  EXPECT_EQ(patients().size(), 3u);
  const std::string duz = file("VESKO080.dat").value_or("");
  ASSERT_EQ(duz.size(), 3 * kRec);
  EXPECT_EQ(duz.substr(0, 2 * kRec), std::string(2 * kRec, '\0'));
  EXPECT_EQ(duz.substr(2 * kRec, 6), std::string("P002\0\0", 6));
}

// What the patient table cannot hold (a partial last record, records past
// 100) is kept: the file message once at the start, the whole records the
// table holds, and those bytes written back unchanged after the table's
// records at every save and deletion.
TEST_F(RegistryFaults, WhatThePatientTableCannotHoldIsKept) {
  auto numbered = [](int from, int to) {
    std::vector<PatientRecord> v;
    for (int i = from; i < to; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "%04d", i);
      v.push_back(record_of({.code = code, .chart_no = "C" + std::string(code + 2), .record_no = i}));
    }
    return bytes_of(v);
  };
  const struct {
    const char* what;
    int records;       // whole records stored, numbered from 0000
    std::string tail;  // bytes after them
    bool add;          // 0040 is registered (else 0000 is deleted)
  } cases[] = {
      {"a partial last record", 2, std::string(100, 'x'), true},
      {"101 records", 101, "", false},
      {"150 records and a partial one", 150, std::string(50, 'y'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Registry r;
    r.masters();
    r.dir.write("VESKO060.dat", numbered(0, c.records) + c.tail);
    r.dir.write("VESKO061.dat", std::to_string(c.records));
    r.dir.write("VESKO081.dat", std::to_string(c.records));
    r.dir.write("VESKO080.dat", std::string(size_t(c.records) * kRec, 'm'));
    const std::string kept = (c.records > 100 ? numbered(100, c.records) : "") + c.tail;
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.message(), " 患者マスターファイルが異常です");
    const int held = std::min(c.records, 100);
    std::vector<PatientRecord> table = records_in(numbered(0, held));
    if (c.add) {
      ASSERT_TRUE(r.code("0040") && r.key(Key::Esc) && r.key(Key::F1));
      table.push_back(record_of({.code = "0040", .chart_no = std::string(8, ' '), .record_no = c.records}));
    } else {
      ASSERT_TRUE(r.code("0000") && r.key(Key::F3) && r.enter("Y"));
      table.erase(table.begin());
    }
    EXPECT_EQ(r.message(), "");
    EXPECT_EQ(r.file("VESKO060.dat"), bytes_of(table) + kept);
    EXPECT_EQ(r.file("VESKO061.dat"), std::to_string(table.size()));
    // A second save keeps them again; a new patient fits where one went.
    ASSERT_TRUE(r.code("9000") && r.key(Key::Esc) && r.key(Key::F1));
    table.push_back(record_of({.code = "9000", .chart_no = std::string(8, ' '),
                               .record_no = c.records + (c.add ? 1 : 0)}));
    // A full table again shows that no more can be registered.
    EXPECT_EQ(r.message(), table.size() < 100 ? "" : " これ以上の新規登録は出来ません");
    EXPECT_EQ(r.file("VESKO060.dat"), bytes_of(table) + kept);
  }
}

// No memory for the screen buffers: the message, RETURN, the menu; when
// the menu cannot be started either, the program ends.
TEST_F(RegistryFaults, NoMemory) {
  masters();
  pc98host::Options o = quiet();
  o.fail_alloc = true;
  ASSERT_TRUE(start(o) || true);
  EXPECT_EQ(message(), " メモリーが足りません");
  ASSERT_TRUE(key(Key::Return));
  EXPECT_EQ(run->waiting_program(), "VESKO000");
  run.reset();

  Registry r;
  r.masters();
  o.faults = {"exec:VESKO000:2"};  // the first start of the menu is the loader's
  ASSERT_TRUE(r.start(o) || true);
  EXPECT_EQ(r.message(), " メモリーが足りません");
  ASSERT_TRUE(r.run->key(Key::Return));
  EXPECT_EQ(r.run->wait_end(), 1);
  EXPECT_FALSE(r.file("VESKO080.dat"));  // it went no further
}

// f-5 when the menu cannot be started: the key acts as RETURN.
TEST_F(RegistryFaults, MenuCannotBeStarted) {
  two_patients();
  ASSERT_TRUE(start(quiet({"exec:VESKO000:2"})));
  ASSERT_TRUE(type("P003"));
  ASSERT_TRUE(key(Key::F5));
  EXPECT_EQ(run->waiting_program(), "vesko060");
  EXPECT_EQ(field(5), "三");  // the lookup ran
}

}  // namespace
