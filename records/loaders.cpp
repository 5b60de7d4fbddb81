#include "records/loaders.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "records/file_msg.h"
#include "records/pick_list.h"
#include "records/search.h"

namespace records {

namespace dos = pc98::dos;

masters::JointMotionRecord SETU[masters::kJointRows];
masters::BasicMasterRecord KI_M;
PatientRecord KAN_BUF[PATIENT_SLOTS];
int32_t patient_count = 0;
int16_t code_field_type = 0;
int32_t found_patient = 0;
char S[kCodeLen + 1];

namespace {

// The data-file stream, open only inside a loader.
dos::File* fp = nullptr;

void load_error(const char* utf8) { file_error(pc98::sj(utf8)); }

void close_fp() {
  if (fp != nullptr) dos::fclose(fp);
  fp = nullptr;
}

// Record i of `size` bytes from the open stream into dest; on failure the
// message, and the stream is closed.
bool read_record(int32_t i, void* dest, size_t size, const char* error) {
  if (fp == nullptr) return false;
  // Offsets are formed in 32 bits; a record beyond them cannot be sought.
  // A record read only in part is not taken: the slot keeps what it held.
  uint8_t got[sizeof(PatientRecord)];
  static_assert(sizeof got >= sizeof(masters::JointMotionRecord));
  bool ok = i >= 0 && size <= sizeof got && int64_t(i) * int64_t(size) <= INT32_MAX &&
            dos::fseek(fp, long(i) * long(size), SEEK_SET) == 0 &&
            dos::fread(got, size, 1, fp) == 1;
  if (ok) std::memcpy(dest, got, size);
  if (!ok) {
    load_error(error);
    close_fp();
  }
  return ok;
}

// The basic master into KI_M; false when the joint master must not be read.
bool ki_read() {
  fp = dos::fopen("VESKO010.dat", "rb");
  if (fp == nullptr) {
    load_error("基本マスターファイルの異常です");
    return false;
  }
  if (dos::fread(&KI_M, sizeof KI_M, 1, fp) != 1) {
    load_error("基本マスターファイルが異常です");
    close_fp();
    return false;
  }
  close_fp();
  return true;
}

// The normal value (bytes 22-25) right-justified: at most 4 moves while its
// last byte is a blank; a NUL or any other byte there stops at once.
void justify_normal_value(masters::JointMotionRecord& r) {
  for (int moves = 0; moves < 4 && r.normal_value[3] == ' '; ++moves) {
    std::memmove(r.normal_value + 1, r.normal_value, 3);
    r.normal_value[0] = ' ';
  }
}

// The display text keeps 12 bytes of the name: a double-byte character
// that the cut would divide gives way to a blank, so that no half of one
// is ever shown and the text keeps its width.
void keep_whole_characters(masters::JointMotionRecord& r) {
  int i = 0;
  while (i < 12 && r.name[i] != 0) i += pc98::sjis_lead(uint8_t(r.name[i])) ? 2 : 1;
  if (i > 12) r.name[11] = ' ';
}

// A NUL behind each text the master list prints: the name cut to 14 bytes,
// the two codes and the normal value ended by the byte after each.
void end_list_texts(masters::JointMotionRecord& r) {
  auto* b = reinterpret_cast<uint8_t*>(&r);
  b[14] = b[19] = b[21] = b[26] = 0;
}

}  // namespace

bool setu_yomi(int32_t i) {
  if (i < 0 || i >= masters::kJointRows) return false;
  return read_record(i, &SETU[i], sizeof SETU[i], "関節マスターファイルが異常です");
}

void setu_read_file(const LoaderOptions& options) {
  if (options.basic_master && !ki_read()) return;
  fp = dos::fopen("vesko020.dat", "rb");
  if (fp == nullptr) {
    load_error("関節マスターファイルのopen異常");
    return;
  }
  for (int32_t i = 0; i < masters::kJointRows; ++i) {
    if (!setu_yomi(i)) return;  // the records not read keep what they held
    masters::JointMotionRecord& r = SETU[i];
    if (options.justify_normal) justify_normal_value(r);
    if (options.end_texts) end_list_texts(r);
    if (options.normal_into_name) {
      keep_whole_characters(r);
      std::memcpy(r.name + 12, r.normal_value, 4);
    }
    if (options.nul_after_text) r.reserved1[0] = 0;
  }
  close_fp();
}

int32_t ix_read(std::span<mjinl::InputField> fields) {
  int d = 0;
  if (!mjinl::read_front_end_choice(&d)) return 0;
  mjinl::apply_front_end_choice(fields, d);
  code_field_type = int16_t(d);

  const DecimalFile count = read_decimal_file("VESKO061.dat", 6);
  if (!count.opened) {
    load_error("患者インデックスを先に登録して下さい");
    return 0;
  }
  return table_count(count);
}

int32_t table_count(const DecimalFile& count) {
  // A count that is no number is damage: no patient, with the message the
  // registry shows for a count that disagrees with the patient file.
  if (!count.number || count.value < 0) {
    load_error("患者インデックスファイルが異常です");
    return 0;
  }
  // A damaged or foreign count never makes the table larger than its slots.
  return count.value > PATIENT_SLOTS ? PATIENT_SLOTS : count.value;
}

bool yomi(int32_t i) {
  if (i < 0 || i >= PATIENT_SLOTS) return false;
  return read_record(i, &KAN_BUF[i], sizeof KAN_BUF[i], "患者マスターファイルが異常です");
}

void read_file() {
  if (patient_count > PATIENT_SLOTS) patient_count = PATIENT_SLOTS;
  fp = dos::fopen("VESKO060.dat", "rb");
  if (fp == nullptr) {
    load_error("患者マスターファイルのopen異常");
    patient_count = 0;
    return;
  }
  for (int32_t i = 0; i < patient_count; ++i) {
    if (!yomi(i)) {
      patient_count = i;
      return;
    }
  }
  close_fp();
}

int32_t kensa(const char* key) { return records::kensa(KAN_BUF, patient_count, key, &found_patient); }

int32_t choose_patient(char* text, int column, int row, int len) {
  show_search_key(text, S, column, row, len);
  int32_t pos = kensa(S);
  if (found_patient != 0) return pos;
  if (patient_count < 1) {
    mjinl::fukki();
    mjinl::color("0", "00");
    mjinl::print(column, row, text, len);
    return -1;
  }
  const PickTable table{KAN_BUF, sizeof(PatientRecord), offsetof(PatientRecord, name), patient_count};
  const PickListStyle style{column, row, patient_marker(), 8, patient_header1(), code_header2(), true};
  PickResult r = pick_list(table, style, pos);
  found_patient = r.index + 1;
  mjinl::fukki();
  mjinl::color("0", "00");
  return r.index;
}

}  // namespace records
