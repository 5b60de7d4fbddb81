// Character codes of the machine.
//
// Double-byte characters go through glibc iconv's CP932 tables, which hold
// the NEC rows (87h 40h-9Ch: circled numbers, №, ...) and the IBM extensions.
// What CP932 lacks but the PC-98 showed comes from the small tables below.
//
// Table of the PC-98 double-byte characters that CP932 lacks:
//   86h BAh  the symbol of the RETURN key     -> U+21B5 DOWNWARDS ARROW WITH CORNER LEFTWARDS
//
// One-byte codes, as the terminal and the text dumps show them:
//   00h            blank (a cleared cell)
//   01h-1Fh        U+2401-U+241F, the Unicode control pictures
//   20h-7Eh        ASCII (5Ch stays the backslash, 7Eh the tilde, as in CP932)
//   7Fh            U+2421 (control picture of DEL)
//   A0h            blank
//   A1h-DFh        half-width katakana U+FF61-U+FF9F
//   80h-9Fh, E0h-FFh  the PC-98 one-byte graphic characters, nearest Unicode:
//     80h-87h  lower blocks 1/8 .. 8/8        U+2581-U+2588
//     88h-8Eh  left blocks 1/8 .. 7/8         U+258F down to U+2589
//     8Fh ┼  90h ┴  91h ┬  92h ┤  93h ├  94h ▔  95h ─  96h │  97h ▕
//     98h ┌  99h ┐  9Ah └  9Bh ┘  9Ch ╭  9Dh ╮  9Eh ╰  9Fh ╯
//     E0h ═  E1h ╞  E2h ╪  E3h ╡  E4h ◢  E5h ◣  E6h ◥  E7h ◤
//     E8h ♠  E9h ♥  EAh ♦  EBh ♣  ECh ●  EDh ○  EEh ╱  EFh ╲
//     F0h ╳  F1h 円 F2h 年 F3h 月 F4h 日 F5h 時 F6h 分 F7h 秒
//     F8h-FBh  blank   FCh ＼ (shown as the backslash)   FDh-FFh blank
#include "pc98/charset.h"

#include <iconv.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "pc98/state.h"

namespace pc98 {

namespace {

struct Pc98Extra {
  uint16_t sjis;
  char32_t uc;
};
constexpr Pc98Extra kPc98Extra[] = {
    {0x86BA, U'\u21B5'},  // RETURN key symbol of the pick lists
};

constexpr char32_t kGraphic80[32] = {
    U'\u2581', U'\u2582', U'\u2583', U'\u2584', U'\u2585', U'\u2586', U'\u2587', U'\u2588',
    U'\u258F', U'\u258E', U'\u258D', U'\u258C', U'\u258B', U'\u258A', U'\u2589', U'\u253C',
    U'\u2534', U'\u252C', U'\u2524', U'\u251C', U'\u2594', U'\u2500', U'\u2502', U'\u2595',
    U'\u250C', U'\u2510', U'\u2514', U'\u2518', U'\u256D', U'\u256E', U'\u2570', U'\u256F',
};
constexpr char32_t kGraphicE0[32] = {
    U'\u2550', U'\u255E', U'\u256A', U'\u2561', U'\u25E2', U'\u25E3', U'\u25E5', U'\u25E4',
    U'\u2660', U'\u2665', U'\u2666', U'\u2663', U'\u25CF', U'\u25CB', U'\u2571', U'\u2572',
    U'\u2573', U'\u5186', U'\u5E74', U'\u6708', U'\u65E5', U'\u6642', U'\u5206', U'\u79D2',
    U' ',      U' ',      U' ',      U' ',      U'\\',     U' ',      U' ',      U' ',
};

// iconv descriptors are not safe for use by two threads at once.
std::mutex g_iconv_mutex;

iconv_t open_cd(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) {
    std::fprintf(stderr, "pc98: iconv cannot convert %s to %s\n", from, to);
    std::abort();
  }
  return cd;
}

// Converts one character; returns the bytes written, 0 when it has no form.
size_t convert(iconv_t cd, const char* in, size_t inlen, char* out, size_t outcap) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* ip = const_cast<char*>(in);
  char* op = out;
  size_t il = inlen, ol = outcap;
  if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0) return 0;
  return size_t(op - out);
}

