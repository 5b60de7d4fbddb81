/*
 * Turns the text of a form source into a ScreenForm and a list of declared fields, stopping at the
 * first error. The compiler walks the text line by line and hands each line to the handler its
 * first word selects, or to the text-row handler while a text block is open. Handlers check what a
 * line can show by itself and write straight into the output. Checks that depend on the line mode
 * or on the finished text wait until the whole source has been read.
 */
#include "forms/formsrc.h"

#include <charconv>
#include <sstream>

#include "pc98/charset.h"

namespace forms {

namespace {

using formview::kFormCols;
using formview::kFormRows;

struct Failure {
  int line = 0, col = 0;
  std::string what;
};

// One code point from UTF-8 at s[i]; advances i. Returns false on a byte
// sequence that is not UTF-8.
bool next_utf8(std::string_view s, size_t& i, char32_t* out) {
  const auto b0 = uint8_t(s[i]);
  // The leading bits give the length: 0 is one byte, 110 two, 1110 three, 11110 four. A
  // continuation byte in first place gets 0 and is refused.
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return false;
  char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) {
    const auto b = uint8_t(s[i + k]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  // The smallest value each length may carry, so overlong forms fail: C0 80 decodes to 0, below
  // 0x80. Surrogates are refused as well.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  i += len;
  *out = c;
  return true;
}

std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> w;
  std::istringstream in{std::string(line)};
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

bool number(const std::string& t, int* v) {
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), *v);
  // The whole word must be consumed, so "12x" fails, as do an empty word and a value that
  // overflows int. A minus sign is accepted, which is why callers test for negative values
  // themselves.
  return ec == std::errc() && p == t.data() + t.size();
}

// "n" or "n-m", within 0..max.
bool range(const std::string& t, int max, int* a, int* b) {
  // "3-7" gives 3 and 7. "-3" has an empty part before the dash and fails.
  const auto dash = t.find('-');
  if (dash == std::string::npos) {
    if (!number(t, a)) return false;
    *b = *a;
  } else if (!number(t.substr(0, dash), a) || !number(t.substr(dash + 1), b)) {
    return false;
  }
  return *a >= 0 && *a <= *b && *b <= max;
}

constexpr const char* kColourNames[8] = {"black", "blue",   "red",    "magenta",
                                         "green", "cyan",   "yellow", "white"};

// Digital colour 0-7 (bit 0 blue, bit 1 red, bit 2 green).
bool colour(const std::string& t, bool digits, int* c) {
  for (int i = 0; i < 8; ++i)
    if (t == kColourNames[i]) return *c = i, true;
  // Digits count only where the caller allows them: box lines do, attr lines take names alone.
  return digits && number(t, c) && *c >= 0 && *c <= 7;
}

class Compiler {
 public:
  explicit Compiler(FormSource* out) : out_(out) {
    *out_ = FormSource{};
    auto& f = out_->form;
    // The initial form has hidden attributes; without this, text that no attr line covers would
    // not be shown.
    for (auto& a : f.cell_attributes) a = formview::kWhiteAttr;
  }

  bool run(std::string_view text, Failure* fail) {
    size_t pos = 0;
    int line_no = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      if (nl == std::string_view::npos) nl = text.size();
      std::string_view line = text.substr(pos, nl - pos);
      // The file is read in binary, so CR LF sources still carry their CR here.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++line_no;
      if (!one_line(line, line_no, fail)) return false;
      if (nl == text.size()) break;
      pos = nl + 1;
    }
    if (in_text_) return failed(fail, line_no, 1, "the text block has no \"end\"");
    if (!have_lines_) return failed(fail, line_no, 1, "no \"lines 25\" or \"lines 20\"");
    return finish(fail);
  }

 private:
  static bool failed(Failure* f, int line, int col, std::string what) {
    *f = {line, col, std::move(what)};
    return false;
  }

