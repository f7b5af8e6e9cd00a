#pragma once

#include "CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sndfile.h>

namespace halvorin::render {

class AtomicOutputFile;

// What an output file will be, from its extension and --format.
struct OutputFormat {
    int sndfileFormat = 0;  // container | encoding, as libsndfile takes it
    bool fuma = false;      // channels W, X, Y, Z with W at -3 dB
    bool bFormatFlag = false; // WAVE_FORMAT_EXTENSIBLE marked Ambisonic B-format
    bool integer = false;   // integer samples: louder than full scale clips
    int bytesPerFrame = 0;  // of the four channels, before any compression
    // The largest file the container can describe (its sizes are 32-bit), or
    // 0 when it has no such limit.
    std::int64_t maxBytes = 0;
};

// .wav .w64 .aif .aiff .flac .caf, or .amb (always FuMa with the B-format
// flag). A .wav is written as RF64, which libsndfile turns into a plain WAV
// with the extensible format header when it stays below 4 GiB; a FuMa WAV
// output is WAVE_FORMAT_EXTENSIBLE with the B-format flag (RF64 has no such
// flag), so the next program sees what it holds. Throws a usage error for
// another extension or an encoding the container cannot hold.
OutputFormat chooseOutputFormat(const std::string& path, SampleEncoding encoding, bool fuma);

// An audio file opened for reading through libsndfile, samples as floats
// (integer formats scaled to -1..1). Only WAV, WAVE_FORMAT_EXTENSIBLE, RF64,
// W64, AIFF, FLAC and CAF are accepted.
class InputFile {
public:
    // Throws a failure naming the file and the reason: missing, unreadable, a
    // folder, not audio, or audio of another type.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    int channels() const { return info.channels; }
    int sampleRate() const { return info.samplerate; }
    std::int64_t frames() const { return info.frames; }
    // Marked as Ambisonic B-format in its WAVE_FORMAT_EXTENSIBLE header: FuMa.
    bool hasBFormatFlag() const;
    // What is odd about the file but does not stop a render, one sentence
    // each: no frames, a data chunk longer than the file holds.
    std::vector<std::string> oddities() const;
    // The speakers its WAVE_FORMAT_EXTENSIBLE channel mask names ("front
    // left, front right, ..."); empty when it names none.
    std::string speakerNames() const;
    // Frames read so far; fewer than frames() at the end means the file
    // ended early.
    std::int64_t framesRead() const { return totalRead; }

    // Reads up to `frames` interleaved frames; fewer only at the end of the
    // file. Throws a failure on a read error.
    std::size_t read(float* interleaved, std::size_t frames);

private:
    std::string path;
    SF_INFO info{};
    SNDFILE* file = nullptr;
    std::int64_t totalRead = 0;
};

// libsndfile writing into an AtomicOutputFile's temporary file.
class OutputFile {
public:
    OutputFile(AtomicOutputFile& target, const OutputFormat& format, int sampleRate);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Interleaved 4-channel frames. Throws a failure when the write fails.
    void write(const float* interleaved, std::size_t frames);
    // Finishes the header. The descriptor stays open for the commit.
    void close();

private:
    std::string path;
    SNDFILE* file = nullptr;
    int descriptor;
    bool speakerMaskToClear; // libsndfile's quad mask in an AmbiX extensible header
};

} // namespace halvorin::render
