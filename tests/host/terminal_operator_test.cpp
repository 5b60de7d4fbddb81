// The terminal frontend as the operator meets it: what is typed arrives,
// and what is drawn stays where it belongs whatever width the terminal
// gives the characters of ambiguous width.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "host/frontends.h"
#include "host/session.h"
#include "host/terminal.h"
#include "pc98/charset.h"
#include "pc98/machine.h"

#include "demo_pty.h"

namespace {

// pc98 -- pc98demo on a pty; the demo echoes what is typed after "> ".
class DemoOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    pid_ = host_test::start_demo(dir_.path(), 80, 25, &master_);
    ASSERT_GE(pid_, 0);
  }
  void TearDown() override { host_test::stop_demo(pid_, master_); }
  // Reads what the frontend sends until `text` has come (at most 10 s).
  bool wait_for(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (out_.find(text) != std::string::npos) return true;
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, size_t(n));
    }
    return out_.find(text) != std::string::npos;
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // What came since the last call.
  std::string drain(int quiet_ms) {
    for (;;) {
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, quiet_ms) <= 0) break;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, size_t(n));
    }
    std::string s = out_.substr(seen_);
    seen_ = out_.size();
    return s;
  }
  pc98host::TempDataDir dir_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::string out_;
  size_t seen_ = 0;
};

// Letters typed one after the other in the frame's output, whatever cursor
// moves and colours come between them.
std::string letters(const std::string& frame) {
  std::string s;
  for (size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] == '\x1b') {
      size_t j = i + 2;
      while (j < frame.size() && (uint8_t(frame[j]) < 0x40 || uint8_t(frame[j]) > 0x7e)) ++j;
      i = j;
    } else if (uint8_t(frame[i]) >= 0x20) {
      s += frame[i];
    }
  }
  return s;
}

TEST_F(DemoOnPty, ACharacterWithoutACodeLosesOnlyItselfNotTheRestOfTheBurst) {
  ASSERT_TRUE(wait_for(">"));
  drain(300);
  type("AB\xF0\x9F\x98\x80" "CD");  // an emoji has no Shift-JIS code
  drain(500);
  type("\xF0\xA0\xAE\xB7\xE9\x87\x8E");  // 𠮷 has none either, 野 has
  drain(500);
  EXPECT_NE(letters(out_).find("ABCD"), std::string::npos) << out_;
  EXPECT_NE(letters(out_).find("野"), std::string::npos) << out_;
  EXPECT_NE(out_.find('\a'), std::string::npos);  // the lost ones ring the bell
  type("\x1d");
}

