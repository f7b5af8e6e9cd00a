/*
 * Holds the wording of halvorin-render's command line as constant tables and lays it out as the
 * --help text. The accessors hand the tables out as views, so the manual page is built from the
 * same rows that usageText prints. usageText goes from the synopsis through description and
 * options to the exit statuses; it sends paragraphs through appendWrapped, which asks lineEnd
 * where a line stops. optionHeading builds the left column of the option list, and findOption
 * searches the same option table. The tables are constant, so the functions can be called in any
 * order.
 */
#include "Documentation.h"

#include <algorithm>

namespace halvorin::render {

namespace {

// usageText puts the program's name in front of each form and the manual page adds it in bold, so
// a form that carried the name itself would show it twice.
constexpr std::string_view kSynopsis[] = {
    "[OPTIONS] INPUT OUTPUT",
    "[OPTIONS] INPUT... --output-dir DIR [-j N]",
    "--impulse [OPTIONS] [OUTPUT]",
    "--list [--preset NAME] [--set NAME=VALUE]...",
};

// Adjacent literals with no comma between them join into one element, so these four make a single
// paragraph. Each piece but the last has to end in a space, and a comma between two of them would
// start a new paragraph.
constexpr std::string_view kDescription[] = {
    "Runs a first-order Ambisonic file (AmbiX: channels W, Y, Z, X, SN3D) through the Halvorin 2 "
    "plug-in, loaded the way a host loads it, and writes the result. Input: WAV (RF64 too), W64, "
    "AIFF, FLAC or CAF. The output's type follows its extension (.wav .w64 .aif .aiff .flac .caf "
    ".amb) and its rate is the input's.",
};

// Rows appear in --help and in the manual in this order. An empty second field means no alias and
// an empty third a flag; optionHeading leaves both out. The text stays plain here, since
// appendWrapped breaks it into lines and manualText escapes it for the manual. Double quotes have
// to come in pairs, or lineEnd takes the words after the odd one for a quoted example.
constexpr OptionDescription kOptions[] = {
    {"--set", "", "NAME=VALUE",
     "set a parameter before rendering, as its display shows it; NAME as --list shows it (any "
     "case) or its index. VALUE is a number in the display's terms, its unit optional (-6dB, "
     "\"0 dB\", -6, 50%, 50, \"Room size=0.84\"), -oo, or a word (Freeze, \"W Reverb\"). The level "
     "or value is exact, not cut to the display's four characters."},
    {"--set-host", "", "NAME=VALUE",
     "set a parameter to the host value VALUE, 0..1, the number automation stores. --set and "
     "--set-host are repeatable; later ones win."},
    {"--preset", "", "NAME", "a factory preset (see --list), applied before any --set"},
    {"--list", "", "",
     "print each parameter's index, name, label, host value, true value and display, after any "
     "--preset and --set, what --set takes for each, and the factory presets; then exit"},
    {"--mono", "", "", "INPUT has one channel: an omnidirectional source in W"},
    {"--mono-direction", "", "AZ,EL",
     "INPUT has one channel: a plane wave from azimuth AZ (to the left of the front) and "
     "elevation EL, in degrees"},
    {"--fuma", "", "",
     "INPUT is FuMa B-format (W, X, Y, Z; W at -3 dB) even without the B-format flag; the output "
     "is FuMa too. A file named .amb is FuMa, flagged or not."},
    {"--ambix", "", "", "INPUT is AmbiX, even when named .amb or flagged FuMa"},
    {"--impulse", "", "", "render the impulse response: a unit impulse in W"},
    {"--impulse-direction", "", "AZ,EL",
     "a plane-wave impulse from azimuth AZ (to the left of the front) and elevation EL (up), in "
     "degrees"},
    {"--rate", "", "HZ",
     "the sample rate of an --impulse render (default 44100, the rate the reverb is tuned for)"},
    {"--tuning", "", "plugin|resample",
     "plugin (default): the plug-in at the file's rate, as hosts run it; it is tuned for 44.1 kHz, "
     "so at other rates the room scales with the rate. resample: the plug-in at 44.1 kHz, the "
     "audio converted there and back (libsoxr, high quality, lined up sample for sample): the room "
     "of 44.1 kHz at any rate"},
    {"--tail", "", "auto|SECONDS",
     "how long the reverb rings out after the input: auto (default) until every channel has "
     "stayed below -90 dBFS for 100 ms, at most 60 s; or a fixed length"},
    {"--block", "", "FRAMES", "frames per process call (default 512)"},
    {"--format", "", "ENCODING",
     "float (default; 24-bit for FLAC), double, pcm16, pcm24 or pcm32. Integer samples louder "
     "than full scale clip, and the tool says how many."},
    {"--plot", "", "FILE.png",
     "picture of the reverb at these settings and rate: the impulse response's energy decay per "
     "channel, and its decay times per octave band, 125 Hz to 8 kHz (T30 and EDT); the figures "
     "print on stdout as well (needs gnuplot)"},
    {"--output-dir", "", "DIR", "with several inputs: write each into DIR under its own name"},
    {"--jobs", "-j", "N", "render N files at once (default: one per core)"},
    {"--plugin", "", "PATH",
     "the plug-in library (default: Halvorin2.so beside the tool, ../plugin/ from the build tree, "
     "../lib/vst/ from an install prefix, then each folder of VST_PATH, ~/.vst, ~/.lxvst, "
     "/usr/local/lib/vst, /usr/lib/vst, /usr/local/lib/lxvst, /usr/lib/lxvst)"},
    {"--overwrite", "-y", "",
     "replace an output or plot file that exists already; without it the tool refuses before "
     "rendering"},
    {"--quiet", "-q", "",
     "no progress bar and no notes on stderr (warnings and clipping reports still appear)"},
    {"--version", "", "", "the tool's version"},
    {"--help", "-h", "", "this text"},
};

// The meanings carry no closing full stop, because usageText strings them together with semicolons
// and ends the last one itself.
constexpr ExitStatus kExitStatuses[] = {
    {"0", "done"},
    {"1", "any other failure (with several inputs: any file failed; the others are still rendered)"},
    {"2", "a mistake on the command line, or an output that exists already without --overwrite "
          "(with several inputs: every file that failed was refused so)"},
};

// Ctrl-C sends SIGINT, number 2, hence 128 + 2 = 130; SIGTERM, number 15, gives 143 in the same
// way.
constexpr std::string_view kSignalNote =
    "Ended by SIGINT, SIGTERM or SIGHUP, the tool removes its temporary files and dies of that "
    "signal, so a shell reports 128 + its number (130 for Ctrl-C).";

// --help's layout: option headings from column 3, their text from column 24,
// lines of at most 79 characters.
constexpr std::size_t kHeadingIndent = 2;
// Counted from zero, as the number of characters before the text, which leaves 79 - 23 = 56
// characters for the text on each line.
constexpr std::size_t kTextColumn = 23;
constexpr std::size_t kLineWidth = 79;

// Where the line that starts at `start` ends: at the last space within
// `room` characters, or the first one after when a word is longer. Only
// spaces outside double quotes count, so an example such as "0 dB" stays
// whole.
std::size_t lineEnd(std::string_view text, std::size_t start, std::size_t room)
{
    // The rest fits, so no space has to be found; this is also how the last line of a paragraph
    // normally ends.
    if (text.size() - start <= room)
        return text.size();
    std::size_t end = std::string_view::npos;
    // Starting outside quotes is right for every line of a paragraph, since a line is broken only
    // at a space outside them.
    bool quoted = false;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == ' ' && !quoted) {
            // A space at offset `room` exactly still counts, as the line stops before it. With
            // room 5, "ab cd ef" has spaces at 2 and 5, and the line becomes "ab cd".
            if (i - start > room && end != std::string_view::npos)
                break;
            // Reached beyond `room` only when no earlier space was found: with room 5, "abcdefgh
            // ij" breaks at 8, after the overlong word.
            end = i;
            if (i - start > room)
                break;
        }
    }
    // Without a usable space the whole rest becomes one line, however long, rather than being cut
    // inside a word or a quoted example.
    return end == std::string_view::npos ? text.size() : end;
}

