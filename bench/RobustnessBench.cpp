// What robustness costs on the audio path.
//
// Guard: processReplace runs the kernel in chunks and screens each chunk's
// input and output for NaN, infinities and enormous values (searching and
// clearing the network when one appears). Here it is timed against the
// kernel alone on the same blocks, for every kernel path the machine runs, on
// quiet noise and on loud noise as a floating-point mix with the wet level
// raised gives it (peaks of 2 and 4, Wet at its maximum, Dry 0.5): sane
// audio of any level must cost the same.
//
// Tail: a minute of silence after a loud burst, against a minute of noise.
// While the tail decays its values pass through the subnormal range, which
// some processors handle very slowly; the element flushes are meant to keep
// that away, so the two should cost the same per frame.
//
// Each block's input is restored before processing (the operations rewrite
// it); the copy is a few bytes per frame and the same on both sides.

#include "BenchBlock.h"
#include "ReverbModel.h"
#include "TableOnly.h"
#include "kernels/KernelDispatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace halvorin {
namespace {

constexpr double kSampleRate = 44100.0;
constexpr std::int32_t kGuardBlockSizes[] = {256, 1024};
constexpr std::int32_t kTailBlockFrames = 512;
constexpr std::int32_t kMinuteFrames = 60 * 44100;
constexpr std::int32_t kBurstFrames = 44100;

using Clock = std::chrono::steady_clock;

double nanoseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::nano>(duration).count();
}

std::unique_ptr<ReverbModel> defaultModel()
{
    auto model = std::make_unique<ReverbModel>();
    model->init(static_cast<float>(kSampleRate));
    return model;
}

// Peaks of the noise: quiet, and two loud levels.
constexpr float kLevels[] = {0.1f, 2.0f, 4.0f};
constexpr int kNumLevels = 3;

std::string levelName(int level)
{
    return level == 0 ? "quiet" : "loud" + std::to_string(static_cast<int>(kLevels[level]));
}

// Every side runs on the same buffers, one block after the other, each timed
// on its own: whatever the machine does meanwhile (other work, where the
// delay lines landed) falls on all alike. Each level has its own model, which
// the kernel alone and the guarded operation share.
void guardBenchmark(benchmark::State& state, KernelPath path, std::int32_t frames)
{
    if (!setKernelOverride(path)) {
        state.SkipWithError("this machine cannot run this path");
        return;
    }
    std::unique_ptr<ReverbModel> models[kNumLevels];
    std::unique_ptr<BenchBlock> blocks[kNumLevels];
    for (int level = 0; level < kNumLevels; ++level) {
        models[level] = defaultModel();
        models[level]->setWet(1.0f);
        models[level]->setDry(0.5f);
        blocks[level] = std::make_unique<BenchBlock>(frames, kLevels[level], 7);
    }
    double kernelNs[kNumLevels] = {};
    double guardedNs[kNumLevels] = {};
    int first = 0; // each level takes its turn at being first
    // The first call on a model after another model's finds its delay lines
    // out of the cache: the kernel alone and the guarded operation take turns
    // at going first.
    const auto timed = [](ReverbModel& model, BenchBlock& block, std::int32_t count, bool guarded) {
        block.restoreInput();
        const Clock::time_point start = Clock::now();
        if (guarded)
            model.processReplace(block.inputs.data(), block.outputs.data(), count);
        else
            runBlockKernel(BlockForm::Replace, model.network(), block.inputs.data(), block.outputs.data(), count);
        const Clock::time_point end = Clock::now();
        benchmark::DoNotOptimize(block.output[0][0]);
        return nanoseconds(end - start);
    };
    bool guardedFirst = false;
    for (auto _ : state) {
        first = (first + 1) % kNumLevels;
        guardedFirst = !guardedFirst;
        for (int turn = 0; turn < kNumLevels; ++turn) {
            const int level = (first + turn) % kNumLevels;
            ReverbModel& model = *models[level];
            BenchBlock& block = *blocks[level];
            for (bool guarded : {guardedFirst, !guardedFirst})
                (guarded ? guardedNs : kernelNs)[level] += timed(model, block, frames, guarded);
        }
    }
    const double totalFrames = static_cast<double>(state.iterations()) * frames;
    for (int level = 0; level < kNumLevels; ++level) {
        state.counters["kernel_" + levelName(level)] = kernelNs[level] / totalFrames;
        state.counters["guarded_" + levelName(level)] = guardedNs[level] / totalFrames;
    }
    setKernelOverride(KernelPath::Automatic);
}

enum class Room { Default, Longest };
const char* roomName(Room room) { return room == Room::Default ? "default" : "longest"; }

double processBlock(ReverbModel& model, BenchBlock& block)
{
    block.restoreInput();
    const Clock::time_point start = Clock::now();
    model.processReplace(block.inputs.data(), block.outputs.data(), kTailBlockFrames);
    const Clock::time_point end = Clock::now();
    benchmark::DoNotOptimize(block.output[0][0]);
    return nanoseconds(end - start);
}

