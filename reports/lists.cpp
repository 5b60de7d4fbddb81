// The print run of the master printer and its six lists.
#include <cstring>

#include "console/mjinl.h"
#include "pc98/charset.h"
#include "pc98/dos.h"
#include "records/code_tables.h"
#include "records/loaders.h"
#include "reports/maspri.h"
#include "reports/printer.h"
#include "reports/report_text.h"

namespace reports::maspri {

namespace dos = pc98::dos;
using masters::CodeMasterRecord;

namespace {

// The label of a value, from a table of fixed texts: a value outside the
// table prints the table's blank entry, whose width is the same.
template <size_t N>
const char* label(const char* const (&table)[N], int value, const char* outside) {
  return value >= 0 && value < int(N) ? table[value] : outside;
}

const char* group_label(int v) {
  static const char* const t[] = {"      ",           pc98::sj("上肢　"), pc98::sj("手指　"),
                                  pc98::sj("下肢　"), pc98::sj("足趾　"), pc98::sj("体幹等")};
  return label(t, v, t[0]);
}

const char* kind_label(int v) {
  static const char* const t[] = {"      ",           pc98::sj("屈曲系"), pc98::sj("伸展系"),
                                  pc98::sj("外転系"), pc98::sj("内転系"), pc98::sj("外旋系"),
                                  pc98::sj("内旋系"), pc98::sj("その他")};
  return label(t, v, t[0]);
}

const char* sex_label(int v) {
  static const char* const t[] = {"    ", pc98::sj("男性"), pc98::sj("女性")};
  return label(t, v, t[0]);
}

const char* inout_label(int v) {
  static const char* const t[] = {"    ", pc98::sj("入院"), pc98::sj("外来")};
  return label(t, v, t[0]);
}

const char* fep_label(int v) {
  static const char* const t[] = {pc98::sj("未使用  "), pc98::sj("ＡＴＯＫ"), pc98::sj("ＶＪＥ　"),
                                  pc98::sj("その他　"), pc98::sj("　　　　")};
  return label(t, v, t[4]);
}

template <size_t W>
int value_of(const char (&field)[W]) {
  return decimal_value(field, W);
}

void rule(int n) {
  for (int i = 0; i < n; ++i) dos::fputc('-', fpo);
  dos::fputs("\n", fpo);
}

// The name of a code in a code table: the first of slots 0-19 whose code
// equals it (as texts over at most 4 bytes), else the fallback of slot 20.
const CodeMasterRecord& code_entry(const CodeMasterRecord* table, const char* code) {
  for (int i = 0; i < records::MASTER_SLOTS; ++i)
    if (std::strncmp(table[i].code, code, 4) == 0) return table[i];
  return table[records::OTHER_SLOT];
}

// The three code tables: one list, the members differing in their table and
// their two heading lines.
struct CodeList {
  const CodeMasterRecord* table;
  const char* title;
  const char* header;
};

void code_list(const CodeList& m) {
  dos::fputs(m.title, fpo);
  dos::fputs(m.header, fpo);
  rule(31);
  for (int i = 0; i < records::MASTER_SLOTS; ++i) {
    const CodeMasterRecord& r = m.table[i];
    dos::fprintf(fpo, " %4s %18s    %-8s\n", field_text(r.code).s, field_text(r.name).s, field_text(r.class_code).s);
  }
  rule(31);
  dos::fputs("\f", fpo);
}

void printouts() {
  static void (*const lists[kLists])() = {kihon_insatu,   kansetu_insatu, syokusyu_insatu,
                                          byoumei_insatu, jusinka_insatu, kanja_insatu};
  for (int k = 0; k < kLists; ++k)
    if (print_choice[k][0] == '1') lists[k]();
}

}  // namespace

void kihon_insatu() {
  const masters::BasicMasterRecord& ki = records::KI_M;
  dos::fputs(pc98::sj("[ D.U.Z.of Morvantis ] 【基本マスター】\n\n"), fpo);
  dos::fputs(pc98::sj("病院・施設名 "), fpo);
  dos::fprintf(fpo, pc98::sj("【%s】\n\n"), field_text(ki.facility_name).s);
  dos::fputs(pc98::sj("　　　個人名 "), fpo);
  dos::fprintf(fpo, pc98::sj("【%s】\n\n"), field_text(ki.person_name).s);
  dos::fputs(pc98::sj("　　使用漢字 "), fpo);
  dos::fprintf(fpo, pc98::sj("【%s】\n"), fep_label(value_of(ki.fep_choice)));
  dos::fputs("\f", fpo);
}

void kansetu_insatu() {
  dos::fputs(pc98::sj("[ D.U.Z.of Morvantis ] 【関節マスター】\n\n"), fpo);
  dos::fputs(pc98::sj(" №     関節運動名      肢別分類　 運動種    [正常値]\n"), fpo);
  rule(53);
  for (int i = 0; i < masters::kJointRows; ++i) {
    const masters::JointMotionRecord& r = records::SETU[i];
    // The loader ended each text by the byte behind it.
    int g = decimal_value(&r.group_code, 1);
    int k = decimal_value(&r.kind_code, 1);
    dos::fprintf(fpo, "%3d %18s %1d %-8s %1d %-8s [ %4s]\n", i + 1, field_text(r.name).s, g, group_label(g), k,
                 kind_label(k), field_text(r.normal_value).s);
  }
  rule(53);
  dos::fputs("\f", fpo);
}

void syokusyu_insatu() {
  code_list({records::SYO, pc98::sj("[ D.U.Z.of Morvantis ] 【職種マスター】\n\n"),
             pc98::sj(" CODE     職種名          分類\n")});
}
void byoumei_insatu() {
  code_list({records::BYO, pc98::sj("[ D.U.Z.of Morvantis ] 【病名マスター】\n\n"),
             pc98::sj(" CODE     病　名          分類\n")});
}
void jusinka_insatu() {
  code_list({records::KA, pc98::sj("[ D.U.Z.of Morvantis ] 【受診科マスター】\n\n"),
             pc98::sj(" CODE    受診科名         分類\n")});
}

void kanja_insatu() {
  dos::fputs(pc98::sj("[ D.U.Z.of Morvantis ] 【患者マスター】\n\n"), fpo);
  rule(73);
  for (int32_t i = 0; i < patient_count && i < records::PATIENT_SLOTS; ++i) {
    const records::PatientRecord& p = DAT_BUF[i];
    // The cuts never divide a double-byte character: one that would be cut
    // in two is left out, and the width of the field stays.
    dos::fprintf(fpo, pc98::sj("CODE:%4s    ｶﾙﾃ№:%8s   ﾌﾘｶﾞﾅ:%12s  \n"), field_text(p.code).s, field_text(p.chart_no).s,
                 cut_text(p.reading, 12).s);
    dos::fprintf(fpo, pc98::sj("【%14s】 %4s   生年月日:%8s \n"), cut_text(p.name, 14).s, sex_label(value_of(p.sex)),
                 field_text(p.birth_date).s);
    const CodeMasterRecord& occupation = code_entry(records::SYO, field_text(p.occupation_code).s);
    const CodeMasterRecord& disease = code_entry(records::BYO, field_text(p.disease_code).s);
    const CodeMasterRecord& department = code_entry(records::KA, field_text(p.department_code).s);
    dos::fprintf(fpo, pc98::sj("職種:%18s "), field_text(occupation.name).s);
    dos::fprintf(fpo, pc98::sj("病名:%18s "), field_text(disease.name).s);
    dos::fprintf(fpo, pc98::sj("受診科:%18s\n"), field_text(department.name).s);
    dos::fprintf(fpo, pc98::sj("主治医:%15s  "), cut_text(p.doctor, 14).s);
    dos::fprintf(fpo, pc98::sj("発病月日:%8s  "), field_text(p.onset_date).s);
    dos::fprintf(fpo, "%4s ", inout_label(value_of(p.inout)));
    dos::fprintf(fpo, pc98::sj("入院月日:%8s\n"), field_text(p.admission_date).s);
    dos::fprintf(fpo, pc98::sj("［%60s］\n\n"), field_text(p.comment).s);
  }
  rule(73);
  dos::fputs("\f", fpo);
}

void insatu() {
  reports::print_run({pc98::sj("マスターファイル印刷中"), pc98::sj("印刷は終了しました　　"), printouts, nullptr}, prn_f);
}

}  // namespace reports::maspri
