// Reduces a 24-bit BMP with rmQuantize and rmQuantizeBest (8 bits) in every dither mode and
// writes each result, expanded back to 24 bits, as <outdir>/<quantizer>-<mode>.bmp; prints
// "<quantizer>-<mode> <seconds>" per run, the time of ReduceColors alone.
// bench/reduce_quality.sh reports their PSNR.
#include <chrono>
#include <cstdio>
#include <exception>

#include "platform/image/bitmap.h"
#include "reduce/reduce_colors.h"

int main(int argc, char** argv) {
    using namespace vermaline;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT.bmp OUTDIR\n", argv[0]);
        return 2;
    }
    const std::pair<const char*, TDitherMode> modes[] = {
        {"nearest", TDitherMode::dmNearest},   {"floyd-steinberg", TDitherMode::dmFloydSteinberg},
        {"stucki", TDitherMode::dmStucki},     {"sierra", TDitherMode::dmSierra},
        {"jajuni", TDitherMode::dmJaJuNI},     {"stevenson-arce", TDitherMode::dmSteveArche},
        {"burkes", TDitherMode::dmBurkes},
    };
    try {
        TBitmap source;
        source.LoadFromFile(argv[1]);
        const std::pair<const char*, TColorReduction> quantizers[] = {{"octree", TColorReduction::rmQuantize},
                                                                       {"best", TColorReduction::rmQuantizeBest}};
        for (const auto& [quantizer, reduction] : quantizers)
            for (const auto& [name, mode] : modes) {
                const auto start = std::chrono::steady_clock::now();
                auto result = ReduceColors(source, reduction, mode, 8, nullptr);
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                result->SetPixelFormat(TPixelFormat::pf24bit);
                const std::string run = std::string(quantizer) + "-" + name;
                result->SaveToFile(std::string(argv[2]) + "/" + run + ".bmp");
                std::printf("%s %.3f\n", run.c_str(), took.count());
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
