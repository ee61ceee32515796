// The PDF library layer: the document operations the engine calls. Errors
// inside the guarded region are raised as PdfError; operations documented
// as returning -1 never raise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "pdf/base/error.h"
#include "pdf/image/grey_copy.h"
#include "pdf/text_layer.h"

namespace qb::pdf {

// Source of the document ID and creation date, injectable so tests can
// compare bytes.
struct DocumentClock {
  // 16 bytes for the first ID entry.
  std::function<std::string(const std::string& target_path)> make_id;
  // "D:YYYYMMDDHHmmSS" style date; empty for none.
  std::function<std::string()> now;
};

struct PDF;  // one document
struct PdfDeleter {
  void operator()(PDF* p) const;
};
using PdfPtr = std::unique_ptr<PDF, PdfDeleter>;

PdfPtr PDF_new();
// Releases the object in any state; an unfinished output is discarded and an
// existing target stays as it was.
void PDF_delete(PdfPtr& p);

// Keys: "compatibility" ("1.3"/"1.4"/"1.7"/"2.0", which also picks the
// security handler: RC4-40, RC4-128, AES-256), "pdfa" ("none", "1b": PDF/A-1b
// on PDF 1.4 without transparency, "2b": PDF/A-2b on PDF 1.7; neither takes
// passwords), "userpassword", "masterpassword",
// "permissions", "base", "openmode", "hidetoolbar", "hidemenubar",
// "hidewindowui", "displaydoctitle", "openaction".
void PDF_set_parameter(PDF* p, const std::string& key,
                       const std::string& value);
// Key: "compress", 0 to 9; streams made afterwards use that level.
void PDF_set_value(PDF* p, const std::string& key, double value);
void PDF_set_info(PDF* p, const std::string& key, const std::string& value);

// Longest target path PDF_open_file accepts, in bytes.
constexpr size_t kMaxTargetPath = 383;

// Writes beside the target under a temporary name; the target is replaced
// only when PDF_close completes. -1 when the output cannot be created.
int PDF_open_file(PDF* p, const std::string& path);

void PDF_begin_page(PDF* p, float width, float height);
// type: "jpeg", "bmp", "gif", "png", "tiff"; options: "" or "page N".
// Returns a handle, or -1 when the file or page cannot be loaded; a file
// that loads but that the document cannot hold leaves errnum
// kImageRefused and its reason.
int PDF_load_image(PDF* p, const std::string& type, const std::string& path,
                   int reserved, const std::string& options);
// options: "", "adjustpage", "orientate west|south|east",
// "ignoreorientation", combined. The image is shown as the orientation its
// file states says (the turn applies on top) unless "ignoreorientation".
void PDF_fit_image(PDF* p, int image, float x, float y,
                   const std::string& options);
void PDF_close_image(PDF* p, int image);
// A grey copy of a loaded image's stored pixels, before it is placed, at
// no more than max_dpi; false with the reason in `why` when it cannot be
// made or would be too large. Never raises.
bool PDF_grey_copy(PDF* p, int image, int max_dpi, GreyCopy& out,
                   std::string& why);
// Invisible text over the open page's placement of `image`, once `text`
// is ready: the page is written without waiting for it, and its text
// stream follows when it comes (at the latest when the document closes).
// The future never throws.
void PDF_place_text(PDF* p, int image, std::shared_future<PlacedText> text);
// An outline item titled `text` (the platform's text, as file names come)
// that leads to the open page; items follow one another at the top level.
// Returns the item's number.
int PDF_add_bookmark(PDF* p, const std::string& text, int parent, int open);
void PDF_end_page(PDF* p);
// What the user should know of the pages ended since the last call (one
// scaled to fit the sizes readers take), one line each; then forgotten.
std::vector<std::string> PDF_take_page_notes(PDF* p);
void PDF_close(PDF* p);

int PDF_get_errnum(PDF* p);
std::string PDF_get_errmsg(PDF* p);

// Test hook: replaces the ID and date source for documents made afterwards.
void SetDocumentClock(DocumentClock clock);

}  // namespace qb::pdf
