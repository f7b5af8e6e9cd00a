/*
 * Builds the Turtle documents of the LV2 bundle in memory and returns them as strings; nothing
 * here writes a file. The manifest points to the binary and to the other two documents, the
 * plug-in text describes the port groups and ports, and the presets text gives each preset a value
 * per table port. The manifest and the presets text both take a preset's subject from presetUri,
 * so they speak of the same resource. A name that needs escaping, or a preset value that no port
 * value reaches, throws instead of yielding a wrong description.
 */
#include "BundleDescription.h"

#include "FactoryPresets.h"
#include "PluginIdentity.h"
#include "Ports.h"
#include "PresetPortValue.h"

#include <cctype>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

namespace halvorin::lv2 {
namespace {

// Turtle prefixes hold only within their own document, so each of the three texts starts with this
// block. A prefix used by any writer below has to be declared here.
constexpr char kPrefixes[] =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "\n";

// Indexed by ACN channel number, which is why the order is not alphabetical: channel 3 becomes
// in_x, "In X" and pg:ACN3.
constexpr char kChannelLetters[kNumAudioChannels] = {'W', 'Y', 'Z', 'X'};

// Appends rather than concatenating temporaries: GCC 12 warns falsely
// (-Wrestrict) about operator+ on short strings.
std::string joined(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text.append(part);
    return text;
}

std::string uri(std::string_view text)
{
    return joined({"<", text, ">"});
}

std::string pluginUri()
{
    return uri(kPluginUri);
}

std::string groupUri(std::string_view symbol)
{
    return joined({"<", kPluginUri, "#", symbol, ">"});
}

// Names in the table hold no quote or backslash; a Turtle string needs no
// escaping for them.
std::string quoted(std::string_view text)
{
    // Turns that assumption into a check, so that a new name with such a character stops the
    // generation instead of breaking the syntax.
    for (char c : text)
        if (c == '"' || c == '\\' || c == '\n')
            throw std::logic_error("a name needs escaping in Turtle");
    return joined({"\"", text, "\""});
}

// An empty result means the port has no unit, and writeControlPort then leaves the units:unit
// statement out.
std::string_view unitName(PortUnit unit)
{
    switch (unit) {
    case PortUnit::None: return {};
    case PortUnit::Percent: return "units:pc";
    case PortUnit::Decibel: return "units:db";
    case PortUnit::Coefficient: return "units:coef";
    }
    return {};
}

// The direction completes a class name, "Input" giving pg:InputGroup. With fromInput the group
// also names the input group as its source.
void writeGroup(std::ostringstream& out, std::string_view symbol, std::string_view direction,
                std::string_view name, bool fromInput)
{
    out << groupUri(symbol) << "\n"
        << "\ta pg:" << direction << "Group , pg:AmbisonicBH1P1Group ;\n"
        << "\tlv2:symbol " << quoted(symbol) << " ;\n";
    if (fromInput)
        out << "\tpg:source " << groupUri("input") << " ;\n";
    out << "\tlv2:name " << quoted(name) << " .\n\n";
}

void writeAudioPort(std::ostringstream& out, std::uint32_t index, bool input, std::uint32_t channel)
{
    // The last statement ends without " ;" because the caller closes the port's bracket right
    // after it.
    const char letter = kChannelLetters[channel];
    out << "\t\ta lv2:AudioPort , lv2:" << (input ? "Input" : "Output") << "Port ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol \"" << (input ? "in_" : "out_")
        << static_cast<char>(std::tolower(static_cast<unsigned char>(letter))) << "\" ;\n"
        << "\t\tlv2:name \"" << (input ? "In " : "Out ") << letter << "\" ;\n"
        << "\t\tpg:group " << groupUri(input ? "input" : "output") << " ;\n"
        << "\t\tlv2:designation pg:ACN" << channel << "\n";
}

// The labels of the values 0 and 1 of a toggle or an enumeration.
void writeScalePoints(std::ostringstream& out, const std::array<std::string_view, 2>& choices)
{
    // Begins by ending the statement before it, since the port heading leaves its last one open.
    // Every optional part of a control port does the same, so any combination of them stays valid
    // Turtle.
    out << " ;\n\t\tlv2:scalePoint [\n"
        << "\t\t\trdfs:label " << quoted(choices[0]) << " ;\n"
        << "\t\t\trdf:value 0.0\n"
        << "\t\t] , [\n"
        << "\t\t\trdfs:label " << quoted(choices[1]) << " ;\n"
        << "\t\t\trdf:value 1.0\n"
        << "\t\t]";
}

// What every control port states first: its kind, place, names and range.
void writePortHeading(std::ostringstream& out, std::uint32_t index, std::string_view symbol, std::string_view name,
                      float defaultValue, float minimum, float maximum)
{
    out << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol " << quoted(symbol) << " ;\n"
        << "\t\tlv2:name " << quoted(name) << " ;\n"
        << "\t\tlv2:default " << decimalText(defaultValue) << " ;\n"
        << "\t\tlv2:minimum " << decimalText(minimum) << " ;\n"
        << "\t\tlv2:maximum " << decimalText(maximum);
}

void writeControlPort(std::ostringstream& out, std::uint32_t index, const ControlPort& port)
{
    writePortHeading(out, index, port.symbol, port.name, port.defaultValue, port.minimum, port.maximum);
    if (port.kind == PortKind::Toggle)
        out << " ;\n\t\tlv2:portProperty lv2:toggled , lv2:integer";
    if (port.kind == PortKind::Enumeration)
        out << " ;\n\t\tlv2:portProperty lv2:enumeration , lv2:integer";
    // Toggles and enumerations both have just the values 0 and 1, so two labels cover them; a
    // continuous port has none.
    if (port.kind != PortKind::Continuous)
        writeScalePoints(out, settingScale(port.setting).choices);
    if (const std::string_view unit = unitName(port.unit); !unit.empty())
        out << " ;\n\t\tunits:unit " << unit;
    // On a port that carries the decibel figure itself, the minimum stands for silence, which the
    // range alone would not tell a user.
    if (port.scale == PortScale::Shown && settingScale(port.setting).shownAs == ShownAs::Decibel)
        out << " ;\n\t\trdfs:comment \"At " << decimalText(port.minimum) << " dB or below: no signal.\"";
    out << "\n";
}

// The tuning port has a description of its own outside kControlPorts, so its range of 0 to 1 is
// given here.
void writeTuningPort(std::ostringstream& out, std::uint32_t index)
{
    const TuningPortDescription& port = kTuningControl;
    writePortHeading(out, index, port.symbol, port.name, port.defaultValue, 0.0f, 1.0f);
    out << " ;\n\t\tlv2:portProperty lv2:enumeration , lv2:integer";
    writeScalePoints(out, port.choices);
    out << " ;\n\t\trdfs:comment " << quoted(port.comment) << "\n";
}

} // namespace

std::string presetUri(std::string_view name)
{
    std::string slug;
    // The cast to unsigned char matters: std::tolower is undefined for a negative char value.
    for (char c : name)
        slug += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return joined({kPluginUri, ":preset:", slug});
}

std::string manifestTurtle()
{
    std::ostringstream out;
    out << kPrefixes
        << pluginUri() << "\n"
        << "\ta lv2:Plugin ;\n"
        << "\tlv2:binary " << uri(kBinaryName) << " ;\n"
        << "\trdfs:seeAlso " << uri(kPluginTurtleFile) << " .\n";
    // Hosts read the manifest first, so each preset is announced here with its label, and its port
    // values are left to the file named by rdfs:seeAlso.
    for (const FactoryPreset& preset : kFactoryPresets) {
        out << "\n"
            << uri(presetUri(preset.name)) << "\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo " << pluginUri() << " ;\n"
            << "\trdfs:label " << quoted(preset.name) << " ;\n"
            << "\trdfs:seeAlso " << uri(kPresetsTurtleFile) << " .\n";
    }
    return out.str();
}

std::string pluginTurtle()
{
    std::ostringstream out;
    out << kPrefixes;
    // The symbols "input" and "output" become the URI fragments that the audio ports, pg:source,
    // pg:mainInput and pg:mainOutput refer to; change them together.
    writeGroup(out, "input", "Input", "Ambisonic input", false);
    writeGroup(out, "output", "Output", "Ambisonic output", true);
    out << pluginUri() << "\n"
        << "\ta lv2:Plugin , lv2:ReverbPlugin ;\n"
        << "\tdoap:name " << quoted(kPluginName) << " ;\n"
        << "\tdoap:maintainer [\n\t\tfoaf:name " << quoted(kVendorName) << "\n\t] ;\n"
        << "\tlv2:minorVersion " << HALVORIN_VERSION_MINOR << " ;\n"
        << "\tlv2:microVersion " << HALVORIN_VERSION_MICRO << " ;\n"
        << "\trdfs:comment \"A reverb for first-order Ambisonic audio (AmbiX: ACN order W, Y, Z, X; "
           "SN3D). By default it is tuned for 44.1 kHz at every host rate, so that it sounds exactly "
           "as the VST2 edition; at other rates its delays, and with them the room, scale with the "
           "rate. Its Tuning control can make it follow the host rate instead: the same room at "
           "every rate.\" ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable ;\n"
        << "\tpg:mainInput " << groupUri("input") << " ;\n"
        << "\tpg:mainOutput " << groupUri("output") << " ;\n"
        << "\tlv2:port [\n";
    // One index runs through all the loops: inputs 0 to 3, outputs 4 to 7, the table's controls
    // from 8, then tuning. HalvorinLv2::connectPort sorts ports in the same order, so a change in
    // one needs the other.
    std::uint32_t index = 0;
    // Closes one port and opens the next. It can follow every port in the loops because the tuning
    // port comes last and is closed by the final bracket.
    const auto separate = [&] { out << "\t] , [\n"; };
    for (std::uint32_t c = 0; c < kNumAudioChannels; ++c, ++index) {
        writeAudioPort(out, index, true, c);
        separate();
    }
    for (std::uint32_t c = 0; c < kNumAudioChannels; ++c, ++index) {
        writeAudioPort(out, index, false, c);
        separate();
    }
    for (std::uint32_t i = 0; i < kNumControlPorts; ++i, ++index) {
        writeControlPort(out, index, kControlPorts[i]);
        separate();
    }
    writeTuningPort(out, index);
    out << "\t] .\n";
    return out.str();
}

std::string presetsTurtle()
{
    std::ostringstream out;
    out << kPrefixes;
    for (const FactoryPreset& preset : kFactoryPresets) {
        out << uri(presetUri(preset.name)) << "\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo " << pluginUri() << " ;\n"
            << "\trdfs:label " << quoted(preset.name) << " ;\n"
            << "\tlv2:port [\n";
        // Preset values are matched to ports by position, so both tables need the same order. The
        // tuning port is not in the table, and no preset states a value for it.
        for (std::uint32_t i = 0; i < kNumControlPorts; ++i) {
            const ControlPort& port = kControlPorts[i];
            // A preset stores settings, while the file needs port values, so each one is converted
            // back. An empty result ends the whole generation with the preset and port named.
            const std::optional<float> value = portValueFor(port, preset.values[i]);
            if (!value)
                throw std::runtime_error(joined({"preset \"", preset.name, "\": no value of port ",
                                                 port.symbol, " reaches its setting"}));
            out << "\t\tlv2:symbol " << quoted(port.symbol) << " ;\n"
                << "\t\tpset:value " << decimalText(*value) << "\n"
                << (i + 1 < kNumControlPorts ? "\t] , [\n" : "\t] .\n\n");
        }
    }
    return out.str();
}

} // namespace halvorin::lv2
