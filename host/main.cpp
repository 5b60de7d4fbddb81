// The `pc98` command: creates a machine, runs the first program of a run on
// it in the current directory and ends with that program's exit status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/frontends.h"
#ifdef VESKO_HAVE_PICTURE
#include "pc98/picture.h"
#endif

namespace {

using namespace pc98host;

// usage_error prints this after its message. Nothing ties it to the option loop in main, so an
// option added there, or a change to the 60 second default, has to be made here by hand too.
const char kUsage[] =
    "usage: pc98 [options] [--] PROGRAM [ARGS]\n"
    "       pc98 print-view PRINTER_FILE OUTDIR\n"
    "options:\n"
    "  --headless          no terminal: type the key script, then end the run\n"
    "  --keys SCRIPT       the key script (a file, or - for standard input)\n"
    "  --text-dump FILE    the text screen as UTF-8 at the end\n"
    "  --report FILE       the machine's state as JSON at the end\n"
    "  --screenshot FILE   the screen as PNG at the end\n"
    "  --timeout SECONDS   end the run when it takes longer (headless default 60)\n"
    "  --fep KIND          kana-kanji front end: none, atok5 or atok\n"
    "  --fault SPEC        make a file operation or a program start fail (repeatable)\n"
    "  --fail-alloc        every memory allocation of the programs fails\n"
    "  --printer FILE      the printer file (default printer.out in the data directory)\n";

// Returns the status instead of exiting, so that main and print_view can end with `return
// usage_error(...)`.
int usage_error(const std::string& msg) {
  std::fprintf(stderr, "pc98: %s\n%s", msg.c_str(), kUsage);
  return kExitUsage;
}

// Appends to *out without clearing it. An empty script is no error here: the result is false only
// when the open or a read fails.
bool read_all(const std::string& path, std::string* out, std::string* error) {
  FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot read the key script " + path + ": " + std::strerror(errno);
    return false;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  // fread gives 0 both at the end of the file and on an error. Only ferror tells them apart, and
  // it has to be asked before the stream is closed.
  bool bad = std::ferror(f);
  if (f != stdin) std::fclose(f);
  if (bad) *error = "cannot read the key script " + path;
  return !bad;
}

int print_view(int argc, char** argv) {
  // The count takes in the command and the word print-view: `pc98 print-view FILE OUTDIR` makes 4.
  if (argc != 4) return usage_error("print-view takes a printer file and an output folder");
#ifdef VESKO_HAVE_PICTURE
  std::string summary, error;
  const bool ok = pc98::print_view(argv[2], argv[3], &summary, &error);
  std::fputs(summary.c_str(), stdout);
  // stdout may be buffered. Flushing here puts the summary ahead of the errors when both streams
  // go to the same place.
  std::fflush(stdout);
  // Told as the command's other errors are, line by line.
  for (size_t at = 0; at < error.size();) {
    // "a\nb\n" gives two lines, each with its own prefix; the final line end adds no empty third
    // one, because `at` has then reached the size.
    const size_t end = error.find('\n', at);
    const std::string line = error.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::fprintf(stderr, "pc98: %s\n", line.c_str());
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return ok ? 0 : kExitMachine;
#else
  (void)argv;
  std::fprintf(stderr, "pc98: the printer viewer is not available in this build\n");
  return kExitMachine;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Looked for only as the first argument, so `pc98 -- print-view` still runs a program of that
  // name.
  if (argc >= 2 && std::strcmp(argv[1], "print-view") == 0) return print_view(argc, argv);

  bool headless = false;
  std::string keys;
  OutputOptions out;
  bool timeout_given = false;
  Options opt;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    // The first word that is not an option ends the parsing, and a lone "-" counts as such a word.
    // Whatever follows belongs to the program, even if it starts with a dash.
    if (a.size() < 2 || a[0] != '-') break;
    // Moves i onto the value, so the loop's own ++i goes on to the next option. The value is taken
    // unseen, even when it looks like an option.
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      headless = true;
    } else if (a == "--fail-alloc") {
      opt.fail_alloc = true;
    } else if (a == "--keys" || a == "--text-dump" || a == "--report" || a == "--screenshot" ||
               a == "--printer" || a == "--fep" || a == "--fault" || a == "--timeout") {
      // An empty value is refused because an empty string later means that the option was not
      // given.
      if (!value(&v) || v.empty()) return usage_error(a + " needs a value");
      if (a == "--keys") keys = v;
      else if (a == "--text-dump") out.text_dump = v;
      else if (a == "--report") out.report = v;
      else if (a == "--screenshot") out.screenshot = v;
      else if (a == "--printer") opt.printer_path = v;
      else if (a == "--fault") opt.faults.push_back(v);
      else if (a == "--fep") {
        if (!parse_fep(v, &opt.fep)) return usage_error("--fep takes none, atok5 or atok, not " + v);
      } else {
        char* end = nullptr;
        double t = std::strtod(v.c_str(), &end);
        // *end catches trailing text such as "5s". !(t > 0) also refuses NaN, which t <= 0 would
        // let through, and the upper bound refuses infinity.
        if (!end || *end || !(t > 0) || t > 1e6)
          return usage_error("--timeout takes a number of seconds, not " + v);
        out.timeout = t;
        timeout_given = true;
      }
    } else {
      return usage_error("unknown option " + a);
    }
  }
  if (i >= argc) return usage_error("no program to run");
  const std::string program = argv[i];
  // With `pc98 --fep none EDIT a b`, i is 3 here, the program is EDIT and args holds a and b.
  std::vector<std::string> args(argv + i + 1, argv + argc);