// Two models with the same settings: one gets a loud burst (untimed) and then
// a minute of silence while its tail decays, the other a minute of noise. The
// two take turns block by block, so that whatever else the machine does falls
// on both alike.
void tailBenchmark(benchmark::State& state, KernelPath path, Room room)
{
    if (!setKernelOverride(path)) {
        state.SkipWithError("this machine cannot run this path");
        return;
    }
    auto tailModel = defaultModel();
    auto noiseModel = defaultModel();
    if (room == Room::Longest) {
        for (ReverbModel* model : {tailModel.get(), noiseModel.get()}) {
            model->setRoomSize(1.0f);
            model->setDamp(0.0f);
        }
    }
    BenchBlock noise(kTailBlockFrames, 0.5f, 11);
    BenchBlock silence(kTailBlockFrames, 0.0f, 11);
    BenchBlock burst(kBurstFrames, 1.0f, 13);
    double tailNs = 0.0;
    double noiseNs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        tailModel->clearNetwork();
        burst.restoreInput();
        tailModel->processReplace(burst.inputs.data(), burst.outputs.data(), kBurstFrames);
        state.ResumeTiming();
        for (std::int32_t done = 0; done < kMinuteFrames; done += kTailBlockFrames) {
            tailNs += processBlock(*tailModel, silence);
            noiseNs += processBlock(*noiseModel, noise);
        }
    }
    const double totalFrames = static_cast<double>(state.iterations()) * kMinuteFrames;
    state.counters["tail_ns_per_frame"] = tailNs / totalFrames;
    state.counters["noise_ns_per_frame"] = noiseNs / totalFrames;
    setKernelOverride(KernelPath::Automatic);
}

// Keeps, for each benchmark, the counters of its least disturbed repetition
// (the one whose sum of both sides is lowest) for the closing tables.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    using Figures = std::map<std::string, double>;

    explicit FigureReporter(bool tableOnly) : quiet(tableOnly) {}

    bool ReportContext(const Context& context) override
    {
        return quiet ? true : ConsoleReporter::ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            Figures figures;
            double sum = 0.0;
            for (const auto& [name, counter] : run.counters) {
                figures[name] = counter.value;
                sum += counter.value;
            }
            const auto [entry, inserted] = best.try_emplace(run.run_name.function_name, sum, figures);
            if (!inserted && sum < entry->second.first)
                entry->second = {sum, figures};
        }
        if (!quiet)
            ConsoleReporter::ReportRuns(runs);
    }

    double figure(const std::string& benchmark, const std::string& counter) const
    {
        const auto found = best.find(benchmark);
        if (found == best.end())
            return 0.0;
        const auto value = found->second.second.find(counter);
        return value == found->second.second.end() ? 0.0 : value->second;
    }

private:
    bool quiet;
    std::map<std::string, std::pair<double, Figures>> best;
};

std::string guardName(KernelPath path, std::int32_t frames)
{
    return std::string("guard/") + kernelPathName(path) + "/" + std::to_string(frames);
}

std::string tailName(KernelPath path, Room room)
{
    return std::string("tail_and_noise/") + kernelPathName(path) + "/" + roomName(room);
}

void registerAll()
{
    for (KernelPath path : pathsOfThisMachine())
        for (std::int32_t frames : kGuardBlockSizes)
            benchmark::RegisterBenchmark(guardName(path, frames).c_str(), guardBenchmark, path, frames)
                ->Repetitions(5);
    for (KernelPath path : pathsOfThisMachine())
        for (Room room : {Room::Default, Room::Longest})
            benchmark::RegisterBenchmark(tailName(path, room).c_str(), tailBenchmark, path, room)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3);
}

void printFigures(const FigureReporter& reporter)
{
    std::printf("\nNon-finite guard: processReplace against the kernel alone, ns per frame (Wet 1, Dry 0.5)\n");
    std::printf("%-10s %6s %-7s | %10s | %10s | %18s | %14s\n", "path", "block", "noise", "kernel", "guarded",
                "guard cost", "against quiet");
    for (KernelPath path : pathsOfThisMachine()) {
        for (std::int32_t frames : kGuardBlockSizes) {
            const std::string name = guardName(path, frames);
            const double quiet = reporter.figure(name, "guarded_" + levelName(0));
            for (int level = 0; level < kNumLevels; ++level) {
                const double kernel = reporter.figure(name, "kernel_" + levelName(level));
                const double guarded = reporter.figure(name, "guarded_" + levelName(level));
                if (kernel <= 0.0 || guarded <= 0.0 || quiet <= 0.0)
                    continue;
                std::printf("%-10s %6d %-7s | %10.3f | %10.3f | %+8.3f (%+5.1f%%) | %+13.1f%%\n",
                            kernelPathName(path), frames, levelName(level).c_str(), kernel, guarded,
                            guarded - kernel, 100.0 * (guarded / kernel - 1.0), 100.0 * (guarded / quiet - 1.0));
            }
        }
    }
    std::printf("\nA minute of silence after a loud burst against a minute of noise, ns per frame\n");
    std::printf("%-10s %-8s | %10s | %10s | %12s\n", "path", "room", "noise", "tail", "tail / noise");
    for (KernelPath path : pathsOfThisMachine()) {
        for (Room room : {Room::Default, Room::Longest}) {
            const double noise = reporter.figure(tailName(path, room), "noise_ns_per_frame");
            const double tail = reporter.figure(tailName(path, room), "tail_ns_per_frame");
            if (noise <= 0.0 || tail <= 0.0)
                continue;
            std::printf("%-10s %-8s | %10.3f | %10.3f | %12.3f\n", kernelPathName(path), roomName(room), noise,
                        tail, tail / noise);
        }
    }
}

} // namespace
} // namespace halvorin

// --table_only: print only the closing tables, not every run.
int main(int argc, char** argv)
{
    const bool tableOnly = halvorin::takeTableOnlyFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    halvorin::registerAll();
    halvorin::FigureReporter reporter(tableOnly);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    halvorin::printFigures(reporter);
    benchmark::Shutdown();
    return 0;
}