// Appends `text` as lines of at most kLineWidth characters where its words
// allow, the first continuing a line already `column` characters long, the
// others indented by `indent`.
void appendWrapped(std::string& out, std::string_view text, std::size_t column, std::size_t indent)
{
    std::size_t start = 0;
    while (start < text.size()) {
        // `column` must not exceed kLineWidth: the subtraction is unsigned and would wrap to a
        // huge room, which turns wrapping off.
        const std::size_t end = lineEnd(text, start, kLineWidth - column);
        out.append(text.substr(start, end - start)).append("\n");
        // Steps over the space at the break, so the next line does not begin with it; the minimum
        // keeps `start` within the text when the line ended at its end.
        start = std::min(end + 1, text.size());
        // Indents only when more text follows, so the paragraph ends in a bare newline. An empty
        // text adds nothing at all, not even that newline.
        if (start < text.size()) {
            out.append(indent, ' ');
            column = indent;
        }
    }
}

} // namespace

// These views point into arrays that live as long as the program, so callers may keep them without
// copying.
std::span<const std::string_view> synopsis() { return kSynopsis; }
std::span<const std::string_view> description() { return kDescription; }
std::span<const OptionDescription> options() { return kOptions; }
std::span<const ExitStatus> exitStatuses() { return kExitStatuses; }
std::string_view signalNote() { return kSignalNote; }

