/*
 * Opens, reads and writes the sound files of a render through libsndfile, and turns its errors
 * into thrown failures that name the file. An output starts as an OutputFormat worked out from the
 * path and encoding, which the OutputFile constructor then hands to libsndfile. After that come
 * the writes and one close(), which finishes the header and, for output opened as RF64, patches it
 * through the descriptor. That descriptor must therefore outlive the libsndfile handle. Inputs are
 * checked for their container type while opening, and their headers can then be asked for
 * speakers, flags and missing audio. Opens from different threads share one lock.
 */
#include "SoundFiles.h"

#include "AtomicOutputFile.h"
#include "LetterCase.h"
#include "ToolError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorin::render {
namespace {

// Gives the extension with its dot, so "Take.WAV" becomes ".wav". A dot that comes before the last
// slash belongs to a folder: "mix.v2/take" has no extension and gives an empty string.
std::string lowerCaseExtension(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return lowerCase(path.substr(dot));
}

// libsndfile's messages end with a full stop; ours go on after them.
std::string sndfileMessage(SNDFILE* file)
{
    // With a null file, libsndfile gives the reason for the last failed open instead of the state
    // of one handle.
    std::string message = sf_strerror(file);
    while (!message.empty() && (message.back() == '.' || message.back() == '\n'))
        message.pop_back();
    return message;
}

// libsndfile keeps the reason an open failed in one variable for the whole
// process: files opened by parallel renders take turns, so that each reads
// its own reason. Throws a failure "PREFIX: REASON" when the open fails.
SNDFILE* openSoundFile(int fd, int mode, SF_INFO& info, int closeDescriptor, const std::string& prefix)
{
    static std::mutex openLock;
    const std::lock_guard lock(openLock);
    SNDFILE* file = sf_open_fd(fd, mode, &info, closeDescriptor);
    // The reason is read while the lock is still held, because another thread's open could replace
    // it.
    if (file == nullptr)
        throw failure(prefix + ": " + sndfileMessage(nullptr));
    return file;
}

std::string majorTypeName(int format)
{
    SF_FORMAT_INFO formatInfo{};
    formatInfo.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &formatInfo, sizeof formatInfo) == 0 &&
        formatInfo.name != nullptr)
        return formatInfo.name;
    return "unknown";
}

// libsndfile gives every four-channel extensible WAV or RF64 header the
// speaker mask of a quad layout. AmbiX channels are no speakers: the mask is
// set to 0 in the finished file's fmt chunk, found among the first chunks.
// False when the header cannot be read or written.
bool clearSpeakerMask(int fd)
{
    unsigned char header[512];
    // pread and pwrite take their own offsets, so the descriptor's file position stays where it
    // was. The first 12 bytes are the RIFF or RF64 id, a size and "WAVE"; chunks start after them.
    const ssize_t got = ::pread(fd, header, sizeof header, 0);
    if (got < 12)
        return false;
    for (std::size_t at = 12; at + 8 <= static_cast<std::size_t>(got);) {
        const std::uint32_t size = static_cast<std::uint32_t>(header[at + 4] | header[at + 5] << 8 |
                                                              header[at + 6] << 16 | header[at + 7] << 24);
        if (std::memcmp(header + at, "fmt ", 4) == 0) {
            // The mask lies 20 bytes into the chunk's data, after its 8-byte id and size. For a
            // fmt chunk at 12 that is byte 40.
            const std::size_t mask = at + 8 + 20;
            // The format tag is little-endian, so FE FF is 0xFFFE, the extensible tag. An
            // extensible chunk needs at least 24 bytes of data to reach the end of the mask.
            if (size < 24 || mask + 4 > static_cast<std::size_t>(got) || header[at + 8] != 0xFE ||
                header[at + 9] != 0xFF)
                return true; // not extensible: no mask to clear
            const unsigned char zeros[4] = {};
            return ::pwrite(fd, zeros, sizeof zeros, static_cast<off_t>(mask)) == 4;
        }
        // Chunks are padded to an even length that their size does not count: a size of 5 moves on
        // by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return false;
}

} // namespace

