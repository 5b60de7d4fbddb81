// The loaders of the viewing programs: the joint-motion master with its
// display texts, the front-end digit and the patient count, the patient
// table, and the search over it.
#include <cstring>
#include <string>
#include <vector>

#include "measurement_fixture.h"
#include "records/loaders.h"
#include "records/patient_files.h"

namespace {

using namespace records;
using measurement_test::DataDirTest;
namespace fs = std::filesystem;

class LoadersTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    std::memset(SETU, 0, sizeof SETU);
    std::memset(KAN_BUF, 0, sizeof KAN_BUF);
    std::memset(&KI_M, 0, sizeof KI_M);
    patient_count = 0;
    code_field_type = 0;
    found_patient = 0;
  }

  // 130 joint-motion records; record 0 gets `bytes22` in bytes 22-25 and a
  // 16-character name, the others a 3-character normal value.
  static std::string joint_master(const char bytes22[4]) {
    std::string out;
    for (int i = 0; i < masters::kJointRows; ++i) {
      masters::JointMotionRecord r{};
      std::memcpy(r.name, i == 0 ? "ABCDEFGHIJKLMNOP" : "MOTION          ", 16);
      r.group_code = '1';
      std::memcpy(r.normal_value, i == 0 ? bytes22 : "180", 4);
      out.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return out;
  }

  static std::string patients(const std::vector<std::string>& codes) {
    std::string out;
    for (size_t i = 0; i < codes.size(); ++i) {
      PatientRecord p{};
      std::memcpy(p.code, codes[i].data(), codes[i].size());
      p.set_record_no(int32_t(i));
      out.append(reinterpret_cast<const char*>(&p), sizeof p);
    }
    return out;
  }
};

TEST_F(LoadersTest, NormalValueRightJustifiedAndCopiedIntoTheName) {
  const struct {
    const char bytes[4];
    const char* justified;  // bytes 22-25 afterwards
  } cases[] = {
      {{'1', '8', '0', 0}, "180"},          // as the editor writes it: not moved
      {{'9', '0', ' ', ' '}, "  90"},       // two moves
      {{' ', ' ', ' ', ' '}, "    "},       // at most four moves
      {{'5', ' ', 0, ' '}, " 5 \0"},        // moved once, then a NUL stops
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.justified);
    put("VESKO020.dat", joint_master(c.bytes));
    setu_read_file();
    EXPECT_EQ(std::memcmp(SETU[0].normal_value, c.justified, 4), 0);
    // The display text: the first 12 bytes of the name, then the value.
    EXPECT_EQ(std::memcmp(SETU[0].name, "ABCDEFGHIJKL", 12), 0);
    EXPECT_EQ(std::memcmp(SETU[0].name + 12, c.justified, 4), 0);
  }
  EXPECT_EQ(std::string(SETU[129].name, 16), std::string("MOTION      180\0", 16));
  EXPECT_EQ(message(), "");
}

TEST_F(LoadersTest, TheChartsAndThePrinterKeepTheirOwnDifferences) {
  put("VESKO020.dat", joint_master("180"));
  // Without the basic master they read no joint motion either.
  setu_read_file({.basic_master = true, .normal_into_name = false});
  EXPECT_EQ(message(), "基本マスターファイルの異常です");
  EXPECT_EQ(SETU[0].name[0], 0);

  masters::BasicMasterRecord ki{};
  std::strcpy(ki.facility_name, "CLINIC");
  put("VESKO010.dat", std::string(reinterpret_cast<const char*>(&ki), sizeof ki));
  setu_read_file({.basic_master = true, .normal_into_name = false});
  EXPECT_STREQ(KI_M.facility_name, "CLINIC");
  EXPECT_EQ(std::string(SETU[0].name, 16), "ABCDEFGHIJKLMNOP");

  setu_read_file({.basic_master = true, .normal_into_name = true, .nul_after_text = true});
  EXPECT_STREQ(SETU[0].name, "ABCDEFGHIJKL180");  // ends at the value's NUL, then byte 16

  put("VESKO010.dat", "short");
  mjinl::cmt_cls();
  setu_read_file({.basic_master = true});
  EXPECT_EQ(message(), "基本マスターファイルが異常です");

  // The master printer: the value as stored, and a NUL behind each text
  // of the list (name cut to 14 bytes, both codes, the value).
  const char ninety[4] = {'9', '0', ' ', ' '};
  put("VESKO020.dat", joint_master(ninety));
  setu_read_file({.normal_into_name = false, .justify_normal = false, .end_texts = true});
  const auto* b = reinterpret_cast<const uint8_t*>(&SETU[0]);
  EXPECT_EQ(std::string(SETU[0].name), "ABCDEFGHIJKLMN");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 18)), "1");
  EXPECT_EQ(b[19], 0);
  EXPECT_EQ(b[21], 0);
  EXPECT_EQ(std::string(SETU[0].normal_value, 4), "90  ");
  EXPECT_EQ(b[26], 0);
}

