#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <vector>

#include "dos_fixture.h"
#include "pc98/file_access.h"
#include "pc98/printer.h"

namespace dos = pc98::dos;

namespace {

// The POSIX access with one operation made to fail.
struct FailingAccess : pc98::PosixFileAccess {
  std::function<int(const std::string&, int)> on_open;
  // Asked before each write with the path the descriptor was opened by: a
  // positive errno fails the write.
  std::function<int(const std::string&, size_t)> on_write;
  int write_errno = 0;
  int sync_errno = 0;
  std::map<int, std::string> paths;
  int open(const std::string& path, int flags, unsigned mode) override {
    if (on_open) {
      if (int r = on_open(path, flags); r < 0) return r;
    }
    const int fd = PosixFileAccess::open(path, flags, mode);
    if (fd >= 0) paths[fd] = path;
    return fd;
  }
  long write(int fd, const void* buf, size_t n) override {
    if (on_write) {
      if (int e = on_write(paths[fd], n); e > 0) return -e;
    }
    return write_errno ? -write_errno : PosixFileAccess::write(fd, buf, n);
  }
  int sync(int fd) override { return sync_errno ? -sync_errno : PosixFileAccess::sync(fd); }
  // The folder whose listing fails, with the error.
  std::string unlisted;
  int list_errno = EACCES;
  int list(const std::string& dir, std::vector<std::string>* names) override {
    return !unlisted.empty() && dir == unlisted ? -list_errno : PosixFileAccess::list(dir, names);
  }
};

bool is_temp(const std::string& path) { return !path.empty() && path[0] == '.'; }

class DosFileTest : public DosTest {
 protected:
  void TearDown() override {
    pc98::set_file_access(nullptr);
    dos::register_printer(dos::PrinterDevice{});
    DosTest::TearDown();
  }
  // Writes bytes into name through a "wb" stream; the result of fclose.
  static int save(const char* name, const std::string& bytes) {
    dos::File* f = dos::fopen(name, "wb");
    if (!f) return -2;
    dos::fwrite(bytes.data(), 1, bytes.size(), f);
    return dos::fclose(f);
  }
  static std::string load(const char* name, const char* mode = "rb") {
    dos::File* f = dos::fopen(name, mode);
    if (!f) return "(none)";
    std::string out;
    char buf[64];
    size_t n;
    while ((n = dos::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    dos::fclose(f);
    return out;
  }
};

TEST_F(DosFileTest, LetterCaseIsIgnoredAndNewNamesAreUpperCase) {
  put(data_ / "VESKO001.DAT", "keys");
  put(data_ / "VESKOkan.dat", "2");
  EXPECT_EQ(load("vesko001.dat"), "keys");
  EXPECT_EQ(load("VESKOKAN.DAT"), "2");

  // A rewrite keeps the existing spelling; a new file is stored upper case.
  ASSERT_EQ(save("vesko001.dat", "new"), 0);
  ASSERT_EQ(save("vesko060.dat", "patients"), 0);
  ASSERT_EQ(save("VESKO061.dat", "1"), 0);
  EXPECT_EQ(entries(), (std::set<std::string>{"VESKO001.DAT", "VESKOkan.dat", "VESKO060.DAT",
                                              "VESKO061.DAT"}));
  EXPECT_EQ(get(data_ / "VESKO001.DAT"), "new");

  // With two spellings on disk the exact one wins, else the first in byte order.
  put(data_ / "b.dat", "lower");
  put(data_ / "B.dat", "upper");
  EXPECT_EQ(load("b.dat"), "lower");
  EXPECT_EQ(load("B.DAT"), "upper");
}

TEST_F(DosFileTest, OnlyPlainNamesOfTheCurrentDirectory) {
  put(root_ / "outside.dat", "secret");
  for (const char* name : {"../outside.dat", "..", ".", "", "/etc/passwd", "sub/x.dat",
                           "C:X.DAT", "a\\b", ".hidden", "a b", "a*.dat", "x\x01y"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dos::fopen(name, "rb"), nullptr);
    EXPECT_EQ(dos::last_error(), dos::kPathNotFound);
    EXPECT_EQ(dos::fopen(name, "wb"), nullptr);
    uint16_t h = 0;
    EXPECT_EQ(dos::create_handle(name, &h), dos::kPathNotFound);
  }
  EXPECT_EQ(entries(), std::set<std::string>{});
  EXPECT_EQ(get(root_ / "outside.dat"), "secret");
  // A Shift-JIS name is a plain name, its trail byte 5Ch (0x95 0x5C) no separator.
  ASSERT_EQ(save("\x95\x5C.dat", "x"), 0);
  EXPECT_EQ(load("\x95\x5C.dat"), "x");
}

TEST_F(DosFileTest, OnlyRegularFilesAreDataFiles) {
  fs::create_directory(data_ / "VESKO060.DAT");
  ASSERT_EQ(mkfifo((data_ / "VESKO061.DAT").c_str(), 0600), 0);
  for (const char* name : {"vesko060.dat", "vesko061.dat"}) {
    for (const char* mode : {"rb", "rb+", "wb", "ab"}) {
      SCOPED_TRACE(std::string(name) + " " + mode);
      EXPECT_EQ(dos::fopen(name, mode), nullptr);  // refused, and nothing hangs
      EXPECT_EQ(dos::last_error(), dos::kAccessDenied);
    }
  }
  EXPECT_EQ(entries(), (std::set<std::string>{"VESKO060.DAT", "VESKO061.DAT"}));
}

// A name of the data directory never leads out of it: a symbolic link,
// wherever it points, is refused like any other file that is not a regular
// one, and what it points to is left alone.
TEST_F(DosFileTest, LinksAreNoDataFiles) {
  put(root_ / "outside.dat", "secret");
  fs::create_symlink(root_ / "outside.dat", data_ / "VESKO060.DAT");
  fs::create_symlink("../outside.dat", data_ / "VESKO061.DAT");
  fs::create_symlink(root_ / "nowhere.dat", data_ / "VESKO080.DAT");
  fs::create_directory_symlink(share_, data_ / "VESKO081.DAT");
  for (const char* name : {"vesko060.dat", "VESKO061.DAT", "vesko080.dat", "vesko081.dat"}) {
    for (const char* mode : {"rb", "rb+", "r+", "wb", "w", "ab", "a"}) {
      SCOPED_TRACE(std::string(name) + " " + mode);
      EXPECT_EQ(dos::fopen(name, mode), nullptr);
      EXPECT_EQ(dos::last_error(), dos::kAccessDenied);
    }
    uint16_t h = 0;
    EXPECT_EQ(dos::create_handle(name, &h), dos::kAccessDenied) << name;
    EXPECT_EQ(dos::open_handle(name, 2, &h), dos::kAccessDenied) << name;
  }
  EXPECT_EQ(get(root_ / "outside.dat"), "secret");
  EXPECT_FALSE(fs::exists(root_ / "nowhere.dat"));
  EXPECT_EQ(entries(), (std::set<std::string>{"VESKO060.DAT", "VESKO061.DAT", "VESKO080.DAT", "VESKO081.DAT"}));
  for (const auto& e : fs::directory_iterator(data_)) EXPECT_TRUE(fs::is_symlink(e.symlink_status())) << e.path();
}

// The default printer file is a file of the data directory like the others;
// a printer file the operator named is whatever the operator chose.
TEST_F(DosFileTest, TheDefaultPrinterFileIsNoLinkEither) {
  dos::register_printer(dos::PrinterDevice{pc98::printer::open, pc98::printer::write, pc98::printer::fail,
                                         pc98::printer::close});
  put(root_ / "outside.out", "secret");
  fs::create_symlink(root_ / "outside.out", data_ / "printer.out");
  copy_path(state().printer.path, (data_ / "printer.out").string());
  state().printer.in_data_dir = 1;
  EXPECT_EQ(dos::fopen("PRN", "w"), nullptr);
  EXPECT_EQ(dos::last_error(), dos::kAccessDenied);
  EXPECT_EQ(get(root_ / "outside.out"), "secret");
  // Nor a pipe there (with a reader, so that the old open would not hang).
  fs::remove(data_ / "printer.out");
  ASSERT_EQ(mkfifo((data_ / "printer.out").c_str(), 0600), 0);
  const int reader = ::open((data_ / "printer.out").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(dos::fopen("PRN", "w"), nullptr);
  EXPECT_EQ(dos::last_error(), dos::kAccessDenied);
  ::close(reader);

  fs::remove(data_ / "printer.out");
  fs::create_symlink(root_ / "outside.out", data_ / "printer.out");
  state().printer.in_data_dir = 0;  // pc98 --printer names it
  dos::File* f = dos::fopen("PRN", "w");
  ASSERT_NE(f, nullptr);
  dos::fputs("x\n", f);
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(get(root_ / "outside.out"), "secretx\r\n");
}

TEST_F(DosFileTest, NewFilesArePrivate) {
  ASSERT_EQ(save("a.dat", "x"), 0);
  dos::File* f = dos::fopen("b.dat", "ab");
  ASSERT_NE(f, nullptr);
  dos::fclose(f);
  for (const char* name : {"A.DAT", "B.DAT"}) {
    struct stat sb {};
    ASSERT_EQ(stat((data_ / name).c_str(), &sb), 0) << name;
    EXPECT_EQ(sb.st_mode & 0777, 0600u) << name;
  }
}

TEST_F(DosFileTest, ModesKeepTheirMeaningAndDiskFilesAreBinary) {
  ASSERT_EQ(save("t.dat", "a\nb\r\n"), 0);
  EXPECT_EQ(get(data_ / "T.DAT"), "a\nb\r\n");  // no translation on disk
  dos::File* f = dos::fopen("t.dat", "w");
  ASSERT_NE(f, nullptr);
  dos::fprintf(f, "%d\n", 37);
  dos::fclose(f);
  EXPECT_EQ(get(data_ / "T.DAT"), "37\n");
  EXPECT_EQ(load("t.dat", "r"), "37\n");

  // "rb+": in place, no truncation; a write past the end extends the file.
  put(data_ / "M.DAT", "0123456789");
  f = dos::fopen("m.dat", "rb+");
  ASSERT_NE(f, nullptr);
  char two[2];
  ASSERT_EQ(dos::fread(two, 1, 2, f), 2u);
  dos::fwrite("xy", 1, 2, f);  // at position 2, after the read-ahead
  EXPECT_EQ(dos::ftell(f), 4);
  ASSERT_EQ(dos::fseek(f, 12, SEEK_SET), 0);
  dos::fwrite("Z", 1, 1, f);
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(get(data_ / "M.DAT"), std::string("01xy456789\0\0Z", 13));

  f = dos::fopen("m.dat", "ab");
  ASSERT_NE(f, nullptr);
  dos::fseek(f, 0, SEEK_SET);
  dos::fputs("!", f);
  dos::fclose(f);
  EXPECT_EQ(get(data_ / "M.DAT").back(), '!');

  // Opens that need the file fail without creating it.
  EXPECT_EQ(dos::fopen("none.dat", "rb+"), nullptr);
  EXPECT_EQ(dos::last_error(), dos::kFileNotFound);
  EXPECT_EQ(dos::fopen("none.dat", "r"), nullptr);
  EXPECT_EQ(dos::last_error(), dos::kFileNotFound);
  EXPECT_EQ(dos::fopen("none.dat", "rw"), nullptr);
  EXPECT_EQ(entries(), (std::set<std::string>{"T.DAT", "M.DAT"}));
}

TEST_F(DosFileTest, ReadingToTheEnd) {
  put(data_ / "F.DAT", "ab\ncd");
  dos::File* f = dos::fopen("f.dat", "rb");
  ASSERT_NE(f, nullptr);
  char line[8];
  ASSERT_NE(dos::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "ab\n");
  ASSERT_NE(dos::fgets(line, 2, f), nullptr);  // room for one byte
  EXPECT_STREQ(line, "c");
  EXPECT_EQ(dos::fgetc(f), 'd');
  EXPECT_FALSE(dos::feof(f));
  EXPECT_EQ(dos::fgetc(f), EOF);
  EXPECT_TRUE(dos::feof(f));
  EXPECT_FALSE(dos::ferror(f));
  EXPECT_EQ(dos::fgets(line, sizeof line, f), nullptr);
  // A short read is no error: the block counts only what was there.
  ASSERT_EQ(dos::fseek(f, 0, SEEK_SET), 0);
  char block[528] = {};
  EXPECT_EQ(dos::fread(block, 528, 1, f), 0u);
  EXPECT_EQ(std::string(block, 5), "ab\ncd");
  EXPECT_FALSE(dos::ferror(f));
  EXPECT_EQ(dos::fwrite("x", 1, 1, f), 0u);  // not open for writing
  EXPECT_EQ(dos::last_error(), dos::kAccessDenied);
  dos::fclose(f);
  EXPECT_EQ(dos::fclose(f), EOF);  // closed already: refused, not undefined
  EXPECT_EQ(dos::last_error(), dos::kInvalidHandle);
}

TEST_F(DosFileTest, ScanfIntLikePercentD) {
  struct Case {
    const char* text;
    std::vector<int> values;  // what the reads give, in order
    int last;                 // the result of the read after them
    int next;                 // the byte left after that read (EOF: none)
  };
  const Case cases[] = {
      {"37", {37}, EOF, EOF},
      {"  \t\r\n-5x", {-5}, 0, 'x'},
      {"+12 7\n", {12, 7}, EOF, EOF},
      {"abc", {}, 0, 'a'},
      {"", {}, EOF, EOF},
      {"- 3", {}, 0, ' '},
      {"99999999999", {2147483647}, EOF, EOF},
      {"-99999999999", {-2147483647 - 1}, EOF, EOF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    put(data_ / "N.DAT", c.text);
    dos::File* f = dos::fopen("n.dat", "r");
    ASSERT_NE(f, nullptr);
    for (int v : c.values) {
      int got = 0;
      ASSERT_EQ(dos::fscanf_int(f, &got), 1);
      EXPECT_EQ(got, v);
    }
    int got = 0;
    EXPECT_EQ(dos::fscanf_int(f, &got), c.last);
    EXPECT_EQ(dos::fgetc(f), c.next);
    dos::fclose(f);
  }
}

// The whole-file rewrite: each way a save can fail leaves the old file, and
// no temporary behind.
TEST_F(DosFileTest, FailedRewriteLeavesTheOldFile) {
  struct Case {
    const char* rule;
    int close_result;
  };
  const Case cases[] = {
      {"write:vesko060.dat:2", EOF},  // the second record fails, the third is written
      {"seek:VESKO060.DAT", EOF},
      {"close:Vesko060.dat", EOF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    put(data_ / "VESKO060.dat", "old patients");
    fault(c.rule);
    dos::File* f = dos::fopen("VESKO060.dat", "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 3; ++i) {
      dos::fseek(f, i * 3, SEEK_SET);
      dos::fwrite("rec", 1, 3, f);
    }
    EXPECT_EQ(get(data_ / "VESKO060.dat"), "old patients");  // not before the close
    EXPECT_EQ(dos::fclose(f), c.close_result);
    EXPECT_NE(dos::last_error(), dos::kOk);
    EXPECT_EQ(get(data_ / "VESKO060.dat"), "old patients");
    EXPECT_EQ(entries(), std::set<std::string>{"VESKO060.dat"});
    state().faults.count = 0;
  }
  // Without a fault the same writes replace the file.
  ASSERT_EQ(save("VESKO060.dat", "new"), 0);
  EXPECT_EQ(get(data_ / "VESKO060.dat"), "new");
  EXPECT_EQ(entries(), std::set<std::string>{"VESKO060.dat"});
}

TEST_F(DosFileTest, HostFailuresOfARewrite) {
  FailingAccess fa;
  pc98::set_file_access(&fa);
  put(data_ / "VESKO020.DAT", "old");

  fa.write_errno = ENOSPC;  // a full disk
  EXPECT_EQ(save("vesko020.dat", "new"), EOF);
  EXPECT_EQ(dos::last_error(), dos::kWriteFault);
  fa.write_errno = 0;
  fa.sync_errno = EIO;  // the data never reached the disk
  EXPECT_EQ(save("vesko020.dat", "new"), EOF);
  fa.sync_errno = 0;
  EXPECT_EQ(get(data_ / "VESKO020.DAT"), "old");

  // A file that cannot be written in place (read-only) is not replaced either.
  fa.on_open = [](const std::string& path, int flags) {
    return path == "VESKO020.DAT" && (flags & O_ACCMODE) != O_RDONLY ? -EACCES : 0;
  };
  EXPECT_EQ(dos::fopen("vesko020.dat", "wb"), nullptr);
  EXPECT_EQ(dos::last_error(), dos::kAccessDenied);
  EXPECT_EQ(get(data_ / "VESKO020.DAT"), "old");
  EXPECT_EQ(entries(), std::set<std::string>{"VESKO020.DAT"});

  // A new file whose save fails is not created at all.
  fa.on_open = nullptr;
  fa.write_errno = EIO;
  EXPECT_EQ(save("vesko030.dat", "x"), EOF);
  EXPECT_EQ(entries(), std::set<std::string>{"VESKO020.DAT"});
}

// The program's part of an update of name: a read, two writes with a seek
// between them. The result of fclose (-2: no open).
int update(const char* name) {
  dos::File* f = dos::fopen(name, "rb+");
  if (!f) return -2;
  char two[2];
  dos::fread(two, 1, 2, f);
  dos::fwrite("xy", 1, 2, f);
  dos::fseek(f, 12, SEEK_SET);
  dos::fwrite("Z", 1, 1, f);
  return dos::fclose(f);
}
const std::string kUpdated("01xy456789\0\0Z", 13);

// A change to a file opened for update lands whole at the close or not at
// all: every way it can fail leaves the old bytes, and nothing beside them.
TEST_F(DosFileTest, AnUpdateThatFailsLeavesTheOldFile) {
  const std::string old = "0123456789";
  FailingAccess fa;
  pc98::set_file_access(&fa);
  struct Case {
    const char* what;
    const char* rule;
    std::function<int(const std::string&, size_t)> on_write;
    int sync_errno;
    int code;
  };
  const Case cases[] = {
      {"the second write finds the disk full", nullptr,
       [](const std::string&, size_t n) { return n == 1 ? ENOSPC : 0; }, 0, dos::kWriteFault},
      {"the copy beside the file fails", nullptr,
       [](const std::string& p, size_t) { return is_temp(p) ? ENOSPC : 0; }, 0, dos::kWriteFault},
      {"the data never reach the disk", nullptr, nullptr, EIO, dos::kWriteFault},
      {"an injected second write", "write:m.dat:2", nullptr, 0, dos::kAccessDenied},
      {"an injected seek after a write", "seek:M.dat", nullptr, 0, dos::kSeekError},
      {"an injected close", "close:m.dat", nullptr, 0, dos::kInvalidHandle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(data_ / "M.DAT", old);
    state().faults.count = 0;
    if (c.rule) fault(c.rule);
    fa.on_write = c.on_write;
    fa.sync_errno = c.sync_errno;
    EXPECT_EQ(update("m.dat"), EOF);
    EXPECT_EQ(dos::last_error(), c.code);
    EXPECT_EQ(get(data_ / "M.DAT"), old);
    EXPECT_EQ(entries(), std::set<std::string>{"M.DAT"});
  }
  // The next good update goes through.
  fa.on_write = nullptr;
  fa.sync_errno = 0;
  state().faults.count = 0;
  EXPECT_EQ(update("m.dat"), 0);
  EXPECT_EQ(get(data_ / "M.DAT"), kUpdated);
}

// While it is open, an update that wrote works on a copy beside the file,
// named as a rewrite's temporary: the file shows the old bytes until the
// close, the program its own writes at once.
TEST_F(DosFileTest, AnUpdateIsWrittenBesideTheFileAndPutInItsPlaceAtTheClose) {
  put(data_ / "M.DAT", "0123456789");
  dos::File* f = dos::fopen("m.dat", "rb+");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  ASSERT_EQ(dos::fread(buf, 1, 2, f), 2u);
  ASSERT_EQ(dos::fwrite("xy", 1, 2, f), 2u);
  EXPECT_EQ(dos::ftell(f), 4);
  EXPECT_EQ(get(data_ / "M.DAT"), "0123456789");
  const std::set<std::string> open_now = entries();
  ASSERT_EQ(open_now.size(), 2u);
  const std::string temp = *open_now.begin();  // '.' sorts first
  EXPECT_EQ(temp.rfind(".M.DAT." + std::to_string(getpid()) + "-", 0), 0u) << temp;
  EXPECT_EQ(temp.substr(temp.size() - 4), ".tmp");
  struct stat sb {};
  ASSERT_EQ(stat((data_ / temp).c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  ASSERT_EQ(dos::fseek(f, 0, SEEK_SET), 0);
  ASSERT_EQ(dos::fread(buf, 1, 6, f), 6u);
  EXPECT_EQ(std::string(buf, 6), "01xy45");
  ASSERT_EQ(dos::fseek(f, 12, SEEK_SET), 0);  // past the end: zero bytes between
  ASSERT_EQ(dos::fwrite("Z", 1, 1, f), 1u);
  ASSERT_EQ(dos::fseek(f, -4, SEEK_END), 0);
  ASSERT_EQ(dos::fread(buf, 1, 8, f), 4u);
  EXPECT_EQ(std::string(buf, 4), std::string("9\0\0Z", 4));
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(get(data_ / "M.DAT"), kUpdated);
  EXPECT_EQ(entries(), std::set<std::string>{"M.DAT"});

  // A first write past the end, as a registration extends the file.
  put(data_ / "E.DAT", "0123");
  f = dos::fopen("e.dat", "rb+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(dos::fseek(f, 6, SEEK_SET), 0);
  ASSERT_EQ(dos::fwrite("Z", 1, 1, f), 1u);
  EXPECT_EQ(dos::ftell(f), 7);
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(get(data_ / "E.DAT"), std::string("0123\0\0Z", 7));
  fs::remove(data_ / "E.DAT");

  // "a+" appends whatever the position, and reads what it appended.
  f = dos::fopen("m.dat", "a+");
  ASSERT_NE(f, nullptr);
  dos::fseek(f, 0, SEEK_SET);
  dos::fputs("!", f);
  ASSERT_EQ(dos::fseek(f, -2, SEEK_END), 0);
  EXPECT_EQ(dos::fgetc(f), 'Z');
  EXPECT_EQ(dos::fgetc(f), '!');
  EXPECT_EQ(get(data_ / "M.DAT"), kUpdated);
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(get(data_ / "M.DAT"), kUpdated + "!");

  // A handle opened to write or for both.
  for (int access : {1, 2}) {
    uint16_t h = 0, n = 0;
    put(data_ / "M.DAT", "0123");
    ASSERT_EQ(dos::open_handle("m.dat", access, &h), dos::kOk);
    uint32_t pos = 0;
    ASSERT_EQ(dos::seek_handle(h, 1, SEEK_SET, &pos), dos::kOk);
    ASSERT_EQ(dos::write_handle(h, "ab", 2, &n), dos::kOk);
    EXPECT_EQ(get(data_ / "M.DAT"), "0123");
    EXPECT_EQ(dos::close_handle(h), dos::kOk);
    EXPECT_EQ(get(data_ / "M.DAT"), "0ab3") << access;
  }
  EXPECT_EQ(entries(), std::set<std::string>{"M.DAT"});
}

// An append to a file that is not there yet makes it only at the close.
TEST_F(DosFileTest, AnAppendToANewFileAppearsWholeAtTheClose) {
  dos::File* f = dos::fopen("n.dat", "ab");
  ASSERT_NE(f, nullptr);
  dos::fputs("line", f);
  EXPECT_FALSE(fs::exists(data_ / "N.DAT"));
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(get(data_ / "N.DAT"), "line");

  FailingAccess fa;
  pc98::set_file_access(&fa);
  fa.write_errno = ENOSPC;
  f = dos::fopen("o.dat", "a");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos::fputs("line", f), EOF);
  EXPECT_EQ(dos::fclose(f), EOF);
  EXPECT_EQ(entries(), std::set<std::string>{"N.DAT"});
}

// A file opened for update that is only read is never copied.
TEST_F(DosFileTest, AnUpdateThatOnlyReadsCopiesNothing) {
  put(data_ / "M.DAT", std::string(20000, 'r'));
  struct stat before {}, after {};
  ASSERT_EQ(stat((data_ / "M.DAT").c_str(), &before), 0);
  FailingAccess fa;
  pc98::set_file_access(&fa);
  int creates = 0;
  fa.on_open = [&creates](const std::string&, int flags) {
    if (flags & O_CREAT) ++creates;
    return 0;
  };
  fa.on_write = [](const std::string&, size_t) { return EIO; };
  dos::File* f = dos::fopen("m.dat", "rb+");
  ASSERT_NE(f, nullptr);
  char buf[5306];
  ASSERT_EQ(dos::fseek(f, 5306, SEEK_SET), 0);
  EXPECT_EQ(dos::fread(buf, sizeof buf, 1, f), 1u);
  EXPECT_EQ(dos::fwrite(buf, 0, 1, f), 0u);  // nothing to write changes nothing
  EXPECT_EQ(dos::fclose(f), 0);
  uint16_t h = 0, got = 0;
  ASSERT_EQ(dos::open_handle("m.dat", 2, &h), dos::kOk);
  EXPECT_EQ(dos::read_handle(h, buf, 100, &got), dos::kOk);
  EXPECT_EQ(dos::close_handle(h), dos::kOk);
  EXPECT_EQ(creates, 0);
  ASSERT_EQ(stat((data_ / "M.DAT").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// A termination signal that comes while a change is being written waits
// until the change is in place (or given up), then takes effect.
TEST_F(DosFileTest, TerminationWaitsUntilTheChangeIsInPlace) {
  struct Case {
    const char* mode;
    std::string expected;
  };
  const Case cases[] = {{"rb+", "xy23Z"}, {"wb", "xyZ"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    put(data_ / "M.DAT", "0123");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dos::File* f = dos::fopen("m.dat", c.mode);
      if (!f) _exit(2);
      dos::fwrite("xy", 1, 2, f);
      ::kill(::getpid(), SIGTERM);
      dos::fseek(f, c.expected.size() - 1, SEEK_SET);
      dos::fwrite("Z", 1, 1, f);
      dos::fclose(f);
      _exit(3);  // not reached: the signal ends the program at the close
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(get(data_ / "M.DAT"), c.expected);
    EXPECT_EQ(entries(), std::set<std::string>{"M.DAT"});
  }
  // Afterwards the mask is as it was.
  sigset_t now;
  sigprocmask(SIG_SETMASK, nullptr, &now);
  EXPECT_FALSE(sigismember(&now, SIGTERM));
  put(data_ / "M.DAT", "0123");
  EXPECT_EQ(update("m.dat"), 0);
  sigprocmask(SIG_SETMASK, nullptr, &now);
  EXPECT_FALSE(sigismember(&now, SIGTERM));
}

TEST_F(DosFileTest, ReadOnlyOpensFallBackToTheInstallationFolder) {
  put(share_ / "VESKO060.SCR", "form");
  put(share_ / "VESKO000.SCR", "installed");
  put(data_ / "vesko000.scr", "local");
  EXPECT_EQ(load("vesko060.scr", "rb"), "form");
  EXPECT_EQ(load("VESKO060.scr", "r"), "form");
  EXPECT_EQ(load("vesko000.scr"), "local");  // the current directory first
  uint16_t h = 0;
  ASSERT_EQ(dos::open_handle("vesko060.scr", 0, &h), dos::kOk);
  dos::close_handle(h);
  // Nothing that writes reaches the installation folder.
  EXPECT_EQ(dos::fopen("vesko060.scr", "rb+"), nullptr);
  EXPECT_EQ(dos::open_handle("vesko060.scr", 2, &h), dos::kFileNotFound);
  dos::File* f = dos::fopen("vesko060.scr", "ab");
  ASSERT_NE(f, nullptr);
  dos::fclose(f);
  EXPECT_EQ(get(share_ / "VESKO060.SCR"), "form");
  EXPECT_TRUE(fs::exists(data_ / "VESKO060.SCR"));
}

// A folder that cannot be listed may hold any file under any letter case:
// every open there is refused (error 5), never taken for a file that is
// absent, so that nothing is created or renamed over what is stored.
TEST_F(DosFileTest, AFolderThatCannotBeListedRefusesEveryOpen) {
  FailingAccess fa;
  pc98::set_file_access(&fa);
  put(data_ / "VESKO080.DAT", "stored");
  put(share_ / "VESKO060.SCR", "form");
  for (int err : {EACCES, EIO}) {
    fa.unlisted = ".";
    fa.list_errno = err;
    for (const char* name : {"vesko080.dat", "VESKO080.DAT", "vesko060.dat", "vesko060.scr"}) {
      for (const char* mode : {"rb", "r", "r+b", "wb", "w", "ab", "a+"}) {
        EXPECT_EQ(dos::fopen(name, mode), nullptr) << name << " " << mode;
        EXPECT_EQ(dos::last_error(), dos::kAccessDenied) << name << " " << mode;
      }
      uint16_t h = 0;
      for (int access : {0, 1, 2}) EXPECT_EQ(dos::open_handle(name, access, &h), dos::kAccessDenied) << name;
      EXPECT_EQ(dos::create_handle(name, &h), dos::kAccessDenied) << name;
    }
    EXPECT_EQ(entries(), std::set<std::string>{"VESKO080.DAT"});
    EXPECT_EQ(get(data_ / "VESKO080.DAT"), "stored");
  }
  // The installation folder likewise: a form not in the data directory.
  fa.unlisted = share_.string();
  EXPECT_EQ(dos::fopen("vesko060.scr", "rb"), nullptr);
  EXPECT_EQ(dos::last_error(), dos::kAccessDenied);
  EXPECT_EQ(load("vesko080.dat"), "stored");  // the data directory is listed
  fa.unlisted.clear();
  EXPECT_EQ(load("vesko060.scr"), "form");
}

// A file the host lends the run is read in place of the data directory's
// file of that name, by stream and by handle; what writes reaches the data
// directory, and the lent bytes never land there.
TEST_F(DosFileTest, LentFileIsReadInPlaceOfTheDataDirectorysOwn) {
  const std::string lent("lent\0bytes", 10);
  ASSERT_TRUE(dos::lend_file(state(), "vesko001.dat", lent.data(), lent.size()));
  EXPECT_EQ(load("VESKO001.dat"), lent);
  EXPECT_TRUE(entries().empty());
  put(data_ / "Vesko001.Dat", "operator's");
  EXPECT_EQ(load("vesko001.dat", "r"), lent);
  uint16_t h = 0;
  ASSERT_EQ(dos::open_handle("vesko001.dat", 0, &h), dos::kOk);
  dos::close_handle(h);
  EXPECT_EQ(load("vesko001.dat", "rb+"), "operator's");
  EXPECT_EQ(save("vesko001.dat", "new"), 0);
  EXPECT_EQ(get(data_ / "Vesko001.Dat"), "new");
  EXPECT_EQ(load("vesko001.dat"), lent);
  EXPECT_EQ(load("vesko002.dat"), "(none)");
  // Only a plain name and what the machine can hold are lent; a refusal
  // leaves the lent file as it was.
  EXPECT_FALSE(dos::lend_file(state(), "../x.dat", "x", 1));
  const std::string big(sizeof state().lent.data + 1, 'x');
  EXPECT_FALSE(dos::lend_file(state(), "big.dat", big.data(), big.size()));
  EXPECT_EQ(load("vesko001.dat"), lent);
  fault("open:vesko001.dat");
  EXPECT_EQ(load("vesko001.dat"), "(none)");
}

TEST_F(DosFileTest, FaultRulesCountFromTheNthTime) {
  put(data_ / "VESKO080.DAT", "abcdef");
  fault("read:vesko080.dat:2");
  fault("read:OTHER.DAT:1+");
  fault("open:vesko010.dat");
  fault("open:VESKO080.dat:3+");
  auto reads = [&] {
    std::string result;
    dos::File* f = dos::fopen("VESKO080.dat", "rb");
    if (!f) return std::string("open failed");
    for (int i = 0; i < 3; ++i) {
      char c;
      result += dos::fread(&c, 1, 1, f) == 1 ? c : '!';
    }
    dos::fclose(f);
    return result;
  };
  EXPECT_EQ(reads(), "a!b");  // only the second read; the position stays
  EXPECT_EQ(dos::last_error(), dos::kAccessDenied);
  EXPECT_EQ(reads(), "abc");
  EXPECT_EQ(reads(), "open failed");  // the third open and every later one
  EXPECT_EQ(reads(), "open failed");

  put(data_ / "VESKO010.DAT", "x");
  EXPECT_EQ(dos::fopen("vesko010.dat", "rb"), nullptr);
  EXPECT_EQ(dos::last_error(), dos::kAccessDenied);
  EXPECT_EQ(load("vesko010.dat"), "x");  // only the first open failed
}

TEST_F(DosFileTest, FaultCountersAreSharedByTheProcessesOfARun) {
  put(data_ / "VESKO061.DAT", "12");
  fault("read:vesko061.dat:2");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {  // another program of the run reads first
    dos::File* f = dos::fopen("vesko061.dat", "r");
    int n = 0;
    _exit(f && dos::fscanf_int(f, &n) == 1 && n == 12 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  dos::File* f = dos::fopen("vesko061.dat", "r");
  ASSERT_NE(f, nullptr);
  int n = 0;
  EXPECT_EQ(dos::fscanf_int(f, &n), EOF);  // the run's second read
  EXPECT_TRUE(dos::ferror(f));
  dos::fclose(f);
  EXPECT_EQ(state().faults.rules[0].seen, 2u);
}

TEST_F(DosFileTest, FaultRuleText) {
  struct Case {
    const char* text;
    bool ok;
    const char* op;
    const char* name;
    uint32_t nth, repeat;
  };
  const Case cases[] = {
      {"write:VESKO060.dat:1", true, "write", "VESKO060.dat", 1, 0},
      {"open:vesko010.dat", true, "open", "vesko010.dat", 1, 0},
      {"exec:VESKO080", true, "exec", "VESKO080", 1, 0},
      {"read:VESKO080.dat:2+", true, "read", "VESKO080.dat", 2, 1},
      {"close:PRN:12", true, "close", "PRN", 12, 0},
      {"delete:x.dat", false, "", "", 0, 0},
      {"read", false, "", "", 0, 0},
      {"read:", false, "", "", 0, 0},
      {"read:../x.dat", false, "", "", 0, 0},
      {"read:x.dat:0", false, "", "", 0, 0},
      {"read:x.dat:", false, "", "", 0, 0},
      {"read:x.dat:+", false, "", "", 0, 0},
      {"read:x.dat:-1", false, "", "", 0, 0},
      {"read:x.dat:2:3", false, "", "", 0, 0},
      {"read:x.dat:99999999999", false, "", "", 0, 0},
      {"READ:x.dat", false, "", "", 0, 0},
      {"read:abcdefghijklmnopqrstuvwxyz012345", false, "", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    state().faults.count = 0;
    std::string err;
    ASSERT_EQ(dos::add_fault(state(), c.text, &err), c.ok);
    if (!c.ok) {
      EXPECT_NE(err.find(c.text), std::string::npos) << err;
      EXPECT_EQ(state().faults.count, 0u);
      continue;
    }
    const pc98::FaultRule& r = state().faults.rules[0];
    EXPECT_STREQ(r.op, c.op);
    EXPECT_STREQ(r.name, c.name);
    EXPECT_EQ(r.nth, c.nth);
    EXPECT_EQ(r.repeat, c.repeat);
  }
  state().faults.count = 0;
  std::string err;
  for (int i = 0; i < pc98::kMaxFaults; ++i) ASSERT_TRUE(dos::add_fault(state(), "exec:A", &err));
  EXPECT_FALSE(dos::add_fault(state(), "exec:A", &err));
  EXPECT_NE(err.find("16"), std::string::npos) << err;
}

// The printer device, as the printer layer registers it.
struct FakePrinter {
  static inline std::string bytes;
  static inline int opens = 0, closes = 0, fails = 0;
  static inline bool online = true;
  static bool open() { return ++opens, online; }
  static bool write(const void* p, size_t n) {
    bytes.append(static_cast<const char*>(p), n);
    return online;
  }
  static void fail() { ++fails; }
  static void close() { ++closes; }
};

TEST_F(DosFileTest, PrinterIsATextStream) {
  EXPECT_EQ(dos::fopen("PRN", "w"), nullptr);  // no printer
  EXPECT_EQ(dos::last_error(), dos::kAccessDenied);

  FakePrinter prn;
  prn.bytes.clear();
  prn.opens = prn.closes = prn.fails = 0;
  prn.online = true;
  dos::register_printer(
      dos::PrinterDevice{FakePrinter::open, FakePrinter::write, FakePrinter::fail, FakePrinter::close});
  dos::File* f = dos::fopen("prn", "w");
  ASSERT_NE(f, nullptr);
  dos::fprintf(f, "%s\n", "\x8A\xB3\x8E\xD2");  // a Shift-JIS text and a line end
  dos::fputs("\f", f);
  dos::fputc('\n', f);
  dos::fputc('\r', f);
  EXPECT_EQ(dos::fflush(f), 0);
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(prn.bytes, "\x8A\xB3\x8E\xD2\r\n\x0C\r\n\r");
  EXPECT_EQ(prn.opens, 1);
  EXPECT_EQ(prn.closes, 1);
  EXPECT_EQ(entries(), std::set<std::string>{});  // a device, never a file

  // Binary output (the dot image) goes out unchanged.
  prn.bytes.clear();
  f = dos::fopen("Prn", "wb");
  ASSERT_NE(f, nullptr);
  dos::fwrite("\n\x1b\n", 1, 3, f);
  dos::fclose(f);
  EXPECT_EQ(prn.bytes, "\n\x1b\n");

  EXPECT_EQ(dos::fopen("PRN", "r"), nullptr);
  // A device error: the printer layer reports it, the stream only notes it.
  f = dos::fopen("PRN", "w");
  ASSERT_NE(f, nullptr);
  prn.online = false;
  EXPECT_EQ(dos::fputs("x\n", f), EOF);
  EXPECT_TRUE(dos::ferror(f));
  EXPECT_EQ(dos::last_error(), dos::kWriteFault);
  // An injected write fault is a device error too: the printer layer is told.
  prn.online = true;
  fault("write:prn");
  EXPECT_EQ(dos::fputs("y", f), EOF);
  EXPECT_EQ(prn.fails, 1);
  EXPECT_EQ(prn.bytes.find('y'), std::string::npos);
  dos::fclose(f);
  prn.online = false;
  EXPECT_EQ(dos::fopen("PRN", "w"), nullptr);  // the printer is off
  EXPECT_EQ(dos::last_error(), dos::kAccessDenied);
  prn.online = true;
  fault("open:prn");
  EXPECT_EQ(dos::fopen("PRN", "w"), nullptr);
  EXPECT_EQ(prn.opens, 4);  // the injected failure never reached the printer
  EXPECT_EQ(prn.closes, 3);
}

TEST_F(DosFileTest, Handles) {
  put(data_ / "VESKO000.SCR", std::string(10, 'c'));
  uint16_t h = 0, h2 = 0, got = 0, put_n = 0;
  ASSERT_EQ(dos::open_handle("vesko000.scr", 0, &h), dos::kOk);
  EXPECT_EQ(h, 5);  // after DOS's own five
  ASSERT_EQ(dos::open_handle("vesko000.scr", 0, &h2), dos::kOk);
  EXPECT_EQ(h2, 6);
  EXPECT_EQ(dos::close_handle(h2), dos::kOk);
  char buf[16];
  EXPECT_EQ(dos::read_handle(h, buf, 4, &got), dos::kOk);
  EXPECT_EQ(got, 4);
  EXPECT_EQ(dos::read_handle(h, buf, 16, &got), dos::kOk);  // short read: no error
  EXPECT_EQ(got, 6);
  EXPECT_EQ(dos::read_handle(h, buf, 16, &got), dos::kOk);
  EXPECT_EQ(got, 0);
  uint32_t pos = 0;
  EXPECT_EQ(dos::seek_handle(h, -3, SEEK_END, &pos), dos::kOk);
  EXPECT_EQ(pos, 7u);
  EXPECT_EQ(dos::seek_handle(h, -8, SEEK_CUR, &pos), dos::kSeekError);
  EXPECT_EQ(dos::write_handle(h, "x", 1, &put_n), dos::kAccessDenied);
  // An injected read fault gives the one-digit code a program prints.
  fault("read:VESKO000.SCR");
  EXPECT_EQ(dos::read_handle(h, buf, 1, &got), dos::kAccessDenied);
  EXPECT_EQ(dos::close_handle(h), dos::kOk);
  EXPECT_EQ(dos::close_handle(h), dos::kInvalidHandle);
  EXPECT_EQ(dos::read_handle(99, buf, 1, &got), dos::kInvalidHandle);
  EXPECT_EQ(dos::open_handle("none.scr", 0, &h), dos::kFileNotFound);

  // create_handle rewrites by the same rule as "wb".
  ASSERT_EQ(dos::create_handle("vesko000.scr", &h), dos::kOk);
  EXPECT_EQ(dos::write_handle(h, "new", 3, &put_n), dos::kOk);
  EXPECT_EQ(put_n, 3);
  EXPECT_EQ(get(data_ / "VESKO000.SCR"), std::string(10, 'c'));
  EXPECT_EQ(dos::close_handle(h), dos::kOk);
  EXPECT_EQ(get(data_ / "VESKO000.SCR"), "new");
  // Write access to an existing file does not truncate it.
  ASSERT_EQ(dos::open_handle("vesko000.scr", 1, &h), dos::kOk);
  EXPECT_EQ(dos::write_handle(h, "N", 1, &put_n), dos::kOk);
  dos::close_handle(h);
  EXPECT_EQ(get(data_ / "VESKO000.SCR"), "New");
}

TEST_F(DosFileTest, TooManyOpenFiles) {
  put(data_ / "A.DAT", "");
  std::vector<dos::File*> files;
  for (int i = 0; i < dos::kMaxOpenFiles; ++i) {
    files.push_back(dos::fopen("a.dat", "rb"));
    ASSERT_NE(files.back(), nullptr);
  }
  EXPECT_EQ(dos::fopen("a.dat", "rb"), nullptr);
  EXPECT_EQ(dos::last_error(), dos::kTooManyOpenFiles);
  for (dos::File* f : files) dos::fclose(f);
}

}  // namespace