  bool one_line(std::string_view line, int no, Failure* fail) {
    // Inside the block only rows and "end" are accepted; blank lines and comments are errors. Text
    // rows therefore lie on consecutive source lines, which finish relies on to compute a line
    // number.
    if (in_text_) {
      if (!line.empty() && line[0] == '|') return text_row(line, no, fail);
      if (words(line) == std::vector<std::string>{"end"}) {
        in_text_ = false;
        return true;
      }
      return failed(fail, no, 1, "a text row begins with '|'; the block ends with \"end\"");
    }
    const auto w = words(line);
    if (w.empty() || w[0][0] == '#') return true;
    if (w[0] == "lines") return lines(w, no, fail);
    if (w[0] == "text") {
      if (text_seen_) return failed(fail, no, 1, "a second text block");
      // text_seen_ stays set after "end" clears in_text_, and so a second block is caught.
      text_seen_ = in_text_ = true;
      return true;
    }
    if (w[0] == "attr") return attr(w, no, fail);
    if (w[0] == "box") return box(w, no, fail);
    if (w[0] == "field") return field(line, w, no, fail);
    return failed(fail, no, 1, "unknown line \"" + w[0] + "\"");
  }

  bool lines(const std::vector<std::string>& w, int no, Failure* fail) {
    if (w.size() != 2 || (w[1] != "25" && w[1] != "20"))
      return failed(fail, no, 1, "\"lines 25\" or \"lines 20\"");
    out_->form.line_mode = w[1] == "25" ? formview::kLineMode25 : formview::kLineMode20;
    have_lines_ = true;
    return true;
  }

  bool text_row(std::string_view line, int no, Failure* fail) {
    // The limit is 23 even for a 20-line form, because the "lines" line may still follow.
    if (row_ >= kFormRows) return failed(fail, no, 1, "more than 23 text rows");
    if (row_ == 0) first_row_line_ = no;
    int col = 0;
    int src_col = 2;  // the column after the '|'
    // Three positions advance at different rates: i by UTF-8 bytes, src_col by characters, col by
    // screen cells. After one three-byte full-width character they stand at 4, 3 and 2.
    for (size_t i = 1; i < line.size(); ++src_col) {
      char32_t c = 0;
      if (!next_utf8(line, i, &c)) return failed(fail, no, src_col, "not UTF-8");
      if (c < 0x20 || c == 0x7F) return failed(fail, no, src_col, "a control character");
      const uint16_t sjis = pc98::unicode_to_sjis(c);
      if (sjis == 0)
        return failed(fail, no, src_col,
                      "a character without a form in CP932 or among the PC-98 characters");
      const int width = sjis < 0x100 ? 1 : 2;
      // A full-width character may not be split at the edge: at column 79 it would need 81
      // columns.
      if (col + width > kFormCols)
        return failed(fail, no, src_col, "the text does not fit 80 columns");
      auto& f = out_->form;
      if (width == 1) {
        f.code(col, row_) = sjis;
      } else {
        // Both cells carry the second JIS byte on top; the right one has 0x80 added below. JIS
        // 0x3441 becomes 0x4114 and 0x4194.
        const auto pair = formview::cells_of_jis(pc98::sjis_to_jis(sjis));
        f.code(col, row_) = pair.left;
        f.code(col + 1, row_) = pair.right;
      }
      col += width;
    }
    ++row_;
    return true;
  }

  bool attr(const std::vector<std::string>& w, int no, Failure* fail) {
    int r1, r2, c1, c2, c;
    if (w.size() < 4 || !range(w[1], kFormRows - 1, &r1, &r2) ||
        !range(w[2], kFormCols - 1, &c1, &c2) || !colour(w[3], false, &c))
      return failed(fail, no, 1, "attr ROWS COLS COLOUR [reverse] [blink]");
    // The colour sits in the top three bits: white is 7 << 5 | 1 = 0xE1, and red with reverse is
    // 0x45.
    uint8_t a = uint8_t(c << 5 | 0x01);
    for (size_t i = 4; i < w.size(); ++i) {
      if (w[i] == "reverse") a |= 0x04;
      else if (w[i] == "blink") a |= 0x02;
      else return failed(fail, no, 1, "unknown attribute \"" + w[i] + "\"");
    }
    // Where attr lines overlap, the later one replaces the whole attribute, reverse and blink
    // included.
    for (int r = r1; r <= r2; ++r)
      for (int col = c1; col <= c2; ++col) out_->form.attr(col, r) = a;
    return true;
  }

