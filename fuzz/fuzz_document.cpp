// Fuzzes a whole one-page document: the first byte picks the image type and
// the document options, the rest is the image file.
#include <string>

#include "fuzz_common.h"
#include "pdf/pdflib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty input has no selector byte.
  if (size < 1) return 0;
  // The selector's value modulo 5 picks the image type. Bits 0x08, 0x10, 0x20, 0x40 and 0x80 in
  // turn choose compatibility 1.3, passwords and permissions, compression off, the page 2 option
  // and the fit options.
  static const char* const kTypes[] = {"jpeg", "png", "gif", "bmp", "tiff"};
  const uint8_t selector = data[0];
  std::string image = qb::fuzz::ScratchFile(data + 1, size - 1, ".img");
  // The output goes to a second scratch path, which its own suffix keeps apart from the image.
  std::string target = qb::fuzz::ScratchFile(nullptr, 0, ".pdf");

  namespace p = qb::pdf;
  p::PdfPtr doc = p::PDF_new();
  if (!doc) return 0;
  try {
    p::PDF_set_parameter(doc.get(), "compatibility",
                         (selector & 0x08) ? "1.3" : "1.4");
    if (selector & 0x10) {
      p::PDF_set_parameter(doc.get(), "userpassword", "u");
      p::PDF_set_parameter(doc.get(), "masterpassword", "m");
      p::PDF_set_parameter(doc.get(), "permissions", "noprint nocopy ");
    }
    if (p::PDF_open_file(doc.get(), target) == -1) return 0;
    p::PDF_set_info(doc.get(), "Title", "fuzz");
    p::PDF_begin_page(doc.get(), 595, 842);
    p::PDF_set_value(doc.get(), "compress", (selector & 0x20) ? 0 : 6);
    int h = p::PDF_load_image(doc.get(), kTypes[selector % 5], image, 0,
                              (selector & 0x40) ? "page 2" : "");
    if (h != -1) {
      p::PDF_fit_image(doc.get(), h, 0, 0,
                       (selector & 0x80) ? "adjustpage orientate west" : "");
      p::PDF_close_image(doc.get(), h);
    }
    p::PDF_end_page(doc.get());
    p::PDF_close(doc.get());
  } catch (const p::PdfError&) {
  }
  p::PDF_delete(doc);
  return 0;
}
