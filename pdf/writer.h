// Writes PDF objects straight to the output as they are made and keeps the
// offsets for the cross-reference table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/crypto/security.h"
#include "pdf/file_sink.h"
#include "pdf/stream_chain.h"

namespace qb::pdf {

// A number as PDF wants it: no exponent, no locale, at most four decimals,
// trailing zeros trimmed.
std::string FormatNumber(double value);
// A literal string "( ... )", escaped so any bytes survive.
std::string LiteralString(std::string_view bytes);
std::string HexString(std::string_view bytes);
// "/Name" with the characters a name cannot hold written as #xx.
std::string NameToken(std::string_view name);
std::string Ref(int object);

class Writer {
 public:
  // version "1.3", "1.4" or "2.0".
  Writer(std::unique_ptr<FileSink> file, const std::string& version);

  // Replaces the header's version with one of the same length ("1.5"
  // for "1.4"), once the document turns out to need it.
  void RaiseVersion(const std::string& version);

  void SetSecurity(const StandardSecurity* security) { security_ = security; }
  int Reserve();
  void BeginObject(int object);
  void EndObject();
  void Raw(std::string_view text);
  // A string of `object`, encrypted when the document is.
  std::string String(std::string_view bytes, int object) const;

  // Opens the stream of `object`: "<< dict /Length ... >> stream". The data
  // written to the returned sink is deflated when level >= 0, then
  // encrypted; `banded` deflates on worker threads, for long streams.
  // `known_size`, when not 0, is what will be written to an undeflated
  // stream: its length then goes in the dictionary instead of an object
  // of its own, and a stream that ends short is padded up to it. Call
  // EndStream() when done.
  Sink& BeginStream(int object, const std::string& dict, int level,
                    bool banded = false, uint64_t known_size = 0);
  void EndStream();
  // A whole stream whose bytes are already encoded and encrypted.
  void WriteWholeStream(int object, const std::string& dict,
                        const uint8_t* bytes, size_t size);
  void WriteWholeStream(int object, const std::string& dict,
                        const std::vector<uint8_t>& bytes) {
    WriteWholeStream(object, dict, bytes.data(), bytes.size());
  }
  // A whole stream of `size` bytes, encoded and encrypted, that another
  // thread writes later with FillGap; returns where its bytes go. Only
  // when CanFillGaps().
  uint64_t WriteStreamGap(int object, const std::string& dict, uint64_t size);
  bool CanFillGaps() const;
  // Thread-safe; raises kWriteFailed.
  void FillGap(uint64_t at, const uint8_t* bytes, size_t size) const {
    file_->WriteAt(at, bytes, size);
  }
  // A stream held in memory, deflated when level >= 0, then encrypted.
  void WriteMemoryStream(int object, const std::string& dict,
                         const uint8_t* bytes, size_t size, int level);

  // Cross-reference table and trailer; `encrypt` 0 for none.
  void Finish(int root, int info, int encrypt, const std::string& id);
  void Close(bool durable) { file_->Close(durable); }

 private:
  // Object header of a stream whose length is known up front.
  void BeginKnownStream(int object, const std::string& dict, uint64_t size);
  std::unique_ptr<FileSink> file_;
  size_t version_size_;
  const StandardSecurity* security_ = nullptr;
  std::vector<uint64_t> offsets_;  // index = object number - 1; 0 = unwritten
  std::unique_ptr<StreamChain> stream_;
  int stream_length_object_ = 0;  // 0: the length was written directly
  uint64_t stream_start_ = 0;
  uint64_t stream_length_ = 0;  // what a directly written length says
};

}  // namespace qb::pdf
