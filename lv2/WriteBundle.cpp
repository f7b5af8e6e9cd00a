// Writes the bundle's Turtle files into the directory given: run by the build
// next to the library it describes.

#include "BundleDescription.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    // Binary mode keeps the line endings as generated on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffered text, so a full disk is caught by the check below; the
    // destructor would close without reporting it.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

int main(int argc, char** argv)
{
    // Wrong usage exits with 2, a failed write with 1.
    if (argc != 2) {
        std::cerr << "Usage: " << argv[0] << " BUNDLE_DIRECTORY\n";
        return 2;
    }
    try {
        const std::filesystem::path bundle = argv[1];
        // A directory that already exists is no error, so the build can run this again.
        std::filesystem::create_directories(bundle);
        writeFile(bundle / "manifest.ttl", halvorin::lv2::manifestTurtle());
        writeFile(bundle / halvorin::lv2::kPluginTurtleFile, halvorin::lv2::pluginTurtle());
        writeFile(bundle / halvorin::lv2::kPresetsTurtleFile, halvorin::lv2::presetsTurtle());
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