// The extension picks the container and the encoding picks the subtype; libsndfile then judges the
// pair. A path ending in .amb turns FuMa on even when the caller passed false.
OutputFormat chooseOutputFormat(const std::string& path, SampleEncoding encoding, bool fuma)
{
    const std::string extension = lowerCaseExtension(path);
    OutputFormat format;
    format.fuma = fuma;
    int container = 0;
    if (extension == ".wav") {
        container = fuma ? SF_FORMAT_WAVEX : SF_FORMAT_RF64;
    } else if (extension == ".amb") {
        container = SF_FORMAT_WAVEX;
        format.fuma = true;
    } else if (extension == ".w64") {
        container = SF_FORMAT_W64;
    } else if (extension == ".aif" || extension == ".aiff") {
        container = SF_FORMAT_AIFF;
    } else if (extension == ".flac") {
        container = SF_FORMAT_FLAC;
    } else if (extension == ".caf") {
        container = SF_FORMAT_CAF;
    } else {
        throw usageError("cannot tell the file type of " + path +
                         " (give it .wav, .w64, .aif, .aiff, .flac, .caf or .amb)");
    }
    // Only the WAVEX container carries the flag, so FuMa in a .caf or .flac sets fuma but leaves
    // this false.
    format.bFormatFlag = container == SF_FORMAT_WAVEX;

    int subtype = SF_FORMAT_FLOAT;
    switch (encoding) {
    case SampleEncoding::Default:
        // FLAC has no floating-point samples, so its default is 24-bit.
        subtype = container == SF_FORMAT_FLAC ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
        break;
    case SampleEncoding::Float: subtype = SF_FORMAT_FLOAT; break;
    case SampleEncoding::Double: subtype = SF_FORMAT_DOUBLE; break;
    case SampleEncoding::Pcm16: subtype = SF_FORMAT_PCM_16; break;
    case SampleEncoding::Pcm24: subtype = SF_FORMAT_PCM_24; break;
    case SampleEncoding::Pcm32: subtype = SF_FORMAT_PCM_32; break;
    }
    format.sndfileFormat = container | subtype;
    format.integer = subtype != SF_FORMAT_FLOAT && subtype != SF_FORMAT_DOUBLE;
    const int sampleBytes = subtype == SF_FORMAT_PCM_16 ? 2 : subtype == SF_FORMAT_PCM_24 ? 3
                            : subtype == SF_FORMAT_DOUBLE ? 8 : 4;
    // For example, 24-bit samples give 4 * 3 = 12 bytes per frame, and float gives 16.
    format.bytesPerFrame = 4 * sampleBytes;
    if (container == SF_FORMAT_WAVEX || container == SF_FORMAT_AIFF)
        format.maxBytes = std::int64_t{0xFFFFFFFF};

    // Rate and channel count are filled in because the check looks at the whole description. The
    // rate here serves only the check; the real one reaches the OutputFile constructor.
    SF_INFO probe{};
    probe.samplerate = 44100;
    probe.channels = 4;
    probe.format = format.sndfileFormat;
    if (!sf_format_check(&probe))
        throw usageError(container == SF_FORMAT_FLAC
                             ? "FLAC holds integer samples of up to 24 bits: use --format pcm16 or pcm24"
                             : "the file type of " + path + " cannot hold that --format");
    return format;
}

InputFile::InputFile(const std::string& inputPath) : path(inputPath)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw failure("cannot read " + path + ": " + std::strerror(errno));
    struct stat status {};
    // Opening a folder read-only succeeds, so it has to be recognised here to get a clear message.
    // The descriptor is still ours at this point and is closed by hand.
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(fd);
        throw failure("cannot read " + path + ": it is a folder");
    }
    // sf_open_fd closes the descriptor itself when it fails.
    file = openSoundFile(fd, SFM_READ, info, SF_TRUE, "cannot read " + path + " as audio");
    const int type = info.format & SF_FORMAT_TYPEMASK;
    // RF64 is the WAV of more than 4 GiB, as the tool writes one itself.
    if (type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX && type != SF_FORMAT_RF64 && type != SF_FORMAT_W64 &&
        type != SF_FORMAT_AIFF && type != SF_FORMAT_FLAC && type != SF_FORMAT_CAF) {
        const std::string name = majorTypeName(info.format);
        // A constructor that throws never gets its destructor run, so the handle is closed here,
        // and the descriptor with it.
        sf_close(file);
        file = nullptr;
        throw failure(path + " is in " + name + " format; WAV, W64, AIFF, FLAC or CAF is expected");
    }
}

