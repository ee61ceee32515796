// Time to list a big folder into the image file list: 10,000 files, with
// and without a type filter and a name order. Run: qb_list_folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_list_model.h"

namespace {

namespace fs = std::filesystem;

// Made once: 10,000 small files of five kinds, some that no filter keeps.
const std::string& BigFolder() {
  static const std::string folder = [] {
    fs::path dir = fs::temp_directory_path() / "qb-list-folder-bench";
    fs::create_directories(dir);
    const char* kinds[] = {".jpg", ".png", ".tif", ".txt", ".gif"};
    for (int i = 0; i < 10000; ++i) {
      fs::path file = dir / ("scan" + std::to_string(i) + kinds[i % 5]);
      if (!fs::exists(file)) std::ofstream(file) << "x";
    }
    return dir.string();
  }();
  return folder;
}

void ListAll(benchmark::State& state) {
  const std::string& folder = BigFolder();
  for (auto _ : state) {
    qb::FileListModel list;
    list.ListFolder(folder);
    benchmark::DoNotOptimize(list.ItemCount());
  }
}
BENCHMARK(ListAll)->Unit(benchmark::kMillisecond);

void ListJpegsInNameOrder(benchmark::State& state) {
  const std::string& folder = BigFolder();
  for (auto _ : state) {
    qb::FileListModel list;
    list.ToggleTypeFilter(qb::ImageType::jpg, std::nullopt);
    list.ListFolder(folder);
    list.SortByName(qb::SortMode::ascending);
    benchmark::DoNotOptimize(list.ItemCount());
  }
}
BENCHMARK(ListJpegsInNameOrder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
