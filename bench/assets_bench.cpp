// Lookup and decompression of the built-in page assets, as the asset origin serves them, beside the
// floor: the Brotli library's one-shot decoder on the same bytes into a buffer already of the right size.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vp/main/page_assets.hpp"

namespace {

using vp::main::AssetEntry;

const AssetEntry& largest() {
  const auto entries = vp::main::page_asset_table().entries();
  return *std::ranges::max_element(entries, {}, &AssetEntry::length);
}

// Request path to decompressed bytes for the largest asset; throughput counts the decompressed bytes.
void BM_FindAndDecompressLargest(benchmark::State& state) {
  const auto table = vp::main::page_asset_table();
  const std::string path(largest().key);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto found = vp::main::find_asset(table, path);
    benchmark::DoNotOptimize(found);
    bytes += found->content.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetLabel(path + ", " + std::to_string(largest().length) + " bytes compressed");
}
BENCHMARK(BM_FindAndDecompressLargest)->Unit(benchmark::kMillisecond);

// Baseline: the same stream decoded by BrotliDecoderDecompress, with no lookup, no growing of the output
// and no allocation in the loop.
void BM_BaselineBrotliDecodeLargest(benchmark::State& state) {
  const auto& entry = largest();
  std::vector<std::uint8_t> out(vp::main::page_asset_table().get(entry.key)->size());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(entry.length, entry.data, &size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS) {
      state.SkipWithError("the stream does not decode");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    bytes += size;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_BaselineBrotliDecodeLargest)->Unit(benchmark::kMillisecond);

// The same through the asset origin, with the content type.
void BM_ServeLargest(benchmark::State& state) {
  const auto& server = vp::main::page_asset_server();
  const std::string path(largest().key);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto response = server.serve(path);
    benchmark::DoNotOptimize(response);
    bytes += response.body.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ServeLargest)->Unit(benchmark::kMillisecond);

// The page document: decompression, fresh nonces and the policy header.
void BM_ServeDocument(benchmark::State& state) {
  const auto& server = vp::main::page_asset_server();
  for (auto _ : state) {
    auto response = server.serve("/");
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BM_ServeDocument)->Unit(benchmark::kMicrosecond);

// Lookup alone: the key is found by binary search without decompressing.
void BM_LookupKey(benchmark::State& state) {
  const auto table = vp::main::page_asset_table();
  const std::string key(largest().key);
  for (auto _ : state) benchmark::DoNotOptimize(table.find(key));
}
BENCHMARK(BM_LookupKey);

}  // namespace

BENCHMARK_MAIN();
