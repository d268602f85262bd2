// Decoding a 12-megapixel (4000 x 3000) RGB Photoshop file (PackBits) and SGI file (run-length),
// both written by ImageMagick, from memory; beside them the whole-process time of ImageMagick
// (convert FILE null:) and Pillow (open and load) on the same files, which includes their start-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/system/stream.h"
#include "readers/photoshop.h"
#include "readers/sgi.h"

namespace {

using namespace vermaline;

// Megapixels per decoded fixture, matching the 4000 x 3000 size that Fixture asks convert for;
// Decode's MP/s rate rests on it, so the two must change together.
constexpr double kMegapixels = 12.0;

// The fixture, made once per run in the temporary folder.
const std::string& Fixture(const std::string& name, const std::string& options) {
    // Slot 0 caches the "psd" path and slot 1 any other name; an empty slot means the fixture is
    // not made yet, so convert runs at most once per slot in a process.
    static std::string paths[2];
    std::string& path = paths[name == "psd" ? 0 : 1];
    if (path.empty()) {
        path = (std::filesystem::temp_directory_path() / ("vermaline_bench_12mp." + name)).string();
        // The fixed seed gives convert the same plasma picture on every run; the path is
        // single-quoted for the shell.
        const std::string command = "convert -seed 7 -size 4000x3000 plasma:fractal -depth 8 " + options + " '" + path + "'";
        // A failed convert leaves "/nonexistent", which is never retried: Bytes then returns
        // nothing and Decode skips, while the Peer commands fail and skip.
        if (std::system(command.c_str()) != 0) path = "/nonexistent";
    }
    return path;
}

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(file), {}};
}

template <class T>
void Decode(benchmark::State& state, const std::string& path) {
    // The file is read before the timed loop, so only decoding from memory is measured.
    const std::vector<uint8_t> bytes = Bytes(path);
    if (bytes.empty()) {
        state.SkipWithError("ImageMagick could not make the fixture");
        return;
    }
    for (auto _ : state) {
        TBytesStream stream(bytes.data(), bytes.size());
        T image;
        image.LoadFromStream(stream);
        // Keeping the first row's pointer stops the load from being optimised away.
        benchmark::DoNotOptimize(image.ScanLine(0));
    }
    // A rate counter divides by elapsed time: 100 iterations in 5 s report 12 × 100 / 5 = 240
    // MP/s.
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

void Peer(benchmark::State& state, const std::string& command) {
    for (auto _ : state) {
        // The whole child process is timed by hand, which needs UseManualTime at registration; its
        // output is discarded.
        const auto start = std::chrono::steady_clock::now();
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

const std::string& Psd() { return Fixture("psd", "-compress RLE"); }
const std::string& Sgi() { return Fixture("sgi", "-compress RLE"); }
std::string PillowLoad(const std::string& path) {
    return "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + path + "').load()\"";
}

void BM_PsdPackBitsDecode(benchmark::State& state) { Decode<TPSDGraphic>(state, Psd()); }
// "[0]" makes convert read only the first image in the file.
void BM_PsdImageMagickProcess(benchmark::State& state) { Peer(state, "convert '" + Psd() + "[0]' null:"); }
void BM_PsdPillowProcess(benchmark::State& state) { Peer(state, PillowLoad(Psd())); }
void BM_SgiRunLengthDecode(benchmark::State& state) { Decode<TSGIGraphic>(state, Sgi()); }
void BM_SgiImageMagickProcess(benchmark::State& state) { Peer(state, "convert '" + Sgi() + "' null:"); }
void BM_SgiPillowProcess(benchmark::State& state) { Peer(state, PillowLoad(Sgi())); }

BENCHMARK(BM_PsdPackBitsDecode)->Unit(benchmark::kMillisecond)->MinTime(1);
// Three iterations only, since each starts a whole process.
BENCHMARK(BM_PsdImageMagickProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PsdPillowProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SgiRunLengthDecode)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_SgiImageMagickProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SgiPillowProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