  if (!keys.empty() && !headless) return usage_error("--keys needs --headless");
  if (headless && keys.empty()) return usage_error("--headless needs --keys SCRIPT");
  if (!out.screenshot.empty() && !pictures_available()) {
    std::fprintf(stderr, "pc98: --screenshot is not available in this build\n");
    return kExitUsage;
  }
  if (headless && !timeout_given) out.timeout = 60;

  std::vector<ScriptAction> script;
  if (headless) {
    std::string text, err;
    if (!read_all(keys, &text, &err)) {
      std::fprintf(stderr, "pc98: %s\n", err.c_str());
      return kExitBadScript;
    }
    if (!parse_key_script(text, &script, &err)) {
      std::fprintf(stderr, "pc98: %s: %s\n", keys.c_str(), err.c_str());
      return kExitBadScript;
    }
    // Checked over the whole script before the start, so a run never gets halfway and then meets a
    // {shot} it cannot take.
    for (const auto& a : script) {
      if (a.kind == ScriptAction::Shot && !pictures_available()) {
        std::fprintf(stderr, "pc98: %s: key script line %d: {shot} is not available in this build\n",
                     keys.c_str(), a.line);
        return kExitBadScript;
      }
    }
  } else {
    std::string err;
    if (!check_terminal(&err)) {
      std::fprintf(stderr, "pc98: %s\n", err.c_str());
      return kExitTerminal;
    }
  }

  std::string err;
  StartFailure why;
  // On before the child exists and still on when the frontend is called; in main only a failed
  // start turns it off.
  hold_quit_signals(true);
  auto run = Session::start(program, args, ".", opt, &err, &why);
  if (!run) {
    hold_quit_signals(false);
    std::fprintf(stderr, "pc98: %s\n", err.c_str());
    if (why == StartFailure::Locked) return kExitLocked;
    if (why == StartFailure::BadOption) return kExitUsage;
    if (why == StartFailure::NoProgram || why == StartFailure::Spawn) return kExitNoProgram;
    // What is left is a data directory that cannot be used (NoDataDir) and failures around the
    // machine itself, such as its state file or the log.
    return kExitMachine;
  }
  // `run` owns the session until main returns. Its destructor then ends a program still running,
  // joins the threads and removes the state file.
  if (headless) return run_headless(*run, script, out);
  return run_terminal(*run, out);
}