// A terminal that draws the characters of ambiguous width the one way or
// the other; overwriting either half of a wide character blanks it whole,
// as terminals do.
struct WidthTerminal {
  explicit WidthTerminal(bool ambiguous_wide) : wide_ambiguous(ambiguous_wide) {}
  bool wide_ambiguous;
  std::vector<std::vector<std::string>> cells =
      std::vector<std::vector<std::string>>(25, std::vector<std::string>(80, " "));
  int col = 0, row = 0;
  int width_of(char32_t uc) const {
    if ((uc >= 0x3000 && uc <= 0x9FFF) || (uc >= 0xFF01 && uc <= 0xFF60)) return 2;
    const bool ambiguous = (uc >= 0x2190 && uc <= 0x21FF) || (uc >= 0x2500 && uc <= 0x25FF) ||
                           (uc >= 0x0391 && uc <= 0x03C9);
    return ambiguous && wide_ambiguous ? 2 : 1;
  }
  void blank_at(int c) {
    auto& line = cells[size_t(row)];
    if (c < 0 || c >= 80) return;
    if (line[size_t(c)].empty() && c > 0) line[size_t(c - 1)] = " ";
    if (c + 1 < 80 && line[size_t(c + 1)].empty()) line[size_t(c + 1)] = " ";
    line[size_t(c)] = " ";
  }
  void feed(const std::string& b) {
    for (size_t i = 0; i < b.size();) {
      const uint8_t c0 = uint8_t(b[i]);
      if (c0 == 0x1b) {
        size_t j = i + 2;
        while (j < b.size() && (uint8_t(b[j]) < 0x40 || uint8_t(b[j]) > 0x7e)) ++j;
        if (b[i + 1] == '[' && j < b.size() && b[j] == 'H') {
          int r = 1, c = 1;
          std::sscanf(b.substr(i + 2, j - i - 2).c_str(), "%d;%d", &r, &c);
          row = std::min(r, 25) - 1;
          col = std::min(c, 80) - 1;
        } else if (b[i + 1] == '[' && j < b.size() && b[j] == 'J') {
          for (auto& line : cells) std::fill(line.begin(), line.end(), " ");
        }
        i = j + 1;
        continue;
      }
      if (c0 < 0x20) {
        ++i;
        continue;
      }
      const size_t len = c0 < 0x80 ? 1 : c0 < 0xE0 ? 2 : c0 < 0xF0 ? 3 : 4;
      char32_t uc = c0;
      if (len == 2) uc = char32_t((c0 & 0x1F) << 6 | (uint8_t(b[i + 1]) & 0x3F));
      if (len == 3)
        uc = char32_t((c0 & 0x0F) << 12 | (uint8_t(b[i + 1]) & 0x3F) << 6 | (uint8_t(b[i + 2]) & 0x3F));
      const int w = width_of(uc);
      if (col + w <= 80) {
        blank_at(col);
        if (w == 2) blank_at(col + 1);
        cells[size_t(row)][size_t(col)] = b.substr(i, len);
        if (w == 2) cells[size_t(row)][size_t(col + 1)] = "";
        col += w;
      }
      if (col > 79) col = 79;  // no wrap: the frontend turns it off
      i += len;
    }
  }
  std::string line(int r) const {
    std::string s;
    for (const auto& c : cells[size_t(r)]) s += c.empty() ? "" : c;
    return s;
  }
};

class AmbiguousWidth : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::setlocale(LC_CTYPE, "C.UTF-8");  // as the frontend runs
    std::string err;
    m_ = pc98::Machine::create_anonymous(&err);
    ASSERT_TRUE(m_) << err;
    for (int r = 0; r < pc98::kRows; ++r)
      for (int c = 0; c < pc98::kCols; ++c) put(c, r, 0x20);
    m_->state().con.fkey_line_shown = 0;
  }
  void put(int c, int r, uint16_t v) {
    const uint16_t off = uint16_t((r * pc98::kCols + c) * 2);
    m_->mem().ww(pc98::kTextCharSeg, off, v);
    m_->mem().ww(pc98::kTextAttrSeg, off, 0xE1);
  }
  void put_jis(int c, int r, uint16_t jis) {  // a double-byte character over two cells
    const uint16_t v = uint16_t(((jis >> 8) - 0x20) | (jis & 0xFF) << 8);
    put(c, r, v);
    put(c + 1, r, uint16_t(v + 0x80));
  }
  std::unique_ptr<pc98::Machine> m_;
  pc98host::TerminalScreen screen_;
};

TEST_P(AmbiguousWidth, ArrowsAndSquaresStayInTheirCellsAndTheRestOfTheRowWithThem) {
  WidthTerminal term(GetParam());
  for (int c = 10; c < 20; ++c) put(c, 3, '.');  // what stood there before
  term.feed(screen_.frame(m_->state()));
  // "■ AB→ C" as a menu line has it: ■ and → are double-byte characters
  // of two cells; 一 is a kanji.
  put_jis(10, 3, 0x2223);  // ■
  put(12, 3, 'A');
  put(13, 3, 'B');
  put_jis(14, 3, 0x222A);  // →
  put(16, 3, 'C');
  put_jis(17, 3, 0x306C);  // 一
  put(19, 3, 'D');
  term.feed(screen_.frame(m_->state()));
  const std::string want_mid = GetParam() ? "■AB→C一D" : "■ AB→ C一D";
  EXPECT_EQ(term.line(3), std::string(10, ' ') + want_mid + std::string(60, ' ')) << term.line(3);
  // A change to the letters after them alone is drawn in its place too.
  put(13, 3, 'X');
  put(16, 3, 'Y');
  term.feed(screen_.frame(m_->state()));
  const std::string want_mid2 = GetParam() ? "■AX→Y一D" : "■ AX→ Y一D";
  EXPECT_EQ(term.line(3), std::string(10, ' ') + want_mid2 + std::string(60, ' ')) << term.line(3);
}

