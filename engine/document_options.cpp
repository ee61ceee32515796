/*
 * Writes the document-level settings onto a PDF through the DocumentParams interface, whose
 * PdfDocumentParams forwards each key and value unchanged to the library document it wraps.
 * SetVersionAndSecurity picks the version from the PDF/A level or else from the security level,
 * then adds passwords and permissions. SetInfoAndViewer writes the info fields and the viewer's
 * open mode, hide flags and open action. SetPageCompression writes the compression value, page by
 * page. Since every step goes only through the interface, a recording double can stand in for the
 * library.
 */
#include "engine/document_options.h"

#include "settings/setting_rules.h"

namespace qb {

const char kCreator[] = "Quillbay Rezorira 1.5";

void PdfDocumentParams::SetParameter(const std::string& key,
                                     const std::string& value) {
  pdf::PDF_set_parameter(doc_, key, value);
}

void PdfDocumentParams::SetInfo(const std::string& key,
                                const std::string& value) {
  pdf::PDF_set_info(doc_, key, value);
}

void PdfDocumentParams::SetValue(const std::string& key, double value) {
  pdf::PDF_set_value(doc_, key, value);
}

// The first four keywords are checked at any level; the last four only at a level with extended
// permissions. For example, no_print and no_copy give "noprint nocopy ".
std::string PermissionList(const ConversionSettings& s) {
  std::string list;
  if (s.no_print) list += "noprint ";
  if (s.no_modify) list += "nomodify ";
  if (s.no_copy) list += "nocopy ";
  if (s.no_annots) list += "noannots ";
  if (HasExtendedPermissions(s.security_level)) {
    if (s.no_assemble) list += "noassemble ";
    if (s.no_accessible) list += "noaccessible ";
    if (s.no_forms) list += "noforms ";
    if (s.no_hires_print) list += "nohiresprint ";
  }
  return list;
}

void SetVersionAndSecurity(const ConversionSettings& s, DocumentParams& params,
                           BuildUi& ui) {
  if (s.pdfa != PdfaLevel::none) {
    // The level sets the version; the library refuses passwords with it.
    params.SetParameter("pdfa", s.pdfa == PdfaLevel::pdfa_1b ? "1b" : "2b");
  } else {
    // rc4_40 gives 1.3, aes_256 gives 2.0, and every other level, none included, gives 1.4.
    params.SetParameter("compatibility",
                        s.security_level == SecurityLevel::rc4_40    ? "1.3"
                        : s.security_level == SecurityLevel::aes_256 ? "2.0"
                                                                     : "1.4");
  }
  // With no security, passwords and permissions are never set, even when they are filled in.
  if (s.security_level == SecurityLevel::none) return;
  if (s.use_user_password) {
    // An empty user password is only reported; the step carries on to the master password.
    if (!s.user_password.empty())
      params.SetParameter("userpassword", s.user_password);
    else
      ui.ShowMessage("Please input User Password!", "Build", Icon::information);
  }
  // Permissions are written only together with a master password; without one, none are set.
  if (!s.use_master_password) return;
  if (s.master_password.empty()) {
    ui.ShowMessage("Please input Master Password!", "Build", Icon::information);
    return;
  }
  params.SetParameter("masterpassword", s.master_password);
  std::string permissions = PermissionList(s);
  // An empty list, with no restriction chosen, writes no permissions key at all.
  if (!permissions.empty()) params.SetParameter("permissions", permissions);
}

void SetInfoAndViewer(const ConversionSettings& s, DocumentParams& params) {
  // Creator is always kCreator; the other info fields are written even when they are empty.
  params.SetInfo("Creator", kCreator);
  params.SetInfo("Author", s.author);
  params.SetInfo("Subject", s.subject);
  params.SetInfo("Title", s.title);
  params.SetInfo("Keywords", s.keywords);
  if (!s.base_url.empty()) params.SetParameter("base", s.base_url);

  // Anything out of range opens full screen, as the last mode does.
  const int mode = s.open_mode >= 0 && s.open_mode < kPageModeCount
                       ? s.open_mode
                       : kPageModeCount - 1;
  params.SetParameter("openmode", kPageModes[mode].name);
  // Each flag is written only when true, so an unset flag leaves the library's default.
  if (s.hide_toolbar) params.SetParameter("hidetoolbar", "true");
  if (s.hide_menubar) params.SetParameter("hidemenubar", "true");
  if (s.hide_window_ui) params.SetParameter("hidewindowui", "true");
  if (s.display_doc_title) params.SetParameter("displaydoctitle", "true");

  // The first entry's type is used when no entry matches; if several match, the last one wins.
  const char* action = kOpenActions[0].library_type;
  for (const OpenActionEntry& e : kOpenActions)
    if (e.action == s.open_action) action = e.library_type;
  params.SetParameter("openaction", std::string("type ") + action);
}

void SetPageCompression(const ConversionSettings& s, DocumentParams& params) {
  // The compression enum's integer value is passed as a double, the only type SetValue takes.
  params.SetValue("compress",
                  static_cast<double>(static_cast<int>(s.compression)));
}

}  // namespace qb