  bool box(const std::vector<std::string>& w, int no, Failure* fail) {
    // The index is stored as fill_kind, so the order must match FillKind.
    static constexpr const char* kKinds[4] = {"solid", "checker", "dots", "outline"};
    int v[4], line, fill, kind = -1;
    bool ok = w.size() == 8;
    // ok guards each access to w, so a line with too few words is never indexed past its end.
    for (int i = 0; ok && i < 4; ++i) ok = number(w[1 + i], &v[i]);
    ok = ok && colour(w[5], true, &line) && colour(w[6], true, &fill);
    for (int k = 0; ok && k < 4; ++k)
      if (w[7] == kKinds[k]) kind = k;
    if (!ok || kind < 0)
      return failed(fail, no, 1, "box COL1 ROW1 COL2 ROW2 LINE FILL solid|checker|dots|outline");
    if (v[0] < 0 || v[0] > v[2] || v[2] >= kFormCols || v[1] < 0 || v[1] > v[3] ||
        v[3] >= kFormRows)
      return failed(fail, no, 1, "the box lies outside the form");
    auto& f = out_->form;
    // box_count is a uint8_t; one more box would wrap it to 0.
    if (f.box_count == 255) return failed(fail, no, 1, "more than 255 boxes");
    f.form_box[f.box_count++] = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3]),
                                 uint8_t(line), uint8_t(fill), uint8_t(kind)};
    // Kept in step with form_box, so that entry i is the source line of box i.
    box_lines_.push_back(no);
    return true;
  }

  // Only records the declaration; nothing is written to the form.
  bool field(std::string_view line, const std::vector<std::string>& w, int no, Failure* fail) {
    FieldDecl d;
    d.line = no;
    bool ok = w.size() >= 4 && number(w[1], &d.col) && number(w[2], &d.row);
    // "12x3" is 12 wide and 3 high; a plain "12" keeps the default height of 1.
    if (ok) {
      const auto x = w[3].find('x');
      ok = x == std::string::npos
               ? number(w[3], &d.width)
               : number(w[3].substr(0, x), &d.width) && number(w[3].substr(x + 1), &d.height);
    }
    if (!ok || d.width < 1 || d.height < 1)
      return failed(fail, no, 1, "field COL ROW WIDTH[xHEIGHT] what lies there");
    if (d.col < 0 || d.col + d.width > kFormCols || d.row < 0 || d.row + d.height > kFormRows)
      return failed(fail, no, 1, "the field lies outside the form");
    // What lies there: the rest of the line after the fourth word.
    size_t at = 0;
    // Each pass skips blanks and then a word, leaving at behind the fourth word. If the line ends
    // there, at becomes npos, stays npos through the later searches and gives an empty
    // description.
    for (int k = 0; k < 4; ++k) {
      at = line.find_first_not_of(" \t", at);
      at = line.find_first_of(" \t", at);
    }
    at = line.find_first_not_of(" \t", at);
    d.what = at == std::string_view::npos ? "" : std::string(line.substr(at));
    out_->fields.push_back(std::move(d));
    return true;
  }

  // Runs last because the line mode, the text and the fields may come in any order.
  bool finish(Failure* fail) {
    const auto& f = out_->form;
    const int shown = f.shown_rows();
    if (row_ > shown)
      return failed(fail, first_row_line_ + shown, 1,
                    "text row " + std::to_string(shown) + " is not shown in a 20-line form");
    // row2 is inclusive, hence >=; the field test below compares an exclusive end and uses >.
    for (int i = 0; i < f.box_count; ++i)
      if (f.form_box[i].row2 >= shown)
        return failed(fail, box_lines_[i], 1, "the box reaches rows that are not shown");
    for (const auto& d : out_->fields) {
      if (d.row + d.height > shown)
        return failed(fail, d.line, 1, "the field lies on rows that are not shown");
      // Typed spaces pass, since a space is stored as kBlankCell.
      for (int r = d.row; r < d.row + d.height; ++r)
        for (int c = d.col; c < d.col + d.width; ++c)
          if (f.code(c, r) != formview::kBlankCell)
            return failed(fail, d.line, 1,
                          "the field (" + d.what + ") is not blank at column " +
                              std::to_string(c) + ", row " + std::to_string(r));
    }
    return true;
  }

  FormSource* out_;
  bool have_lines_ = false, text_seen_ = false, in_text_ = false;
  int row_ = 0;
  int first_row_line_ = 0;
  std::vector<int> box_lines_;
};

}  // namespace

// On failure *out may hold a partly built form; *error is set only then.
bool compile_form(std::string_view text, const std::string& name, FormSource* out,
                  std::string* error) {
  Compiler c(out);
  Failure f;
  if (c.run(text, &f)) return true;
  *error = name + ":" + std::to_string(f.line) + ":" + std::to_string(f.col) + ": " + f.what;
  return false;
}

}  // namespace forms
