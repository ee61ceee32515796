/*
 * Writes one PDF document through a Writer into a temporary file beside the target, moving from
 * object scope to document scope (OpenFile), to page scope and back (BeginPage, EndPage), and
 * ending closed (Close). Parameters that shape the file or its encryption are taken only before
 * OpenFile, while viewer settings and info entries wait until Close puts them in the catalog and
 * Info dictionary. Loaded images stay pending until their first FitImage writes them once, with
 * colour profiles shared by the MD5 of their bytes. Text layers arrive as futures and are written
 * in page order once ready. Close writes the outlines, the archival parts, the catalog, the Info
 * dictionary and the trailer, and only then replaces the target with the temporary file.
 */
#include "pdf/document.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <sstream>

#include "pdf/crypto/md5.h"
#include "pdf/image/color_profile.h"
#include "pdf/image/orientation.h"
#include "pdf/image_writer.h"
#include "pdf/page_limits.h"
#include "pdf/text.h"
#include "platform/file_io.h"
#include "settings/conversion_settings.h"

namespace qb::pdf {
namespace {

// Names a scope for error messages; every value other than document and page, closed included,
// reads "object".
const char* ScopeName(Scope scope) {
  switch (scope) {
    case Scope::kDocument:
      return "document";
    case Scope::kPage:
      return "page";
    default:
      return "object";
  }
}

// Throws kWrongScope with a message such as "Function 'PDF_begin_page' must not be called in
// 'object' scope".
[[noreturn]] void WrongScope(const char* function, Scope scope) {
  throw PdfError(errnum::kWrongScope, std::string("Function '") + function +
                                          "' must not be called in '" +
                                          ScopeName(scope) + "' scope");
}

[[noreturn]] void BadParameter(const std::string& text) {
  throw PdfError(errnum::kBadParameter, text);
}

// Splits on runs of whitespace, so "type   x" gives two words and blank or empty text gives none.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Only the exact lowercase words are accepted; "True" or "1" throws kBadParameter naming both key
// and value, which is why no return follows the last line.
bool ParseBool(const std::string& key, const std::string& value) {
  if (value == "true") return true;
  if (value == "false") return false;
  BadParameter("Bad value '" + value + "' for parameter '" + key + "'");
}

// The seed mixes the path, wall-clock and steady-clock ticks and an atomic process-wide counter,
// so two documents opened for one path in the same tick still differ; the result is the 16 raw
// digest bytes, not hex.
std::string DefaultId(const std::string& path) {
  static std::atomic<unsigned long long> counter{0};
  std::ostringstream seed;
  seed << path << '|'
       << std::chrono::system_clock::now().time_since_epoch().count() << '|'
       << std::chrono::steady_clock::now().time_since_epoch().count() << '|'
       << counter++;
  Md5Digest d = Md5Of(seed.str());
  return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

// Gives the current UTC time in the form "D:YYYYMMDDHHmmSSZ", or empty when the conversion or
// formatting fails; an empty date keeps CreationDate and ModDate out of InfoEntries.
std::string DefaultNow() {
  std::time_t t = std::time(nullptr);
  std::tm utc{};
  if (!UtcTime(t, &utc)) return "";
  char buf[32];
  if (std::strftime(buf, sizeof buf, "D:%Y%m%d%H%M%SZ", &utc) == 0) return "";
  return buf;
}

// A function-local static, built on first use; SetDocumentClock replaces it and
// CurrentDocumentClock copies it.
DocumentClock& GlobalClock() {
  static DocumentClock clock;
  return clock;
}

// "D:YYYYMMDDHHmmSS" with "Z" or "+HH'mm'" as XMP writes dates; empty when
// the text is no such date.
std::string XmpDate(const std::string& date) {
  // Needs "D:" followed by at least 14 digits; anything shorter or with a non-digit in characters
  // 2 to 15 is no date.
  if (date.size() < 16 || date.compare(0, 2, "D:") != 0) return "";
  for (size_t i = 2; i < 16; ++i) {
    if (date[i] < '0' || date[i] > '9') return "";
  }
  const std::string d = date.substr(2);
  std::string out = d.substr(0, 4) + "-" + d.substr(4, 2) + "-" +
                    d.substr(6, 2) + "T" + d.substr(8, 2) + ":" +
                    d.substr(10, 2) + ":" + d.substr(12, 2);
  const std::string zone = date.substr(16);
  // The three spellings of a zero offset all become a plain "Z".
  if (zone == "Z" || zone == "Z00'00'" || zone == "Z00'00") return out + "Z";
  // Only the first six characters are read, so "+05'30'" becomes "+05:30" and whatever follows
  // them is ignored.
  if (zone.size() >= 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == '\'')
    return out + zone.substr(0, 3) + ":" + zone.substr(4, 2);
  // No zone at all leaves the time without an offset; any other trailer gives empty, and callers
  // then leave the XMP fact out.
  return zone.empty() ? out : "";
}

// The profile streams are small and read once per image: deflate pays.
constexpr int kProfileLevel = 6;

// True only when FileFactsOf succeeds and finds something other than a regular file, such as a
// directory; a path it cannot stat counts as not being one, so a new file may still be made.
bool IsOtherThanFile(const std::string& path) {
  FileFacts facts;
  return FileFactsOf(path, facts) && !facts.regular;
}

}  // namespace

// Fills any hook left empty with its default, so a clock set with only one hook still works; the
// caller gets a copy.
DocumentClock CurrentDocumentClock() {
  DocumentClock clock = GlobalClock();
  if (!clock.make_id) clock.make_id = DefaultId;
  if (!clock.now) clock.now = DefaultNow;
  return clock;
}

// Affects only PDFs built afterwards, as the constructor keeps its own copy.
void SetDocumentClock(DocumentClock clock) { GlobalClock() = std::move(clock); }

PDF::PDF() : clock(CurrentDocumentClock()) {}

// Discard removes the temporary file of a document never closed, and the passwords are wiped even
// when OpenFile was never reached.
PDF::~PDF() {
  Discard();
  WipeString(user_password_);
  WipeString(master_password_);
}

// The encoder holds a reference to the writer and the security handler, so it goes first; the
// writer, which holds the temporary file's sink, goes before that file is removed.
void PDF::Discard() {
  loader_cache.reset();
  encoder_.reset();
  writer_.reset();
  security_.reset();
  if (!temp_path_.empty()) RemoveFile(temp_path_);
  temp_path_.clear();
  page_.reset();
  pending_texts_.clear();
  // An unopened object stays in object scope, so it can still be opened; every other scope ends
  // closed.
  if (scope != Scope::kObject) scope = Scope::kClosed;
}

void PDF::SetParameter(const std::string& key, const std::string& value) {
  // Settings that shape the writer or the security handler are fixed at OpenFile, so they are
  // taken only in object scope; the rest are read at Close and may come in any scope but closed.
  auto before_open = [&] {
    if (scope != Scope::kObject) WrongScope("PDF_set_parameter", scope);
  };
  if (scope == Scope::kClosed) WrongScope("PDF_set_parameter", scope);
  if (key == "compatibility") {
    before_open();
    if (value != "1.3" && value != "1.4" && value != "1.7" && value != "2.0")
      BadParameter("Bad PDF version '" + value + "'");
    version_ = value;
  } else if (key == "pdfa") {
    before_open();
    // Each level rests on one version: PDF/A-1 on 1.4, PDF/A-2 on 1.7.
    if (value == "1b") {
      version_ = "1.4";
    } else if (value == "2b") {
      version_ = "1.7";
    } else if (value != "none") {
      BadParameter("Bad value '" + value + "' for parameter 'pdfa'");
    }
    // "none" clears the level and leaves the version as it was; a later "compatibility" call
    // replaces the version either way.
    pdfa_ = value == "none" ? "" : value;
  } else if (key == "userpassword") {
    before_open();
    // The old secret is wiped before the assignment so it does not linger in the released buffer.
    WipeString(user_password_);
    user_password_ = value;
  } else if (key == "masterpassword") {
    before_open();
    WipeString(master_password_);
    master_password_ = value;
  } else if (key == "permissions") {
    before_open();
    uint32_t bits = 0;
    std::string bad;
    // On failure ParsePermissions names the unknown word in `bad`; the bits are kept as the denied
    // set handed to the security handler.
    if (!ParsePermissions(value, bits, &bad))
      BadParameter("Unknown permission '" + bad + "'");
    denied_ = bits;
  } else if (key == "base") {
    // Any value, even an empty one, turns on the /URI entry in the catalog, since WriteCatalog
    // tests only whether a value is held.
    base_url_ = value;
  } else if (key == "openmode") {
    // The first table entry whose name matches wins; the return skips the error below.
    for (const PageModeEntry& mode : kPageModes) {
      if (value == mode.name) {
        page_mode_ = mode.pdf_name;
        return;
      }
    }
    BadParameter("Bad value '" + value + "' for parameter 'openmode'");
  } else if (key == "hidetoolbar" || key == "hidemenubar" ||
             key == "hidewindowui" || key == "displaydoctitle") {
    static const std::pair<const char*, const char*> kPrefs[] = {
        {"hidetoolbar", "/HideToolbar"},
        {"hidemenubar", "/HideMenubar"},
        {"hidewindowui", "/HideWindowUI"},
        {"displaydoctitle", "/DisplayDocTitle"}};
    // The value is checked before the loop, so a bad one throws with the list unchanged.
    bool on = ParseBool(key, value);
    for (const auto& [word, pref] : kPrefs) {
      if (key != word) continue;
      auto it = std::find(viewer_prefs_.begin(), viewer_prefs_.end(), pref);
      // Adding a preference already set and removing one not set both do nothing, so each name
      // appears at most once, in the order it was first set.
      if (on && it == viewer_prefs_.end()) viewer_prefs_.push_back(pref);
      if (!on && it != viewer_prefs_.end()) viewer_prefs_.erase(it);
    }
  } else if (key == "openaction") {
    std::vector<std::string> words = Words(value);
    // Only exactly two words, "type" and a library type from kOpenActions, are accepted; anything
    // else throws.
    if (words.size() == 2 && words[0] == "type") {
      for (const OpenActionEntry& fit : kOpenActions) {
        if (words[1] == fit.library_type) {
          open_action_ = &fit;
          return;
        }
      }
    }
    BadParameter("Bad value '" + value + "' for parameter 'openaction'");
  } else {
    BadParameter("Unknown parameter '" + key + "'");
  }
}

// Keys keep their first insertion order, a repeated key replaces its value in place, and empty
// values are stored here and dropped later only for PDF/A.
void PDF::SetInfo(const std::string& key, const std::string& value) {
  if (scope == Scope::kClosed) WrongScope("PDF_set_info", scope);
  if (key.empty()) BadParameter("Empty document information key");
  for (auto& entry : info_) {
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  }
  info_.emplace_back(key, value);
}

// Returns -1 without throwing when the path is unusable or the temporary file cannot be made,
// leaving object scope so another path can be tried; wrong scope and an encrypted PDF/A throw.
int PDF::OpenFile(const std::string& path) {
  if (scope != Scope::kObject) WrongScope("PDF_open_file", scope);
  if (!pdfa_.empty() && (!user_password_.empty() || !master_password_.empty()))
    BadParameter("A PDF/A document cannot be encrypted");
  if (path.empty() || path.size() > kMaxTargetPath || IsOtherThanFile(path) ||
      !TargetPathFault(path).empty())
    return -1;
  std::string temp;
  // Output goes to a temporary file so the target is replaced only once Close has written
  // everything; Discard removes the temporary file otherwise.
  FILE* file = CreateTempBeside(path, temp);
  if (!file) return -1;
  temp_path_ = temp;
  target_ = path;
  // The scope moves only after the temporary file exists, so Discard, finding temp_path_ set,
  // cleans it up.
  scope = Scope::kDocument;
  writer_ =
      std::make_unique<Writer>(std::make_unique<FileSink>(file), version_);
  id_ = clock.make_id(path);
  // The identifier must be 16 bytes; a custom make_id returning, say, five characters is replaced
  // by the MD5 of those five.
  if (id_.size() != 16) {
    Md5Digest d = Md5Of(id_);
    id_.assign(reinterpret_cast<const char*>(d.data()), d.size());
  }
  // Numbers are reserved now so pages and outlines can refer to these objects long before Close
  // writes them.
  catalog_ = writer_->Reserve();
  pages_ = writer_->Reserve();
  info_object_ = writer_->Reserve();
  if (!user_password_.empty() || !master_password_.empty()) {
    // The version asks for the handler: AES-256 came with PDF 2.0.
    const int revision = version_ == "1.3" ? 2 : version_ == "1.4" ? 3 : 6;
    security_ = std::make_unique<StandardSecurity>(
        revision, user_password_, master_password_, denied_, id_);
    // The handler already holds what it needs, so the plain passwords are wiped at once.
    WipeString(user_password_);
    WipeString(master_password_);
    encrypt_ = writer_->Reserve();
    // The encryption dictionary is written before SetSecurity, so its own strings stay
    // unencrypted.
    writer_->BeginObject(encrypt_);
    writer_->Raw("<< " + security_->DictionaryBody() + " >>");
    writer_->EndObject();
    writer_->SetSecurity(security_.get());
  }
  encoder_ =
      std::make_unique<ImageEncoder>(*writer_, security_.get(), &page_buffers);
  return 1;
}

void PDF::BeginPage(double width, double height) {
  if (scope != Scope::kDocument) WrongScope("PDF_begin_page", scope);
  // NaN, infinities, zero and negative sizes are refused.
  if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 ||
      height <= 0)
    BadParameter("Bad page size " + FormatNumber(width) + " x " +
                 FormatNumber(height));
  // The page object is reserved now so AddBookmark can point at it before EndPage writes it.
  page_ = Page{writer_->Reserve(), width, height, {}, {}, {}};
  scope = Scope::kPage;
}

int PDF::LoadImage(LoadedImage&& image) {
  // Returns -1 rather than throwing on the wrong scope or an image CheckImage refuses; handles are
  // indices into images_ and are never reused.
  if (scope != Scope::kDocument && scope != Scope::kPage) return -1;
  if (!CheckImage(image).empty()) return -1;
  // Size in points at the image's resolution: 300 pixels at 150 dpi give 144 points, and a missing
  // or bad dpi counts as 72, giving 300.
  auto natural = [](int pixels, double dpi) {
    if (!std::isfinite(dpi) || dpi <= 0) dpi = 72;
    return pixels * 72.0 / dpi;
  };
  held_alone_ = image.held_alone;
  Image entry;
  entry.profile = FittingProfile(image, entry.profile_bytes);
  // FittingProfile has run first, so a CMYK image whose profile did not fit is refused here with a
  // message and no entry is added.
  if (!pdfa_.empty() && !entry.profile && ColorComponentsOf(image) == 4) {
    // Device CMYK needs a CMYK output intent; the document's is sRGB.
    last_errnum = errnum::kImageRefused;
    last_errmsg = pdfa_ == "1b" ? "PDF/A-1b needs a colour profile of ICC "
                                  "version 2 for a CMYK image."
                                : "PDF/A-2b needs a colour profile for a "
                                  "CMYK image.";
    return -1;
  }
  entry.width = natural(image.width, image.dpi_x);
  entry.height = natural(image.height, image.dpi_y);
  entry.orientation = image.orientation;
  entry.pixel_width = image.width;
  entry.pixel_height = image.height;
  // The pixels stay pending until the first FitImage, so an image loaded and never placed writes
  // nothing.
  entry.pending = std::make_unique<LoadedImage>(std::move(image));
  images_.push_back(std::move(entry));
  return int(images_.size()) - 1;
}

void PDF::FitImage(int handle, double x, double y, const std::string& options) {
  if (scope != Scope::kPage) WrongScope("PDF_fit_image", scope);
  if (handle < 0 || size_t(handle) >= images_.size() || !images_[handle].open)
    throw PdfError(errnum::kBadHandle,
                   "Bad image handle " + std::to_string(handle));
  if (!std::isfinite(x) || !std::isfinite(y))
    BadParameter("Bad image position");
  bool adjust = false, stated_orientation = true;
  int quarter_turns = 0;
  static const char* const kTurns[] = {"north", "west", "south", "east"};
  std::vector<std::string> words = Words(options);
  // All options are parsed before anything is written, so a bad one throws with the image still
  // pending.
  for (size_t i = 0; i < words.size(); ++i) {
    // Looks one word ahead: "orientate west" gives one quarter turn and skips "west", while
    // "orientate" at the end or before an unknown word throws.
    const auto turn =
        i + 1 < words.size()
            ? std::find(std::begin(kTurns), std::end(kTurns), words[i + 1])
            : std::end(kTurns);
    if (words[i] == "adjustpage") {
      adjust = true;
    } else if (words[i] == "ignoreorientation") {
      stated_orientation = false;
    } else if (words[i] == "orientate" && turn != std::end(kTurns)) {
      quarter_turns = int(turn - std::begin(kTurns));
      ++i;
    } else {
      BadParameter("Bad option '" + words[i] + "' in '" + options + "'");
    }
  }
  Image& image = images_[handle];
  // Only the first placement writes the image; later ones reuse image.object.
  if (image.pending) {
    // The level in force when the image was loaded would be as good; the
    // engine sets it before loading and does not change it in between.
    int object = writer_->Reserve();
    const bool soft_mask = AllowsSoftMasks();
    // 16-bit components are noted so Close can raise a 1.4 document to 1.5.
    if (image.pending->bits_per_component == 16 ||
        (soft_mask && image.pending->soft_mask_bits == 16))
      holds_16_bits_ = true;
    if (image.profile) {
      // The profile object is written once per distinct profile, and the image's copy of its bytes
      // is released after.
      image.pending->icc_object =
          ProfileObject(*image.profile, image.profile_bytes);
      std::vector<uint8_t>().swap(image.profile_bytes);
    }
    // Three routes: the encoder takes the whole job, an already filtered image without a soft mask
    // in an encrypted file is only encrypted, and anything else is written here; the pending
    // pixels are freed before any error is thrown.
    if (ImageEncoder::Takes(*image.pending)) {
      encoder_->Submit(object, *image.pending, level_, soft_mask);
      image.pending.reset();
    } else if (security_ && image.pending->soft_mask.empty() &&
               !image.pending->filter.empty()) {
      // Each object has its own key, so a worker can encrypt this one
      // while the next image is read.
      const bool read = encoder_->SubmitEncoded(object, *image.pending);
      image.pending.reset();
      if (!read) throw ImageDataError();
    } else {
      bool written =
          WriteImage(*writer_, object, *image.pending, level_, soft_mask);
      image.pending.reset();
      if (!written) throw ImageDataError();
    }
    image.object = object;
    encoder_->Flush(SIZE_MAX);
  }
  // ignoreorientation places the image upright whatever orientation it states; the offset then
  // goes into the matrix's translation terms.
  Placement placed = PlaceOriented(
      image.width, image.height,
      stated_orientation ? image.orientation : kUpright, quarter_turns);
  placed.m[4] += x;
  placed.m[5] += y;
  std::array<double, 6> m;
  std::copy(std::begin(placed.m), std::end(placed.m), m.begin());
  page_->placements.emplace_back(m, handle);
  // The page's resources list each handle once, however often it is placed.
  if (std::find(page_->images.begin(), page_->images.end(), handle) ==
      page_->images.end())
    page_->images.push_back(handle);
  // The page's far corner moves to the image's: x 10 with a placed width of 200 gives a page 210
  // wide.
  if (adjust) {
    page_->width = x + placed.width;
    page_->height = y + placed.height;
  }
}

// Profiles are shared by the MD5 of their bytes, which are taken from the image; the returned key
// points into the map's node and stays valid while the entry remains.
const Md5Digest* PDF::FittingProfile(LoadedImage& image,
                                     std::vector<uint8_t>& bytes) {
  if (image.icc_profile.empty()) return nullptr;
  bytes.swap(image.icc_profile);
  const Md5Digest digest =
      Md5Of({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  auto it = profiles_.find(digest);
  if (it == profiles_.end()) {
    Profile profile;
    profile.components = ProfileComponents(bytes);
    // Under PDF/A-1b a profile IsEarlyProfile rejects is stored with zero components, so it never
    // fits an image and that image gets no profile.
    if (pdfa_ == "1b" && !IsEarlyProfile(bytes)) profile.components = 0;
    it = profiles_.emplace(digest, profile).first;
  }
  // Only a profile still to be written is worth its bytes.
  if (it->second.components != ColorComponentsOf(image) || it->second.object)
    std::vector<uint8_t>().swap(bytes);
  if (it->second.components != ColorComponentsOf(image)) return nullptr;
  return &it->first;
}

// Writes the profile the first time it is asked for and returns the same object number after that.
int PDF::ProfileObject(const Md5Digest& key,
                       const std::vector<uint8_t>& bytes) {
  Profile& profile = profiles_.at(key);
  if (!profile.object) {
    profile.object = writer_->Reserve();
    writer_->WriteMemoryStream(profile.object,
                               "/N " + std::to_string(profile.components) +
                                   " /Alternate " +
                                   DeviceSpaceName(profile.components),
                               bytes.data(), bytes.size(), kProfileLevel);
  }
  return profile.object;
}

// Points at the current page's reserved object and returns the count so far, so the first bookmark
// gives 1.
int PDF::AddBookmark(const std::string& text) {
  if (scope != Scope::kPage) WrongScope("PDF_add_bookmark", scope);
  bookmarks_.push_back({text, page_->object});
  return int(bookmarks_.size());
}

// A closed handle can no longer be fitted or closed again; an image already written stays
// referenced by the pages that show it.
void PDF::CloseImage(int handle) {
  if (scope != Scope::kDocument && scope != Scope::kPage)
    WrongScope("PDF_close_image", scope);
  if (handle < 0 || size_t(handle) >= images_.size() || !images_[handle].open)
    throw PdfError(errnum::kBadHandle,
                   "Bad image handle " + std::to_string(handle));
  Image& image = images_[handle];
  image.open = false;
  std::vector<uint8_t>().swap(image.profile_bytes);
  // An image loaded only to see that it loads (a TIFF page being counted)
  // gives its decoded rows to the next load.
  if (image.pending && image.pending->data && image.pending->data->Bytes())
    page_buffers.Give(std::move(*image.pending->data->Bytes()));
  image.pending.reset();
}

// Null for a bad, closed or already written handle.
const LoadedImage* PDF::PendingImage(int handle) const {
  const Image* image = ImageOf(handle);
  return image && image->open ? image->pending.get() : nullptr;
}

void PDF::NoteSource(int handle, const std::string& type,
                     const std::string& path, int page) {
  // A bad handle is ignored silently, and closed images can still be annotated.
  if (handle < 0 || size_t(handle) >= images_.size()) return;
  images_[handle].source_type = type;
  images_[handle].source_path = path;
  images_[handle].source_page = page;
}

void PDF::PlaceText(int handle, std::shared_future<PlacedText> text) {
  // Throws when the image is not placed on this page or the future is empty; the text is held
  // until EndPage.
  if (scope != Scope::kPage) WrongScope("PDF_place_text", scope);
  // Over the image's last placement on the page.
  auto placed = std::find_if(
      page_->placements.rbegin(), page_->placements.rend(),
      [&](const auto& placement) { return placement.second == handle; });
  if (placed == page_->placements.rend() || !text.valid())
    throw PdfError(errnum::kBadHandle,
                   "Image " + std::to_string(handle) + " is not on the page");
  const Image& image = images_[handle];
  page_->texts.push_back(
      {placed->first, image.pixel_width, image.pixel_height, std::move(text)});
}

void PDF::WriteReadyTexts(bool wait) {
  // Pages are taken strictly in order: without waiting, the first page whose texts are not all
  // ready stops the loop, so a later ready page waits behind it; with waiting each get blocks.
  while (!pending_texts_.empty()) {
    auto& [object, texts] = pending_texts_.front();
    std::string content;
    for (DeferredText& t : texts) {
      if (!wait &&
          t.text.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    }
    for (DeferredText& t : texts) {
      const PlacedText& placed = t.text.get();
      content +=
          TextLayerContent(t.placement.data(), t.pixel_width, t.pixel_height,
                           placed.to_stored, placed.lines, "Ft");
    }
    writer_->WriteMemoryStream(object, "",
                               reinterpret_cast<const uint8_t*>(content.data()),
                               content.size(), level_);
    pending_texts_.pop_front();
  }
}

// Built once per document, on the first page with text, and cached in text_font_.
int PDF::TextFont() {
  if (text_font_) return text_font_;
  // All six numbers are reserved up front because the objects refer to one another: descriptor to
  // program, CID font to descriptor and glyph map, Type0 font to CID font and ToUnicode.
  const int type0 = writer_->Reserve(), cid = writer_->Reserve(),
            descriptor = writer_->Reserve(), program = writer_->Reserve(),
            glyph_map = writer_->Reserve(), to_unicode = writer_->Reserve();
  const std::vector<uint8_t> ttf = InvisibleTrueType();
  writer_->WriteMemoryStream(program, "/Length1 " + std::to_string(ttf.size()),
                             ttf.data(), ttf.size(), kProfileLevel);
  const std::vector<uint8_t> map = BlankGlyphMap();
  writer_->WriteMemoryStream(glyph_map, "", map.data(), map.size(),
                             kProfileLevel);
  const std::string cmap = IdentityToUnicode();
  writer_->WriteMemoryStream(to_unicode, "",
                             reinterpret_cast<const uint8_t*>(cmap.data()),
                             cmap.size(), kProfileLevel);
  const std::string name = "/QuillbayInvisible";
  const std::string width = std::to_string(kTextGlyphWidth);
  writer_->BeginObject(descriptor);
  writer_->Raw("<< /Type /FontDescriptor /FontName " + name +
               " /Flags 5 /FontBBox [0 -200 " + width +
               " 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight "
               "800 /StemV 80 /FontFile2 " +
               Ref(program) + " >>");
  writer_->EndObject();
  writer_->BeginObject(cid);
  // String takes the object number, as each object has its own key.
  writer_->Raw("<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
               " /CIDSystemInfo << /Registry " + writer_->String("Adobe", cid) +
               " /Ordering " + writer_->String("Identity", cid) +
               " /Supplement 0 >> /FontDescriptor " + Ref(descriptor) +
               " /DW " + width + " /CIDToGIDMap " + Ref(glyph_map) + " >>");
  writer_->EndObject();
  writer_->BeginObject(type0);
  writer_->Raw("<< /Type /Font /Subtype /Type0 /BaseFont " + name +
               " /Encoding /Identity-H /DescendantFonts [" + Ref(cid) +
               "] /ToUnicode " + Ref(to_unicode) + " >>");
  writer_->EndObject();
  text_font_ = type0;
  return text_font_;
}

void PDF::EndPage() {
  if (scope != Scope::kPage) WrongScope("PDF_end_page", scope);
  // Pending image work is flushed before the page's objects are written.
  encoder_->Flush(SIZE_MAX);
  Page page = std::move(*page_);
  page_.reset();
  scope = Scope::kDocument;
  // /UserUnit came with PDF 1.6; PDF/A-2 allows it, PDF/A-1 is PDF 1.4.
  const PageFit fit = FitPage(page.width, page.height, version_ >= "1.6");
  if (fit.shrunk)
    page_notes.push_back(
        "Page " + std::to_string(page_objects_.size() + 1) + " (" +
        FormatNumber(page.width) + " x " + FormatNumber(page.height) +
        " points) is scaled down to fit PDF " + version_ +
        "'s largest page of " + FormatNumber(kMaxPageSide) + " points.");
  std::string content;
  // Each placement becomes "q a b c d e f cm /ImN Do Q" with all six terms scaled, so a scale of
  // 0.5 halves both size and offset.
  for (const auto& [m, handle] : page.placements) {
    content += "q";
    for (double v : m) content += " " + FormatNumber(v * fit.scale);
    content += " cm /Im" + std::to_string(handle) + " Do Q\n";
  }
  int contents = 0;
  // A page with no placements gets no /Contents entry.
  if (!content.empty()) {
    contents = writer_->Reserve();
    writer_->WriteMemoryStream(contents, "",
                               reinterpret_cast<const uint8_t*>(content.data()),
                               content.size(), level_);
  }
  int text = 0;
  std::string fonts;
  // The text stream's number is reserved now so the page can name it; WriteReadyTexts fills it in
  // later.
  if (!page.texts.empty()) {
    // The words stay over their picture on a page scaled to fit.
    for (DeferredText& t : page.texts)
      for (double& v : t.placement) v *= fit.scale;
    fonts = " /Font << /Ft " + Ref(TextFont()) + " >>";
    text = writer_->Reserve();
    pending_texts_.emplace_back(text, std::move(page.texts));
  }
  std::string dict = "<< /Type /Page /Parent " + Ref(pages_) +
                     " /MediaBox [0 0 " + FormatNumber(fit.width) + " " +
                     FormatNumber(fit.height) + "]";
  if (fit.user_unit != 1) dict += " /UserUnit " + FormatNumber(fit.user_unit);
  dict += " /Resources <<";
  if (!page.images.empty()) {
    // No /ProcSet: readers have ignored it since PDF 1.4, and 1.3 readers
    // need it only to print through PostScript.
    dict += " /XObject <<";
    for (int handle : page.images)
      dict +=
          " /Im" + std::to_string(handle) + " " + Ref(images_[handle].object);
    dict += " >>";
  }
  dict += fonts + " >>";
  // With both streams the array makes readers join them, images first.
  if (contents && text)
    dict += " /Contents [" + Ref(contents) + " " + Ref(text) + "]";
  else if (contents)
    dict += " /Contents " + Ref(contents);
  dict += " >>";
  writer_->BeginObject(page.object);
  writer_->Raw(dict);
  writer_->EndObject();
  // Kept for an open action that opens at the first page's top.
  if (page_objects_.empty()) first_page_height_ = fit.height;
  page_objects_.push_back(page.object);
  // Writes whatever text layers are already done, without blocking.
  WriteReadyTexts(false);
}

// Needs at least one page, which Close ensures; a page_top fit adds the first page's fitted
// height.
std::string PDF::OpenActionDest() const {
  std::string dest =
      "[" + Ref(page_objects_.front()) + " " + open_action_->pdf_fit;
  if (open_action_->argument == FitArgument::page_top)
    dest += " " + FormatNumber(first_page_height_);
  else if (open_action_->argument == FitArgument::zero)
    dest += " 0";
  return dest + "]";
}

// Returns 0 when there are no bookmarks, which WriteCatalog takes as none; every item number is
// reserved first so /Next can point forward.
int PDF::WriteOutlines() {
  if (bookmarks_.empty()) return 0;
  const int outlines = writer_->Reserve();
  std::vector<int> items;
  for (size_t i = 0; i < bookmarks_.size(); ++i)
    items.push_back(writer_->Reserve());
  for (size_t i = 0; i < items.size(); ++i) {
    std::string dict =
        "<< /Title " +
        writer_->String(PdfTextBytes(bookmarks_[i].title), items[i]) +
        " /Parent " + Ref(outlines);
    if (i > 0) dict += " /Prev " + Ref(items[i - 1]);
    if (i + 1 < items.size()) dict += " /Next " + Ref(items[i + 1]);
    dict += " /Dest [" + Ref(bookmarks_[i].page) + " /XYZ null null null] >>";
    writer_->BeginObject(items[i]);
    writer_->Raw(dict);
    writer_->EndObject();
  }
  writer_->BeginObject(outlines);
  writer_->Raw("<< /Type /Outlines /First " + Ref(items.front()) + " /Last " +
               Ref(items.back()) + " /Count " + std::to_string(items.size()) +
               " >>");
  writer_->EndObject();
  return outlines;
}

// A single-level page tree holding every page in the order ended; 0 for outlines, metadata or
// intent profile leaves that entry out.
void PDF::WriteCatalog(int outlines, int metadata, int intent_profile) {
  std::string kids;
  for (int page : page_objects_) kids += (kids.empty() ? "" : " ") + Ref(page);
  writer_->BeginObject(pages_);
  writer_->Raw("<< /Type /Pages /Kids [" + kids + "] /Count " +
               std::to_string(page_objects_.size()) + " >>");
  writer_->EndObject();

  std::string dict = "<< /Type /Catalog /Pages " + Ref(pages_);
  if (!page_mode_.empty()) dict += " /PageMode " + page_mode_;
  if (!viewer_prefs_.empty()) {
    dict += " /ViewerPreferences <<";
    for (const std::string& pref : viewer_prefs_) dict += " " + pref + " true";
    dict += " >>";
  }
  if (open_action_) dict += " /OpenAction " + OpenActionDest();
  if (base_url_)
    dict += " /URI << /Base " + writer_->String(*base_url_, catalog_) + " >>";
  if (outlines) dict += " /Outlines " + Ref(outlines);
  if (metadata) dict += " /Metadata " + Ref(metadata);
  if (intent_profile) {
    const std::string srgb = LiteralString("sRGB IEC61966-2.1");
    dict +=
        " /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1"
        " /OutputConditionIdentifier " +
        srgb + " /Info " + srgb + " /DestOutputProfile " + Ref(intent_profile) +
        " >>]";
  }
  dict += " >>";
  writer_->BeginObject(catalog_);
  writer_->Raw(dict);
  writer_->EndObject();
}

// Shared by WriteInfo and WriteArchivalParts so the Info dictionary and the XMP state the same
// facts; Creator is added unless given, Producer and ModDate only for PDF/A, dates only when date_
// is set.
std::vector<std::pair<std::string, std::string>> PDF::InfoEntries() const {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& entry : info_) {
    // An archival document states each fact once more in its metadata,
    // where an empty one would be a fact of its own.
    if (pdfa_.empty() || !entry.second.empty()) entries.push_back(entry);
  }
  auto has = [&](const char* key) {
    for (const auto& e : entries) {
      if (e.first == key) return true;
    }
    return false;
  };
  if (!has("Creator")) entries.emplace_back("Creator", "Quillbay " QB_VERSION);
  if (!pdfa_.empty() && !has("Producer"))
    entries.emplace_back("Producer", "Quillbay " QB_VERSION);
  if (!date_.empty() && !has("CreationDate"))
    entries.emplace_back("CreationDate", date_);
  if (!pdfa_.empty() && !date_.empty() && !has("ModDate"))
    entries.emplace_back("ModDate", date_);
  return entries;
}

void PDF::WriteInfo() {
  std::string dict = "<<";
  for (const auto& [key, value] : InfoEntries()) {
    dict += " " + NameToken(key) + " " +
            writer_->String(PdfTextBytes(value), info_object_);
  }
  dict += " >>";
  writer_->BeginObject(info_object_);
  writer_->Raw(dict);
  writer_->EndObject();
}

// Writes the sRGB output-intent profile and the XMP metadata; a date XmpDate cannot convert is
// left out rather than written wrongly.
void PDF::WriteArchivalParts(int& metadata, int& intent_profile) {
  const std::vector<uint8_t> srgb = SrgbProfile();
  if (srgb.empty())
    throw PdfError(errnum::kWriteFailed, "Couldn't make the sRGB profile");
  intent_profile = writer_->Reserve();
  writer_->WriteMemoryStream(intent_profile, "/N 3 /Alternate /DeviceRGB",
                             srgb.data(), srgb.size(), kProfileLevel);

  std::string facts;
  auto fact = [&](const std::string& name, const std::string& body) {
    facts += "   <" + name + ">" + body + "</" + name + ">\n";
  };
  auto alt = [](const std::string& text) {
    return "<rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlText(text) +
           "</rdf:li></rdf:Alt>";
  };
  fact("dc:format", "application/pdf");
  for (const auto& [key, value] : InfoEntries()) {
    if (key == "Title") fact("dc:title", alt(value));
    if (key == "Subject") fact("dc:description", alt(value));
    if (key == "Author")
      fact("dc:creator",
           "<rdf:Seq><rdf:li>" + XmlText(value) + "</rdf:li></rdf:Seq>");
    if (key == "Keywords") fact("pdf:Keywords", XmlText(value));
    if (key == "Producer") fact("pdf:Producer", XmlText(value));
    if (key == "Creator") fact("xmp:CreatorTool", XmlText(value));
    if (key == "CreationDate" && !XmpDate(value).empty())
      fact("xmp:CreateDate", XmpDate(value));
    if (key == "ModDate" && !XmpDate(value).empty())
      fact("xmp:ModifyDate", XmpDate(value));
  }
  // The part is the level's first character, "1b" giving 1; conformance is always B.
  fact("pdfaid:part", pdfa_.substr(0, 1));
  fact("pdfaid:conformance", "B");
  const std::string xmp =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\"\n"
      "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n" +
      facts +
      "  </rdf:Description>\n"
      " </rdf:RDF>\n"
      "</x:xmpmeta>\n"
      "<?xpacket end=\"w\"?>";
  metadata = writer_->Reserve();
  // Archival readers must find the metadata without a filter.
  writer_->WriteMemoryStream(metadata, "/Type /Metadata /Subtype /XML",
                             reinterpret_cast<const uint8_t*>(xmp.data()),
                             xmp.size(), -1);
}

// The order matters: the encoder is flushed fully and destroyed before the last objects, texts are
// waited for, the date is taken, the catalog's parts are written before it, and the trailer is
// written last.
void PDF::Close() {
  if (scope != Scope::kDocument) WrongScope("PDF_close", scope);
  if (page_objects_.empty())
    throw PdfError(errnum::kWrongScope, "Document has no pages");
  encoder_->Flush(0);
  encoder_.reset();
  WriteReadyTexts(true);
  date_ = clock.now();
  const int outlines = WriteOutlines();
  int metadata = 0, intent_profile = 0;
  if (!pdfa_.empty()) WriteArchivalParts(metadata, intent_profile);
  WriteCatalog(outlines, metadata, intent_profile);
  WriteInfo();
  writer_->Finish(catalog_, info_object_, encrypt_, id_);
  // Only a 1.4 document holding 16-bit images is marked 1.5.
  if (holds_16_bits_ && version_ == "1.4") writer_->RaiseVersion("1.5");
  // The data reaches the disk before the name does, so a crash never
  // leaves a truncated PDF that a later run would take as done.
  writer_->Close(true);
  writer_.reset();
  loader_cache.reset();
  // On failure temp_path_ is still set, so Discard or the destructor removes the temporary file.
  if (!ReplaceTarget(temp_path_, target_))
    throw PdfError(errnum::kWriteFailed,
                   "Couldn't replace the output file '" + target_ + "'");
  temp_path_.clear();
  scope = Scope::kClosed;
}

}  // namespace qb::pdf
