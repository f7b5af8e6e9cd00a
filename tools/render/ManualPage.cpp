/*
 * Builds the tool's manual page as roff source in one string. The synopsis, description, options
 * and exit statuses come from the tables that --help prints; the longer explanations, environment,
 * files and examples are kept here. The parameter section is read from a newly loaded plug-in, so
 * manualPage needs a library that loads and whose parameters are known. Plain text passes through
 * manualText on its way into the page, while font changes are added around the escaped text.
 */
#include "ManualPage.h"

#include "Documentation.h"
#include "ParameterText.h"
#include "PluginHost.h"

#include "FactoryPresets.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace halvorin::render {

namespace {

// What only the manual says: the longer story behind the options.
constexpr std::string_view kMoreDescription[] = {
    "A mono file (--mono) becomes an omnidirectional source in W, or with --mono-direction a plane "
    "wave from that direction. A FuMa file (see --fuma) is converted to AmbiX on the way in and "
    "back on the way out. A file that is cut short, has no frames or names speakers in its "
    "channel mask gets a warning saying what was assumed, and renders.",
    "The output is 32-bit float, except FLAC, which holds no float samples and is written as "
    "24-bit; --format picks another encoding. An integer output that clips is reported on stderr "
    "(even with --quiet): how many samples, in which channels, and the peak in dBFS. A .wav "
    "becomes RF64 when it outgrows 4 GiB; AIFF and .amb refuse up front an output that could "
    "outgrow their 4 GiB.",
    "The reverb is tuned for 44.1 kHz and its delays are counted in samples, so at other rates it "
    "is shorter and brighter unless --tuning resample renders it at 44.1 kHz; the tool warns "
    "when a file is not at 44.1 kHz. On a terminal a progress bar shows the time left, and every "
    "render prints the parameters it set.",
};

// What --set takes in general is its option's text; here, per parameter.
constexpr std::string_view kParametersIntro =
    "The parameters, as the plug-in names them (NAME in --set and --set-host; any letter case, or "
    "the index), with a fresh instance's value and display, and what --set takes for each:";

// `what` is set as a paragraph and `command` as an indented line below it that is not refilled.
struct Example {
    std::string_view what;
    std::string_view command;
};

// The commands are written as typed in a shell, with quotes around a setting that contains spaces;
// manualText leaves those quotes as they are.
constexpr Example kExamples[] = {
    {"Reverberate a file with less damping and the dry signal at unity gain:",
     "halvorin-render --set \"Damping=30%\" --set \"Dry level=0 dB\" in.wav out.wav"},
    {"A factory preset, one parameter changed:",
     "halvorin-render --preset \"Large Hall\" --set \"Wet level=-6 dB\" in.wav out.wav"},
    {"The impulse response of a sound from the left, with a picture of each channel's energy "
     "decay and its decay times per octave band (also printed as text):",
     "halvorin-render --impulse-direction 90,0 --plot ir.png ir.wav"},
    {"A 48 kHz file with the room of 44.1 kHz, and a picture of that reverb:",
     "halvorin-render --tuning resample --preset \"Large Hall\" --plot hall.png in48k.wav out.wav"},
    {"Many files, four at a time, into out/ under their own names:",
     "halvorin-render -j 4 --output-dir out/ takes/*.wav"},
    {"The parameters, what --set takes for each, and the factory presets:", "halvorin-render --list"},
};

// One row of a tagged list; the section that prints it picks the font of `name`, bold for
// environment variables and italics for files.
struct Entry {
    std::string_view name;
    std::string_view text;
};

constexpr Entry kEnvironment[] = {
    {"VST_PATH", "folders, separated by colons, searched for Halvorin2.so when no --plugin is given "
                 "and none lies beside the tool or in its install prefix"},
    {"HOME", "for ~/.vst and ~/.lxvst, searched after VST_PATH"},
    {"TMPDIR", "the folder in which --plot draws, in a folder halvorin-render.XXXXXX of its own "
               "(default /tmp)"},
};

constexpr Entry kFiles[] = {
    {"/usr/lib/vst/Halvorin2.so",
     "the plug-in that the tool in /usr/bin loads (../lib/vst/ from its folder); --plugin names "
     "the places searched after it"},
    {"INPUT", "read; a 4-channel AmbiX file, or a 1-channel one with --mono or --mono-direction"},
    {"OUTPUT",
     "written through a hidden temporary file beside it, .NAME.XXXXXX, renamed into place only "
     "when complete: an interrupted or failed render leaves any earlier file as it was. An "
     "existing file is replaced only with --overwrite, and one that may not be written is "
     "refused, not replaced. A render killed with SIGKILL can leave the temporary file behind; it "
     "is safe to delete"},
    {"FILE.png", "written by gnuplot for --plot, the same way, through a folder "
                 "halvorin-render.XXXXXX in TMPDIR (or /tmp); if the drawing fails the audio is kept"},
};

// A heading line: the words bold, with `value` in italics after each
// spelling.
std::string optionTag(const OptionDescription& option)
{
    // The escaping has to come before the font marks are added: manualText would turn their
    // backslashes into printed ones. "--jobs" with the value N becomes \fB\-\-jobs\fR \fIN\fR.
    const auto spelt = [&](std::string_view spelling) {
        std::string text = "\\fB" + manualText(spelling) + "\\fR";
        if (!option.value.empty())
            text.append(" \\fI").append(manualText(option.value)).append("\\fR");
        return text;
    };
    std::string tag = spelt(option.name);
    if (!option.alias.empty())
        tag.append(", ").append(spelt(option.alias));
    return tag;
}

// Writes one item of a tagged list: .TP takes the next line as the tag and sets what follows as
// its indented text. `tag` must be finished roff on a single line, while `text` is plain and is
// escaped here.
void tagged(std::ostringstream& out, std::string_view tag, std::string_view text)
{
    out << ".TP\n" << tag << "\n" << manualText(text) << "\n";
}

// Takes plain text; passing finished roff would show its marks to the reader.
void paragraph(std::ostringstream& out, std::string_view text)
{
    out << ".PP\n" << manualText(text) << "\n";
}

void writeParameters(std::ostringstream& out, const std::string& pluginPath)
{
    out << ".SH PARAMETERS\n";
    paragraph(out, kParametersIntro);
    // No setting is applied to this instance, so the values read below are the plug-in's defaults.
    PluginHost fresh(pluginPath);
    for (int i = 0; i < fresh.parameterCount(); ++i) {
        // A parameter without a known setting stops the whole page with an exception, so no manual
        // is made that describes some other plug-in.
        const auto setting = knownSetting(fresh, i);
        if (!setting)
            throw std::runtime_error(pluginPath + " is not the plug-in this manual describes");
        // The display cuts its number to four characters; it is shown where
        // that makes it read other than the value.
        const std::string value = shownValue(*setting, fresh.parameter(i));
        const std::string display = displayWithUnit(fresh, i);
        // The displayed form is added only where it differs from the value, so a tag ends in
        // "default" and the value, or goes on with ", displayed" and the other text.
        const std::string tag = "\\fB" + manualText(fresh.parameterName(i)) + "\\fR (index " +
                                std::to_string(i) + "; default " + manualText(value) +
                                (display == value ? "" : ", displayed " + manualText(display)) + ")";
        tagged(out, tag, acceptedText(*setting));
    }
    out << ".SH FACTORY PRESETS\n";
    // The number is taken from the first preset, so the table must hold at least one; the sentence
    // follows when parameters are added.
    std::string presets = "--preset NAME sets all " + std::to_string(kFactoryPresets[0].values.size()) +
                          " parameters, before any --set. All are fully wet (dry off), for a send "
                          "or a bus:";
    // Puts commas between the names and "and" before the last: three presets read "A", "B" and
    // "C". The first position is tested before the last, so a single preset would get no "and".
    for (std::size_t i = 0; i < kFactoryPresets.size(); ++i)
        presets.append(i == 0 ? " " : i + 1 == kFactoryPresets.size() ? " and " : ", ")
            .append("\"").append(kFactoryPresets[i].name).append("\"");
    paragraph(out, presets + ".");
}

} // namespace

