/*
 * Builds the console's usage text from the tables of image types, paper sizes, page modes and open
 * actions, and turns argv into a CliOptions record plus the conversion settings. ParseCommandLine
 * walks the arguments once. Bare flags go through a map of bool pointers and valued options
 * through a map of setters; the first failure is kept and ends the walk. Paper and document-info
 * values are gathered into staging records and committed through the settings rules after the
 * walk, followed by the OCR checks. --help, --version and --ocr-languages return at that point;
 * otherwise the output, batch and security checks run, and last of all the password files are read
 * and the security choice committed.
 */
#include "cli/options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "engine/naming.h"
#include "ocr/recognizer.h"
#include "pdf/crypto/security.h"
#include "platform/file_io.h"
#include "platform/native_path.h"
#include "settings/setting_rules.h"

namespace fs = std::filesystem;

namespace qb::cli {

namespace {

// @...@ are filled from the tables of image types, paper sizes, page modes
// and open actions.
const char kUsageTemplate[] =
    "Usage: quillbay [OPTIONS] FOLDER\n"
    "       quillbay [OPTIONS] FILE...\n"
    "       quillbay [OPTIONS] --from-file LIST\n"
    "Turns @TYPES@ images into PDF: one PDF per image\n"
    "beside its source unless told otherwise. FILEs may come from several\n"
    "folders, and a FOLDER among them stands for its images; -o and\n"
    "--all-in-one put them into one PDF in the order given. Two images\n"
    "that would give one PDF name (a.jpg and a.png) are refused.\n"
    "\n"
    "Output:\n"
    "  --out-dir DIR            one PDF per image, into DIR (made if "
    "missing)\n"
    "  -o, --output PATH        all images into the one PDF PATH\n"
    "  --all-in-one             all images into one PDF beside the first FILE\n"
    "                           or FOLDER, named as its own PDF would be\n"
    "  --overwrite              replace existing PDF files without asking\n"
    "  --skip-existing          keep a PDF that exists and skip its image\n"
    "Listing a folder:\n"
    "  --types LIST             comma list of @TYPE_LIST@ (default all)\n"
    "  --sort asc|desc|none     name order (default asc)\n"
    "Page:\n"
    "  --paper NAME             @PAPERS@ (default image)\n"
    "  --custom WxH             custom page size in millimetres, 2 to 5000\n"
    "  --rotate 0|90|180|270    counter-clockwise image rotation\n"
    "  --ignore-orientation     stored pixels, not the file's stated "
    "orientation\n"
    "  --tiff-pages all|first|last\n"
    "  --tiff-compression none|best-speed|high-speed\n"
    "Document:\n"
    "  --title, --author, --subject, --keywords, --base-url TEXT\n"
    "  --pdfa 1b|2b             archival PDF/A-1b or PDF/A-2b (not with\n"
    "                           --security)\n"
    "Security:\n"
    "  --security none|rc4-40|rc4-128|aes-256\n"
    "  --owner-password-file F  owner password: the first line of F\n"
    "  --user-password-file F   open password: the first line of F (neither\n"
    "                           may be empty)\n"
    "  --no-print --no-modify --no-copy --no-annots --no-assemble\n"
    "  --no-accessible --no-forms --no-hires-print\n"
    "                           (aes-256 always allows accessibility)\n"
    "Viewer:\n"
    "  --page-mode @PAGE_MODES@\n"
    "  --hide-toolbar --hide-menubar --hide-window-ui --display-doc-title\n"
    "  --fit @FITS@\n"
    "Text recognition:\n"
    "  --ocr LANGS              searchable text in the installed languages\n"
    "                           LANGS (eng, or several: eng+deu)\n"
    "  --ocr-orientation        find each page's text direction first\n"
    "  --ocr-languages          list the installed languages\n"
    "Batches:\n"
    "  --from-file LIST         the images named in LIST, one per line\n"
    "                           ('-' reads standard input)\n"
    "  -0, --null               LIST names end with NUL, not line ends\n"
    "  --shard K/N              only part K of N of the images, split by a\n"
    "                           hash of each name as given\n"
    "  --report FILE            one JSON line per image appended to FILE\n"
    "                           ('-' standard output)\n"
    "Run:\n"
    "  --keep-going             answer Yes to \"continue?\" when not on a "
    "terminal\n"
    "  --quiet                  no progress display, no closing message\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 when the build finished, 1 when it did not, 2 for a\n"
    "usage error (nothing built).\n";

// Replaces only the first occurrence of key, which is enough because each placeholder appears once
// in kUsageTemplate.
void Fill(std::string& text, const std::string& key, const std::string& value) {
  text.replace(text.find(key), key.size(), value);
}

// Words after a 27-column option column, lines kept within 72 columns.
std::string Wrapped(const std::vector<std::string>& words) {
  // 27 is the width of the option column in the template, so continuation lines start under the
  // first word of the description.
  constexpr size_t kIndent = 27, kWidth = 72;
  std::string text;
  size_t column = kIndent;
  for (const std::string& word : words) {
    // A word moves to a fresh indented line when it and its space would pass column 72. For
    // example, at column 68 a 4-letter word would need 68+1+4 = 73, so it wraps. The first word is
    // never preceded by a break.
    if (!text.empty() && column + 1 + word.size() > kWidth) {
      text += "\n" + std::string(kIndent, ' ');
      column = kIndent;
    } else if (!text.empty()) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
  }
  return text;
}

// The console's words in one column of a table.
template <typename Row, size_t N>
std::vector<std::string> Names(const Row (&rows)[N], const char* Row::*word) {
  std::vector<std::string> names;
  // row.*word reads the chosen member of each row, so this one template serves all four tables;
  // the vector keeps table order, and RowNamed's indices depend on that order.
  for (const Row& row : rows) names.push_back(row.*word);
  return names;
}
std::vector<std::string> TypeNames() {
  return Names(pdf::kImageTypes, &pdf::ImageTypeInfo::extension);
}
std::vector<std::string> PaperNames() {
  return Names(kPaperTable, &PaperEntry::console_name);
}
std::vector<std::string> PageModeNames() {
  return Names(kPageModes, &PageModeEntry::name);
}
std::vector<std::string> FitNames() {
  return Names(kOpenActions, &OpenActionEntry::console_name);
}

// The row of the word `text` names, whatever its case; -1 for none.
int RowNamed(const std::vector<std::string>& names, const std::string& text) {
  // Only the input is passed through AsciiLower; the table words are compared exactly as stored.
  // The index returned is the row's position in the table.
  const std::string word = AsciiLower(text);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == word) return int(i);
  return -1;
}

}  // namespace

