// MB/s of the PDF layer's image paths: JPEG pass-through, PNG and TIFF
// decode-and-deflate. Run: qb_throughput CORPUS_DIR (from bench/run's corpus).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/pdflib.h"

namespace {

// The corpus folder from the command line, which main sets before any benchmark runs.
std::string g_corpus;

// Converts the files into one PDF in a scratch folder, one page each.
void Convert(benchmark::State& state, const std::string& type,
             const std::vector<std::string>& files, int pages_per_file) {
  namespace fs = std::filesystem;
  std::string target =
      (fs::temp_directory_path() / "qb-throughput.pdf").string();
  // The sum of the file sizes, counted once per iteration whatever pages_per_file is: 20 pages of
  // fax.tif still count its size once.
  uint64_t bytes = 0;
  for (const auto& f : files) bytes += fs::file_size(f);
  for (auto _ : state) {
    namespace p = qb::pdf;
    p::PdfPtr doc = p::PDF_new();
    // Each iteration builds a new document at the same target path, which overwrites the last one.
    if (p::PDF_open_file(doc.get(), target) == -1) {
      state.SkipWithError("cannot open target");
      return;
    }
    for (const auto& f : files)
      for (int page = 1; page <= pages_per_file; ++page) {
        p::PDF_begin_page(doc.get(), 595, 842);
        // Only TIFF gets an option, "page N", so each of the pages_per_file pages loads a
        // different page of the same file.
        int h = p::PDF_load_image(
            doc.get(), type, f, 0,
            type == "tiff" ? "page " + std::to_string(page) : "");
        if (h == -1) {
          state.SkipWithError(("cannot load " + f).c_str());
          return;
        }
        p::PDF_fit_image(doc.get(), h, 0, 0, "adjustpage");
        p::PDF_close_image(doc.get(), h);
        p::PDF_end_page(doc.get());
      }
    p::PDF_close(doc.get());
    p::PDF_delete(doc);
  }
  // Bytes per iteration times iterations gives the MB/s rate the library reports.
  state.SetBytesProcessed(int64_t(bytes) * state.iterations());
  std::remove(target.c_str());
}

// The files of one corpus subfolder whose extension matches exactly, sorted so every run takes the
// same ones, at most `limit` of them.
std::vector<std::string> Files(const std::string& sub, const std::string& ext,
                               size_t limit) {
  namespace fs = std::filesystem;
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(g_corpus + "/" + sub))
    if (e.path().extension() == ext) v.push_back(e.path().string());
  std::sort(v.begin(), v.end());
  if (v.size() > limit) v.resize(limit);
  return v;
}

void BM_JpegPassThrough(benchmark::State& s) {
  Convert(s, "jpeg", Files("a-jpeg", ".jpg", 10), 1);
}
void BM_PngDecodeDeflate(benchmark::State& s) {
  Convert(s, "png", Files("b-png", ".png", 9), 1);
}
void BM_TiffLzwDecodeDeflate(benchmark::State& s) {
  Convert(s, "tiff", {g_corpus + "/d-lzw/scan.tif"}, 4);
}
void BM_TiffG4PassThrough(benchmark::State& s) {
  Convert(s, "tiff", {g_corpus + "/c-g4/fax.tif"}, 20);
}

BENCHMARK(BM_JpegPassThrough)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecodeDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffLzwDecodeDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffG4PassThrough)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Initialize removes the library's own flags from argv, so exactly the corpus folder must
  // remain; otherwise the program exits with code 2.
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: qb_throughput [benchmark options] CORPUS_DIR\n");
    return 2;
  }
  g_corpus = argv[1];
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
