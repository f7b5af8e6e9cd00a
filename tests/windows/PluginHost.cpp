// A console host for the plug-in, built for Linux and for Windows from this
// same source. It loads the library, checks what a host sees of it, and runs
// the seeded scenario, writing the rendered audio and the parameter texts so
// that the two builds' results can be compared byte for byte.
//
//   halvorin-plugin-host <plug-in library> <output directory>
//
// Exit status 0 when every check passed and both files were written.

#include "CheckLog.h"
#include "EffectCalls.h"
#include "HostChecks.h"
#include "PluginLibrary.h"
#include "Scenario.h"

#include <cstdio>
#include <string>

namespace {

std::FILE* openOutput(const std::string& path)
{
    // Binary mode: no newline translation on Windows, so both builds write
    // the same bytes.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return file;
}

bool runScenario(const PluginLibrary& library, const std::string& directory, CheckLog& log)
{
    AEffect* effect = library.entryPoint("VSTPluginMain")(answeringHost);
    if (!log.expect(effect != nullptr, "VSTPluginMain creates the effect for the scenario"))
        return false;

    std::FILE* render = openOutput(directory + "/render.raw");
    std::FILE* texts = openOutput(directory + "/texts.txt");
    bool written = render != nullptr && texts != nullptr;
    if (written) {
        const long frames = renderScenario(effect, render, texts);
        std::fprintf(texts, "parameter sweep\n");
        recordParameterTexts(effect, texts);
        std::printf("scenario: %ld frames rendered into %s\n", frames, directory.c_str());
    }
    if (render != nullptr)
        written = std::fclose(render) == 0 && written;
    if (texts != nullptr)
        written = std::fclose(texts) == 0 && written;
    log.expect(dispatch(effect, effClose) == 1, "effClose after the scenario answers 1");
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <plug-in library> <output directory>\n", argv[0]);
        return 2;
    }
    const PluginLibrary library(argv[1]);
    if (!library.isLoaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], library.error().c_str());
        return 1;
    }

    CheckLog log;
    checkPlugin(library, log);
    const bool rendered = library.entryPoint("VSTPluginMain") != nullptr && runScenario(library, argv[2], log);

    std::printf("%d checks, %d failed\n", log.checks(), log.failures());
    return log.failures() == 0 && rendered ? 0 : 1;
}
