// The document object behind the PDF_* operations: its parameters, output
// and page state. pdflib.cpp checks scope and records errors; this file
// does the work. Tests reach it through the hooks at the end.
#pragma once

#include <array>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/crypto/md5.h"
#include "pdf/crypto/security.h"
#include "pdf/image/image.h"
#include "pdf/image/page_buffers.h"
#include "pdf/image_encoder.h"
#include "pdf/pdflib.h"
#include "pdf/text_layer.h"
#include "pdf/writer.h"
#include "settings/viewer_table.h"

namespace qb::pdf {

enum class Scope { kObject, kDocument, kPage, kClosed };

struct PDF {
  PDF();
  ~PDF();
  PDF(const PDF&) = delete;
  PDF& operator=(const PDF&) = delete;

  void SetParameter(const std::string& key, const std::string& value);
  void SetInfo(const std::string& key, const std::string& value);
  int OpenFile(const std::string& path);
  void BeginPage(double width, double height);
  int LoadImage(LoadedImage&& image);
  // An outline item titled `text` that leads to the open page.
  int AddBookmark(const std::string& text);
  void FitImage(int handle, double x, double y, const std::string& options);
  void CloseImage(int handle);
  // Invisible words over the open page's placement of `handle`.
  void PlaceText(int handle, std::shared_future<PlacedText> text);
  // The image not yet written for `handle`, or null.
  const LoadedImage* PendingImage(int handle) const;
  void NoteSource(int handle, const std::string& type, const std::string& path,
                  int page);
  void EndPage();
  void Close();
  // Drops an unfinished output; the target stays as it was.
  void Discard();
  void SetCompression(int level) { level_ = level; }
  // Called before a loader runs: at most one more image is decoded while
  // earlier ones are still being encoded, and finished ones are written
  // first, which bounds memory to about two decoded images.
  void WaitForEncoder() {
    if (!encoder_) return;
    encoder_->WaitForWorkers(held_alone_ ? 0 : 1);
    encoder_->FlushQuietly();
  }
  bool IsWritable() const {
    return scope == Scope::kDocument || scope == Scope::kPage;
  }
  // PDF/A-1 allows no transparency.
  bool AllowsSoftMasks() const { return version_ != "1.3" && pdfa_ != "1b"; }
  // 16-bit samples came with PDF 1.5: a 1.4 document that holds them is
  // raised to 1.5 when it closes; 1.3 and PDF/A-1 (on 1.4) get 8 bits.
  bool Allows16Bits() const { return AllowsSoftMasks(); }

  struct Image {
    int object = 0;    // 0 until the image is first placed
    double width = 0;  // natural size in points, of the stored rows
    double height = 0;
    int orientation = 1;
    bool open = true;
    // Written at its first placement, so an image loaded only to see that
    // it loads (the engine counts TIFF pages that way) costs no output.
    std::unique_ptr<LoadedImage> pending;
    // The key of its profile in profiles_; null for the device space.
    const Md5Digest* profile = nullptr;
    // The profile's bytes while no stream of it is written; dropped with
    // the image.
    std::vector<uint8_t> profile_bytes;
    int pixel_width = 0;  // of the stored rows
    int pixel_height = 0;
    // Where it was loaded from, so a reader of its pixels can decode it
    // afresh; empty for an image handed over loaded.
    std::string source_type;
    std::string source_path;
    int source_page = 1;
  };
  // Text over one placement, written when its reader is done.
  struct DeferredText {
    std::array<double, 6> placement;
    int pixel_width = 0, pixel_height = 0;
    std::shared_future<PlacedText> text;
  };
  struct Page {
    int object = 0;
    double width = 0;
    double height = 0;
    // Each placement's cm in points and its handle, written once the page
    // size is settled.
    std::vector<std::pair<std::array<double, 6>, int>> placements;
    std::vector<int> images;          // handles placed on the page
    std::vector<DeferredText> texts;  // invisible text, drawn last
  };
  const Image* ImageOf(int handle) const {
    return handle >= 0 && size_t(handle) < images_.size() ? &images_[handle]
                                                          : nullptr;
  }

  Scope scope = Scope::kObject;
  DocumentClock clock;
  std::unique_ptr<LoaderCache> loader_cache;
  PageBuffers page_buffers;  // outlives the encoder, which gives back to it
  int last_errnum = 0;
  std::string last_errmsg;
  // What a user should know of pages ended since they were last taken
  // (each was still written).
  std::vector<std::string> page_notes;

 private:
  struct Profile {
    int components = 0;  // 0: the profile fits no image
    int object = 0;      // 0 until first written
  };
  struct Bookmark {
    std::string title;
    int page = 0;
  };

  const Md5Digest* FittingProfile(LoadedImage& image,
                                  std::vector<uint8_t>& bytes);
  int ProfileObject(const Md5Digest& key, const std::vector<uint8_t>& bytes);
  void WriteCatalog(int outlines, int metadata, int intent_profile);
  std::vector<std::pair<std::string, std::string>> InfoEntries() const;
  void WriteInfo();
  int WriteOutlines();
  void WriteArchivalParts(int& metadata, int& intent_profile);
  std::string OpenActionDest() const;
  int TextFont();
  // Writes the text streams whose readers are done, in page order; with
  // `wait`, all of them.
  void WriteReadyTexts(bool wait);

  std::string version_ = "1.4";
  bool holds_16_bits_ = false;
  std::string user_password_;
  std::string master_password_;
  uint32_t denied_ = 0;
  std::optional<std::string> base_url_;
  std::string page_mode_;
  std::vector<std::string> viewer_prefs_;
  const OpenActionEntry* open_action_ = nullptr;  // none: no open action
  int level_ = 6;
  // The last image loaded wants no other page decoded beside it.
  bool held_alone_ = false;
  std::string pdfa_;  // "", "1b" or "2b"
  std::vector<std::pair<std::string, std::string>> info_;
  std::string date_;  // the document's dates, taken once when it closes

  std::string temp_path_;
  std::string target_;
  std::unique_ptr<Writer> writer_;
  std::unique_ptr<ImageEncoder> encoder_;  // declared after the writer it uses
  std::unique_ptr<StandardSecurity> security_;
  std::string id_;
  int catalog_ = 0, pages_ = 0, info_object_ = 0, encrypt_ = 0;
  std::vector<int> page_objects_;
  double first_page_height_ = 0;
  std::optional<Page> page_;
  std::vector<Image> images_;
  // One stream per distinct profile, by digest: a camera's photos share
  // theirs, and no profile's bytes are kept once written or refused.
  std::map<Md5Digest, Profile> profiles_;
  std::vector<Bookmark> bookmarks_;
  int text_font_ = 0;  // the Type0 font of invisible text, 0 until needed
  // Text streams of ended pages still being read: object and texts.
  std::deque<std::pair<int, std::vector<DeferredText>>> pending_texts_;
};

// Writes an image already loaded, as PDF_load_image does after its loader
// ran. Returns the handle or -1.
int PDF_load_loaded_image(PDF* p, LoadedImage&& image);

// The ID and date source for documents made now.
DocumentClock CurrentDocumentClock();

}  // namespace qb::pdf