InputFile::~InputFile()
{
    if (file != nullptr)
        sf_close(file);
}

namespace {

// The speakers of a WAVE_FORMAT_EXTENSIBLE channel mask, bit by bit.
const char* const kSpeakerNames[18] = {
    "front left", "front right", "front centre", "LFE", "back left", "back right",
    "front left of centre", "front right of centre", "back centre", "side left", "side right",
    "top centre", "top front left", "top front centre", "top front right", "top back left",
    "top back centre", "top back right"};

// The channel mask of a WAVE_FORMAT_EXTENSIBLE header, read from its fmt
// chunk: libsndfile reports a speaker layout even for a mask of 0, which
// names no speakers (as an Ambisonic file's should).
std::uint32_t channelMask(SNDFILE* file)
{
    SF_CHUNK_INFO wanted{};
    std::strcpy(wanted.id, "fmt ");
    wanted.id_size = 4;
    SF_CHUNK_ITERATOR* chunk = sf_get_chunk_iterator(file, &wanted);
    SF_CHUNK_INFO format{};
    if (chunk == nullptr || sf_get_chunk_size(chunk, &format) != SF_ERR_NO_ERROR || format.datalen < 24)
        return 0;
    // The size check above ensures that bytes 20 to 23, the mask, exist. The buffer has to be in
    // place before libsndfile is asked to fill it.
    std::vector<unsigned char> bytes(format.datalen);
    format.data = bytes.data();
    if (sf_get_chunk_data(chunk, &format) != SF_ERR_NO_ERROR)
        return 0;
    const bool extensible = bytes[0] == 0xFE && bytes[1] == 0xFF;
    return extensible ? static_cast<std::uint32_t>(bytes[20] | bytes[21] << 8 | bytes[22] << 16 | bytes[23] << 24)
                      : 0;
}

int bytesPerSample(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0; // compressed: no fixed size
    }
}

} // namespace

std::vector<std::string> InputFile::oddities() const
{
    std::vector<std::string> found;
    if (info.frames == 0)
        found.push_back("has no audio frames: rendering the tail of silence only");

    // libsndfile shortens a WAV's frame count to what the file holds; the
    // data chunk's own size says what it was meant to hold.
    const int type = info.format & SF_FORMAT_TYPEMASK;
    const int sampleBytes = bytesPerSample(info.format);
    // The sample size must be above 0 because it is a divisor below; compressed encodings give 0
    // and are skipped.
    if ((type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX) && sampleBytes > 0) {
        SF_CHUNK_INFO wanted{};
        std::strcpy(wanted.id, "data");
        wanted.id_size = 4;
        if (SF_CHUNK_ITERATOR* chunk = sf_get_chunk_iterator(file, &wanted)) {
            SF_CHUNK_INFO data{};
            if (sf_get_chunk_size(chunk, &data) == SF_ERR_NO_ERROR) {
                // With four 16-bit channels a frame takes 8 bytes, so a data chunk of 8000 bytes
                // declares 1000 frames. If libsndfile counts 600, the file is reported as cut
                // short.
                const std::int64_t declared =
                    static_cast<std::int64_t>(data.datalen) / (sampleBytes * info.channels);
                if (declared > info.frames)
                    found.push_back("is cut short: its header promises " + std::to_string(declared) +
                                    " frames, the file holds " + std::to_string(info.frames) +
                                    "; rendering those");
            }
        }
    }

    return found;
}

