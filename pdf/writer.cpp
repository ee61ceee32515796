/*
 * Writes PDF objects to a FileSink in one forward pass. Reserve hands out object numbers,
 * BeginObject records each object's offset, and Finish turns those offsets into the
 * cross-reference table and trailer. A chained stream is opened with BeginStream, fed through the
 * returned sink (deflated, then encrypted) and closed with EndStream, one at a time. Whole,
 * in-memory and gap streams are written with their lengths known up front. Strings and stream data
 * are encrypted per object once SetSecurity has given a handler.
 */
#include "pdf/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "pdf/base/error.h"
#include "pdf/crypto/rc4.h"
#include "pdf/deflate.h"
#include "platform/file_io.h"

namespace qb::pdf {

// Fixed notation with four decimals, then trimmed: 2.5 gives "2.5000", then "2.5". A value too
// large for 64 characters (1e300) fails to_chars and gives "0", as NaN and infinities do.
std::string FormatNumber(double value) {
  if (!std::isfinite(value)) return "0";
  char buf[64];
  auto res =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
  if (res.ec != std::errc()) return "0";
  std::string text(buf, res.ptr);
  // Trims only when a point is present, so "100.0000" keeps its integer zeros: it becomes "100."
  // and then "100".
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  // A tiny negative such as -0.00001 rounds to "-0.0000" and trims to "-0".
  if (text == "-0") text = "0";
  return text;
}

std::string LiteralString(std::string_view bytes) {
  std::string out = "(";
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 32 || c > 126) {
      // Octal keeps line ends and binary bytes from being reinterpreted.
      char esc[5] = {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)),
                     char('0' + (c & 7)), 0};
      // Always three octal digits, so a following digit cannot join the escape: 0x0A gives \012
      // and 0xE9 gives \351.
      out += esc;
    } else {
      out += char(c);
    }
  }
  return out + ")";
}

// Two uppercase digits per byte, high nibble first: bytes 0x1F 0xA0 give "<1FA0>", and empty input
// gives "<>".
std::string HexString(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "<";
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out + ">";
}