// Escapes plain text for roff. A hyphen in a word that begins with one becomes \-, which keeps it
// a minus sign that can be copied into a shell; a hyphen inside an ordinary word stays as it is.
// So "--output-dir" turns into \-\-output\-dir, while "24-bit" is unchanged. The text must be a
// single line, as only its first character is checked for starting a roff request.
std::string manualText(std::string_view text)
{
    std::string out;
    // Pretends that a space came before, so that a hyphen at the very start counts as the start of
    // an option.
    char before = ' ';
    bool inOption = false; // a word that starts with a hyphen: every hyphen of it is one
    for (const char c : text) {
        // Brackets, quotes, bars and slashes start a word too, so the minus in "(-6dB" is
        // recognised.
        const bool startsWord = before == ' ' || before == '(' || before == '"' || before == '[' ||
                                before == '|' || before == '/';
        if (startsWord)
            inOption = c == '-';
        else if (c == ' ')
            inOption = false;
        // \e prints a backslash; a bare one would start an escape sequence.
        if (c == '\\')
            out.append("\\e");
        else if (c == '-' && inOption)
            out.append("\\-");
        else
            out.push_back(c);
        // Remembers the source character, not its escaped form, since the word test works on the
        // plain text.
        before = c;
    }
    // roff takes a line that begins with a full stop or an apostrophe as a request and would not
    // print it. The zero-width \& in front makes it text, so ".wav" becomes \&.wav.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

std::string manualPage(const std::string& pluginPath, std::string_view version)
{
    // The page is collected in memory and returned at the end, so an exception from the plug-in
    // section leaves the caller without half a page.
    std::ostringstream out;
    // The version stands inside a quoted argument and manualText passes double quotes through, so
    // it must not contain one.
    out << ".TH HALVORIN\\-RENDER 1 \"\" \"halvorin-render " << manualText(version)
        << "\" \"User Commands\"\n"
        // No hyphenation: it would split paths and option names.
        << ".nh\n"
        << ".SH NAME\n"
        << "halvorin\\-render \\- render first-order Ambisonic audio through the Halvorin 2 reverb\n"
        << ".SH SYNOPSIS\n";
    // Each form gets a paragraph of its own, as roff would otherwise run them together into one.
    for (const std::string_view form : synopsis())
        out << ".PP\n\\fBhalvorin\\-render\\fR " << manualText(form) << "\n";

    out << ".SH DESCRIPTION\n";
    // The shared paragraphs come first, because those kept for the manual build on them.
    for (const std::string_view text : description())
        paragraph(out, text);
    for (const std::string_view text : kMoreDescription)
        paragraph(out, text);

    out << ".SH OPTIONS\n";
    for (const OptionDescription& option : options())
        tagged(out, optionTag(option), option.text);

    writeParameters(out, pluginPath);

    out << ".SH EXIT STATUS\n";
    // The codes go in unescaped, which suits plain digits.
    for (const ExitStatus& status : exitStatuses())
        tagged(out, "\\fB" + std::string(status.code) + "\\fR", status.meaning);
    paragraph(out, signalNote());

    out << ".SH ENVIRONMENT\n";
    for (const Entry& entry : kEnvironment)
        tagged(out, "\\fB" + manualText(entry.name) + "\\fR", entry.text);
    out << ".SH FILES\n";
    for (const Entry& entry : kFiles)
        tagged(out, "\\fI" + manualText(entry.name) + "\\fR", entry.text);

    out << ".SH EXAMPLES\n";
    // .EX and .EE switch line filling off and on again, which keeps a command as written; .RS and
    // .RE indent it and must stay paired, or the next example would be indented further.
    for (const Example& example : kExamples)
        out << ".PP\n" << manualText(example.what) << "\n.PP\n.RS\n.EX\n" << manualText(example.command)
            << "\n.EE\n.RE\n";
    // .BR alternates bold and roman and joins its arguments without a space, giving "gnuplot(1),".
    // The last entry has no comma.
    out << ".SH SEE ALSO\n"
        << ".BR gnuplot (1),\n"
        << ".BR lv2apply (1)\n";
    return out.str();
}

} // namespace halvorin::render
