// Pictures of the screen and of the printer's output.
//
// The screen as the PC-98 showed it: the graphics planes (through the
// palette, when the graphics screen is shown) with the text in front. Text
// rows are 16 dots high in the 25-line mode and 20 in the 20-line mode, with
// the 16-dot glyph 2 dots below the top of a 20-dot row. A shown cell draws
// its glyph's set dots in its colour and lets the graphics show through the
// clear ones; a reverse cell is its colour with the glyph in black; a hidden
// cell (bit 0 of the attribute clear) shows the graphics alone. Blinking
// cells are drawn in their visible phase; the cursor is not drawn. A shown
// function-key line takes the last row in use, as the terminal shows it.
//
// The printer's output: a printer file is a byte stream of text and 16-dot
// bit images. Each page (ended by a form feed) becomes page-NNN.txt (its
// text in UTF-8, one line per line feed) and page-NNN.png (the page as
// printed, black on white, one pixel per printer dot: a one-byte character
// 8 x 16 dots, a double-byte one 16 x 16, ESC "I" nnnn columns of 16 dots).
// A line feed moves down 24 dots, or the distance ESC "T" nn set (ESC "T16":
// 16 dots, so that the bands of a bit image join); ESC "A" sets 24 again;
// ESC "D" and ESC "M" change nothing here. Other control bytes and escape
// sequences are skipped and counted; a bit image cut short by the end of the
// file prints what there is; dots beyond 4096 across or 4096 down a page
// are dropped and counted. The output folder is made private (0700) and the
// files 0600: a printout holds patient data. The viewer's own page files of
// an earlier view there are removed first (only names of its own form).
#include "pc98/picture.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "pc98/cg.h"
#include "pc98/charset.h"
#include "pc98/file_access.h"
#include "pc98/gfx.h"
#include "pc98/state.h"

