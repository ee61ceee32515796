// The standard security handler, checked against qpdf, pdfinfo and mutool
// decrypting our files.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document.h"
#include "support/fixtures_jpeg_png_gif.h"
#include "support/pdf_check.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_json.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

// An entry of an /Encrypt dictionary as written: a hex string's bytes, or
// a number's text.
std::string Entry(const std::string& body, const std::string& key) {
  // The key is wrapped in spaces so a short key such as /U cannot match inside /UE, and so a
  // longer name cannot match it.
  const std::string tag = " " + key + " ";
  size_t at = body.find(tag);
  // A key that is absent gives an empty string.
  if (at == std::string::npos) return "";
  at += tag.size();
  // A value not written as a hex string runs up to the next space: for "/P -4 /U", this gives
  // "-4".
  if (body[at] != '<') return body.substr(at, body.find(' ', at) - at);
  std::string bytes;
  // Hex digits are read two at a time from just after '<' until '>' is reached, and each pair
  // becomes one byte.
  for (++at; at + 1 < body.size() && body[at] != '>'; at += 2)
    bytes += char(std::stoi(body.substr(at, 2), nullptr, 16));
  return bytes;
}

// /P is written as a signed decimal, for example -4, so it is read back as a 32-bit signed value.
int32_t WrittenP(const std::string& body) {
  return int32_t(std::stol(Entry(body, "/P")));
}
// Reads /P from the dictionary text that this security handler writes.
int32_t WrittenP(const StandardSecurity& security) {
  return WrittenP(security.DictionaryBody());
}

// One AES-256 block on its own, as /Perms is encrypted.
std::string DecryptBlock(const std::string& key, std::string block) {
  // A zero chain over a single block makes this CBC call decrypt that one block alone, with
  // nothing mixed in from before.
  uint8_t chain[kAesBlock] = {};
  // The 32-byte key selects AES-256. Only the first kAesBlock bytes of `block` are decrypted in
  // place.
  AesKey(reinterpret_cast<const uint8_t*>(key.data()), 32)
      .DecryptCbc(chain, reinterpret_cast<uint8_t*>(block.data()), kAesBlock);
  return block;
}

// Revision 6's file key, unwrapped from /UE with the user password
// (AES-256-CBC, zero IV, under the hash with /U's key salt).
std::string FileKeyR6(const std::string& body, const std::string& user) {
  // /U is 48 bytes: a 32-byte hash, an 8-byte validation salt at offset 32 and an 8-byte key salt
  // at offset 40.
  const std::string u = Entry(body, "/U");
  // The user hash takes no extra input, so the third argument is empty. Owner hashes take the
  // whole /U instead, as Revision6MatchesQpdf shows.
  const std::string hash = security_detail::HashR6(user, u.substr(40, 8), "");
  std::string key = Entry(body, "/UE");
  uint8_t chain[kAesBlock] = {};
  // The whole of /UE is decrypted in place, so the returned string is the file key itself.
  AesKey(reinterpret_cast<const uint8_t*>(hash.data()), 32)
      .DecryptCbc(chain, reinterpret_cast<uint8_t*>(key.data()), key.size());
  return key;
}

// All eight restriction keywords in one string, with a trailing space that ParsePermissions must
// accept.
const char* const kAllKeywords =
    "noprint nomodify nocopy noannots noassemble noaccessible noforms "
    "nohiresprint ";