TEST_F(LoadersTest, AJointMasterCutShortKeepsTheRecordsRead) {
  put("VESKO020.dat", joint_master("180").substr(0, 28 * 50 + 10));
  setu_read_file();
  EXPECT_EQ(message(), "関節マスターファイルが異常です");
  EXPECT_EQ(std::memcmp(SETU[49].name, "MOTION", 6), 0);
  EXPECT_EQ(SETU[50].name[0], 0);
  fs::remove(dir_ / "VESKO020.dat");
  setu_read_file();
  EXPECT_EQ(message(), "関節マスターファイルのopen異常");
}

TEST_F(LoadersTest, FrontEndDigitAndPatientCount) {
  const struct {
    const char* kan;    // nullptr: no VESKOkan.dat
    const char* count;  // nullptr: no VESKO061.dat
    int16_t field_type;
    int32_t result;
    const char* message;
  } cases[] = {
      {"2", "37", 2, 37, ""},
      {"x", "3", 0, 3, ""},
      {"1", nullptr, 1, 0, "患者インデックスを先に登録して下さい"},
      {nullptr, "5", 0, 0, "基本マスターを先に登録して下さい"},  // the count is not read
      {"0", "250", 0, PATIENT_SLOTS, ""},  // never more than the table holds
      {"0", "1234567", 0, 101, ""},  // six characters are read: 123456
      {"0", "0", 0, 0, ""},
      {"0", " 12x", 0, 12, ""},
      // A count that is no number: the registry's message, no patient.
      {"0", "-4", 0, 0, "患者インデックスファイルが異常です"},
      {"0", "-1", 0, 0, "患者インデックスファイルが異常です"},
      {"0", "abc", 0, 0, "患者インデックスファイルが異常です"},
      {"0", "", 0, 0, "患者インデックスファイルが異常です"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kan ? c.kan : "-") + "/" + (c.count ? c.count : "-"));
    fs::remove(dir_ / "VESKOkan.dat");
    fs::remove(dir_ / "VESKO061.dat");
    if (c.kan) put("VESKOkan.dat", c.kan);
    if (c.count) put("VESKO061.dat", c.count);
    code_field_type = 0;
    mjinl::InputField fields[2] = {{7, 1, 8, 1, 0}, {5, 4, 4, 0, 0}};
    mjinl::cmt_cls();
    EXPECT_EQ(ix_read(fields), c.result);
    EXPECT_EQ(code_field_type, c.field_type);
    EXPECT_EQ(fields[0].front_end, c.kan ? c.field_type : 1);
    EXPECT_EQ(fields[1].front_end, 0);
    EXPECT_EQ(message(), c.message);
  }
}

TEST_F(LoadersTest, PatientTable) {
  std::vector<std::string> codes;
  for (int i = 0; i < 120; ++i) codes.push_back("P" + std::to_string(100 + i));
  put("VESKO060.dat", patients(codes));

  patient_count = 37;
  read_file();
  EXPECT_EQ(patient_count, 37);
  EXPECT_STREQ(KAN_BUF[36].code, "P136");
  EXPECT_EQ(KAN_BUF[37].code[0], 0);

  // A count above the table's slots stores no record beyond them.
  patient_count = 500;
  read_file();
  EXPECT_EQ(patient_count, PATIENT_SLOTS);
  EXPECT_STREQ(KAN_BUF[100].code, "P200");

  // A file shorter than the count: the records read so far, and only they.
  put("VESKO060.dat", patients({"A001", "B002", "C003"}).substr(0, 178 * 2 + 5));
  std::memset(KAN_BUF, 0, sizeof KAN_BUF);
  patient_count = 3;
  read_file();
  EXPECT_EQ(message(), "患者マスターファイルが異常です");
  EXPECT_EQ(patient_count, 2);
  EXPECT_EQ(KAN_BUF[2].code[0], 0);

  fs::remove(dir_ / "VESKO060.dat");
  patient_count = 3;
  read_file();
  EXPECT_EQ(message(), "患者マスターファイルのopen異常");
  EXPECT_EQ(patient_count, 0);
}

