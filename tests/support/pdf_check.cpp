/*
 * Checks PDFs by running external tools (qpdf, mutool, pdfinfo and a Java PDF/A preflight) through
 * RunCommand and reading back their text, JSON or images. Page boxes and image filters come from
 * qpdf's JSON through QpdfJson and QpdfObject. Pages are rendered into a PPM file in a temporary
 * directory and parsed here, and pdfinfo text is scanned line by line. PageSizesInFile reads the
 * file's own bytes instead, for builds where no tool runs. Failures come back as false or as empty
 * results, not as exceptions.
 */
#include "pdf_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "pdf_json.h"
#include "test_support.h"

namespace qb::test {
namespace {

// An empty password adds nothing; otherwise it adds a leading space and one quoted argument, so
// the option stays a single shell word.
std::string QpdfPassword(const std::string& password) {
  return password.empty() ? "" : " " + ShellQuote("--password=" + password);
}

// Skips the four characters of "obj:", and atoi stops at the space, so "obj:12 0 R" gives 12.
int ObjectNumber(const std::string& key) {
  return std::atoi(key.c_str() + 4);  // "obj:N 0 R"
}

}  // namespace

bool QpdfCheck(const std::string& pdf, std::string* output,
               const std::string& password) {
  CommandResult r = RunCommand("qpdf --check" + QpdfPassword(password) + " " +
                               ShellQuote(pdf));
  if (output) *output = r.out + r.err;
  // Any text on stderr counts as failure, so warnings with a zero exit code still give false.
  return r.exit_code == 0 && r.err.empty();
}

std::vector<PageBox> PageBoxes(const std::string& pdf,
                               const std::string& password) {
  std::vector<PageBox> boxes;
  Json doc;
  if (!QpdfJson(pdf, password, doc)) return boxes;
  for (const Json& page : doc["pages"].items) {
    // page["object"] holds a reference such as "3 0 R", which QpdfObject resolves to the page
    // dictionary; the walk up the parents stops after 32 steps.
    const Json* node = &QpdfObject(doc, page["object"].text);
    // MediaBox may be inherited from the page tree.
    for (int depth = 0; depth < 32 && (*node)["/MediaBox"].is_null() &&
                        !(*node)["/Parent"].is_null();
         ++depth)
      node = &QpdfObject(doc, (*node)["/Parent"].text);
    // If no ancestor has a MediaBox, box is the shared null value and its elements read 0, giving
    // a 0 x 0 page.
    const Json& box = (*node)["/MediaBox"];
    // Upper-right minus lower-left, so [0 0 595 842] gives 595 x 842.
    boxes.push_back(
        PageBox{box[2].number - box[0].number, box[3].number - box[1].number});
  }
  return boxes;
}

std::vector<std::string> ImageFilters(const std::string& pdf,
                                      const std::string& password) {
  std::vector<std::string> filters;
  Json doc;
  if (!QpdfJson(pdf, password, doc)) return filters;
  std::vector<std::pair<int, const Json*>> images;
  // qpdf[1] is the object map keyed "obj:N 0 R"; objects that are not streams have no stream dict
  // and fail the subtype test.
  for (const auto& [key, obj] : doc["qpdf"][1].members) {
    const Json& dict = obj["stream"]["dict"];
    if (dict["/Subtype"].text == "/Image")
      images.emplace_back(ObjectNumber(key), &dict);
  }
  // Sorting the (number, dict) pairs gives object-number order rather than the map's string order,
  // where "obj:10" would come before "obj:9".
  std::sort(images.begin(), images.end());
  for (const auto& image : images) {
    const Json& filter = (*image.second)["/Filter"];
    // An array reports only its first filter; a missing filter gives empty text, which is recorded
    // as "".
    std::string name =
        filter.type == Json::Type::kArray ? filter[0].text : filter.text;
    if (!name.empty() && name[0] == '/') name.erase(0, 1);
    filters.push_back(name);
  }
  return filters;
}

Raster RenderPage(const std::string& pdf, int page, double dpi,
                  const std::string& password) {
  Raster raster;
  TempDir tmp;
  std::string out = tmp.File("page.pnm");
  // -A 0 turns anti-aliasing off so edges keep exact colours; the output is read below as binary
  // PPM.
  std::string cmd = "mutool draw -q -r " + std::to_string(int(dpi)) +
                    " -A 0 -c rgb -o " + ShellQuote(out);
  if (!password.empty()) cmd += " -p " + ShellQuote(password);
  cmd += " " + ShellQuote(pdf) + " " + std::to_string(page);
  // On tool failure the raster stays 0 x 0 with no samples.
  if (RunCommand(cmd).exit_code != 0) return raster;
  std::string ppm = ReadFile(out);
  // "P6 <width> <height> <maxval>" and one blank, then the samples.
  size_t at = 0;
  // Skips blanks and # comment lines, then returns the next run of non-space characters, or "" at
  // the end of the data.
  auto token = [&]() -> std::string {
    for (;;) {
      while (at < ppm.size() &&
             std::isspace(static_cast<unsigned char>(ppm[at])))
        ++at;
      if (at < ppm.size() && ppm[at] == '#') {
        while (at < ppm.size() && ppm[at] != '\n') ++at;
        continue;
      }
      break;
    }
    size_t start = at;
    while (at < ppm.size() &&
           !std::isspace(static_cast<unsigned char>(ppm[at])))
      ++at;
    return ppm.substr(start, at - start);
  };
  if (token() != "P6") return raster;
  int width = std::atoi(token().c_str());
  int height = std::atoi(token().c_str());
  int maxval = std::atoi(token().c_str());
  // Steps over exactly the one whitespace byte after maxval, because the sample bytes that follow
  // may themselves hold whitespace values.
  ++at;
  size_t size = size_t(width) * size_t(height) * 3;
  // Only 8-bit samples are accepted, and a short file is rejected: for example, 100 x 50 needs
  // 15000 bytes after the header.
  if (width <= 0 || height <= 0 || maxval != 255 || ppm.size() - at < size)
    return raster;
  raster.width = width;
  raster.height = height;
  raster.rgb.assign(ppm.begin() + long(at), ppm.begin() + long(at + size));
  return raster;
}

std::string PdfInfo(const std::string& pdf, const std::string& password) {
  std::string cmd = "pdfinfo";
  if (!password.empty()) cmd += " -upw " + ShellQuote(password);
  CommandResult r = RunCommand(cmd + " " + ShellQuote(pdf));
  // A failed run gives empty text, which PdfinfoPageSizes turns into no sizes.
  return r.exit_code == 0 ? r.out : "";
}

std::vector<std::pair<double, double>> PdfinfoPageSizes(
    const std::string& pdfinfo_text) {
  std::vector<std::pair<double, double>> sizes;
  std::istringstream lines(pdfinfo_text);
  for (std::string line; std::getline(lines, line);) {
    int page = 0;
    double w = 0, h = 0;
    // Lines that do not match all three fields are ignored; the unit text after the height is not
    // read.
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &w, &h) ==
        3)
      sizes.emplace_back(w, h);
  }
  return sizes;
}

