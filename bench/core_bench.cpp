// SPDX-License-Identifier: MIT
// Throughput of the core functions on random data, with memcpy of the same size as the floor.
// Every benchmark counts the raw (unencoded) bytes, so the rates compare directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "cipher/base64.h"
#include "cipher/base64_fast.h"
#include "cipher/cipher.h"
#include "cipher/cpu_features.h"
#include "cipher/key_stream.h"

namespace kalvex {
namespace {

// Times base64 coding, the key stream XOR, and whole encryption and decryption at 1 KiB, 64 KiB
// and 16 MiB, beside a plain memcpy. Each benchmark builds its input before the timing loop and
// hands its state to Count afterwards, which turns iterations into a byte rate. The two level
// benchmarks run at 64 KiB instead, once for each SIMD level that SupportedSimdLevels lists.
constexpr std::int64_t kKeyOne = 1700000000;
constexpr std::int64_t kKeyTwo = 12345;

// The seed is fixed, so two calls with the same size give the same bytes and runs can be compared.
std::string RandomBytes(std::size_t n) {
    std::mt19937_64 rng(42);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(rng());
    }
    return s;
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1 << 10)->Arg(64 << 10)->Arg(16 << 20); }

// range(0) is the raw size even where the input is base64 or ciphertext. 1024 raw bytes are 1368
// characters of padded base64, yet 1024 are counted.
void Count(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Memcpy(benchmark::State& state) {
    const std::string src = RandomBytes(state.range(0));
    std::string dst(src.size(), '\0');
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        // Lets the destination's address escape; ClobberMemory then counts as a read of it, so the
        // compiler cannot drop the copy as a dead store.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK(BM_Memcpy)->Apply(Sizes);

void BM_Base64Encode(benchmark::State& state) {
    const std::string bytes = RandomBytes(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Base64Encode(bytes));
    }
    Count(state);
}
BENCHMARK(BM_Base64Encode)->Apply(Sizes);

void BM_Base64Decode(benchmark::State& state) {
    const std::string text = Base64Encode(RandomBytes(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Base64Decode(text));
    }
    Count(state);
}
BENCHMARK(BM_Base64Decode)->Apply(Sizes);

void BM_XorWithKeyStream(benchmark::State& state) {
    const std::string bytes = RandomBytes(state.range(0));
    const std::string keyStream = MakeKeyStream(kKeyOne, kKeyTwo);
    for (auto _ : state) {
        benchmark::DoNotOptimize(XorWithKeyStream(bytes, keyStream));
    }
    Count(state);
}
BENCHMARK(BM_XorWithKeyStream)->Apply(Sizes);

void BM_EncryptTextWithKeys(benchmark::State& state) {
    const std::string bytes = RandomBytes(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncryptTextWithKeys(bytes, kKeyOne, kKeyTwo));
    }
    Count(state);
}
BENCHMARK(BM_EncryptTextWithKeys)->Apply(Sizes);

void BM_DecryptText(benchmark::State& state) {
    // Encrypted with the same two keys that the loop decrypts with, and outside the loop so that
    // only decryption is timed.
    const std::string text =
        EncryptTextWithKeys(RandomBytes(state.range(0)), kKeyOne, kKeyTwo).ciphertext;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecryptText(kKeyOne, kKeyTwo, text));
    }
    Count(state);
}
BENCHMARK(BM_DecryptText)->Apply(Sizes);

// Each codec level this CPU runs, at 64 KiB, into a reused buffer (no allocation).
void BM_Base64EncodeLevel(benchmark::State& state) {
    // Benchmark arguments are integers, so Levels passes the level as an int in the second one.
    const auto level = static_cast<SimdLevel>(state.range(1));
    const std::string bytes = RandomBytes(state.range(0));
    std::string out(Base64EncodedSize(bytes.size()), '\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(Base64EncodeTo(bytes, out.data(), level));
    }
    state.SetLabel(SimdLevelName(level));
    Count(state);
}

void BM_Base64DecodeLevel(benchmark::State& state) {
    const auto level = static_cast<SimdLevel>(state.range(1));
    const std::string text = Base64Encode(RandomBytes(state.range(0)));
    std::string out(Base64DecodeRoom(text.size()), '\0');
    for (auto _ : state) {
        // A new state for each pass, so that none carries on from where the last one ended.
        Base64DecodeState decodeState;
        benchmark::DoNotOptimize(Base64DecodeContinue(decodeState, text, out.data(), 0, level));
    }
    state.SetLabel(SimdLevelName(level));
    Count(state);
}

// Apply calls this while the static BENCHMARK objects are set up, before main, so it must not
// depend on anything main prepares.
void Levels(benchmark::internal::Benchmark* b) {
    for (const SimdLevel level : SupportedSimdLevels()) {
        b->Args({64 << 10, static_cast<int>(level)});
    }
}
BENCHMARK(BM_Base64EncodeLevel)->Apply(Levels);
BENCHMARK(BM_Base64DecodeLevel)->Apply(Levels);

}  // namespace
}  // namespace kalvex

int main(int argc, char** argv) {
    // Called ahead of the benchmarks, so its own cost stays out of their timings.
    kalvex::BuildKeyAlphabet();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; anything left over ends the program before
    // a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