// Unicode of every double-byte Shift-JIS code, built once on first use.
struct DoubleByteTable {
  std::array<char32_t, 0x10000> uc{};
  DoubleByteTable() {
    std::lock_guard<std::mutex> lock(g_iconv_mutex);
    iconv_t cd = open_cd("UTF-32LE", "CP932");
    for (int s1 = 0x81; s1 <= 0xFC; ++s1) {
      if (!sjis_lead(uint8_t(s1))) continue;
      for (int s2 = 0x40; s2 <= 0xFC; ++s2) {
        if (!sjis_trail(uint8_t(s2))) continue;
        char in[2] = {char(s1), char(s2)};
        unsigned char out[8];
        if (convert(cd, in, 2, reinterpret_cast<char*>(out), sizeof out) != 4) continue;
        char32_t c = char32_t(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24);
        if (c >= 0xE000 && c <= 0xF8FF) continue;  // user-defined area: nothing to show
        uc[size_t(s1 << 8 | s2)] = c;
      }
    }
    iconv_close(cd);
    for (const auto& e : kPc98Extra) uc[e.sjis] = e.uc;
  }
};

const DoubleByteTable& dbcs() {
  static const DoubleByteTable table;
  return table;
}

// Decodes one UTF-8 character at s[i]; returns its length, 0 when malformed.
size_t decode_utf8(std::string_view s, size_t i, char32_t* out) {
  auto b = [&](size_t k) { return uint8_t(s[k]); };
  uint8_t c = b(i);
  size_t len;
  char32_t v;
  if (c < 0x80) {
    *out = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, v = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, v = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, v = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    v = v << 6 | (b(i + k) & 0x3F);
  }
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *out = v;
  return len;
}

}  // namespace

uint16_t sjis_to_jis(uint16_t sjis) {
  unsigned s1 = sjis >> 8, s2 = sjis & 0xFF;
  unsigned j1 = s1 < 0xA0 ? 2 * (s1 - 0x71) + 1 : 2 * (s1 - 0xB1) + 1;
  if (s2 > 0x7F) --s2;
  unsigned j2;
  if (s2 >= 0x9E) {
    j2 = s2 - 0x7D;
    ++j1;
  } else {
    j2 = s2 - 0x1F;
  }
  return uint16_t((j1 & 0xFF) << 8 | (j2 & 0xFF));
}

uint16_t jis_to_sjis(uint16_t jis) {
  unsigned j1 = jis >> 8, j2 = jis & 0xFF;
  unsigned s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  unsigned s2;
  if (j1 & 1)
    s2 = j2 + (j2 >= 0x60 ? 0x20 : 0x1F);
  else
    s2 = j2 + 0x7E;
  return uint16_t((s1 & 0xFF) << 8 | (s2 & 0xFF));
}

char32_t sjis_to_unicode(uint16_t sjis) {
  if (!sjis_lead(uint8_t(sjis >> 8)) || !sjis_trail(uint8_t(sjis))) return 0;
  return dbcs().uc[sjis];
}

char32_t byte_to_unicode(uint8_t b) {
  if (b == 0x00 || b == 0xA0) return U' ';
  if (b < 0x20) return char32_t(0x2400 + b);
  if (b < 0x7F) return b;
  if (b == 0x7F) return U'\u2421';
  if (b < 0xA0) return kGraphic80[b - 0x80];
  if (b < 0xE0) return char32_t(0xFF61 + (b - 0xA1));
  return kGraphicE0[b - 0xE0];
}

uint16_t unicode_to_sjis(char32_t c) {
  if (c < 0x80) return uint16_t(c);
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  std::string in;
  append_utf8(in, c);
  unsigned char out[4];
  size_t n;
  {
    std::lock_guard<std::mutex> lock(g_iconv_mutex);
    static iconv_t cd = open_cd("CP932", "UTF-8");
    n = convert(cd, in.data(), in.size(), reinterpret_cast<char*>(out), sizeof out);
  }
  if (n == 1) return out[0];
  if (n == 2 && !(out[0] >= 0xF0 && out[0] <= 0xF9)) return uint16_t(out[0] << 8 | out[1]);
  for (const auto& e : kPc98Extra)
    if (e.uc == c) return e.sjis;
  for (int i = 0; i < 32; ++i) {
    if (kGraphic80[i] == c) return uint16_t(0x80 + i);
    if (kGraphicE0[i] == c && c != U' ' && c != U'\\') return uint16_t(0xE0 + i);
  }
  return 0;
}

