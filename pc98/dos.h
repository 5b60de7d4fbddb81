// MS-DOS as the suite's programs use it: files in the current directory,
// the printer device, memory, interrupt vectors and process control.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc98 {
struct MachineState;
}

namespace pc98::dos {

// DOS error codes the machine reports (also printed by programs that show
// one): the values MS-DOS used for the same conditions.
enum Error : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kBadFormat = 11,      // a program that cannot be started
  kSeekError = 25,
  kWriteFault = 29,
  kReadFault = 30,
  kGeneralFailure = 31,
};
int last_error();  // the code of the last failure of this process
// Which code each failure reports:
//   a name that is not a plain name of the current directory    kPathNotFound
//   a file to read, or a program, that does not exist            kFileNotFound
//   more than kMaxOpenFiles files open at once                   kTooManyOpenFiles
//   an open refused (read-only file, no regular file, PRN without
//     a printer or with the printer off, a mode it does not know,
//     any other host error) or an injected open fault             kAccessDenied
//   an injected read or write fault; a File or handle that is
//     not open for reading (writing)                             kAccessDenied
//   an unknown handle, a closed File, an injected close fault    kInvalidHandle
//   a seek that fails (injected, or before the start of a file)  kSeekError
//   a write (or the close of a written file) the host refused:
//     disk full, I/O error; a printer device error               kWriteFault
//   a read the host could not do                                 kReadFault
//   a program that is not executable, or an injected exec fault  kBadFormat
// Injected reads and writes report 5, as the DOS read and write services
// knew only 5 and 6: a program that prints the code as one digit shows "5".
inline constexpr int kMaxOpenFiles = 32;