std::vector<std::pair<double, double>> PageSizesInFile(const std::string& pdf) {
  const std::string b = ReadFile(pdf);
  std::map<int, std::string> objects;  // number -> text up to "endobj"
  // Each " 0 obj" marks a generation-0 object header, and the digits just before it are its
  // number.
  for (size_t at = b.find(" 0 obj"); at != std::string::npos;
       at = b.find(" 0 obj", at + 6)) {
    size_t start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(b[start - 1])))
      --start;
    const size_t end = b.find("endobj", at);
    // Skips a match with no digits in front or no later endobj; when a number repeats, the last
    // text is kept.
    if (start == at || end == std::string::npos) continue;
    objects[std::atoi(b.c_str() + start)] = b.substr(at, end - at);
  }
  std::vector<std::pair<double, double>> sizes;
  for (const auto& [number, text] : objects) {
    const size_t kids = text.find("/Kids [");
    // Only /Pages nodes with a /Kids array are read, and each kid is looked up as a page object.
    if (text.find("/Type /Pages") == std::string::npos ||
        kids == std::string::npos)
      continue;
    std::istringstream refs(text.substr(kids + 7));
    int object = 0, generation = 0;
    std::string r;
    // Reads triples like "4 0 R"; the loop ends at the closing bracket, where reading the number
    // fails.
    while (refs >> object >> generation >> r && r[0] == 'R') {
      // operator[] inserts empty text for an unknown number, and that kid then adds no size.
      const std::string& page = objects[object];
      const size_t box = page.find("/MediaBox [");
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (box != std::string::npos &&
          std::sscanf(page.c_str() + box + 11, "%lf %lf %lf %lf", &x0, &y0, &x1,
                      &y1) == 4)
        sizes.emplace_back(x1 - x0, y1 - y0);
    }
  }
  return sizes;
}

bool HaveA1bValidator() {
  // Checks only for java and the preflight jar, although ValidateA1b also puts the other jars on
  // its class path.
  return HaveTool("java") && FileExists("/usr/share/java/preflight.jar");
}

std::vector<std::string> ValidateA1b(const std::vector<std::string>& pdfs) {
  const std::string j = "/usr/share/java/";
  const std::string cp = j + "preflight.jar:" + j + "pdfbox2.jar:" + j +
                         "fontbox2.jar:" + j + "xmpbox.jar:" + j +
                         "commons-logging.jar:" + j +
                         "javax.activation.jar:" + j + "jaxb-api.jar";
  std::vector<std::string> failures;
  for (const std::string& pdf : pdfs) {
    const CommandResult r = RunCommand(
        "java -cp " + cp + " org.apache.pdfbox.preflight.Validator_A1b " +
        ShellQuote(pdf) + " 2>&1");
    // Success is recognised only by this sentence in the output; the exit code is not checked.
    if (r.out.find("is a valid PDF/A-1b file") == std::string::npos)
      failures.push_back(pdf + ": " + r.out);
  }
  return failures;
}

}  // namespace qb::test