bool utf8_to_sjis(std::string_view utf8, std::string* out, size_t* bad) {
  out->clear();
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    size_t len = decode_utf8(utf8, i, &c);
    uint16_t s = len ? unicode_to_sjis(c) : 0;
    if (len == 0 || (s == 0 && c != 0)) {
      if (bad) *bad = i;
      return false;
    }
    if (s > 0xFF) out->push_back(char(s >> 8));
    out->push_back(char(s & 0xFF));
    i += len;
  }
  return true;
}

std::string sjis_to_utf8(std::string_view sjis) {
  std::string out;
  for (size_t i = 0; i < sjis.size(); ++i) {
    uint8_t b = uint8_t(sjis[i]);
    if (sjis_lead(b) && i + 1 < sjis.size() && sjis_trail(uint8_t(sjis[i + 1]))) {
      char32_t c = sjis_to_unicode(uint16_t(b << 8 | uint8_t(sjis[i + 1])));
      append_utf8(out, c ? c : U'\u3013');  // geta mark: a character without a form
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      out.push_back(char(b));  // line ends, form feeds and tabs stay what they are
    } else {
      append_utf8(out, byte_to_unicode(b));
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | c >> 6));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | c >> 12));
    out.push_back(char(0x80 | (c >> 6 & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | c >> 18));
    out.push_back(char(0x80 | (c >> 12 & 0x3F)));
    out.push_back(char(0x80 | (c >> 6 & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

const char* sj(const char* utf8_literal) {
  static std::mutex mutex;
  static std::unordered_map<const char*, std::string> cache;  // nodes never move
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(utf8_literal);
  if (it != cache.end()) return it->second.c_str();
  std::string out;
  size_t bad = 0;
  if (!utf8_to_sjis(utf8_literal, &out, &bad)) {
    std::fprintf(stderr, "pc98: no Shift-JIS form for the text \"%s\" at byte %zu\n", utf8_literal,
                 bad);
    std::abort();
  }
  return cache.emplace(utf8_literal, std::move(out)).first->second.c_str();
}

CellChar decode_cell(const MachineState& s, int col, int row) {
  CellChar r{};
  const int i = row * kCols + col;
  auto cell = [&](int k) {
    const uint8_t* p = s.mem + kTextCharSeg * 16 + k * 2;
    return uint16_t(p[0] | p[1] << 8);
  };
  const uint16_t v = cell(i);
  const uint8_t lo = uint8_t(v), hi = uint8_t(v >> 8);
  if (hi == 0) {
    r.uc = byte_to_unicode(lo);
    r.cells = 1;
    return r;
  }
  // A left half is shown with its right neighbour; a half standing alone
  // shows blank.
  if (lo <= 0x7F && col + 1 < kCols && cell(i + 1) == uint16_t(v + 0x80)) {
    const char32_t c = sjis_to_unicode(jis_to_sjis(uint16_t((lo + 0x20) << 8 | hi)));
    r.uc = c ? c : U'\u3013';
    r.cells = 2;
    return r;
  }
  r.uc = U' ';
  r.cells = 1;
  return r;
}

std::string row_to_utf8(const MachineState& s, int row, bool as_shown) {
  std::string out;
  if (row < 0 || row >= kRows) return out;
  const uint8_t* attrs = s.mem + kTextAttrSeg * 16;
  for (int c = 0; c < kCols;) {
    CellChar ch = decode_cell(s, c, row);
    if (as_shown && !(attrs[(row * kCols + c) * 2] & 0x01))
      out.append(size_t(ch.cells), ' ');
    else
      append_utf8(out, ch.uc);
    c += ch.cells;
  }
  return out;
}

}  // namespace pc98