class EncryptionTest : public ::testing::Test {
 protected:
  // Every fixture test reads its output through qpdf, so the whole test is skipped when qpdf is
  // missing.
  void SetUp() override {
    if (!test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  }
  // Each call writes path_ again. An empty user, master or permissions argument leaves that
  // parameter unset. The second callback adds a title and a URI base, so the file holds strings
  // whose encryption can be checked.
  void Write(const std::string& version, const std::string& user,
             const std::string& master, const std::string& permissions) {
    test::WriteTestPdf(
        path_,
        [&](PDF* p) {
          // The compatibility level picks the revision the tests expect: 1.3 gives R 2, 1.4 gives
          // R 3 and 2.0 gives R 6.
          PDF_set_parameter(p, "compatibility", version);
          if (!user.empty()) PDF_set_parameter(p, "userpassword", user);
          if (!master.empty()) PDF_set_parameter(p, "masterpassword", master);
          if (!permissions.empty())
            PDF_set_parameter(p, "permissions", permissions);
        },
        [](PDF* p) {
          PDF_set_info(p, "Title", "Secret title");
          PDF_set_parameter(p, "base", "http://secret.example/");
        });
  }
  // qpdf --show-encryption, or "" when qpdf refuses.
  std::string ShowEncryption(const std::string& password) {
    std::string cmd = "qpdf --show-encryption";
    // With no password, qpdf gets no --password option at all. Quoting keeps a password with
    // spaces as a single argument.
    if (!password.empty())
      cmd += " " + test::ShellQuote("--password=" + password);
    test::CommandResult r =
        test::RunCommand(cmd + " " + test::ShellQuote(path_));
    // A refusal yields "", so every later find() on the result gives npos.
    return r.exit_code == 0 ? r.out : "";
  }
  bool Opens(const std::string& password) {
    // A null report pointer means only pass or fail is wanted.
    return test::QpdfCheck(path_, nullptr, password);
  }
  void CheckStringsAndStreams(const std::string& version);

  test::FixedClock clock_;
  test::TempDir dir_;
  // dir_ is declared before path_, so it exists when this initializer calls File.
  std::string path_ = dir_.File("secret.pdf");
};

TEST_F(EncryptionTest, Rc40UserPasswordIsRequired) {
  Write("1.3", "user", "", "");
  EXPECT_FALSE(Opens(""));
  EXPECT_FALSE(Opens("wrong"));
  std::string report;
  EXPECT_TRUE(test::QpdfCheck(path_, &report, "user")) << report;
  std::string shown = ShowEncryption("user");
  EXPECT_NE(shown.find("R = 2\n"), std::string::npos) << shown;
  // -4 has every bit set except the two lowest, which means no restriction is cleared.
  EXPECT_NE(shown.find("P = -4\n"), std::string::npos) << shown;
  // Without an owner password the user password opens as owner too.
  EXPECT_NE(shown.find("Supplied password is owner password"),
            std::string::npos);
  // Encrypting must not raise the header above the requested version.
  EXPECT_EQ(test::ReadFile(path_).substr(0, 8), "%PDF-1.3");
}

TEST_F(EncryptionTest, EitherPasswordOpens) {
  for (const char* version : {"1.3", "1.4", "2.0"}) {
    // The same path is rewritten for each version, with only printing denied.
    Write(version, "user", "owner", "noprint");
    EXPECT_FALSE(Opens("")) << version;
    EXPECT_TRUE(Opens("user")) << version;
    EXPECT_TRUE(Opens("owner")) << version;
    EXPECT_NE(ShowEncryption("owner").find("Supplied password is owner"),
              std::string::npos);
    // The user password must not be mistaken for the owner password once the two differ.
    EXPECT_EQ(ShowEncryption("user").find("Supplied password is owner"),
              std::string::npos);
    if (test::HaveTool("pdfinfo")) {
      // pdfinfo opened with the user password must report that printing is denied.
      EXPECT_NE(test::PdfInfo(path_, "user").find("print:no"),
                std::string::npos);
      // Without a password, pdfinfo yields nothing.
      EXPECT_EQ(test::PdfInfo(path_), "");
    }
  }
}

TEST_F(EncryptionTest, Rc128OwnerOnlyWithEveryRestriction) {
  // Only an owner password is set, so the empty user password opens the file, as the check and
  // ShowEncryption below rely on.
  Write("1.4", "", "owner", kAllKeywords);
  std::string report;
  EXPECT_TRUE(test::QpdfCheck(path_, &report)) << report;
  std::string shown = ShowEncryption("");
  EXPECT_NE(shown.find("R = 3\n"), std::string::npos) << shown;
  // The eight keywords clear 4+8+16+32+256+512+1024+2048 = 3900, so -4 - 3900 = -3904.
  EXPECT_NE(shown.find("P = -3904\n"), std::string::npos) << shown;
  for (const char* line :
       {"extract for accessibility", "extract for any purpose",
        "print low resolution", "print high resolution",
        "modify document assembly", "modify forms", "modify annotations",
        "modify other", "modify anything"})
    EXPECT_NE(shown.find(std::string(line) + ": not allowed"),
              std::string::npos)
        << line;
  // Not a single permission line may report "allowed".
  EXPECT_EQ(shown.find(": allowed"), std::string::npos) << shown;
}

TEST_F(EncryptionTest, Rc40IgnoresTheFourNewerKeywords) {
  Write("1.3", "", "owner", kAllKeywords);
  std::string shown = ShowEncryption("");
  EXPECT_NE(shown.find("R = 2\n"), std::string::npos) << shown;
  // Only bits 3 to 6 are cleared.
  EXPECT_NE(shown.find("P = -64\n"), std::string::npos) << shown;
}

TEST_F(EncryptionTest, StringsAndStreamsAreEncrypted) {
  for (const char* version : {"1.4", "2.0"}) {
    SCOPED_TRACE(version);
    CheckStringsAndStreams(version);
  }
}

void EncryptionTest::CheckStringsAndStreams(const std::string& version) {
  Write(version, "user", "", "");
  std::string bytes = test::ReadFile(path_);
  // None of the plaintext that Write put in may appear in the raw file bytes.
  EXPECT_EQ(bytes.find("Secret title"), std::string::npos);
  EXPECT_EQ(bytes.find("secret.example"), std::string::npos);
  EXPECT_EQ(bytes.find("D:2024"), std::string::npos);
  test::Json doc;
  // qpdf decrypts with the user password and dumps the objects as JSON. The "u:" prefix below is
  // how that JSON marks a decoded text string.
  ASSERT_TRUE(test::QpdfJson(path_, "user", doc));
  const test::Json& trailer = test::QpdfObject(doc, "trailer");
  EXPECT_EQ(test::QpdfObject(doc, trailer["/Info"].text)["/Title"].text,
            "u:Secret title");
  EXPECT_EQ(test::QpdfObject(doc, trailer["/Root"].text)["/URI"]["/Base"].text,
            "u:http://secret.example/");
  if (!test::HaveTool("mutool")) return;
  // The page is rendered at 72 dpi, so one pixel is one point.
  test::Raster r = test::RenderPage(path_, 1, 72, "user");
  ASSERT_EQ(r.width, 595);
  // Pixel (10, 5) of the image, drawn 1:1 at the page's bottom-left.
  int y = r.height - 40 + 5;
  EXPECT_EQ(r.R(10, y), 40);
  EXPECT_EQ(r.G(10, y), 30);
  EXPECT_EQ(r.B(10, y), 200);
}

// Revision 6: the file key wrapped under each password, its own header
// version, and every restriction as qpdf reads it back.
TEST_F(EncryptionTest, Aes256OpensWithEitherPasswordOnly) {
  // Every keyword is given, but noaccessible has no bit to clear under revision 6.
  Write("2.0", "user", "owner", kAllKeywords);
  EXPECT_EQ(test::ReadFile(path_).substr(0, 8), "%PDF-2.0");
  EXPECT_FALSE(Opens(""));
  EXPECT_FALSE(Opens("wrong"));
  // A prefix of the real password must not open the file either.
  EXPECT_FALSE(Opens("use"));
  std::string report;
  EXPECT_TRUE(test::QpdfCheck(path_, &report, "user")) << report;
  EXPECT_TRUE(test::QpdfCheck(path_, &report, "owner")) << report;
  const std::string shown = ShowEncryption("owner");
  EXPECT_NE(shown.find("R = 6\n"), std::string::npos) << shown;
  // Unlike -3904 at revision 3, the accessibility bit (512) stays set: -3904 + 512 = -3392.
  EXPECT_NE(shown.find("P = -3392\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Supplied password is owner password"),
            std::string::npos);
  EXPECT_NE(shown.find("stream encryption method: AESv3"), std::string::npos);
  EXPECT_NE(shown.find("string encryption method: AESv3"), std::string::npos);
  // Every restriction but the one PDF 2.0 no longer has.
  EXPECT_NE(shown.find("extract for accessibility: allowed"), std::string::npos)
      << shown;
  // The first and last "allowed" sit at the same place, so exactly one line allows something: the
  // accessibility line checked above.
  EXPECT_EQ(shown.find(": allowed"), shown.rfind(": allowed")) << shown;
  EXPECT_EQ(ShowEncryption("user").find("Supplied password is owner"),
            std::string::npos);
  if (test::HaveTool("pdfinfo")) {
    // Each option hands pdfinfo one of the two passwords, and both must decrypt the title.
    for (const char* option : {"-upw user", "-opw owner"}) {
      test::CommandResult r = test::RunCommand(
          std::string("pdfinfo ") + option + " " + test::ShellQuote(path_));
      EXPECT_EQ(r.exit_code, 0) << option;
      EXPECT_NE(r.out.find("AES-256"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("Title:           Secret title"), std::string::npos)
          << r.out;
    }
    EXPECT_EQ(test::PdfInfo(path_), "");
    EXPECT_EQ(test::PdfInfo(path_, "wrong"), "");
  }
  if (test::HaveTool("mutool")) {
    for (const char* password : {"user", "owner"}) {
      test::Raster r = test::RenderPage(path_, 1, 72, password);
      ASSERT_EQ(r.width, 595) << password;
      const int y = r.height - 40 + 5;
      EXPECT_EQ(r.R(10, y), 40);
      EXPECT_EQ(r.G(10, y), 30);
      EXPECT_EQ(r.B(10, y), 200);
    }
    // A wrong or missing password must render nothing, which shows up as a width of 0.
    EXPECT_EQ(test::RenderPage(path_, 1, 72, "wrong").width, 0);
    EXPECT_EQ(test::RenderPage(path_, 1, 72).width, 0);
  }
}

TEST_F(EncryptionTest, Aes256RefusesPasswordsOutsidePrintableAscii) {
  // The cases are a UTF-8 accent, a tab and a newline, each given as the owner password.
  for (const char* password : {"caf\xC3\xA9", "tab\there", "line\n"}) {
    int number = 0;
    try {
      Write("2.0", "", password, "");
    } catch (const PdfError& e) {
      number = e.number();
    }
    // Each one must fail with kBadParameter, and the output file must never be created.
    EXPECT_EQ(number, errnum::kBadParameter) << password;
    EXPECT_FALSE(test::FileExists(path_));
  }
}

// Algorithm 2.B against documents qpdf encrypted: each /U and /O begins
// with the hash of its password and validation salt, /UE and /OE wrap the
// file key qpdf reported (--show-encryption-key) under the hash with the
// key salt, and /Perms holds /P.
TEST(SecurityTest, Revision6MatchesQpdf) {
  struct Case {
    const char* user;
    const char* owner;
    const char* key;
    const char* u;
    const char* ue;
    const char* o;
    const char* oe;
    const char* perms;
  };
  const Case kCases[] = {
      {"user", "owner",
       "2404ff218d6edca831b35f9bdc80f2df3eb9c49b1970531d03401a78f1c2b83e",
       "692f58370be440fe2f2310865c04201d0fc3caf745e91fa942109a3b71ec9ac9"
       "28e65ef163fd8de7cff26ec622fac3a5",
       "7fce51d3100ba2d084ce17929f79a5c20e498f1cbbb8671fe3e26d6f6ad38e56",
       "57c7d7b71ca607b8ee14bb42c1c250711812eeec1345ff6fabffca1103b93aa3"
       "be1ea828a54274489b44765d0e05f889",
       "608984730f92956e4e86028940f97384256e2fc45816592a01b8c1ebd9e3fe88",
       "bd0ebf17cf8cc80da2f50d04e3458dba"},
      {"a much longer user password, forty+ chars",
       "Owner with 'quotes' & ~symbols! 0123456789",
       "d56098d22e7d8cc7d5ad472cdde3296be17b545167759518bc4266850ba300c7",
       "5da30bc3ed8c2413f83e341ecec9ff9296df68027ff3493e6dd3ee19e55122d1"
       "5214885820eafe2df7a1b4083ff6bf5b",
       "fc8887ecfc08634c842daa5c91809c6f325080590ba856e88747a2c949573f83",
       "a3631424f43ed627e04137ce977e0b4d2633ab85b9187e5841c4db7d32f988ed"
       "1b6badcc0d6d65e0bf049efed4b45fbb",
       "a154682a8aafbf5cf12b36980d4a6d824312d8ea3062e25678db4a5d977df027",
       "eddafb50f250b58d6cfdc31caf857464"},
  };
  // Turns a hex string into bytes, two digits per byte.
  auto bytes = [](const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
  };
  // The inverse of FileKeyR6's unwrap: AES-256-CBC with a zero IV over the whole key, under the
  // password hash.
  auto wrap = [](const std::string& hash, const std::string& key) {
    Aes256Key aes(reinterpret_cast<const uint8_t*>(hash.data()));
    uint8_t chain[kAesBlock] = {};
    std::string out = key;
    aes.EncryptCbc(chain, reinterpret_cast<uint8_t*>(out.data()), out.size());
    return out;
  };
  using security_detail::HashR6;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.user);
    const std::string key = bytes(c.key), u = bytes(c.u), o = bytes(c.o);
    // The first 32 bytes of /U must be the user password's hash under the validation salt at bytes
    // 32 to 39.
    EXPECT_EQ(HashR6(c.user, u.substr(32, 8), ""), u.substr(0, 32));
    EXPECT_EQ(wrap(HashR6(c.user, u.substr(40, 8), ""), key), bytes(c.ue));
    // Owner hashes also take the full 48-byte /U, so /O depends on the user entry.
    EXPECT_EQ(HashR6(c.owner, o.substr(32, 8), u), o.substr(0, 32));
    EXPECT_EQ(wrap(HashR6(c.owner, o.substr(40, 8), u), key), bytes(c.oe));
    // /Perms is decrypted under the file key itself, not under a password hash.
    const std::string perms = DecryptBlock(key, bytes(c.perms));
    EXPECT_EQ(perms.substr(0, 8),
              std::string("\xFC\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    // Byte 8 is not checked here. Bytes 9 to 11 must hold the marker "adb".
    EXPECT_EQ(perms.substr(9, 3), "adb");
  }
}

TEST(SecurityTest, AesPasswordAccepted) {
  struct Case {
    const char* password;
    bool accepted;
  };
  // Printable ASCII from space to tilde is accepted, as is the empty password. UTF-8, tab, DEL and
  // other control bytes are rejected.
  const Case kCases[] = {
      {"", true},
      {"plain words", true},
      {" ~!\"#$%&'()*+,-./", true},
      {"caf\xC3\xA9", false},
      {"tab\t", false},
      {"del\x7F", false},
      {"\x01", false},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(AesPasswordAccepted(c.password), c.accepted) << c.password;
}

TEST(PermissionsTest, EachKeywordClearsItsBit) {
  struct Case {
    const char* keywords;
    int32_t p_rev3;
    int32_t p_rev2;
    int32_t p_rev6;  // bit 10 always set
  };
  // Revision 2 ignores the four newer keywords, and revision 6 ignores noaccessible only. For
  // example, noforms gives -4 - 256 = -260 at revisions 3 and 6 but stays -4 at revision 2.
  const Case kCases[] = {
      {"", -4, -4, -4},
      {"noprint", -4 - 4, -4 - 4, -4 - 4},
      {"nomodify", -4 - 8, -4 - 8, -4 - 8},
      {"nocopy", -4 - 16, -4 - 16, -4 - 16},
      {"noannots", -4 - 32, -4 - 32, -4 - 32},
      {"noforms", -4 - 256, -4, -4 - 256},
      {"noaccessible", -4 - 512, -4, -4},
      {"noassemble", -4 - 1024, -4, -4 - 1024},
      {"nohiresprint", -4 - 2048, -4, -4 - 2048},
      {"nocopy noprint ", -4 - 4 - 16, -4 - 4 - 16, -4 - 4 - 16},
      {"  noprint   nocopy", -4 - 4 - 16, -4 - 4 - 16, -4 - 4 - 16},
  };
  // A fixed 16-byte document ID, used for every revision built below.
  const std::string id(16, 'x');
  for (const Case& c : kCases) {
    uint32_t bits = 0;
    ASSERT_TRUE(ParsePermissions(c.keywords, bits)) << c.keywords;
    EXPECT_EQ(WrittenP(StandardSecurity(3, "", "o", bits, id)), c.p_rev3)
        << c.keywords;
    EXPECT_EQ(WrittenP(StandardSecurity(2, "", "o", bits, id)), c.p_rev2)
        << c.keywords;
    EXPECT_EQ(WrittenP(StandardSecurity(6, "", "o", bits, id)), c.p_rev6)
        << c.keywords;
  }
  uint32_t bits = 0;
  std::string bad;
  // Keywords are case-sensitive. The first word that is not recognised is handed back through
  // `bad`.
  EXPECT_FALSE(ParsePermissions("noprint noPrint", bits, &bad));
  EXPECT_EQ(bad, "noPrint");
}

TEST(SecurityTest, EncryptDictionaryShape) {
  const std::string id(16, '\x01');
  // Revision 2 writes /V 1 and no /Length.
  EXPECT_NE(StandardSecurity(2, "u", "", 0, id)
                .DictionaryBody()
                .find("/Filter /Standard /V 1 /R 2 /O <"),
            std::string::npos);
  // Revision 3 writes /V 2 and a 128-bit /Length.
  EXPECT_NE(StandardSecurity(3, "u", "", 0, id)
                .DictionaryBody()
                .find("/Filter /Standard /V 2 /R 3 /Length 128 /O <"),
            std::string::npos);
  // /U is made under the file key, so it shows the key's length: 40 bits
  // for revision 2, 128 for revision 3.
  for (const auto& [revision, key_bytes] :
       {std::pair{2, 5}, std::pair{3, 16}}) {
    const std::string body =
        StandardSecurity(revision, "u", "", 0, id).DictionaryBody();
    // The file key is rebuilt from the written /O, /P and ID with the password "u". Computing /U
    // from it must reproduce the written /U byte for byte.
    const std::vector<uint8_t> key = security_detail::ComputeKey(
        revision, key_bytes, "u", Entry(body, "/O"), WrittenP(body), id);
    EXPECT_EQ(security_detail::ComputeU(revision, key, id), Entry(body, "/U"))
        << "revision " << revision;
  }
  const std::string aes = StandardSecurity(6, "u", "", 0, id).DictionaryBody();
  EXPECT_NE(aes.find("/Filter /Standard /V 5 /R 6 /Length 256 /CF << /StdCF << "
                     "/AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> >> /StmF "
                     "/StdCF /StrF /StdCF /O <"),
            std::string::npos);
  // 48 bytes: the 32-byte hash followed by the two 8-byte salts.
  EXPECT_EQ(Entry(aes, "/U").size(), 48u);
  EXPECT_EQ(Entry(aes, "/O").size(), 48u);
  EXPECT_EQ(Entry(aes, "/UE").size(), 32u);
  EXPECT_EQ(Entry(aes, "/OE").size(), 32u);
  // /Perms is a single encrypted block of 16 bytes.
  EXPECT_EQ(Entry(aes, "/Perms").size(), 16u);
  // The file key /UE wraps is the one /Perms is encrypted under.
  const std::string key = FileKeyR6(aes, "u");
  const std::string perms = DecryptBlock(key, Entry(aes, "/Perms"));
  EXPECT_EQ(perms.substr(9, 3), "adb");
  // A fresh file key and salts every time.
  const std::string again =
      StandardSecurity(6, "u", "", 0, id).DictionaryBody();
  // Two dictionaries built from identical inputs must differ, so the file key and the salts are
  // not derived from the inputs alone.
  EXPECT_NE(FileKeyR6(again, "u"), key);
  EXPECT_NE(Entry(again, "/U"), Entry(aes, "/U"));
}

// The IDAT payloads of a PNG file, joined, and how many chunks held them.
std::string IdatOf(const std::string& png, int* chunks) {
  std::string idat;
  *chunks = 0;
  // Parsing starts after the 8-byte PNG signature and stops when fewer than 12 bytes remain for a
  // chunk header and CRC.
  for (size_t at = 8; at + 12 <= png.size();) {
    const auto* p = reinterpret_cast<const uint8_t*>(png.data() + at);
    // A chunk's length is a 4-byte big-endian value at the start of the chunk.
    const size_t length = size_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    if (png.compare(at + 4, 4, "IDAT") == 0) {
      idat += png.substr(at + 8, length);
      ++*chunks;
    }
    // Each chunk takes length, type and CRC (12 bytes) plus its data: a 13-byte chunk moves `at`
    // on by 25.
    at += 12 + length;
  }
  return idat;
}

// Copied JPEG and PNG data is encrypted by two workers, two images at a
// time, straight into the file: every image of several sizes must come
// back byte for byte, in both key lengths.
TEST_F(EncryptionTest, CopiedImagesDecryptToTheirFileBytes) {
  std::vector<std::string> files, payloads;
  // The sizes range from 8 x 8 to 300 x 250, including odd widths, so the images give payloads of
  // many different lengths.
  const int sizes[][2] = {{37, 23}, {300, 200}, {8, 8}, {160, 90}, {61, 250}};
  for (const auto& wh : sizes) {
    test::JpegFixture j;
    j.image = test::Pattern(wh[0], wh[1], 3);
    // Each file name is numbered by how many files came before it.
    files.push_back(dir_.File("p" + std::to_string(files.size()) + ".jpg"));
    payloads.push_back(test::EncodeJpeg(j));
    test::WriteFile(files.back(), payloads.back());
  }
  // Large enough for libpng to write several IDAT chunks, which the copy
  // must join.
  const test::PngFixture png = test::PatternPng(400, 300, PNG_COLOR_TYPE_RGB);
  files.push_back(dir_.File("p.png"));
  const std::string png_bytes = test::EncodePng(png);
  test::WriteFile(files.back(), png_bytes);
  int idat_chunks = 0;
  // A PDF stream holds the joined IDAT data rather than the PNG file, so that data is what must
  // come back.
  payloads.push_back(IdatOf(png_bytes, &idat_chunks));
  // At least two IDAT chunks, so that joining them is actually tested.
  ASSERT_GE(idat_chunks, 2);

  for (const char* version : {"1.3", "1.4", "2.0"}) {
    SCOPED_TRACE(version);
    {
      PdfPtr p = PDF_new();
      PDF_set_parameter(p.get(), "compatibility", version);
      PDF_set_parameter(p.get(), "userpassword", "user");
      ASSERT_EQ(PDF_open_file(p.get(), path_), 1);
      for (const std::string& f : files) {
        PDF_begin_page(p.get(), 100, 100);
        // The file's extension decides which loader is used.
        const bool is_png = f.substr(f.size() - 3) == "png";
        int h = PDF_load_image(p.get(), is_png ? "png" : "jpeg", f, 0, "");
        ASSERT_GE(h, 0) << f;
        PDF_fit_image(p.get(), h, 0, 0, "adjustpage");
        PDF_close_image(p.get(), h);
        PDF_end_page(p.get());
      }
      PDF_close(p.get());
    }
    const std::string bytes = test::ReadFile(path_);
    // The first 64 bytes of each payload must not appear anywhere in the encrypted file.
    for (size_t i = 0; i < payloads.size(); ++i)
      EXPECT_EQ(bytes.find(payloads[i].substr(0, 64)), std::string::npos)
          << "image " << i << " left in the clear";
    const std::string plain = dir_.File("plain.pdf");
    // Stream data is preserved so that each image stream keeps its original bytes after
    // decryption, and can be found whole.
    ASSERT_EQ(test::RunCommand("qpdf --password=user --decrypt "
                               "--stream-data=preserve " +
                               test::ShellQuote(path_) + " " +
                               test::ShellQuote(plain))
                  .exit_code,
              0);
    const std::string decrypted = test::ReadFile(plain);
    for (size_t i = 0; i < payloads.size(); ++i)
      EXPECT_NE(decrypted.find(payloads[i]), std::string::npos)
          << "image " << i;
    std::string report;
    EXPECT_TRUE(test::QpdfCheck(path_, &report, "user")) << report;
  }
}

// A copied file that shrinks between loading and placing fails the
// document with kImageData (from whichever later call meets the error)
// and publishes nothing, whether the copy is encrypted by a worker or made
// by the kernel.
TEST(CopiedImageTest, SourceShrinkingBeforeItIsCopiedFailsTheDocument) {
  // "user" makes a worker encrypt the copy. "" leaves the file unencrypted, so the kernel makes
  // the copy.
  for (const char* password : {"user", ""}) {
    SCOPED_TRACE(password);
    test::TempDir dir;
    const std::string path = dir.File("out.pdf");
    test::JpegFixture j;
    j.image = test::Pattern(200, 100, 3);
    const std::string jpeg = dir.File("shrinks.jpg");
    test::WriteFile(jpeg, test::EncodeJpeg(j));
    PdfPtr p = PDF_new();
    if (*password) PDF_set_parameter(p.get(), "userpassword", password);
    ASSERT_EQ(PDF_open_file(p.get(), path), 1);
    PDF_begin_page(p.get(), 100, 100);
    int h = PDF_load_image(p.get(), "jpeg", jpeg, 0, "");
    ASSERT_GE(h, 0);
    // The file is cut to 100 bytes after loading but before the fit that copies it.
    std::filesystem::resize_file(jpeg, 100);
    int number = 0;
    // Any of these calls may be the one that meets the short file, so all of them share one try
    // block.
    try {
      PDF_fit_image(p.get(), h, 0, 0, "adjustpage");
      PDF_close_image(p.get(), h);
      PDF_end_page(p.get());
      PDF_close(p.get());
    } catch (const PdfError& e) {
      number = e.number();
    }
    EXPECT_EQ(number, errnum::kImageData);
    PDF_delete(p);
    // A failed document must leave neither the output file nor a temporary file behind: only the
    // JPEG stays in the directory.
    EXPECT_FALSE(test::FileExists(path));
    EXPECT_EQ(test::ListDir(dir.path()).size(), 1u) << "temporary file left";
  }
}

}  // namespace
}  // namespace qb::pdf
