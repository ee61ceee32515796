// The document-level options every PDF receives, in three steps the builds
// call at fixed points. The steps talk to a DocumentParams so that tests can
// record the exact keys and values.
#pragma once

#include <string>

#include "engine/build_ui.h"
#include "pdf/pdflib.h"
#include "settings/conversion_settings.h"

namespace qb {

class DocumentParams {
 public:
  virtual ~DocumentParams() = default;
  virtual void SetParameter(const std::string& key,
                            const std::string& value) = 0;
  virtual void SetInfo(const std::string& key, const std::string& value) = 0;
  virtual void SetValue(const std::string& key, double value) = 0;
};

// Passes the steps' calls to one document of the PDF library.
class PdfDocumentParams : public DocumentParams {
 public:
  explicit PdfDocumentParams(pdf::PDF* doc) : doc_(doc) {}
  void SetParameter(const std::string& key, const std::string& value) override;
  void SetInfo(const std::string& key, const std::string& value) override;
  void SetValue(const std::string& key, double value) override;

 private:
  pdf::PDF* doc_;
};

extern const char kCreator[];

// The permission keywords, each with its trailing blank.
std::string PermissionList(const ConversionSettings& settings);

// Step 1: right after the document object is made.
void SetVersionAndSecurity(const ConversionSettings& settings,
                           DocumentParams& params, BuildUi& ui);
// Step 2: right after the output file is opened.
void SetInfoAndViewer(const ConversionSettings& settings,
                      DocumentParams& params);
// Step 3: for each TIFF page, after the page is begun.
void SetPageCompression(const ConversionSettings& settings,
                        DocumentParams& params);

}  // namespace qb
