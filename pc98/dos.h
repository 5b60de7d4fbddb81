// MS-DOS as the suite's programs use it: files in the current directory,
// the printer device, memory, interrupt vectors and process control.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// --- Files: a stream API with the meaning of the C library's, used by the
// programs as the originals used theirs. Names follow the MS-DOS rule that
// letter case does not matter; "PRN" is the printer. A file opened "wb" or
// "w" replaces the old one only on a clean close (written beside it, renamed
// over it); when a write, seek or close fails the old file stays as it was.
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
// write() false: a device error; the printer layer has reported it and drops
// the rest of that print, the caller need do nothing more.
struct PrinterDevice {
  bool (*open)();
  bool (*write)(const void* data, size_t n);
  void (*close)();
};
void register_printer(const PrinterDevice& dev);

// --- Handles (DOS 3Ch-42h). Each returns kOk or an error code.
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

// --- Processes. Programs are found by name, letter case ignored, in the
// suite's program folder and then on PATH.
// Replace the running program (the args are argv[1..]); returns only on
// failure, with the DOS error code.
int exec(const char* program, const std::vector<std::string>& args);
// Start a program and wait; returns its exit status, or -1 with *error set
// when it cannot be started.
int spawn(const char* program, const std::vector<std::string>& args, int* error);
// The command interpreter: the first word of the line names the program,
// the rest is its command tail; never run through a shell.
int system(const char* command_line, int* error = nullptr);
[[noreturn]] void exit(int code);  // DOS 4Ch

}  // namespace pc98::dos
