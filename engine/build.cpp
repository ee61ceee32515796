#include "engine/build.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/document_options.h"
#include "engine/naming.h"
#include "engine/page_geometry.h"
#include "engine/page_text.h"
#include "pdf/image/image_types.h"
#include "pdf/pdflib.h"
#include "platform/file_io.h"

namespace qb {

const char kBuildOk[] = "Build Ok.";

namespace {

using pdf::PDF;

const char kNoObject[] = "Couldn't create Inkwright object (out of memory)!";

bool IsSupportedExtension(const std::string& ext) {
  return pdf::ImageTypeOfExtension(ext) != nullptr;
}

std::string ImageType(const std::string& ext) {
  const pdf::ImageTypeInfo* type = pdf::ImageTypeOfExtension(ext);
  return type ? type->loader_type : ext;
}

std::string PageOption(int page) { return "page " + std::to_string(page); }

// The library refuses nothing for length, so the limit is kept here as well.
int OpenTarget(PDF* doc, const std::string& target) {
  if (target.size() > kMaxTargetPath) return -1;
  return pdf::PDF_open_file(doc, target);
}

// The text for the exception being handled: whatever stops a document
// (a library error, a thread that cannot start, memory running out) is
// the user's to read, never the caller's to catch.
std::string BuildErrorText(const std::string& target) {
  try {
    throw;
  } catch (const pdf::PdfError& e) {
    if (e.number() == pdf::errnum::kWriteFailed)
      return "Couldn't write " + target +
             ".\nEnsure your free disk space is enough!";
    return std::string(e.what()) + "\n";
  } catch (const std::exception& e) {
    return std::string(e.what()) + "\n";
  } catch (...) {
    return "Unexpected error.\n";
  }
}

// Only from inside a handler. Released without completing: an existing
// target stays as it was.
void FailDocument(BuildUi& ui, pdf::PdfPtr& doc, const std::string& target) {
  const std::string text = BuildErrorText(target);
  pdf::PDF_delete(doc);
  ui.ShowMessage(text, "Build Error", Icon::error);
}

// The load failure's text; a file the document cannot hold (a CMYK image
// without a profile in PDF/A-1b) says why.
std::string LoadFailedText(PDF* doc, const std::string& source) {
  std::string text = "Load file: " + BaseName(source) + " failed!";
  if (pdf::PDF_get_errnum(doc) == pdf::errnum::kImageRefused)
    text += "\n" + pdf::PDF_get_errmsg(doc);
  return text;
}

int LoadTiffPage(PDF* doc, const std::string& source, int page) {
  return pdf::PDF_load_image(doc, "tiff", source, 0, PageOption(page));
}

// The outline item of a source file still to be placed on its first page;
// empty when the document gets none or the item is placed.
std::string BookmarkFor(const ConversionSettings& s,
                        const std::string& source) {
  // Only a viewer told to open its bookmarks panel shows them.
  return s.open_mode == kPageModeBookmarks ? BaseName(source) : std::string();
}

// A document's parameters and the pages begun in it, each of which is
// written, an empty one included: the count the build reports.
struct PageRun {
  DocumentParams& params;
  int pages = 0;
};

void BeginImagePage(PDF* doc, const ConversionSettings& s, PageRun& run,
                    const std::string& type, std::string& bookmark) {
  BeginPage(doc, s);
  ++run.pages;
  if (!bookmark.empty()) {
    pdf::PDF_add_bookmark(doc, bookmark, 0, 0);
    bookmark.clear();
  }
  if (type == "tiff") SetPageCompression(s, run.params);
}

// Pages that were scaled to fit what readers take, as notes.
void ShowPageNotes(PDF* doc, BuildUi& ui) {
  for (const std::string& note : pdf::PDF_take_page_notes(doc))
    ui.ShowMessage(note, "Build", Icon::information);
}

// With recognition on, the page's grey copy is taken before the image is
// written; its words are read on a worker and laid over the placed image.
// `page` counts the pages of the source, from 1.
void PlaceAndClose(PDF* doc, const ConversionSettings& s, int image,
                   BuildUi& ui, const std::string& source, int page) {
  std::shared_future<pdf::PlacedText> text;
  if (!s.ocr_languages.empty()) {
    ui.ReportReadingText(source, page);
    text = StartPageText(doc, image, s, ui, source);
  }
  PlaceImage(doc, image, s);
  if (text.valid()) pdf::PDF_place_text(doc, image, std::move(text));
  pdf::PDF_close_image(doc, image);
}

// Begins a page and loads one image (or TIFF page) onto it; true when the
// image loaded and was placed. The page stays open either way.
bool MakePage(PDF* doc, const ConversionSettings& s, PageRun& run, BuildUi& ui,
              const std::string& type, const std::string& source, int tiff_page,
              std::string& bookmark) {
  BeginImagePage(doc, s, run, type, bookmark);
  int image = pdf::PDF_load_image(doc, type, source, 0,
                                  type == "tiff" ? PageOption(tiff_page) : "");
  if (image == -1) return false;
  PlaceAndClose(doc, s, image, ui, source, std::max(1, tiff_page));
  return true;
}

enum class TiffResult { kPlaced, kLoadFailed };

// The TIFF pages the settings select, one PDF page each; the last page
// stays open. The range is the one a count of the loadable pages gives
// (pages 1 to n, page 1, page n), but the pages are not loaded twice,
// once to count and once to place: decoding a scanned page costs about as
// much as compressing it. `all` places each page as it is counted and the
// count ends where a load fails; `first` needs no count; `last` keeps the
// last page counted. kLoadFailed when no page of the file loads: the page
// begun for it stays empty, as for any image that does not load.
TiffResult PlaceTiffPages(PDF* doc, const ConversionSettings& s, PageRun& run,
                          BuildUi& ui, const std::string& source) {
  std::string bookmark = BookmarkFor(s, source);
  switch (s.multipage_pages) {
    case MultipagePages::first:
      return MakePage(doc, s, run, ui, "tiff", source, 1, bookmark)
                 ? TiffResult::kPlaced
                 : TiffResult::kLoadFailed;
    case MultipagePages::last: {
      int kept = -1, kept_page = 0;
      for (int page = 1;; ++page) {
        const int image = LoadTiffPage(doc, source, page);
        if (image == -1) break;
        if (kept != -1) pdf::PDF_close_image(doc, kept);
        kept = image;
        kept_page = page;
      }
      if (kept == -1) {
        // Page n of a count of 0: "page 0", which never loads.
        MakePage(doc, s, run, ui, "tiff", source, 0, bookmark);
        return TiffResult::kLoadFailed;
      }
      BeginImagePage(doc, s, run, "tiff", bookmark);
      PlaceAndClose(doc, s, kept, ui, source, kept_page);
      return TiffResult::kPlaced;
    }
    case MultipagePages::all:
      break;
  }
  int image = LoadTiffPage(doc, source, 1);
  if (image == -1) {
    BeginImagePage(doc, s, run, "tiff", bookmark);
    return TiffResult::kLoadFailed;
  }
  for (int page = 1;; ++page) {
    BeginImagePage(doc, s, run, "tiff", bookmark);
    PlaceAndClose(doc, s, image, ui, source, page);
    image = LoadTiffPage(doc, source, page + 1);
    if (image == -1) return TiffResult::kPlaced;
    pdf::PDF_end_page(doc);
  }
}

// What both builds do up to an open target: the document object, version
// and security, the existing-target question, the open. Null when the build
// ends there (the user has been told, or cancelled); library errors raise.
pdf::PdfPtr StartDocument(const BuildContext& ctx, std::string& target,
                          const char* open_failed) {
  pdf::PdfPtr doc = pdf::PDF_new();
  if (!doc) {
    ctx.ui.ShowMessage(kNoObject, "Error", Icon::error);
    return nullptr;
  }
  PdfDocumentParams params(doc.get());
  // Version and security are set before the existing target is settled, so
  // no question is asked for a document that cannot be started; an error
  // there is reported like any other library error.
  SetVersionAndSecurity(ctx.settings, params, ctx.ui);
  // Before the question, which would otherwise be about a device; again
  // for a name the user gives instead.
  auto refused = [&] {
    const std::string why = TargetPathFault(target);
    if (!why.empty()) ctx.ui.ShowMessage(why, "Error", Icon::error);
    return !why.empty();
  };
  if (refused()) return nullptr;
  std::optional<std::string> settled =
      SettleExistingTarget(ctx.settings, ctx.ui, target, ctx.run_targets);
  if (!settled) return nullptr;
  const bool renamed = *settled != target;
  target = *settled;
  if (renamed && refused()) return nullptr;
  if (OpenTarget(doc.get(), target) == -1) {
    doc.reset();
    ctx.ui.ShowMessage(open_failed, "Error", Icon::error);
    return nullptr;
  }
  return doc;
}

}  // namespace

bool BuildOneToOne(const BuildContext& ctx, int row) {
  const ConversionSettings& s = ctx.settings;
  BuildUi& ui = ctx.ui;
  std::string source, target, natural;
  pdf::PdfPtr doc;
  bool load_failed = false;
  std::string failed_text;
  int pages = 0;
  try {
    source = SourcePath(ctx.list, row);
    const std::string type = ImageType(FileExtension(BaseName(source)));
    target = natural = OneToOneTarget(s, source);
    doc = StartDocument(ctx, target, "Create PDF file failed.");
    if (!doc) return false;
    PdfDocumentParams params(doc.get());
    PageRun run{params};
    ui.ReportFileProgress(0);
    SetInfoAndViewer(s, params);

    if (type != "tiff") {
      std::string bookmark = BookmarkFor(s, source);
      load_failed = !MakePage(doc.get(), s, run, ui, type, source, 0, bookmark);
    } else {
      load_failed = PlaceTiffPages(doc.get(), s, run, ui, source) ==
                    TiffResult::kLoadFailed;
    }
    if (load_failed) failed_text = LoadFailedText(doc.get(), source);
    pdf::PDF_end_page(doc.get());
    ShowPageNotes(doc.get(), ui);
    if (!load_failed) ui.ReportFileProgress(100);
    pdf::PDF_close(doc.get());
    pages = run.pages;
  } catch (...) {
    FailDocument(ui, doc, target);
    return false;
  }
  pdf::PDF_delete(doc);
  if (ctx.run_targets) ctx.run_targets->Written(target, target != natural);
  ui.ReportDocumentWritten(target, pages);
  if (load_failed) {
    ui.ShowMessage(failed_text, "Load Image File", Icon::error);
    return false;
  }
  ctx.list.SetItemResult(row, target, kBuildOk);
  return true;
}

bool BuildAllToOne(const BuildContext& ctx, int* converted_out) {
  const ConversionSettings& s = ctx.settings;
  SourceList& list = ctx.list;
  BuildUi& ui = ctx.ui;
  int converted = 0;
  if (converted_out) *converted_out = 0;

  bool any_supported = false;
  for (int row = 0; row < list.ItemCount() && !any_supported; ++row) {
    any_supported = list.IsItemChecked(row) &&
                    IsSupportedExtension(FileExtension(list.ItemFileName(row)));
  }
  if (!any_supported) {
    ui.ShowMessage(
        "The file you selected is unsurpported , no file will be build.",
        "All to one build", Icon::information);
    return false;
  }

  std::string target;
  pdf::PdfPtr doc;
  bool stopped = false;
  int pages = 0;
  try {
    target = AllToOneTarget(s);
    doc = StartDocument(ctx, target, "Open PDF file failed.");
    if (!doc) return false;
    PdfDocumentParams params(doc.get());
    PageRun run{params};
    const int total = list.CheckedItemCount();
    SetInfoAndViewer(s, params);

    // False when the user declines to go on after a failed load.
    auto go_on = [&](const std::string& source) {
      return ui.AskYesNo(
          LoadFailedText(doc.get(), source) + "\nDo you want to continue?",
          "Load Image File", Icon::error);
    };

    for (int row = 0; row < list.ItemCount() && !stopped; ++row) {
      if (!list.IsItemChecked(row)) continue;
      const std::string source = SourcePath(list, row);
      ui.ReportCurrentFile(source);
      const std::string ext = FileExtension(list.ItemFileName(row));
      const bool skipped = !IsSupportedExtension(ext);
      const std::string type = ImageType(ext);
      bool last_ok = false;
      if (type == "tiff") {
        const TiffResult placed = PlaceTiffPages(doc.get(), s, run, ui, source);
        last_ok = placed == TiffResult::kPlaced;
        if (placed == TiffResult::kLoadFailed && !go_on(source)) stopped = true;
      } else if (!skipped) {
        std::string bookmark = BookmarkFor(s, source);
        last_ok = MakePage(doc.get(), s, run, ui, type, source, 0, bookmark);
        if (!last_ok && !go_on(source)) stopped = true;
      }
      if (stopped) {
        pdf::PDF_end_page(doc.get());
        break;
      }
      if (!skipped && last_ok) ++converted;
      if (converted_out) *converted_out = converted;
      ui.ReportConverted(converted, total);
      if (!skipped && last_ok) list.SetItemResult(row, target, kBuildOk);
      if (!skipped) pdf::PDF_end_page(doc.get());
      ShowPageNotes(doc.get(), ui);
    }
    pdf::PDF_close(doc.get());
    pages = run.pages;
  } catch (...) {
    FailDocument(ui, doc, target);
    return false;
  }
  pdf::PDF_delete(doc);
  ui.ReportDocumentWritten(target, pages);
  return !stopped;
}

namespace {

RunOutcome RunSteps(const BuildContext& ctx) {
  const ConversionSettings& s = ctx.settings;
  SourceList& list = ctx.list;
  BuildUi& ui = ctx.ui;
  RunOutcome outcome;

  if (s.build_type == BuildType::one_to_one &&
      s.one_to_one_location == OutputLocation::custom_folder &&
      s.one_to_one_folder.empty()) {
    ui.ShowMessage("Please set the destionation folder.", "One to One Build",
                   Icon::information);
    return outcome;
  }
  if (s.build_type == BuildType::all_to_one) {
    if (s.all_to_one_file_name.empty()) {
      ui.ShowMessage("Please input file name.", "All to One Build",
                     Icon::information);
      return outcome;
    }
    if (s.all_to_one_folder.empty()) {
      ui.ShowMessage("Please set destionation folder.", "All to One Build",
                     Icon::information);
      return outcome;
    }
  }
  if (list.CheckedItemCount() == 0) {
    ui.ShowMessage("No File Selected!", "Build", Icon::information);
    return outcome;
  }

  const int total = list.CheckedItemCount();
  int converted = 0;
  bool result = false;
  ui.ReportBuildStart(total);
  if (s.build_type == BuildType::all_to_one) {
    result = BuildAllToOne(ctx, &converted);
  } else {
    RunTargets targets(s, list);
    const BuildContext row_ctx{s, list, ui, &targets};
    for (int row = 0; row < list.ItemCount(); ++row) {
      if (!list.IsItemChecked(row)) continue;
      const std::string name = list.ItemFileName(row);
      if (!IsSupportedExtension(FileExtension(name))) {
        if (!ui.AskYesNo("Current File: \"" + name +
                             "\" is unsurpported.\nDo you want to continue?",
                         "One to one build", Icon::information)) {
          result = false;
          break;
        }
        continue;
      }
      bool ok = BuildOneToOne(row_ctx, row);
      result = ok;
      ui.ReportCurrentFile(SourcePath(list, row));
      if (ok) ++converted;
      ui.ReportConverted(converted, total);
    }
  }
  ui.ReportConvertedCount(converted);
  if (result) {
    ui.ShowMessage("Building Finished!", "Building Information",
                   Icon::information);
  }
  ui.ReportBuildEnd();
  outcome.finished = result;
  outcome.converted = converted;
  return outcome;
}

}  // namespace

RunOutcome RunBuild(const BuildContext& ctx) {
  // The window program runs this from a window procedure, which no
  // exception may leave: what the documents did not catch (the user
  // interface failing between them) ends the run here.
  try {
    RunOutcome outcome = RunSteps(ctx);
    StopTextReaders();
    return outcome;
  } catch (...) {
    try {
      StopTextReaders();
      ctx.ui.ShowMessage(BuildErrorText(std::string()), "Build Error",
                         Icon::error);
      ctx.ui.ReportBuildEnd();
    } catch (...) {
    }
    return RunOutcome();
  }
}

}  // namespace qb