std::string InputFile::speakerNames() const
{
    const int type = info.format & SF_FORMAT_TYPEMASK;
    // Other containers count as mask 0 and so give an empty result. A mask of 0x33 has bits 0, 1,
    // 4 and 5 set: front left, front right, back left, back right.
    const std::uint32_t mask = type == SF_FORMAT_WAVEX ? channelMask(file) : 0;
    std::string names;
    for (int bit = 0; bit < 18; ++bit)
        if (mask & (std::uint32_t{1} << bit))
            names.append(names.empty() ? "" : ", ").append(kSpeakerNames[bit]);
    return names;
}

bool InputFile::hasBFormatFlag() const
{
    return sf_command(file, SFC_WAVEX_GET_AMBISONIC, nullptr, 0) == SF_AMBISONIC_B_FORMAT;
}

// The buffer must hold frames times channels() floats, since the count is in frames and not
// samples.
std::size_t InputFile::read(float* interleaved, std::size_t frames)
{
    const sf_count_t got = sf_readf_float(file, interleaved, static_cast<sf_count_t>(frames));
    // A short count can mean the end of the file or a failure; only the handle's error state tells
    // them apart.
    if (got < 0 || (got < static_cast<sf_count_t>(frames) && sf_error(file) != SF_ERR_NO_ERROR))
        throw failure("cannot read " + path + ": " + sndfileMessage(file));
    totalRead += got;
    return static_cast<std::size_t>(got);
}

OutputFile::OutputFile(AtomicOutputFile& target, const OutputFormat& format, int sampleRate)
    : path(target.destinationPath()), descriptor(target.descriptor()),
      speakerMaskToClear((format.sndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 4;
    info.format = format.sndfileFormat;
    // SF_FALSE leaves the descriptor open when libsndfile closes its handle, so close() can still
    // patch the header and the target can still commit.
    file = openSoundFile(target.descriptor(), SFM_WRITE, info, SF_FALSE, "cannot write " + path);
    // Integer outputs clip instead of wrapping round when the reverb is loud.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // This has to be set before the first audio is written.
    if ((format.sndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64)
        sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    if (format.bFormatFlag &&
        sf_command(file, SFC_WAVEX_SET_AMBISONIC, nullptr, SF_AMBISONIC_B_FORMAT) !=
            SF_AMBISONIC_B_FORMAT) {
        sf_close(file);
        file = nullptr;
        throw failure("cannot mark " + path + " as Ambisonic B-format");
    }
}

OutputFile::~OutputFile()
{
    // Reached with an open handle when a render stops before close(), for instance because write()
    // threw. Errors are ignored here, as a destructor should not throw.
    if (file != nullptr)
        sf_close(file);
}

void OutputFile::write(const float* interleaved, std::size_t frames)
{
    const sf_count_t written = sf_writef_float(file, interleaved, static_cast<sf_count_t>(frames));
    // Any short count is a failure. libsndfile may set no error for it, so the message then gives
    // both counts instead.
    if (written != static_cast<sf_count_t>(frames))
        throw failure("cannot write " + path + ": " +
                      (sf_error(file) != SF_ERR_NO_ERROR
                           ? sndfileMessage(file)
                           : "libsndfile took " + std::to_string(written) + " of " + std::to_string(frames) +
                                 " frames and gave no reason"));
}

void OutputFile::close()
{
    SNDFILE* closing = file;
    // Cleared first so that a throw below cannot make the destructor close the handle a second
    // time. It also means that close() may be called only once and write() not after it.
    file = nullptr;
    sf_write_sync(closing);
    const int error = sf_error(closing);
    // The text is copied now because the handle is gone after sf_close.
    const std::string message = error == SF_ERR_NO_ERROR ? "" : sndfileMessage(closing);
    // sf_close stands first in the condition so that it runs even when an earlier error is already
    // known.
    if (sf_close(closing) != 0 || error != SF_ERR_NO_ERROR)
        throw failure("cannot write " + path + ": " + (message.empty() ? "closing failed" : message));
    // This waits until after sf_close, which writes the final header and would otherwise put the
    // mask back.
    if (speakerMaskToClear && !clearSpeakerMask(descriptor))
        throw failure("cannot write " + path + ": the channel mask in its header cannot be cleared");
}

} // namespace halvorin::render
