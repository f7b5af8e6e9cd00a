// Speed of the block operations: ns per frame and times real time at 44.1 kHz,
// for every kernel path of the engine and for the whole plug-in driven through
// its AEffect record, side by side. At the end a table gives the ratios.
//
// Each iteration first restores the block's input and, for processMix, its
// output; those copies are a few bytes per frame and the same for every path.

#include "AEffect.h"
#include "BenchBlock.h"
#include "ReverbModel.h"
#include "TableOnly.h"
#include "kernels/KernelDispatch.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace halvorin {
namespace {

constexpr double kSampleRate = 44100.0;
// Registration and the closing table both walk this list, so a size added here is run and gets its
// own rows.
constexpr std::int32_t kBlockSizes[] = {32, 64, 256, 1024, 4096};

enum class Method { W, AFormat };
enum class Form { Replace, Mix };

// These strings become part of the benchmark names as well as table cells, so --benchmark_filter
// patterns depend on them.
const char* methodName(Method m) { return m == Method::W ? "w" : "aformat"; }
const char* formName(Form f) { return f == Form::Replace ? "replace" : "mix"; }

// Call it after the timing loop, when iterations() is final. kIsRate divides by the measured
// seconds and kInvert takes the reciprocal: 1,000,000 frames in 0.01 s give 0.001 / 0.01 = 0.1,
// inverted to 10 ns per frame. The same run holds 22.68 s of audio, so x_realtime is about 2268.
void setFrameCounters(benchmark::State& state, std::int32_t frames)
{
    const double total = static_cast<double>(state.iterations()) * frames;
    state.counters["ns_per_frame"] =
        benchmark::Counter(total * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(total / kSampleRate, benchmark::Counter::kIsRate);
}

void engineBenchmark(benchmark::State& state, KernelPath path, Form form, Method method, std::int32_t frames)
{
    // The override is not tied to a model and outlasts this function, so it is set before the
    // model exists and released at the end.
    if (!setKernelOverride(path)) {
        state.SkipWithError("this machine cannot run this path");
        return;
    }
    auto model = std::make_unique<ReverbModel>();
    model->init(static_cast<float>(kSampleRate));
    model->setMethod(method == Method::W ? 0.0f : 1.0f);
    BenchBlock block(frames);
    for (auto _ : state) {
        block.restore(form == Form::Mix);
        if (form == Form::Replace)
            model->processReplace(block.inputs.data(), block.outputs.data(), frames);
        else
            model->processMix(block.inputs.data(), block.outputs.data(), frames);
        // Makes the output count as used, so the compiler cannot drop work whose result nothing
        // reads.
        benchmark::DoNotOptimize(block.output[0][0]);
    }
    setFrameCounters(state, frames);
    // Without this, the forced path would carry over into whatever uses the engine next in this
    // process.
    setKernelOverride(KernelPath::Automatic);
}

// The plug-in library, loaded as a host loads it; the effect runs whatever
// path its own copy of the engine chose, as in a real session.
VstIntPtr benchHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // The plug-in's version query gets 2400; every other request gets 0.
    return opcode == audioMasterVersion ? 2400 : 0;
}

VstPluginMainProc loadPlugin()
{
    // Being static, the library is opened once, on the first call, and stays loaded; a failed open
    // is remembered as null too. RTLD_NOW resolves the functions at load, so no lazy binding lands
    // in a timed loop, and RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded
    // later.
    static void* library = dlopen(HALVORIN_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    return reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain"));
}

// Positions in the plug-in's parameter list, which must agree with the order the plug-in itself
// uses.
constexpr VstInt32 kReverbMethodParameter = 6;
constexpr VstInt32 kDryLevelParameter = 5;

// With `automate`, the host also moves a parameter before every block, so the
// handoff from the parameter call to the model is part of what is measured.
void pluginBenchmark(benchmark::State& state, Form form, Method method, std::int32_t frames, bool automate)
{
    const VstPluginMainProc entry = loadPlugin();
    AEffect* effect = entry != nullptr ? entry(benchHost) : nullptr;
    // Covers a library that did not open, a missing entry point and an entry point that returned
    // no effect.
    if (effect == nullptr) {
        state.SkipWithError("cannot load the plug-in library " HALVORIN_PLUGIN_PATH);
        return;
    }
    // Host order: open the effect, then switch it on (value 1) before the first block. The end of
    // the function undoes this in reverse.
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    effect->setParameter(effect, kReverbMethodParameter, method == Method::W ? 0.0f : 1.0f);
    // Chosen before the loop, so the choice is not timed. The accumulating process call adds to
    // its output, which is why Mix restores that as well.
    const AEffectProcessProc process = form == Form::Replace ? effect->processReplacing : effect->process;
    BenchBlock block(frames);
    float dry = 0.0f;
    for (auto _ : state) {
        block.restore(form == Form::Mix);
        if (automate) {
            // Climbs in steps of 0.001 until it has passed 0.5, then drops to 0, so each call
            // sends a value different from the one before.
            dry = dry > 0.5f ? 0.0f : dry + 0.001f;
            effect->setParameter(effect, kDryLevelParameter, dry);
        }
        process(effect, block.inputs.data(), block.outputs.data(), frames);
        benchmark::DoNotOptimize(block.output[0][0]);
    }
    setFrameCounters(state, frames);
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    // Closing ends the effect's life; the pointer must not be used afterwards.
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// Remembers ns per frame of every run for the closing table: with
// repetitions, the fastest one, the best estimate on a machine that is busy
// with other work.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(bool tableOnly) : quiet(tableOnly) {}

    bool ReportContext(const Context& context) override
    {
        // Returning false would make the library run no benchmarks, so quiet mode still answers
        // true.
        return quiet ? true : ConsoleReporter::ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Repetitions also yield aggregate rows; a standard deviation, being small, would
            // otherwise win as the fastest time.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const auto found = run.counters.find("ns_per_frame");
            if (found == run.counters.end())
                continue;
            // Equals the registered name because registration adds no arguments or per-benchmark
            // repetitions, which str() would append; the table's lookups would then miss.
            const std::string name = run.run_name.str();
            const auto known = nsPerFrame.find(name);
            // Repetitions of 12.0, 10.5 and 11.2 leave 10.5.
            if (known == nsPerFrame.end() || found->second.value < known->second)
                nsPerFrame[name] = found->second.value;
        }
        if (!quiet)
            ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> nsPerFrame;

private:
    bool quiet;
};

// Registration and table lookup both build their keys here, for example engine/sse2/mix/w/256, so
// the two cannot drift apart.
std::string engineName(KernelPath path, Form form, Method method, std::int32_t frames)
{
    return std::string("engine/") + kernelPathName(path) + "/" + formName(form) + "/" + methodName(method) +
           "/" + std::to_string(frames);
}

std::string pluginName(Form form, Method method, std::int32_t frames, bool automate)
{
    return std::string(automate ? "plugin_automated/" : "plugin/") + formName(form) + "/" + methodName(method) +
           "/" + std::to_string(frames);
}

void registerAll()
{
    // The paths and the plug-in are innermost, so the runs that a table row compares are
    // registered next to each other.
    for (Form form : {Form::Replace, Form::Mix}) {
        for (Method method : {Method::W, Method::AFormat}) {
            for (std::int32_t frames : kBlockSizes) {
                for (KernelPath path : pathsOfThisMachine())
                    benchmark::RegisterBenchmark(engineName(path, form, method, frames).c_str(), engineBenchmark,
                                                 path, form, method, frames);
                for (bool automate : {false, true})
                    benchmark::RegisterBenchmark(pluginName(form, method, frames, automate).c_str(),
                                                 pluginBenchmark, form, method, frames, automate);
            }
        }
    }
}

void printRatios(const std::map<std::string, double>& ns)
{
    // Zero stands for "not measured"; the tests below rely on it.
    const auto lookup = [&](const std::string& name) {
        const auto found = ns.find(name);
        return found == ns.end() ? 0.0 : found->second;
    };
    const std::vector<KernelPath> paths = pathsOfThisMachine();
    // The last path listed counts as the best and is what the plug-in is compared with; the list
    // must not be empty.
    const KernelPath best = paths.back();
    std::printf("\nns per frame (times the reference's speed); x real time at 44.1 kHz in brackets\n");
    std::printf("%-8s %-8s %6s", "form", "method", "block");
    for (KernelPath path : paths)
        std::printf(" | %16s", kernelPathName(path));
    std::printf(" | %-28s\n", "plug-in vs engine (automated)");
    for (Form form : {Form::Replace, Form::Mix}) {
        for (Method method : {Method::W, Method::AFormat}) {
            for (std::int32_t frames : kBlockSizes) {
                const double reference = lookup(engineName(KernelPath::Reference, form, method, frames));
                std::string cells;
                bool measured = false;
                for (KernelPath path : paths) {
                    const double t = lookup(engineName(path, form, method, frames));
                    measured = measured || t > 0.0;
                    char cell[64];
                    // All three forms fill 16 characters, matching the header. With a reference of
                    // 10 ns, its own cell shows [ 2268x], and a path at 4 ns shows ( 2.50x).
                    if (t <= 0.0)
                        std::snprintf(cell, sizeof cell, " | %16s", "-");
                    else if (path == KernelPath::Reference)
                        std::snprintf(cell, sizeof cell, " | %7.1f [%5.0fx]", t, 1e9 / (t * kSampleRate));
                    else
                        std::snprintf(cell, sizeof cell, " | %7.2f (%5.2fx)", t, reference / t);
                    cells += cell;
                }
                const double engine = lookup(engineName(best, form, method, frames));
                const double plugin = lookup(pluginName(form, method, frames, false));
                const double automated = lookup(pluginName(form, method, frames, true));
                // A block size the run was told to leave out (--benchmark_filter) has no row.
                if (!measured && plugin <= 0.0 && automated <= 0.0)
                    continue;
                char pluginCell[64] = "-";
                // Needs all three figures, else the cell stays "-". Engine 4.00, plug-in 4.20 and
                // automated 4.40 print as 4.20 +5.0% (+10.0%).
                if (engine > 0.0 && plugin > 0.0 && automated > 0.0)
                    std::snprintf(pluginCell, sizeof pluginCell, "%6.2f %+5.1f%% (%+5.1f%%)", plugin,
                                  100.0 * (plugin / engine - 1.0), 100.0 * (automated / engine - 1.0));
                std::printf("%-8s %-8s %6d%s | %s\n", formName(form), methodName(method), frames, cells.c_str(),
                            pluginCell);
            }
        }
    }
    std::printf("Best path on this machine: %s\n", kernelPathName(best));
}

} // namespace
} // namespace halvorin

// --table_only: print only the closing table, not every run.
int main(int argc, char** argv)
{
    // Comes before the library parses the arguments, since ReportUnrecognizedArguments would end
    // the program over a flag it does not know.
    const bool tableOnly = halvorin::takeTableOnlyFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    halvorin::registerAll();
    halvorin::RatioReporter reporter(tableOnly);
    // Passing the reporter replaces the default console output and fills nsPerFrame, so the table
    // can only be printed afterwards.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    halvorin::printRatios(reporter.nsPerFrame);
    benchmark::Shutdown();
    return 0;
}