std::string NameToken(std::string_view name) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "/";
  for (unsigned char c : name) {
    // Regular means printable ASCII other than space and the listed delimiters; '#' itself is
    // escaped, so a space gives "#20" and '#' gives "#23".
    bool regular =
        c > 32 && c < 127 &&
        std::string_view("#()<>[]{}/%").find(char(c)) == std::string_view::npos;
    if (regular) {
      out += char(c);
    } else {
      out += '#';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

// The generation is always 0, matching the "N 0 obj" headers that BeginObject writes.
std::string Ref(int object) { return std::to_string(object) + " 0 R"; }

// The version's length is kept so that RaiseVersion can overwrite it in place without shifting any
// recorded offset.
Writer::Writer(std::unique_ptr<FileSink> file, const std::string& version)
    : file_(std::move(file)), version_size_(version.size()) {
  // The binary comment tells transfer tools the file is not text.
  Raw("%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n");
}

void Writer::RaiseVersion(const std::string& version) {
  if (version.size() != version_size_)
    throw std::logic_error("header version of another length");
  // Byte 5 is just past "%PDF-", where the constructor put the version.
  file_->Rewrite(5, reinterpret_cast<const uint8_t*>(version.data()),
                 version.size());
}

// Numbers start at 1: the first call returns 1, with its offset at index 0. That offset stays 0
// until BeginObject runs, and Finish reads 0 as never written.
int Writer::Reserve() {
  offsets_.push_back(0);
  return int(offsets_.size());
}

void Writer::BeginObject(int object) {
  // at() throws std::out_of_range for a number Reserve never gave out.
  offsets_.at(size_t(object) - 1) = file_->offset();
  Raw(std::to_string(object) + " 0 obj\n");
}

void Writer::EndObject() { Raw("\nendobj\n"); }

void Writer::Raw(std::string_view text) {
  file_->Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string Writer::String(std::string_view bytes, int object) const {
  // Plain bytes go out as an escaped literal; encrypted bytes, being binary, go out as hex.
  if (!security_) return LiteralString(bytes);
  return HexString(security_->EncryptString(std::string(bytes), object));
}

Sink& Writer::BeginStream(int object, const std::string& dict, int level,
                          bool banded, uint64_t known_size) {
  if (stream_) throw std::logic_error("nested PDF stream");
  std::unique_ptr<ObjectCipher> cipher;
  if (security_) cipher = security_->NewCipher(object);
  // The length goes in the dictionary only for an undeflated stream with a known size. Any other
  // stream gets a reserved object, which EndStream fills in.
  const bool direct = level < 0 && known_size > 0;
  stream_length_object_ = direct ? 0 : Reserve();
  // With a cipher, the stated length is its EncryptedSize of known_size, since that is what lands
  // in the file.
  stream_length_ =
      direct && cipher ? cipher->EncryptedSize(known_size) : known_size;
  BeginObject(object);
  std::string head = "<<";
  if (!dict.empty()) head += " " + dict;
  if (level >= 0) head += " /Filter /FlateDecode";
  head +=
      " /Length " +
      (direct ? std::to_string(stream_length_) : Ref(stream_length_object_)) +
      " >>\nstream\n";
  Raw(head);
  // Marks the first data byte, so that EndStream can measure what the chain wrote.
  stream_start_ = file_->offset();
  stream_ = std::make_unique<StreamChain>(*file_);
  if (cipher) stream_->AddCipher(std::move(cipher));
  if (level >= 0) stream_->AddDeflate(level, banded);
  return stream_->head();
}

void Writer::EndStream() {
  if (!stream_) throw std::logic_error("no PDF stream");
  // Moving the chain out clears stream_ first, so a throw from Finish still lets another stream
  // open.
  std::unique_ptr<StreamChain> chain = std::move(stream_);
  chain->Finish();
  const uint64_t length = file_->offset() - stream_start_;
  if (!stream_length_object_) {
    // The source ended early (its reader reports that): the file stays
    // well formed.
    if (length > stream_length_)
      throw std::logic_error("PDF stream longer than its stated length");
    // Pads up to the stated length: if 100 bytes were stated and 60 written, 40 zeros follow, in
    // chunks of at most 64 KiB.
    const std::vector<uint8_t> zeros(64 * 1024);
    for (uint64_t left = stream_length_ - length; left > 0;) {
      const size_t n = size_t(std::min<uint64_t>(left, zeros.size()));
      file_->Write(zeros.data(), n);
      left -= n;
    }
    Raw("\nendstream");
    EndObject();
    return;
  }
  Raw("\nendstream");
  EndObject();
  // The length object follows its stream, under the number reserved in BeginStream.
  BeginObject(stream_length_object_);
  Raw(std::to_string(length));
  EndObject();
}

void Writer::BeginKnownStream(int object, const std::string& dict,
                              uint64_t size) {
  // Opening this header while a chained stream is open would put it inside that stream's data.
  if (stream_) throw std::logic_error("nested PDF stream");
  BeginObject(object);
  Raw("<<" + (dict.empty() ? "" : " " + dict) + " /Length " +
      std::to_string(size) + " >>\nstream\n");
}

void Writer::WriteWholeStream(int object, const std::string& dict,
                              const uint8_t* bytes, size_t size) {
  BeginKnownStream(object, dict, size);
  file_->Write(bytes, size);
  Raw("\nendstream");
  EndObject();
}

uint64_t Writer::WriteStreamGap(int object, const std::string& dict,
                                uint64_t size) {
  BeginKnownStream(object, dict, size);
  // The first data byte. Skip leaves `size` bytes there for FillGap, and the offset is returned so
  // another thread can fill them.
  const uint64_t at = file_->offset();
  file_->Skip(size);
  Raw("\nendstream");
  EndObject();
  return at;
}

bool Writer::CanFillGaps() const { return CanWriteAt(); }

void Writer::WriteMemoryStream(int object, const std::string& dict,
                               const uint8_t* bytes, size_t size, int level) {
  // A zlib stream per call would allocate and clear its tables each time;
  // page content is small and already whole.
  Deflated packed;
  std::string head = dict;
  if (level >= 0) {
    packed = DeflateWhole(bytes, size, level);
    const std::string filter =
        std::string(head.empty() ? "" : " ") + "/Filter /FlateDecode";
    // A page placing one image barely shrinks: kept as it is when the
    // filter's name would cost more than deflate saves.
    if (packed.size + filter.size() < size) {
      bytes = packed.bytes.get();
      size = packed.size;
      head += filter;
    } else {
      // Frees the unused deflated buffer; encryption below then writes to a fresh copy.
      packed = Deflated{};
    }
  }
  std::vector<uint8_t> copy;  // for the caller's bytes, which are const
  // An empty stream still gets AES's IV and padding.
  if (security_ && (size > 0 || security_->revision() == 6)) {
    std::unique_ptr<ObjectCipher> cipher = security_->NewCipher(object);
    const size_t encrypted = size_t(cipher->EncryptedSize(size));
    // The deflated buffer takes the output when the cipher keeps the size. Otherwise, or when the
    // bytes are still the caller's, a copy of EncryptedSize bytes does.
    uint8_t* out = packed.bytes.get();
    if (!out || encrypted != size) {
      copy.resize(encrypted);
      out = copy.data();
    }
    cipher->EncryptAll(bytes, size, out);
    bytes = out;
    size = encrypted;
  }
  WriteWholeStream(object, head, bytes, size);
}

void Writer::Finish(int root, int info, int encrypt, const std::string& id) {
  uint64_t xref = file_->offset();
  // Entry 0 heads the free list with generation 65535, so the table holds offsets_.size() + 1
  // entries.
  std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) +
                      "\n0000000000 65535 f\r\n";
  for (uint64_t offset : offsets_) {
    if (offset == 0) {
      // A reserved number never written: a free entry keeps readers happy.
      table += "0000000000 00001 f\r\n";
      continue;
    }
    std::string digits = std::to_string(offset);
    // Each offset is written as ten zero-padded digits: 1234 becomes 0000001234. An offset needing
    // eleven digits cannot be listed.
    if (digits.size() > 10)
      throw PdfError(errnum::kWriteFailed, "PDF output too large");
    // With its CR LF, each entry is exactly 20 bytes.
    table += std::string(10 - digits.size(), '0') + digits + " 00000 n\r\n";
  }
  table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) +
           " /Root " + Ref(root) + " /Info " + Ref(info);
  if (encrypt) table += " /Encrypt " + Ref(encrypt);
  // Both ID elements are the one given id.
  table += " /ID [" + HexString(id) + HexString(id) + "] >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
  Raw(table);
}

}  // namespace qb::pdf