std::string UsageText() {
  std::string text = kUsageTemplate;
  // The same type names are joined two ways: as prose ("a, b and c") for the description, and as
  // "a,b,c" where the text shows the syntax that --types accepts.
  Fill(text, "@TYPES@", Joined(TypeNames(), ", ", " and "));
  Fill(text, "@TYPE_LIST@", Joined(TypeNames(), ",", ","));
  // The paper list is the long one, so it is wrapped under the option column rather than joined on
  // one line.
  Fill(text, "@PAPERS@", Wrapped(PaperNames()));
  Fill(text, "@PAGE_MODES@", Joined(PageModeNames(), "|", "|"));
  Fill(text, "@FITS@", Joined(FitNames(), "|", "|"));
  return text;
}

namespace {

template <typename T>
bool Choose(const std::map<std::string, T>& choices, const std::string& text,
            T& out) {
  // If nothing matches, out is left untouched, so the setting keeps its earlier value and the
  // caller's fail supplies the reason.
  auto it = choices.find(AsciiLower(text));
  if (it == choices.end()) return false;
  out = it->second;
  return true;
}

// The console's spelling of a size: whole millimetres, digits only. Whether
// the size is acceptable is the settings rule's to say.
bool IsWholeMm(const std::string& text) {
  // An empty side counts as no size, so "x210" and "210x" are refused here.
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The first line of the file without its line end or a leading UTF-8
// byte-order mark (Notepad writes one); the reason, naming the file, when
// it gives no password: a file named for a password that silently gave
// none would leave the PDF unguarded. Read unbuffered into storage
// reserved up front, so no stream buffer or outgrown string keeps a copy
// of the secret; a line past the length limit is cut just beyond it,
// which is enough to refuse it.
std::string ReadPasswordFile(const std::string& path, std::string& out) {
  // out is wiped first so nothing from an earlier value remains in it, whatever path the function
  // returns by.
  WipeString(out);
  std::error_code ec;
  // A folder is refused first so the reason names it plainly. Any error in the test is swallowed
  // into ec, and fopen then reports it.
  if (fs::is_directory(FsPath(path), ec))
    return path + " is a folder, not a password file";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "cannot read " + path + ": " + std::strerror(errno);
  // _IONBF leaves stdio no buffer of its own to hold the file's bytes.
  std::setvbuf(f, nullptr, _IONBF, 0);
  // Two bytes of room beyond the limit: a line of exactly kPassword characters plus CR LF reads in
  // whole and loses its CR below. A line of kPassword+1 characters keeps more than kPassword after
  // CR removal, so the length rule still sees it as too long.
  const size_t most = static_cast<size_t>(limits::kPassword) + 2;
  out.reserve(most);
  bool at_start = true;
  for (int c; out.size() < most && (c = std::fgetc(f)) != EOF && c != '\n';) {
    out.push_back(static_cast<char>(c));
    // The byte-order-mark test runs once, when the third byte arrives. If those bytes are the
    // mark, they are dropped and counting restarts, so the mark uses none of the length allowance.
    if (at_start && out.size() == 3) {
      at_start = false;
      if (out == "\xEF\xBB\xBF") out.clear();
    }
  }
  // errno is taken before fclose, which may change it.
  const int read_error = std::ferror(f) ? errno : 0;
  std::fclose(f);
  // Drops the CR of a CR LF line end, so a file written with Windows line ends gives the same
  // password as one with bare LF.
  if (!out.empty() && out.back() == '\r') out.pop_back();
  if (read_error) {
    // Any part of a password read before the error is wiped rather than left in out.
    WipeString(out);
    return "cannot read " + path + ": " + std::strerror(read_error);
  }
  // An empty file, an empty first line, or a file holding only the byte-order mark all end here.
  if (out.empty())
    return "the first line of " + path + " is empty: it gives no password";
  return std::string();
}

// The batch options among themselves and with the rest.
std::string CheckBatchOptions(const CliOptions& options, bool all_to_one,
                              bool overwrite) {
  // all_to_one is true only when -o was given; --all-in-one with --skip-existing is refused
  // separately by the caller.
  if (options.skip_existing && all_to_one)
    return "--skip-existing keeps one PDF per image: not with -o";
  // overwrite comes from --overwrite, which clears ask_when_target_exists.
  if (options.skip_existing && overwrite)
    return "--skip-existing and --overwrite exclude each other";
  if (options.nul_separated && options.from_file.empty())
    return "-0 needs --from-file";
  // A list file and command-line sources would be two competing source lists.
  if (!options.from_file.empty() && !options.inputs.empty())
    return "--from-file names the images: no FOLDER or FILE beside it";
  return std::string();
}

}  // namespace

ParseResult ParseCommandLine(int argc, const char* const* argv,
                             CliOptions& options, ConversionSettings& s) {
  ParseResult result;
  std::string output, out_dir, user_file, owner_file;
  bool have_output = false, have_out_dir = false, have_ocr = false;
  bool have_user_file = false, have_owner_file = false;
  std::string error;

  // Records only the first reason and returns false, so a setter can end with "|| fail(...)".
  // Later checks may still call it, but they never replace the first message.
  auto fail = [&](const std::string& why) {
    if (error.empty()) error = why;
    return false;
  };
  // Builds a setter that stores its value into the field. The field is captured by reference, so
  // it must outlive the map; info does.
  auto text_field = [](std::string& field) {
    return [&field](const std::string& v) {
      field = v;
      return true;
    };
  };
  // Staging copies of the page and document-info settings. The setters edit these, and CommitPaper
  // and CommitDocumentInfo check them once after the walk rather than field by field.
  PaperChoice paper{s.paper_rezorira, s.paper_index, s.custom_width_text,
                    s.custom_height_text, s.rotation};
  DocumentInfoChoice info{s.title, s.author, s.subject, s.keywords, s.base_url};

  using Setter = std::function<bool(const std::string&)>;
  const std::map<std::string, Setter> valued = {
      {"--output",
       [&](const std::string& v) {
         output = v;
         have_output = true;
         return true;
       }},
      {"--out-dir",
       [&](const std::string& v) {
         out_dir = v;
         have_out_dir = true;
         return true;
       }},
      {"--paper",
       [&](const std::string& v) {
         // The row index is the paper's position in kPaperTable, and it is stored as the list
         // index.
         const int row = RowNamed(PaperNames(), v);
         if (row < 0) return fail("unknown paper size: " + v);
         paper.standard = true;
         paper.list_index = row;
         return true;
       }},
      {"--custom",
       [&](const std::string& v) {
         // The x may be upper or lower case, but the numbers are cut from v itself. "210X297"
         // gives width "210" and height "297"; whether those sizes are allowed is left to
         // CommitPaper.
         size_t x = AsciiLower(v).find('x');
         if (x == std::string::npos || !IsWholeMm(v.substr(0, x)) ||
             !IsWholeMm(v.substr(x + 1)))
           return fail("--custom takes WIDTHxHEIGHT in whole millimetres");
         paper.standard = false;
         paper.width_text = v.substr(0, x);
         paper.height_text = v.substr(x + 1);
         return true;
       }},
      {"--rotate",
       [&](const std::string& v) {
         return Choose<PageRotation>({{"0", PageRotation::deg0},
                                      {"90", PageRotation::deg90},
                                      {"180", PageRotation::deg180},
                                      {"270", PageRotation::deg270}},
                                     v, paper.rotation) ||
                fail("--rotate takes 0, 90, 180 or 270");
       }},
      {"--tiff-pages",
       [&](const std::string& v) {
         return Choose<MultipagePages>({{"all", MultipagePages::all},
                                        {"first", MultipagePages::first},
                                        {"last", MultipagePages::last}},
                                       v, s.multipage_pages) ||
                fail("--tiff-pages takes all, first or last");
       }},
      {"--tiff-compression",
       [&](const std::string& v) {
         return Choose<Compression>({{"none", Compression::none},
                                     {"best-speed", Compression::best_speed},
                                     {"high-speed", Compression::high_speed}},
                                    v, s.compression) ||
                fail(
                    "--tiff-compression takes none, best-speed or "
                    "high-speed");
       }},
      {"--title", text_field(info.title)},
      {"--author", text_field(info.author)},
      {"--subject", text_field(info.subject)},
      {"--keywords", text_field(info.keywords)},
      {"--base-url", text_field(info.base_url)},
      {"--pdfa",
       [&](const std::string& v) {
         return Choose<PdfaLevel>(
                    {{"1b", PdfaLevel::pdfa_1b}, {"2b", PdfaLevel::pdfa_2b}}, v,
                    s.pdfa) ||
                fail("--pdfa takes 1b or 2b");
       }},
      {"--security",
       [&](const std::string& v) {
         return Choose<SecurityLevel>({{"none", SecurityLevel::none},
                                       {"rc4-40", SecurityLevel::rc4_40},
                                       {"rc4-128", SecurityLevel::rc4_128},
                                       {"aes-256", SecurityLevel::aes_256}},
                                      v, s.security_level) ||
                fail("--security takes none, rc4-40, rc4-128 or aes-256");
       }},
      {"--user-password-file",
       [&](const std::string& v) {
         user_file = v;
         have_user_file = true;
         return true;
       }},
      {"--owner-password-file",
       [&](const std::string& v) {
         owner_file = v;
         have_owner_file = true;
         return true;
       }},
      {"--page-mode",
       [&](const std::string& v) {
         const int row = RowNamed(PageModeNames(), v);
         if (row < 0)
           return fail("--page-mode takes " +
                       Joined(PageModeNames(), ", ", " or "));
         // The open mode is stored as the row's position in kPageModes.
         s.open_mode = row;
         return true;
       }},
      {"--fit",
       [&](const std::string& v) {
         const int row = RowNamed(FitNames(), v);
         if (row < 0)
           return fail("--fit takes " + Joined(FitNames(), ", ", " or "));
         // The row maps the console word to the open action stored in the settings.
         s.open_action = kOpenActions[row].action;
         return true;
       }},
      {"--types",
       [&](const std::string& v) {
         // Each comma-separated piece is lowered and checked against the type table. An empty
         // piece, such as one after a trailing comma, matches no type and fails. "JPG,png" becomes
         // {jpg, png}, and the set replaces the default of all types only once every piece has
         // passed.
         std::set<std::string> types;
         size_t start = 0;
         for (;;) {
           size_t comma = v.find(',', start);
           std::string t = AsciiLower(v.substr(start, comma - start));
           if (RowNamed(TypeNames(), t) < 0)
             return fail("--types takes a comma list of " +
                         Joined(TypeNames(), ", ", " and "));
           types.insert(t);
           if (comma == std::string::npos) break;
           start = comma + 1;
         }
         options.types = types;
         return true;
       }},
      {"--from-file",
       [&](const std::string& v) {
         if (v.empty()) return fail("--from-file needs a file name");
         options.from_file = v;
         return true;
       }},
      {"--shard",
       [&](const std::string& v) {
         // An empty optional from ParseShard means the text was refused.
         options.shard = ParseShard(v);
         return options.shard.has_value() ||
                fail("--shard takes K/N, whole numbers with 1 <= K <= N");
       }},
      {"--report",
       [&](const std::string& v) {
         if (v.empty()) return fail("--report needs a file name");
         options.report = v;
         return true;
       }},
      {"--ocr",
       [&](const std::string& v) {
         // The languages are only stored here; they are checked after the walk, together with
         // --ocr-orientation.
         s.ocr_languages = v;
         have_ocr = true;
         return true;
       }},
      {"--sort",
       [&](const std::string& v) {
         return Choose<NameOrder>({{"asc", NameOrder::ascending},
                                   {"desc", NameOrder::descending},
                                   {"none", NameOrder::none}},
                                  v, options.order) ||
                fail("--sort takes asc, desc or none");
       }},
  };
  // Each flag can only set its bool to true, so repeating one is harmless and none can be turned
  // back off. -0 and --null share one target.
  const std::map<std::string, bool*> flags = {
      {"--no-print", &s.no_print},
      {"--no-modify", &s.no_modify},
      {"--no-copy", &s.no_copy},
      {"--no-annots", &s.no_annots},
      {"--no-assemble", &s.no_assemble},
      {"--no-accessible", &s.no_accessible},
      {"--no-forms", &s.no_forms},
      {"--no-hires-print", &s.no_hires_print},
      {"--hide-toolbar", &s.hide_toolbar},
      {"--ignore-orientation", &s.ignore_orientation},
      {"--hide-menubar", &s.hide_menubar},
      {"--hide-window-ui", &s.hide_window_ui},
      {"--display-doc-title", &s.display_doc_title},
      {"-0", &options.nul_separated},
      {"--null", &options.nul_separated},
      {"--skip-existing", &options.skip_existing},
      {"--all-in-one", &options.all_in_one},
      {"--keep-going", &options.keep_going},
      {"--quiet", &options.quiet},
      {"--help", &options.help},
      {"--ocr-orientation", &s.ocr_orientation},
      {"--ocr-languages", &options.list_languages},
      {"--version", &options.version},
  };

  bool only_inputs = false;
  for (int i = 1; i < argc && error.empty(); ++i) {
    std::string arg = argv[i];
    // Anything not starting with '-' is an input, as are an empty argument and a lone "-". Once
    // "--" has been seen, every argument is an input.
    if (only_inputs || arg.empty() || arg[0] != '-' || arg == "-") {
      options.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_inputs = true;
      continue;
    }
    // --overwrite is handled on its own because it clears a setting, while the flag map can only
    // set its bools to true.
    if (arg == "--overwrite") {
      s.ask_when_target_exists = false;
      continue;
    }
    if (auto flag = flags.find(arg); flag != flags.end()) {
      *flag->second = true;
      continue;
    }
    std::string name = arg, value;
    bool inline_value = false;
    // Only long options (second character '-') split at '='. "--title=A=B" gives the name --title
    // and the value "A=B"; -o takes its value from the next argument.
    if (size_t eq = arg.find('='); eq != std::string::npos && arg[1] == '-') {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inline_value = true;
    }
    if (name == "-o") name = "--output";
    auto setter = valued.find(name);
    if (setter == valued.end()) {
      // Without its value, which may be a password typed by mistake.
      fail("unknown option " + name);
      break;
    }
    if (!inline_value) {
      if (i + 1 >= argc) {
        fail(name + " needs a value");
        break;
      }
      // The next argument is taken as the value even when it starts with '-', so "--title -x" sets
      // the title to "-x".
      value = argv[++i];
    }
    // The setter's result is not needed here: a failure is already in error, and the loop
    // condition ends the walk.
    setter->second(value);
  }
  if (error.empty()) {
    // Commits run only while no error is recorded, so the first reason stays the one reported.
    if (Verdict v = CommitPaper(paper, s)) fail(v->text);
  }
  if (error.empty()) {
    if (Verdict v = CommitDocumentInfo(info, s)) fail(v->text);
  }
  // Runs when either OCR option is given. The checks go in order: support in this build, then the
  // pairing with --ocr, then the languages, then the orientation data.
  if (error.empty() && (have_ocr || s.ocr_orientation)) {
    if (!ocr::Available())
      fail("this build has no text recognition (--ocr)");
    else if (!have_ocr)
      fail("--ocr-orientation needs --ocr");
    else if (std::string why = ocr::CheckLanguages(s.ocr_languages);
             !why.empty())
      fail("--ocr: " + why);
    else if (std::string osd = s.ocr_orientation ? ocr::CheckOrientationData()
                                                 : std::string();
             !osd.empty())
      fail("--ocr-orientation: " + osd);
  }
  // --help, --version and --ocr-languages return here with any parse error, skipping the output,
  // batch and security checks below.
  if (!error.empty() || options.help || options.version ||
      options.list_languages) {
    result.error = error;
    result.ok = error.empty();
    return result;
  }

  // From here every check runs even after a failure; fail keeps only the first reason.
  if (have_output && have_out_dir) fail("-o and --out-dir exclude each other");
  if (options.all_in_one && (have_output || have_out_dir))
    fail("--all-in-one names its PDF itself: not with -o or --out-dir");
  // Every shard would write the one PDF.
  if (options.all_in_one && options.shard)
    fail("--all-in-one makes one PDF: not with --shard");
  if (options.all_in_one && options.skip_existing)
    fail("--skip-existing keeps one PDF per image: not with --all-in-one");
  for (const std::string* path : {&output, &out_dir}) {
    // An empty path means the option was not given, so it is not checked.
    const std::string why = path->empty() ? "" : TargetPathFault(*path);
    if (!why.empty()) fail(why);
  }
  if (std::string why =
          CheckBatchOptions(options, have_output, !s.ask_when_target_exists);
      !why.empty())
    fail(why);
  // -o picks one PDF. "-o scans/Book.PDF" gives the name "Book", because the ".pdf" test is done
  // on lowered text, and the folder comes from FolderOf. A bare "-o out.pdf" has no folder, so the
  // current one, "." plus the separator, is used.
  if (have_output) {
    s.build_type = BuildType::all_to_one;
    std::string folder = FolderOf(output);
    std::string name = BaseName(output);
    if (name.size() >= 4 && AsciiLower(name.substr(name.size() - 4)) == ".pdf")
      name.erase(name.size() - 4);
    if (folder.empty()) folder = std::string(".") + kPathSeparator;
    // The length limits are checked after ".pdf" has been removed from the name.
    if (name.size() > static_cast<size_t>(limits::kAllToOneFileName))
      fail("the output file name is longer than 255 bytes");
    if (folder.size() > static_cast<size_t>(limits::kAllToOneFolder))
      fail("the output folder is longer than 511 bytes");
    s.all_to_one_file_name = name;
    s.all_to_one_folder = folder;
  }
  // --all-in-one also builds one PDF, but no file name or folder is set here.
  if (options.all_in_one) s.build_type = BuildType::all_to_one;
  if (have_out_dir) {
    if (out_dir.size() > static_cast<size_t>(limits::kOneToOneFolder))
      fail("the --out-dir folder is longer than 259 bytes");
    s.one_to_one_location = OutputLocation::custom_folder;
    s.one_to_one_folder = out_dir;
  }

  if (s.pdfa != PdfaLevel::none && s.security_level != SecurityLevel::none)
    fail(
        "--pdfa and --security exclude each other: PDF/A allows no encryption");
  // Password files without encryption would be read for nothing, so they are refused.
  if (s.security_level == SecurityLevel::none) {
    if (have_user_file || have_owner_file)
      fail("password files need --security rc4-40, rc4-128 or aes-256");
  } else {
    // One password per file; the file stands for its confirmation too.
    SecurityChoice choice;
    if (have_user_file) {
      // A failed read is recorded, but the owner file is still read; fail keeps the first reason.
      if (std::string why = ReadPasswordFile(user_file, choice.user);
          !why.empty())
        fail(why);
    }
    if (have_owner_file) {
      if (std::string why = ReadPasswordFile(owner_file, choice.owner);
          !why.empty())
        fail(why);
    }
    // The security level's enum value is used directly as the list index.
    choice.level_index = static_cast<int>(s.security_level);
    // An open password is used only when a user password file gave one.
    choice.use_user = !choice.user.empty();
    // The owner password is what guards the permissions: always asked for.
    choice.use_owner = true;
    // Each file's text is also its own confirmation, so the confirm fields always equal the
    // passwords.
    choice.user_confirm = choice.user;
    choice.owner_confirm = choice.owner;
    choice.TakePermissionsFrom(s);
    // Readers turn a typed password into PDFDocEncoding for RC4 too: other
    // bytes could lock the owner out of the file.
    static const char* const kLevels[] = {"", "rc4-40", "rc4-128", "aes-256"};
    // kLevels is indexed by the same enum value; index 0 (none) cannot be reached in this branch.
    // The same character rule is applied at every level.
    if (!(pdf::AesPasswordAccepted(choice.user) &&
          pdf::AesPasswordAccepted(choice.owner)))
      fail(std::string(kLevels[static_cast<int>(s.security_level)]) +
           " passwords take printable ASCII characters only (letters, "
           "digits, punctuation and space)");
    if (error.empty()) {
      // The security choice is committed only when nothing before it failed.
      if (Verdict v = CommitSecurity(choice, s)) fail(v->text);
    }
  }

  result.error = error;
  result.ok = error.empty();
  return result;
}

}  // namespace qb::cli