const OptionDescription* findOption(std::string_view spelling)
{
    const auto matches = [&](const OptionDescription& option) {
        // The test for an empty alias keeps an empty spelling from matching the first option
        // without one; such a spelling yields null.
        return option.name == spelling || (!option.alias.empty() && option.alias == spelling);
    };
    const auto found = std::find_if(std::begin(kOptions), std::end(kOptions), matches);
    return found == std::end(kOptions) ? nullptr : found;
}

std::string optionHeading(const OptionDescription& option)
{
    // The value's name is repeated after the alias, so both spellings read as they are typed:
    // "--jobs N, -j N".
    const auto spelt = [&](std::string_view spelling) {
        std::string text(spelling);
        if (!option.value.empty())
            text.append(" ").append(option.value);
        return text;
    };
    std::string heading = spelt(option.name);
    if (!option.alias.empty())
        heading.append(", ").append(spelt(option.alias));
    return heading;
}

std::string usageText()
{
    std::string text;
    // The seven spaces are as wide as "Usage: ", which lines the later forms up under the first.
    for (std::size_t i = 0; i < std::size(kSynopsis); ++i)
        text.append(i == 0 ? "Usage: " : "       ")
            .append("halvorin-render ")
            .append(kSynopsis[i])
            .append("\n");
    for (const std::string_view paragraph : kDescription) {
        text.append("\n");
        appendWrapped(text, paragraph, 0, 0);
    }
    text.append("\n");
    for (const OptionDescription& option : kOptions) {
        const std::string heading = std::string(kHeadingIndent, ' ') + optionHeading(option);
        text.append(heading);
        // The text shares the heading's line only if at least two spaces remain between them, so a
        // heading may have up to 21 characters. "  --jobs N, -j N" has 16 and gets 7 spaces; "
        // --mono-direction AZ,EL" has 24, and its text starts on the next line.
        if (heading.size() + 1 < kTextColumn) {
            text.append(kTextColumn - heading.size(), ' ');
        } else {
            text.append("\n").append(kTextColumn, ' ');
        }
        appendWrapped(text, option.text, kTextColumn, kTextColumn);
    }
    std::string exits = "Exit status:";
    for (const ExitStatus& status : kExitStatuses)
        exits.append(" ").append(status.code).append(" ").append(status.meaning).append(";");
    // Turns the semicolon after the last status into the full stop of the sentence.
    exits.back() = '.';
    text.append("\n");
    appendWrapped(text, exits, 0, 0);
    appendWrapped(text, kSignalNote, 0, 0);
    return text;
}

} // namespace halvorin::render
