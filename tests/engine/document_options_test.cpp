/*
 * Tests for the functions that turn ConversionSettings into calls on a DocumentParams object.
 * RecordingParams writes each call as one line of text, so a test can compare the whole ordered
 * list of calls at once. A ScriptedUi records any message shown during the security step. The
 * tests cover the defaults, password and permission cases, document info and viewer options, each
 * open mode and open action, and page compression.
 */
#include "engine/document_options.h"

#include <gtest/gtest.h>

#include "support/scripted_ui.h"

namespace qb {
namespace {

using Calls = std::vector<std::string>;

// Each kind of call gets its own form: plain "key=value" for SetParameter, an "info " prefix for
// SetInfo and a "value " prefix for SetValue. Matching on these texts therefore also checks which
// setter was used.
class RecordingParams : public DocumentParams {
 public:
  Calls calls;
  void SetParameter(const std::string& key, const std::string& value) override {
    calls.push_back(key + "=" + value);
  }
  void SetInfo(const std::string& key, const std::string& value) override {
    calls.push_back("info " + key + "=" + value);
  }
  void SetValue(const std::string& key, double value) override {
    // int(value) truncates toward zero, so a value of 6.7 would be recorded as "compress=6"; only
    // whole numbers are expected here.
    calls.push_back("value " + key + "=" + std::to_string(int(value)));
  }
};

// Sets every permission restriction, so each case shows which restrictions a security level lets
// through.
void AllEightFlags(ConversionSettings& s) {
  s.no_print = s.no_modify = s.no_copy = s.no_annots = true;
  s.no_assemble = s.no_accessible = s.no_forms = s.no_hires_print = true;
}

// With untouched settings, the compatibility call comes first and the five info entries follow in
// a fixed order, even when empty. No base, hide or display entries appear, and the viewer defaults
// to "none" and "fitwindow". No message is shown.
TEST(DocumentOptionsTest, DefaultsSetVersionAndViewerOnly) {
  ConversionSettings s;
  RecordingParams params;
  test::ScriptedUi ui;
  SetVersionAndSecurity(s, params, ui);
  SetInfoAndViewer(s, params);
  EXPECT_EQ(
      params.calls,
      (Calls{"compatibility=1.4", "info Creator=Quillbay Rezorira 1.5",
             "info Author=", "info Subject=", "info Title=", "info Keywords=",
             "openmode=none", "openaction=type fitwindow"}));
  EXPECT_TRUE(ui.events.empty());
}

// Each case builds fresh settings with its setup function and gives the exact calls and messages
// expected. The expected compatibility follows the level: rc4_40 gives 1.3, rc4_128 and the
// default level give 1.4, and aes_256 gives 2.0.
TEST(DocumentOptionsTest, SecurityCases) {
  struct Case {
    const char* name;
    // A plain function pointer works here because none of the setup lambdas capture anything.
    void (*setup)(ConversionSettings&);
    Calls calls;
    std::vector<std::string> messages;
  } cases[] = {
      {"rc4_40 user only",
       [](ConversionSettings& s) {
         s.security_level = SecurityLevel::rc4_40;
         s.use_user_password = true;
         s.user_password = "open";
       },
       {"compatibility=1.3", "userpassword=open"},
       {}},
      {"rc4_128 owner and all eight flags",
       [](ConversionSettings& s) {
         s.security_level = SecurityLevel::rc4_128;
         s.use_master_password = true;
         s.master_password = "own";
         AllEightFlags(s);
       },
       {"compatibility=1.4", "masterpassword=own",
        "permissions=noprint nomodify nocopy noannots noassemble "
        "noaccessible noforms nohiresprint "},
       {}},
      {"aes_256 owner and all eight flags",
       [](ConversionSettings& s) {
         s.security_level = SecurityLevel::aes_256;
         s.use_user_password = s.use_master_password = true;
         s.user_password = "u";
         s.master_password = "own";
         AllEightFlags(s);
       },
       {"compatibility=2.0", "userpassword=u", "masterpassword=own",
        "permissions=noprint nomodify nocopy noannots noassemble "
        "noaccessible noforms nohiresprint "},
       {}},
      {"rc4_40 all eight flags keeps the first four",
       [](ConversionSettings& s) {
         s.security_level = SecurityLevel::rc4_40;
         s.use_user_password = s.use_master_password = true;
         s.user_password = "u";
         s.master_password = "m";
         AllEightFlags(s);
       },
       {"compatibility=1.3", "userpassword=u", "masterpassword=m",
        "permissions=noprint nomodify nocopy noannots "},
       {}},
      {"no print and no copy",
       [](ConversionSettings& s) {
         s.security_level = SecurityLevel::rc4_128;
         s.use_master_password = true;
         s.master_password = "m";
         s.no_print = s.no_copy = true;
       },
       {"compatibility=1.4", "masterpassword=m", "permissions=noprint nocopy "},
       {}},
      {"owner without flags sets no permissions",
       [](ConversionSettings& s) {
         s.security_level = SecurityLevel::rc4_128;
         s.use_master_password = true;
         s.master_password = "m";
       },
       {"compatibility=1.4", "masterpassword=m"},
       {}},
      {"empty owner password",
       [](ConversionSettings& s) {
         s.security_level = SecurityLevel::rc4_128;
         s.use_user_password = s.use_master_password = true;
         s.user_password = "u";
         AllEightFlags(s);
       },
       {"compatibility=1.4", "userpassword=u"},
       {"Build: Please input Master Password!"}},
      {"empty user password goes on with the owner",
       [](ConversionSettings& s) {
         s.security_level = SecurityLevel::rc4_40;
         s.use_user_password = s.use_master_password = true;
         s.master_password = "m";
       },
       {"compatibility=1.3", "masterpassword=m"},
       {"Build: Please input User Password!"}},
      {"level none ignores every security field",
       [](ConversionSettings& s) {
         s.use_user_password = s.use_master_password = true;
         s.user_password = "u";
         s.master_password = "m";
         AllEightFlags(s);
       },
       {"compatibility=1.4"},
       {}},
  };
  // Settings, params and ui are rebuilt for each case, so nothing carries over between cases; the
  // case name is streamed into any failure.
  for (const Case& c : cases) {
    ConversionSettings s;
    c.setup(s);
    RecordingParams params;
    test::ScriptedUi ui;
    SetVersionAndSecurity(s, params, ui);
    EXPECT_EQ(params.calls, c.calls) << c.name;
    EXPECT_EQ(ui.Dialogue(), c.messages) << c.name;
    // Missing-password warnings must use the information icon, never an error icon.
    for (const auto& e : ui.events) EXPECT_EQ(e.icon, Icon::information);
  }
}

// With every field set, the order is: the info entries, then base, openmode, the three hide flags,
// displaydoctitle, and openaction last. Here open_mode 2 gives "thumbnails".
TEST(DocumentOptionsTest, InfoAndViewerInOrder) {
  ConversionSettings s;
  s.author = "A";
  s.subject = "S";
  s.title = "T";
  s.keywords = "K";
  s.base_url = "http://example.org/";
  s.open_mode = 2;
  s.hide_toolbar = s.hide_menubar = s.hide_window_ui = true;
  s.display_doc_title = true;
  s.open_action = OpenAction::fit_visible_height;
  RecordingParams params;
  SetInfoAndViewer(s, params);
  EXPECT_EQ(
      params.calls,
      (Calls{"info Creator=Quillbay Rezorira 1.5", "info Author=A",
             "info Subject=S", "info Title=T", "info Keywords=K",
             "base=http://example.org/", "openmode=thumbnails",
             "hidetoolbar=true", "hidemenubar=true", "hidewindowui=true",
             "displaydoctitle=true", "openaction=type fitvisibleheight"}));
}

// The integer open_mode maps 0 to 3 onto the four names, and 7 also gives "fullscreen".
TEST(DocumentOptionsTest, OpenModesAndActions) {
  const std::pair<int, const char*> modes[] = {{0, "none"},
                                               {1, "bookmarks"},
                                               {2, "thumbnails"},
                                               {3, "fullscreen"},
                                               {7, "fullscreen"}};
  for (const auto& [mode, text] : modes) {
    ConversionSettings s;
    s.open_mode = mode;
    RecordingParams params;
    SetInfoAndViewer(s, params);
    // With default settings there is no base call, so openmode comes after the compatibility-free
    // info block: Creator, Author, Subject, Title and Keywords fill indices 0 to 4.
    EXPECT_EQ(params.calls[5], std::string("openmode=") + text);
  }
  const std::pair<OpenAction, const char*> actions[] = {
      {OpenAction::fit_window, "type fitwindow"},
      {OpenAction::fit_width, "type fitwidth"},
      {OpenAction::fit_height, "type fitheight"},
      {OpenAction::fit_visible, "type fitvisible"},
      {OpenAction::fit_visible_width, "type fitvisiblewidth"},
      {OpenAction::fit_visible_height, "type fitvisibleheight"}};
  for (const auto& [action, text] : actions) {
    ConversionSettings s;
    s.open_action = action;
    RecordingParams params;
    SetInfoAndViewer(s, params);
    // openaction is always the last call, whatever the action.
    EXPECT_EQ(params.calls.back(), std::string("openaction=") + text);
  }
}

// Each compression level gives exactly one SetValue call: none gives 0, best_speed gives 1,
// high_speed gives 6.
TEST(DocumentOptionsTest, PageCompressionLevels) {
  const std::pair<Compression, const char*> levels[] = {
      {Compression::none, "value compress=0"},
      {Compression::best_speed, "value compress=1"},
      {Compression::high_speed, "value compress=6"}};
  for (const auto& [level, call] : levels) {
    ConversionSettings s;
    s.compression = level;
    RecordingParams params;
    SetPageCompression(s, params);
    EXPECT_EQ(params.calls, Calls{call});
  }
}

}  // namespace
}  // namespace qb
