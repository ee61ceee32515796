// The PDF_* operations: argument checks and the error record around the
// document object's work.
#include "pdf/pdflib.h"

#include <memory>
#include <new>
#include <sstream>

#include "pdf/document.h"
#include "pdf/image/image_types.h"

namespace qb::pdf {
namespace {

// Every guarded operation starts here, so a null document raises kWrongScope before anything runs,
// and no error record is written because there is no document to hold it.
PDF& Checked(PDF* p) {
  if (!p) throw PdfError(errnum::kWrongScope, "No PDF document object");
  return *p;
}

// Runs `work`, recording any PdfError as the document's last error. A
// failed write ends the output at once so no partial file stays behind.
template <typename Work>
auto Guard(PDF* p, Work work) -> decltype(work(*p)) {
  PDF& doc = Checked(p);
  try {
    return work(doc);
  } catch (const PdfError& e) {
    doc.last_errnum = e.number();
    doc.last_errmsg = e.what();
    // Any other PdfError leaves the document usable; only a failed write drops the output.
    if (e.number() == errnum::kWriteFailed) doc.Discard();
    throw;
  } catch (const std::bad_alloc&) {
    doc.last_errnum = errnum::kWriteFailed;
    doc.last_errmsg = "Out of memory";
    doc.Discard();
    throw PdfError(doc.last_errnum, doc.last_errmsg);
  }
}

using Loader = bool (*)(const std::string&, const LoadOptions&, LoadedImage&);

Loader FindLoader(const std::string& type) {
  // Row by row with the table of image types.
  static constexpr Loader kLoaders[] = {LoadJpeg, LoadBmp, LoadGif, LoadTiff,
                                        LoadPng};
  // This checks only that the counts match. Each loader's position must still match its row in
  // kImageTypes, or a type name maps to the wrong loader.
  static_assert(sizeof kLoaders / sizeof kLoaders[0] == kImageTypeCount);
  for (int i = 0; i < kImageTypeCount; ++i)
    if (type == kImageTypes[i].loader_type) return kLoaders[i];
  return nullptr;
}

// "" or "page N" with N >= 1.
bool ParseLoadOptions(const std::string& options, int& page) {
  // For example, "page 3" sets page to 3, while "page 0", "pages 2" and "page 3 x" return false.
  // Empty or blank options return true and leave `page` as it was.
  std::istringstream in(options);
  std::string word;
  if (!(in >> word)) return true;
  long long n = 0;
  // The number is read as long long and bounded before the int cast, so a huge count is refused
  // rather than wrapped.
  if (word != "page" || !(in >> n) || n < 1 || n > 1000000) return false;
  if (in >> word) return false;
  page = int(n);
  return true;
}

}  // namespace

void PdfDeleter::operator()(PDF* p) const { std::default_delete<PDF>()(p); }

PdfPtr PDF_new() {
  try {
    // Allocation failure gives a null pointer instead of an exception, so creating a document
    // never raises.
    return PdfPtr(std::make_unique<PDF>().release());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void PDF_delete(PdfPtr& p) { p.reset(); }

void PDF_set_parameter(PDF* p, const std::string& key,
                       const std::string& value) {
  Guard(p, [&](PDF& doc) { doc.SetParameter(key, value); });
}

void PDF_set_value(PDF* p, const std::string& key, double value) {
  Guard(p, [&](PDF& doc) {
    if (key != "compress")
      throw PdfError(errnum::kBadParameter, "Unknown value '" + key + "'");
    // The negated range test also rejects NaN, and the int comparison rejects fractions such as
    // 6.5; the cast runs only once the value is known to be within 0 to 9.
    if (!(value >= 0 && value <= 9) || value != int(value))
      throw PdfError(errnum::kBadParameter,
                     "Bad value " + FormatNumber(value) + " for 'compress'");
    doc.SetCompression(int(value));
  });
}

void PDF_set_info(PDF* p, const std::string& key, const std::string& value) {
  Guard(p, [&](PDF& doc) { doc.SetInfo(key, value); });
}

int PDF_open_file(PDF* p, const std::string& path) {
  return Guard(p, [&](PDF& doc) { return doc.OpenFile(path); });
}

void PDF_begin_page(PDF* p, float width, float height) {
  Guard(p, [&](PDF& doc) { doc.BeginPage(width, height); });
}

int PDF_load_image(PDF* p, const std::string& type, const std::string& path,
                   int /*reserved*/, const std::string& options) {
  // This operation is not guarded. Every failure returns -1 instead of raising, and only a
  // loader's refusal sets an error record.
  if (!p || !p->IsWritable()) return -1;
  Loader loader = FindLoader(type);
  LoadOptions opt;
  if (!loader || !ParseLoadOptions(options, opt.page)) return -1;
  opt.allow_soft_mask = p->AllowsSoftMasks();
  opt.allow_16_bits = p->Allows16Bits();
  // The last error is cleared first, so a -1 from this load never reports an older call's message.
  p->last_errnum = 0;
  p->last_errmsg.clear();
  std::string refusal;
  opt.refusal = &refusal;
  opt.cache = &p->loader_cache;
  opt.buffers = &p->page_buffers;
  p->WaitForEncoder();
  LoadedImage image;
  try {
    if (!loader(path, opt, image)) {
      if (!refusal.empty()) {
        p->last_errnum = errnum::kImageRefused;
        p->last_errmsg = refusal;
      }
      return -1;
    }
  } catch (...) {
    return -1;  // loaders should not throw; a load problem is still a -1
  }
  const int handle = PDF_load_loaded_image(p, std::move(image));
  // The type, path and page are recorded so that ReadGreyCopy can decode the image again later
  // from its source.
  if (handle >= 0) p->NoteSource(handle, type, path, opt.page);
  return handle;
}

namespace {

// A held raw image without a soft mask is reduced straight from its rows. Anything else is loaded
// again from its noted source, unencoded and without a mask. Each false return leaves a reason in
// `why`.
bool ReadGreyCopy(PDF& doc, int handle, int max_dpi, GreyCopy& out,
                  std::string& why) {
  const LoadedImage* pending = doc.PendingImage(handle);
  const PDF::Image* image = doc.ImageOf(handle);
  if (!pending || !image) {
    why = "the image is already written";
    return false;
  }
  if (!PlanGreyCopy(*pending, max_dpi, out)) {
    why = "the page is too large to read its text";
    return false;
  }
  if (pending->filter.empty() && pending->data && pending->data->Bytes() &&
      pending->soft_mask.empty()) {
    GreyReducer reducer(*pending, out);
    const std::vector<uint8_t>& rows = *pending->data->Bytes();
    reducer.Write(rows.data(), rows.size());
    return reducer.Complete();
  }
  // Encoded data, rows read as they are written and images with alpha are
  // decoded afresh, colour laid over white.
  Loader loader = FindLoader(image->source_type);
  // The reason is set before decoding, so every later false return reports it. After a success it
  // may still hold this text.
  why = "the image cannot be decoded for reading its text";
  if (!loader) return false;
  LoadOptions opt;
  opt.page = image->source_page;
  opt.allow_soft_mask = false;
  opt.keep_encoded = false;
  LoadedImage copy;
  if (!loader(image->source_path, opt, copy) || !copy.data ||
      copy.width != pending->width || copy.height != pending->height)
    return false;
  // JPEG data is read whole and reduced as JPEG; any other filter that is still present is
  // refused.
  if (copy.filter == "DCTDecode") {
    std::vector<uint8_t> jpeg;
    return copy.data->ReadAll(jpeg) && ReduceJpeg(jpeg, copy, out);
  }
  if (!copy.filter.empty()) return false;
  GreyReducer reducer(copy, out);
  return copy.data->Write(reducer) && reducer.Complete();
}

}  // namespace

// Not guarded: exceptions become a reason in `why`, the last error is left alone, and `out` is
// reset to an empty copy on every failure.
bool PDF_grey_copy(PDF* p, int image, int max_dpi, GreyCopy& out,
                   std::string& why) {
  if (!p) return false;
  try {
    if (ReadGreyCopy(*p, image, max_dpi, out, why)) return true;
  } catch (const std::bad_alloc&) {
    why = "not enough memory to read the page's text";
  } catch (...) {
    why = "the image cannot be decoded for reading its text";
  }
  out = GreyCopy();
  return false;
}

void PDF_place_text(PDF* p, int image, std::shared_future<PlacedText> text) {
  Guard(p, [&](PDF& doc) { doc.PlaceText(image, std::move(text)); });
}

int PDF_load_loaded_image(PDF* p, LoadedImage&& image) {
  if (!p) return -1;
  return Guard(p, [&](PDF& doc) { return doc.LoadImage(std::move(image)); });
}

int PDF_add_bookmark(PDF* p, const std::string& text, int /*parent*/,
                     int /*open*/) {
  return Guard(p, [&](PDF& doc) { return doc.AddBookmark(text); });
}

void PDF_fit_image(PDF* p, int image, float x, float y,
                   const std::string& options) {
  Guard(p, [&](PDF& doc) { doc.FitImage(image, x, y, options); });
}

void PDF_close_image(PDF* p, int image) {
  Guard(p, [&](PDF& doc) { doc.CloseImage(image); });
}

void PDF_end_page(PDF* p) {
  Guard(p, [&](PDF& doc) { doc.EndPage(); });
}

std::vector<std::string> PDF_take_page_notes(PDF* p) {
  std::vector<std::string> notes;
  // The swap hands over the notes and leaves the document's list empty.
  if (p) notes.swap(p->page_notes);
  return notes;
}

void PDF_close(PDF* p) {
  Guard(p, [&](PDF& doc) { doc.Close(); });
}

// A null document reports no error rather than raising.
int PDF_get_errnum(PDF* p) { return p ? p->last_errnum : 0; }

std::string PDF_get_errmsg(PDF* p) { return p ? p->last_errmsg : ""; }

}  // namespace qb::pdf