namespace pc98 {

namespace {

// Writes an 8-bit RGB (channels 3) or grey (channels 1) image.
bool write_png(const std::string& path, int width, int height, int channels,
               const std::vector<uint8_t>& pixels, std::string* error) {
  const int fd = open_exact_mode(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) errno = -fd;
  FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!f) {
    if (fd >= 0) ::close(fd);
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  if (ok && setjmp(png_jmpbuf(png))) {
    ok = false;
  } else if (ok) {
    png_init_io(png, f);
    png_set_compression_level(png, 1);  // screenshots are taken often, and flat colours pack well anyway
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
      png_write_row(png, pixels.data() + size_t(y) * size_t(width) * size_t(channels));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (std::fclose(f) != 0) ok = false;
  if (!ok && error) *error = "cannot write the picture " + path;
  return ok;
}

uint16_t text_cell(const MachineState& s, uint32_t base, int i) {
  const uint8_t* p = s.mem + (base << 4) + uint32_t(i) * 2;
  return uint16_t(p[0] | p[1] << 8);
}

// --- Printer output

constexpr int kMaxPageWidth = 4096;
constexpr int kMaxPageHeight = 4096;
constexpr int kDefaultFeed = 24;

struct Page {
  std::vector<std::vector<uint8_t>> rows;  // 1 = a printed dot
  int width = 0, height = 0;
  std::vector<std::string> lines{std::string()};
  long image_columns = 0;
  bool used = false;
};

// The printer file as it is read, a piece at a time: a window over what is
// still to parse (the file only grows, and it may be a pipe).
class Source {
 public:
  explicit Source(int fd) : fd_(fd) {}
  // The byte k places ahead, or -1 past the end of the file.
  int peek(size_t k) { return fill(k + 1) ? buf_[pos_ + k] : -1; }
  void take(size_t n) { pos_ += std::min(n, buf_.size() - pos_); }
  int error() const { return error_; }

 private:
  static constexpr size_t kChunk = 65536;
  bool fill(size_t want) {
    while (buf_.size() - pos_ < want && !end_) {
      buf_.erase(buf_.begin(), buf_.begin() + std::ptrdiff_t(pos_));
      pos_ = 0;
      const size_t had = buf_.size();
      buf_.resize(had + kChunk);
      ssize_t r;
      do {
        r = ::read(fd_, buf_.data() + had, kChunk);
      } while (r < 0 && errno == EINTR);
      buf_.resize(had + size_t(std::max<ssize_t>(r, 0)));
      if (r <= 0) {
        end_ = true;
        if (r < 0) error_ = errno;
      }
    }
    return buf_.size() - pos_ >= want;
  }
  int fd_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0;
  bool end_ = false;
  int error_ = 0;
};

struct Viewer {
  // Takes each page as it ends; false stops the viewer.
  std::function<bool(const Page&)> page_done;
  bool stopped = false;
  Page page;
  int x = 0, y = 0, feed = kDefaultFeed;
  long clipped = 0;
  long truncated = 0;
  std::map<std::string, long> skipped;

  void set(int dx, int dy) {
    if (dx < 0 || dy < 0 || dx >= kMaxPageWidth || dy >= kMaxPageHeight) {
      ++clipped;
      return;
    }
    if (page.rows.size() <= size_t(dy)) page.rows.resize(size_t(dy) + 1);
    auto& r = page.rows[size_t(dy)];
    if (r.size() <= size_t(dx)) r.resize(size_t(dx) + 1);
    r[size_t(dx)] = 1;
  }
  void extent(int w) {
    page.used = true;
    page.width = std::max(page.width, std::min(x + w, kMaxPageWidth));
    page.height = std::max(page.height, std::min(y + 16, kMaxPageHeight));
  }
  void glyph(const uint8_t* rows, int bytes) {
    extent(8 * bytes);
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 8 * bytes; ++c)
        if (rows[r * bytes + c / 8] >> (7 - c % 8) & 1) set(x + c, y + r);
    x += 8 * bytes;
  }
  void column(uint8_t top, uint8_t bottom) {
    extent(1);
    for (int r = 0; r < 8; ++r) {
      if (top >> r & 1) set(x, y + r);
      if (bottom >> r & 1) set(x, y + 8 + r);
    }
    ++x;
    ++page.image_columns;
  }
  void end_page() {
    if (!page_done(page)) stopped = true;
    page = Page();
    x = y = 0;
  }
  void skip(const std::string& what) { ++skipped[what]; }
};

bool digits(Source& in, size_t at, size_t n, int* value) {
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    const int c = in.peek(at + i);
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

std::string hex2(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02Xh", b);
  return buf;
}

void parse(Source& in, Viewer& v) {
  for (int b; !v.stopped && (b = in.peek(0)) >= 0;) {
    if (b == 0x1B) {
      const int c = in.peek(1);
      if (c < 0) {
        v.skip("ESC at the end");
        break;
      }
      int n = 0;
      if (c == 'T' && digits(in, 2, 2, &n)) {
        v.feed = n;
        in.take(4);
      } else if (c == 'A') {
        v.feed = kDefaultFeed;
        in.take(2);
      } else if (c == 'D' || c == 'M') {
        in.take(2);
      } else if (c == 'I' && digits(in, 2, 4, &n)) {
        in.take(6);
        int k = 0;
        for (; k < n && in.peek(1) >= 0; ++k) {
          v.column(uint8_t(in.peek(0)), uint8_t(in.peek(1)));
          in.take(2);
        }
        if (k < n) {  // the file ends inside the image
          ++v.truncated;
          break;
        }
      } else {
        const uint8_t cb = uint8_t(c);
        v.skip(cb >= 0x20 && cb < 0x7F ? std::string("ESC \"") + char(cb) + "\"" : "ESC " + hex2(cb));
        in.take(2);
      }
      continue;
    }
    if (b == 0x0D) {
      v.x = 0;
      in.take(1);
    } else if (b == 0x0A) {
      v.y = std::min(v.y + v.feed, kMaxPageHeight);
      v.page.lines.emplace_back();
      v.page.used = true;
      in.take(1);
    } else if (b == 0x0C) {
      v.end_page();
      in.take(1);
    } else if (b < 0x20 || b == 0x7F) {
      v.skip(hex2(uint8_t(b)));
      in.take(1);
    } else if (int t; sjis_lead(uint8_t(b)) && (t = in.peek(1)) >= 0 && sjis_trail(uint8_t(t))) {
      uint8_t rows[32];
      cg::kanji(sjis_to_jis(uint16_t(b << 8 | t)), rows);
      v.glyph(rows, 2);
      v.page.lines.back() += char(b);
      v.page.lines.back() += char(t);
      in.take(2);
    } else {
      uint8_t rows[16];
      cg::ank(uint8_t(b), rows);
      v.glyph(rows, 1);
      v.page.lines.back() += char(b);
      in.take(1);
    }
  }
  if (v.page.used && !v.stopped) v.end_page();
}

bool write_text(const std::string& path, const std::string& text, std::string* error) {
  const int fd = open_exact_mode(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) errno = -fd;
  bool ok = fd >= 0;
  size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t k = ::write(fd, text.data() + done, text.size() - done);
    if (k < 0 && errno == EINTR) continue;
    ok = k > 0;
    if (ok) done += size_t(k);
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) *error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace

namespace {
// The function-key line as the PC-98 showed it on the last row in use: the
// first six columns of the definitions of f-1 to f-10 in reverse, five and
// five (control bytes as blanks), as the text planes would hold it.
void fkey_row(const MachineState& s, uint16_t codes[kCols], uint8_t attrs[kCols]) {
  for (int c = 0; c < kCols; ++c) codes[c] = ' ', attrs[c] = 0xE1;
  for (int k = 1; k <= 10; ++k) {
    const int col = 1 + (k - 1) * 7 + (k > 5 ? 4 : 0);
    const uint8_t* def = s.keydefs[k];
    int used = 0;
    for (int b = 0; used < 6;) {
      const uint8_t v = b < kKeyDefBytes ? def[b] : 0;
      const uint8_t t = b + 1 < kKeyDefBytes ? def[b + 1] : 0;
      if (sjis_lead(v) && sjis_trail(t)) {
        if (used + 2 > 6) break;
        const uint16_t jis = sjis_to_jis(uint16_t(v << 8 | t));
        const uint16_t left = uint16_t(((jis >> 8) - 0x20) | (jis & 0xFF) << 8);
        codes[col + used] = left;
        codes[col + used + 1] = uint16_t(left + 0x80);
        used += 2;
        b += 2;
      } else {
        codes[col + used] = (v == 0 || v < 0x20 || v == 0x7F || v == 0xFF) ? ' ' : v;
        ++used;
        if (v) ++b;
      }
    }
    for (int c = 0; c < 6; ++c) attrs[col + c] = 0xE5;
  }
}
}  // namespace

void render_screen(const MachineState& s, uint8_t* rgb) {
  // Graphics beneath.
  const uint8_t* planes[3] = {gfx::plane(s, 0), gfx::plane(s, 1), gfx::plane(s, 2)};
  for (int i = 0; i < kPlaneBytes; ++i) {
    const uint8_t b = planes[0][i], r = planes[1][i], g = planes[2][i];
    for (int bit = 0; bit < 8; ++bit) {
      const int sh = 7 - bit;
      const int dot = (b >> sh & 1) | (r >> sh & 1) << 1 | (g >> sh & 1) << 2;
      const int c = s.gfx.shown ? s.gfx.palette[dot] & 7 : 0;
      std::memcpy(rgb + (size_t(i) * 8 + size_t(bit)) * 3, gfx::kRgb[c], 3);
    }
  }
  const bool twenty = s.con.lines == 20;
  const int rows = twenty ? 20 : 25, h = twenty ? 20 : 16, top = twenty ? 2 : 0;
  const int fkeys = s.con.fkey_line_shown ? rows - 1 : -1;
  uint16_t fcodes[kCols];
  uint8_t fattrs[kCols];
  if (fkeys >= 0) fkey_row(s, fcodes, fattrs);
  for (int row = 0; row < rows; ++row) {
    auto code_at = [&](int col) {
      return row == fkeys ? fcodes[col] : text_cell(s, kTextCharSeg, row * kCols + col);
    };
    for (int col = 0; col < kCols; ++col) {
      const uint16_t v = code_at(col);
      const uint8_t attr = row == fkeys ? fattrs[col] : uint8_t(text_cell(s, kTextAttrSeg, row * kCols + col));
      if (!(attr & 0x01)) continue;
      const uint8_t lo = uint8_t(v), hi = uint8_t(v >> 8);
      uint8_t glyph[16] = {};
      if (hi == 0) {
        cg::ank(lo, glyph);
      } else {
        // The two halves of a double-byte character, each with its own
        // attribute; a half standing alone is blank.
        const bool left = lo <= 0x7F && col + 1 < kCols && code_at(col + 1) == v + 0x80;
        const bool right = lo > 0x7F && col > 0 && code_at(col - 1) == v - 0x80;
        if (left || right) {
          uint8_t wide[32];
          const uint16_t first = uint16_t(left ? lo : lo - 0x80);
          cg::kanji(uint16_t((first + 0x20) << 8 | hi), wide);
          for (int r = 0; r < 16; ++r) glyph[r] = wide[2 * r + (left ? 0 : 1)];
        }
      }
      const bool reverse = attr & 0x04;
      const uint8_t* fg = gfx::kRgb[attr >> 5];
      for (int y = 0; y < h; ++y) {
        const int gy = y - top;
        const uint8_t bits = gy >= 0 && gy < 16 ? glyph[gy] : 0;
        for (int x = 0; x < 8; ++x) {
          uint8_t* px = rgb + (size_t(row * h + y) * kGraphWidth + size_t(col * 8 + x)) * 3;
          const bool on = bits >> (7 - x) & 1;
          if (reverse)
            std::memcpy(px, on ? gfx::kRgb[0] : fg, 3);
          else if (on)
            std::memcpy(px, fg, 3);
        }
      }
    }
  }
}

void graphics_cells(const MachineState& s, CellGraphics* cells) {
  for (int i = 0; i < kCells; ++i) cells[i] = CellGraphics{-1, -1, 0};
  if (!s.gfx.shown) return;
  const bool twenty = s.con.lines == 20;
  const int rows = twenty ? 20 : 25, h = twenty ? 20 : 16;
  const uint8_t* planes[3] = {gfx::plane(s, 0), gfx::plane(s, 1), gfx::plane(s, 2)};
  // Braille dot numbers by (column, row) of the 2 x 4 pattern.
  static constexpr uint8_t kBraille[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < kCols; ++col) {
      uint8_t colors[8 * 20];
      int count[8] = {};
      for (int y = 0; y < h; ++y) {
        const size_t off = size_t(row * h + y) * 80 + size_t(col);
        for (int x = 0; x < 8; ++x) {
          const int sh = 7 - x;
          const int d = (planes[0][off] >> sh & 1) | (planes[1][off] >> sh & 1) << 1 |
                        (planes[2][off] >> sh & 1) << 2;
          colors[y * 8 + x] = s.gfx.palette[d] & 7;
          ++count[colors[y * 8 + x]];
        }
      }
      CellGraphics& cg = cells[row * kCols + col];
      int bg = 0;
      for (int c = 1; c < 8; ++c)
        if (2 * count[c] >= 8 * h && (bg == 0 || count[c] > count[bg])) bg = c;
      if (bg) cg.background = int8_t(bg);
      int fg = 0;
      for (int c = 1; c < 8; ++c)
        if (c != bg && count[c] > (fg ? count[fg] : 0)) fg = c;
      if (!fg) continue;
      uint8_t bits = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8; ++x) {
          const int c = colors[y * 8 + x];
          if (c != 0 && c != bg) bits |= kBraille[y * 4 / h][x / 4];
        }
      cg.foreground = int8_t(fg);
      cg.pattern = char32_t(0x2800 + bits);
    }
}

bool write_screenshot(const MachineState& s, const std::string& png_path, std::string* error) {
  std::vector<uint8_t> rgb(size_t(kGraphWidth) * kGraphHeight * 3);
  render_screen(s, rgb.data());
  return write_png(png_path, kGraphWidth, kGraphHeight, 3, rgb, error);
}

namespace {

// page-NNN.txt or page-NNN.png (three digits or more): a name the viewer
// writes.
bool page_file_name(const char* name) {
  if (std::strncmp(name, "page-", 5) != 0) return false;
  const char* p = name + 5;
  size_t digits = 0;
  while (p[digits] >= '0' && p[digits] <= '9') ++digits;
  return digits >= 3 && (std::strcmp(p + digits, ".txt") == 0 || std::strcmp(p + digits, ".png") == 0);
}

// Removes the page files of an earlier view from outdir; false (and *error)
// when one of them stays.
bool remove_earlier_pages(const std::string& outdir, std::string* error) {
  DIR* d = opendir(outdir.c_str());
  if (!d) {
    *error = "cannot read the folder " + outdir + ": " + std::strerror(errno) + "\n";
    return false;
  }
  bool ok = true;
  while (const dirent* e = readdir(d)) {
    if (!page_file_name(e->d_name)) continue;
    struct stat sb {};
    // A folder of such a name is not the viewer's: it stays (and the page
    // cannot be written over it).
    if (fstatat(dirfd(d), e->d_name, &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(sb.st_mode)) continue;
    if (unlinkat(dirfd(d), e->d_name, 0) != 0 && errno != ENOENT) {
      *error += "cannot remove the earlier page " + outdir + "/" + e->d_name + ": " + std::strerror(errno) + "\n";
      ok = false;
    }
  }
  closedir(d);
  return ok;
}

}  // namespace

bool print_view(const std::string& printer_file, const std::string& outdir, std::string* summary,
                std::string* error) {
  std::string scratch, scratch_error;
  std::string& out = summary ? *summary : scratch;
  std::string& err_out = error ? *error : summary ? *summary : scratch_error;
  out.clear();
  err_out.clear();
  const int fd = ::open(printer_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err_out = "cannot read the printer file " + printer_file + ": " + std::strerror(errno) + "\n";
    return false;
  }
  if (const int r = mkdir_exact_mode(outdir, 0700); r != 0 && r != -EEXIST) {
    err_out = "cannot make the folder " + outdir + ": " + std::strerror(-r) + "\n";
    ::close(fd);
    return false;
  }
  if (!remove_earlier_pages(outdir, &err_out)) {
    ::close(fd);
    return false;
  }
  // Each page is written as soon as it ends: only the page being drawn is
  // held, however long the printer file has grown.
  bool ok = true;
  size_t pages = 0;
  Viewer v;
  v.page_done = [&](const Page& page) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03zu", ++pages);
    const std::string base = outdir + "/" + name;
    std::string text;
    size_t last = page.lines.size();
    while (last > 0 && page.lines[last - 1].empty()) --last;  // trailing feeds
    for (size_t k = 0; k < last; ++k) text += sjis_to_utf8(page.lines[k]) + "\n";
    std::string err;
    ok = write_text(base + ".txt", text, &err);
    const int w = std::max(page.width, 1), h = std::max(page.height, 1);
    std::vector<uint8_t> grey(size_t(w) * size_t(h), 255);
    for (size_t y = 0; y < page.rows.size() && y < size_t(h); ++y)
      for (size_t x = 0; x < page.rows[y].size() && x < size_t(w); ++x)
        if (page.rows[y][x]) grey[y * size_t(w) + x] = 0;
    if (ok) ok = write_png(base + ".png", w, h, 1, grey, &err);
    if (!ok) {
      err_out += err + "\n";
      return false;
    }
    out += std::string(name) + ": " + std::to_string(last) + " text lines, " +
           std::to_string(page.image_columns) + " bit-image columns, " + std::to_string(w) + " x " +
           std::to_string(h) + " dots\n";
    return true;
  };
  Source in(fd);
  parse(in, v);
  ::close(fd);
  if (in.error()) {
    err_out += "cannot read the printer file " + printer_file + ": " + std::strerror(in.error()) + "\n";
    ok = false;
  }
  if (pages == 0) out += "no pages\n";
  long skipped = 0;
  std::string kinds;
  for (const auto& [what, n] : v.skipped) {
    skipped += n;
    kinds += (kinds.empty() ? "" : ", ") + what + " x" + std::to_string(n);
  }
  out += "skipped: " + std::to_string(skipped) + " unknown control bytes" +
         (kinds.empty() ? "" : " (" + kinds + ")") + "\n";
  if (v.truncated) out += "cut short: " + std::to_string(v.truncated) + " bit image at the end of the file\n";
  if (v.clipped) out += "dropped: " + std::to_string(v.clipped) + " dots beyond the page limits\n";
  return ok;
}

}  // namespace pc98
