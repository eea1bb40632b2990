// Frame writes into the pool against a plain copy, block look-ups among many groups, and a
// group grown by one block and cut back.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "orvex/datapool.h"

namespace {

constexpr int kPoints = 2048;
constexpr int kBlocks = 64;

tagGROUPINFO shape(int blocks, int points) {
  tagGROUPINFO info{};
  info.wSampleCount = static_cast<uint16_t>(blocks);
  info.wPoints = static_cast<uint16_t>(points);
  return info;
}

// The baseline: the same bytes copied with memcpy into the same pool blocks, through
// borrowed pointers, so that the ratio shows what the entry point adds.
void BM_MemcpyBlock(benchmark::State& state) {
  Datapool_Initialize();
  int g = Datapool_CreateGroupID();
  tagGROUPINFO info = shape(kBlocks, kPoints);
  Datapool_AllocGroup(g, &info);
  std::vector<double*> blocks;
  for (int b = 0; b < kBlocks; ++b) blocks.push_back(static_cast<double*>(Datapool_GetBlockDataPtr(g, b, 10)));
  std::vector<double> src(kPoints, 1.25);
  int i = 0;
  for (auto _ : state) {
    std::memcpy(blocks[static_cast<size_t>(i)], src.data(), kPoints * sizeof(double));
    benchmark::DoNotOptimize(blocks[static_cast<size_t>(i)]);
    benchmark::ClobberMemory();
    i = (i + 1) % kBlocks;
  }
  state.SetBytesProcessed(state.iterations() * kPoints * 8);
  Datapool_Terminate();
}
BENCHMARK(BM_MemcpyBlock);

void BM_SetBlockData(benchmark::State& state) {
  Datapool_Initialize();
  int g = Datapool_CreateGroupID();
  tagGROUPINFO info = shape(kBlocks, kPoints);
  Datapool_AllocGroup(g, &info);
  std::vector<double> src(kPoints, 1.25);
  for (int b = 0; b < kBlocks; ++b) Datapool_SetBlockData(g, -1, src.data(), kPoints * 8, BLOCKKIND_SAMPLE);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Datapool_SetBlockData(g, i, src.data(), kPoints * 8, BLOCKKIND_SAMPLE));
    i = (i + 1) % kBlocks;
  }
  state.SetBytesProcessed(state.iterations() * kPoints * 8);
  Datapool_Terminate();
}
BENCHMARK(BM_SetBlockData);

void BM_GetBlockDataPtr1000Groups(benchmark::State& state) {
  Datapool_Initialize();
  std::vector<int> groups;
  tagGROUPINFO info = shape(4, 256);
  for (int i = 0; i < 1000; ++i) {
    int g = Datapool_CreateGroupID();
    Datapool_AllocGroup(g, &info);
    groups.push_back(g);
  }
  size_t i = 0;
  for (auto _ : state) {
    // Stride through the table so that no single record stays hot.
    benchmark::DoNotOptimize(Datapool_GetBlockDataPtr(groups[i], 2, BLOCKKIND_SAMPLE));
    i = (i + 397) % groups.size();
  }
  Datapool_Terminate();
}
BENCHMARK(BM_GetBlockDataPtr1000Groups);

// A group of N blocks in three kinds of 2048 points grown by one block (the comparison's
// add) and cut back again: amortised, the cost of the new blocks, not of the N held.
void BM_ReshapeByOneBlock(benchmark::State& state) {
  Datapool_Initialize();
  const auto n = static_cast<uint16_t>(state.range(0));
  tagGROUPINFO info = shape(n, kPoints);
  info.wReferenceCount = info.wResultCount = n;
  int g = Datapool_CreateGroupID();
  Datapool_AllocGroup(g, &info);
  tagGROUPINFO grown = info;
  grown.wSampleCount = grown.wReferenceCount = grown.wResultCount = static_cast<uint16_t>(n + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Datapool_SetGroupInformation(g, &grown));
    benchmark::DoNotOptimize(Datapool_SetGroupInformation(g, &info));
  }
  Datapool_Terminate();
}
BENCHMARK(BM_ReshapeByOneBlock)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