TEST_P(AmbiguousWidth, ABoxLineOfOneCellCharactersDoesNotPushTheRowAlong) {
  WidthTerminal term(GetParam());
  term.feed(screen_.frame(m_->state()));
  uint8_t dash = 0;
  for (int b = 0x80; b <= 0xFF; ++b)
    if (pc98::byte_to_unicode(uint8_t(b)) == U'\u2500') dash = uint8_t(b);
  ASSERT_NE(dash, 0);
  put(5, 7, dash);  // a line and the letters right after it, in one pass
  put(6, 7, 'A');
  put(7, 7, 'B');
  put(8, 7, dash);
  put(9, 7, 'C');
  term.feed(screen_.frame(m_->state()));
  // Whatever width the terminal gives the line, the letters keep their columns.
  EXPECT_EQ(term.cells[7][6], "A") << term.line(7);
  EXPECT_EQ(term.cells[7][7], "B") << term.line(7);
  EXPECT_EQ(term.cells[7][9], "C") << term.line(7);
  EXPECT_EQ(term.cells[7][10], " ") << term.line(7);
}

INSTANTIATE_TEST_SUITE_P(NarrowOrWide, AmbiguousWidth, ::testing::Bool());

std::vector<pc98host::KeyEvent> decode(const std::string& bytes) {
  pc98host::KeyDecoder d;
  std::vector<pc98host::KeyEvent> ev;
  d.feed(bytes, &ev);
  d.flush(&ev);
  return ev;
}

bool is_key(const pc98host::KeyEvent& e, pc98::Key k) {
  return e.kind == pc98host::KeyEvent::Key && e.key == k;
}

TEST(OperatorKeys, RxvtShiftedEditingKeysArriveAndTheDigitsAfterThemToo) {
  using pc98::Key;
  // Shift+Home in rxvt, then the operator types 12 and RETURN.
  auto ev = decode("\x1b[7$12\r");
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_TRUE(is_key(ev[0], Key::ShiftHomeClr));
  EXPECT_EQ(ev[1].kind, pc98host::KeyEvent::Text);
  EXPECT_EQ(ev[1].text, "12");
  EXPECT_TRUE(is_key(ev[2], Key::Return));
  ev = decode("\x1b[2$\x1b[3$\x1b[5$\x1b[6$\x1b[8$");  // Shift with Ins, Del, Page Up/Down, End
  ASSERT_EQ(ev.size(), 5u);
  EXPECT_TRUE(is_key(ev[0], Key::Ins));
  EXPECT_TRUE(is_key(ev[1], Key::Del));
  EXPECT_TRUE(is_key(ev[2], Key::RollDown));
  EXPECT_TRUE(is_key(ev[3], Key::RollUp));
  EXPECT_TRUE(is_key(ev[4], Key::Help));
  ev = decode("\x1b[7^\x1b[a\x1b[d\x1bOb");  // Ctrl+Home, Shift+Up, Shift+Left, Ctrl+Down
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_TRUE(is_key(ev[0], Key::HomeClr));
  EXPECT_TRUE(is_key(ev[1], Key::Up));
  EXPECT_TRUE(is_key(ev[2], Key::Left));
  EXPECT_TRUE(is_key(ev[3], Key::Down));
}

TEST(OperatorKeys, AKeyTypedIntoABrokenSequenceIsNotSwallowed) {
  using pc98::Key;
  auto ev = decode("\x1b[1\r");  // the rest of the sequence never came
  ASSERT_FALSE(ev.empty());
  EXPECT_TRUE(is_key(ev.back(), Key::Return));
  ev = decode("\x1b[2\t5");
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_TRUE(is_key(ev[0], Key::Tab));
  EXPECT_EQ(ev[1].text, "5");
}

}  // namespace