// --- Files: a stream API with the meaning of the C library's, used by the
// programs as the originals used theirs. Names follow the MS-DOS rule that
// letter case does not matter; "PRN" is the printer. A file opened "wb" or
// "w" replaces the old one only on a clean close (written beside it, renamed
// over it); so do the changes of a file opened for update ("r+", "a", a
// handle opened to write): its first write copies it beside it, and from
// then on the File works on the copy (an "a" of a missing file makes it at
// the close). When a write, seek or close fails the old file stays as it
// was. From the first write until the close, SIGTERM, SIGHUP and SIGINT wait.
// A new file gets its name in upper case, as DOS stored names ("vesko060.dat"
// creates VESKO060.DAT), mode 0600; an existing file keeps its own spelling.
// A file to read that is not in the current directory is looked for in the
// installation folder (the DOS APPEND path). Disk files are binary whatever
// the mode; PRN opened without 'b' sends "\n" as CR LF.
struct File;
File* fopen(const char* name, const char* mode);
size_t fread(void* buf, size_t size, size_t count, File* f);
size_t fwrite(const void* buf, size_t size, size_t count, File* f);
int fseek(File* f, long offset, int whence);
long ftell(File* f);
int fclose(File* f);
int fflush(File* f);
int fgetc(File* f);
char* fgets(char* buf, int n, File* f);
int fputc(int c, File* f);
int fputs(const char* s, File* f);
int fprintf(File* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int vfprintf(File* f, const char* fmt, va_list ap);
int fscanf_int(File* f, int* out);  // fscanf(f, "%d", out)
int feof(File* f);
int ferror(File* f);

// --- The printer behind "PRN". The printer layer registers it; the file
// layer calls it for a stream or handle opened on "PRN" (after its own text
// translation, so write() gets the bytes as they go to the printer).
// open() false: the device cannot be opened (the open of "PRN" fails).
// write() false: a device error; the printer layer has handled it (shown,
// answered by the operator) and drops the rest of that print, the caller
// need do nothing more. fail(): a write that the file layer failed itself
// (an injected fault), for the printer layer to handle as a device error.
struct PrinterDevice {
  bool (*open)();
  bool (*write)(const void* data, size_t n);
  void (*fail)();
  void (*close)();
};
// A device whose open is null takes the printer away again (tests).
void register_printer(const PrinterDevice& dev);

// --- Handles (DOS 3Ch-42h). Each returns kOk or an error code. create_handle
// rewrites a whole file by the rule of fopen "wb".
int open_handle(const char* name, int access /*0 read, 1 write, 2 both*/, uint16_t* handle);
int create_handle(const char* name, uint16_t* handle);
int read_handle(uint16_t handle, void* buf, uint16_t n, uint16_t* got);
int write_handle(uint16_t handle, const void* buf, uint16_t n, uint16_t* put);
int seek_handle(uint16_t handle, int32_t offset, int whence, uint32_t* pos);
int close_handle(uint16_t handle);

// --- Memory (DOS 48h/49h), in this process's conventional memory.
// Returns the segment of a block of `paragraphs` x 16 bytes, or 0 with
// *error set (the host can make every allocation fail).
uint16_t alloc(uint16_t paragraphs, int* error);
void free(uint16_t seg);
// The program's own data segment (64 KiB of conventional memory set aside
// at start), for data whose address a firmware or DOS service is given.
uint16_t data_segment();
// A far buffer of `bytes` bytes through alloc(): a pointer into the address
// space, or nullptr when the allocation fails.
uint8_t* farmalloc(uint32_t bytes, uint16_t* seg = nullptr);

// --- Interrupt vectors (DOS 25h/35h).
void set_vector(uint8_t n, uint16_t seg, uint16_t off);
void get_vector(uint8_t n, uint16_t* seg, uint16_t* off);

// --- Fault injection: rules in the machine state, so that they count over
// every process of the run. A rule is the text OP:NAME[:N[+]]:
//   OP    open, read, seek, write or close of the file NAME (as the program
//         names it; letter case ignored; PRN is the printer), or exec: the
//         start of the program NAME (exec, spawn and system alike);
//   N     the N-th such operation fails (1 when left out);
//   N+    the N-th and every later one fails.
// Every call of the stream or handle API is one operation: fread, fgetc,
// fgets and fscanf_int are reads; fwrite, fputc, fputs and fprintf writes.
// Examples: "write:VESKO060.dat:1", "open:vesko010.dat", "exec:VESKO080",
// "read:VESKO080.dat:2+". Returns false with a message in *error for a bad
// rule or when kMaxFaults rules are set. (The host's --fail-alloc sets
// FaultState::fail_alloc itself.)
bool add_fault(MachineState& state, const std::string& rule, std::string* error);

// Lends the run a read-only file (MachineState::lent): opening NAME for
// reading, by stream or handle, reads these bytes instead of the current
// directory's file; opening it to write reaches the current directory.
// False (and nothing changed) for a name that is no plain name of at most
// 15 bytes, or more than kLentFileBytes bytes.
bool lend_file(MachineState& state, const char* name, const void* data, size_t size);

// --- Processes. Programs are found by name, letter case ignored, in the
// suite's program folder and then in the absolute folders of PATH; never in
// the current (data) directory, where DOS looked first.
// The path of the program, or "" when there is none. bin_dir: the program
// folder to search first, an absolute path (nullptr: the current machine's
// paths.bin_dir). *error: kOk, kFileNotFound, or kAccessDenied when a folder
// of the search could not be listed (the search stops there).
std::string find_program(const char* name, const char* bin_dir = nullptr, int* error = nullptr);
// The started program gets the name as given as its argv[0] and args as
// argv[1..] (a C program's execl("vesko000", "vesko000", NULL) is
// exec("vesko000", {})), and the environment and standard streams of the
// caller (its standard error stays the run's log).
// Replace the running program, in the same process (every open file is
// closed first); returns only on failure, with the DOS error code.
int exec(const char* program, const std::vector<std::string>& args);
// Start a program and wait; returns its exit status (128 + the signal for a
// program that was killed), or -1 with *error set when it cannot be started.
// The program started ends when its caller ends, however that ends.
int spawn(const char* program, const std::vector<std::string>& args, int* error);
// The command interpreter: the first word of the line names the program,
// the rest is its command tail, split at blanks and tabs into the program's
// arguments; never run through a shell. An empty line runs nothing and
// returns 0.
int system(const char* command_line, int* error = nullptr);
[[noreturn]] void exit(int code);  // DOS 4Ch

}  // namespace pc98::dos