// The registry's load of the patient file, whatever the count says: the
// whole records the table holds (at most 100), and the bytes it cannot hold
// (records past 100, a partial last record) kept to be written back after
// them, with the file message. A file that exists but cannot be opened, a
// read that fails, or more bytes past the table than a save keeps leave the
// load not whole.
TEST_F(LoadersTest, ThePatientFileAsTheRegistryLoadsIt) {
  std::vector<std::string> codes;
  for (int i = 0; i < 150; ++i) codes.push_back("P" + std::to_string(100 + i));
  const std::string all = patients(codes);
  const char* broken = "患者マスターファイルが異常です";
  const struct {
    const char* name;
    int records;  // whole records in the file; -1 no file
    size_t tail;  // bytes after them
    const char* fault;
    int32_t loaded;
    bool whole;
    size_t kept;  // bytes past the table kept
    const char* message;
  } cases[] = {
      {"no file", -1, 0, "", 0, true, 0, ""},
      {"empty", 0, 0, "", 0, true, 0, ""},
      {"whole records", 3, 0, "", 3, true, 0, ""},
      {"a table's worth", 100, 0, "", 100, true, 0, ""},
      {"a partial last record", 3, 100, "", 3, true, 100, broken},
      {"only a partial record", 0, 5, "", 0, true, 5, broken},
      {"101 records", 101, 0, "", 100, true, 178, broken},
      {"150 records and a partial one", 150, 50, "", 100, true, 50 * 178 + 50, broken},
      {"more past the table than a save keeps", 100, (1 << 20) + 1, "", 100, false, 0, broken},
      {"an open refused", 3, 0, "open:VESKO060.dat", 0, false, 0, "患者マスターファイルのopen異常"},
      {"a read that fails", 3, 0, "read:VESKO060.dat:2", 1, false, 0, broken},
      {"a read of the bytes past the table fails", 101, 0, "read:VESKO060.dat:101", 100, false, 0, broken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "VESKO060.dat");
    std::string file;
    if (c.records >= 0) {
      file = all.substr(0, size_t(c.records) * 178) + std::string(c.tail, 'x');
      put("VESKO060.dat", file);
    }
    if (*c.fault) fault(c.fault);
    mjinl::cmt_cls();
    PatientRecord table[PATIENT_SLOTS] = {};
    const PatientFileLoad load = read_all_patients(table, MAX_PATIENTS);
    machine_->state().faults.count = 0;
    EXPECT_EQ(load.records, c.loaded);
    EXPECT_EQ(load.whole, c.whole);
    EXPECT_EQ(load.missing, c.records < 0);
    EXPECT_EQ(message(), c.message);
    ASSERT_EQ(load.tail.size(), c.kept);
    EXPECT_EQ(std::string(load.tail.begin(), load.tail.end()), c.kept ? file.substr(size_t(c.loaded) * 178) : "");
    if (c.loaded) {
      EXPECT_STREQ(table[c.loaded - 1].code, codes[size_t(c.loaded - 1)].c_str());
    }
    EXPECT_EQ(table[c.loaded < 100 ? c.loaded : 100].code[0], 0);
  }
}

TEST_F(LoadersTest, KensaIsALowerBound) {
  put("VESKO060.dat", patients({"AAAA", "CCCC", "EEEE"}));
  patient_count = 3;
  read_file();
  const struct {
    const char* key;
    int32_t pos, found;
  } cases[] = {
      {"CCCC", 1, 2}, {"BBBB", 1, 0}, {"FFFF", 2, 0}, {"AAAA", 0, 1}, {"EEEE", 2, 3}, {"0000", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kensa(c.key), c.pos) << c.key;
    EXPECT_EQ(found_patient, c.found) << c.key;
  }
  patient_count = 0;
  EXPECT_EQ(kensa("CCCC"), 0);
  EXPECT_EQ(found_patient, 0);
}

}  // namespace
