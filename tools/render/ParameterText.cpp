#include "ParameterText.h"

#include "CommandLine.h"
#include "LetterCase.h"
#include "ToolError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace halvorin::render {
namespace {

constexpr int kMaxDecimals = 5; // host values tried: k / 10^d for d = 0..5
constexpr int kSweepSteps = 200;

// Letter case and runs of spaces ignored, leading and trailing spaces dropped.
std::string normalised(const std::string& text)
{
    std::string result;
    for (const char c : lowerCase(text)) {
        if (c == ' ' && (result.empty() || result.back() == ' '))
            continue;
        result.push_back(c);
    }
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

std::string unitOf(const PluginHost& host, int index)
{
    const std::string label = host.parameterLabel(index);
    if (lowerCase(label) == "db")
        return "dB";
    return label == "%" ? "%" : "";
}

// A display with its unit, as a user writes it: "-6.0 dB", "50%".
std::string withUnit(const std::string& display, const std::string& unit)
{
    return display + (unit == "%" ? "" : " ") + unit;
}

// A display read as a number, with its count of decimals; nothing for a word.
struct DisplayNumber {
    double value;
    int decimals;
};

std::optional<DisplayNumber> displayNumber(const std::string& display)
{
    if (display.empty())
        return DisplayNumber{0.0, 0}; // the plug-in writes no digit for 0
    double value = 0.0;
    const char* last = display.data() + display.size();
    const auto [end, error] = std::from_chars(display.data(), last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    const auto dot = display.find('.');
    return DisplayNumber{value, dot == std::string::npos ? 0 : static_cast<int>(display.size() - dot - 1)};
}

bool showsWords(PluginHost& host, int index, std::vector<std::string>& words)
{
    bool anyWord = false;
    for (int k = 0; k <= kSweepSteps; ++k) {
        host.setParameter(index, static_cast<float>(k) / kSweepSteps);
        const std::string display = host.parameterDisplay(index);
        if (display == "-oo" || displayNumber(display))
            continue;
        anyWord = true;
        if (std::find(words.begin(), words.end(), display) == words.end())
            words.push_back(display);
    }
    return anyWord;
}

// What the user wrote after '=': a number with a unit, -oo (with or without
// the unit), or a word.
struct UserValue {
    std::string unit;              // "dB", "%" or empty
    std::optional<double> number;  // with a unit, unless -oo
    std::string text;              // normalised, as typed
};

UserValue parseUserValue(const std::string& text)
{
    UserValue value;
    value.text = normalised(text);
    std::string rest = value.text;
    if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "db") == 0) {
        value.unit = "dB";
        rest.erase(rest.size() - 2);
    } else if (!rest.empty() && rest.back() == '%') {
        value.unit.assign(1, '%');
        rest.pop_back();
    }
    while (!rest.empty() && rest.back() == ' ')
        rest.pop_back();
    if (!value.unit.empty() && rest != "-oo") {
        const auto number = parseNumber(rest);
        if (number && std::isfinite(*number))
            value.number = number;
    }
    if (rest == "-oo")
        value.text = rest;
    return value;
}

// The plug-in truncates its digits, so a display of -6.0 stands for every
// value from -6.0 to just above -6.1: the user's number truncated to the
// display's decimals must give the display's number.
bool numberShows(double number, const DisplayNumber& display)
{
    const double scale = std::pow(10.0, display.decimals);
    const double nudge = number < 0.0 ? -1e-9 : 1e-9; // 0.29 * 100 is 28.999...
    const double truncated = std::trunc(number * scale + nudge) / scale;
    return std::fabs(truncated - display.value) < 0.5 / scale;
}

bool matches(const UserValue& user, const std::string& display)
{
    if (user.text == "-oo")
        return display == "-oo";
    if (user.number) {
        // "-0.0" is a value just below zero: it shows 0 only to a user who
        // writes the minus sign too.
        const bool negative = !user.text.empty() && user.text[0] == '-';
        const auto shown = displayNumber(display);
        return shown && negative == (!display.empty() && display[0] == '-') &&
               numberShows(*user.number, *shown);
    }
    return user.unit.empty() && normalised(display) == user.text;
}

ToolError refusal(PluginHost& host, int index, const std::string& text, const std::string& why)
{
    return usageError("--set " + host.parameterName(index) + "=" + text + ": " + why + "; " +
                      host.parameterName(index) + " takes " +
                      acceptedText(describeDisplays(host, index)));
}

// The magnitude of what the display shows at host value k / steps; nothing
// outside 0..1 or for a word.
std::optional<double> shownMagnitude(PluginHost& host, int index, int k, int steps)
{
    if (k < 0 || k > steps)
        return std::nullopt;
    host.setParameter(index, static_cast<float>(static_cast<double>(k) / steps));
    const auto number = displayNumber(host.parameterDisplay(index));
    return number ? std::optional<double>(std::fabs(number->value)) : std::nullopt;
}

// Of the host values that show the text, the one at the end of their run
// that borders the display nearer zero. The plug-in truncates its digits
// towards zero, so that is where the value is what the display reads: 0.5
// for "50%", not 0.505.
int closestToTheTypedNumber(PluginHost& host, int index, const std::vector<int>& shown, int steps)
{
    const auto below = shownMagnitude(host, index, shown.front() - 1, steps);
    const auto above = shownMagnitude(host, index, shown.back() + 1, steps);
    if (below && (!above || *below < *above))
        return shown.front();
    if (above)
        return shown.back();
    return shown[shown.size() / 2]; // words: the middle of those that show it
}

} // namespace

DisplayRange describeDisplays(PluginHost& host, int index)
{
    DisplayRange range;
    range.unit = unitOf(host, index);
    if (showsWords(host, index, range.words))
        return range;
    range.words.clear();
    host.setParameter(index, 0.0f);
    range.lowest = host.parameterDisplay(index);
    host.setParameter(index, 1.0f);
    range.highest = host.parameterDisplay(index);
    for (std::string* end : {&range.lowest, &range.highest})
        if (end->empty())
            end->assign(1, '0'); // assign, not = "0": GCC 12 warns wrongly of an overlap
    return range;
}

std::string acceptedText(const DisplayRange& range)
{
    if (!range.words.empty()) {
        std::string text = "a host value 0..1 or the words ";
        for (std::size_t i = 0; i < range.words.size(); ++i)
            text.append(i == 0 ? "" : i + 1 == range.words.size() ? " or " : ", ").append(range.words[i]);
        return text;
    }
    if (range.unit.empty())
        return "only a host value 0..1 (its display, " + range.lowest + " to " + range.highest +
               ", has no unit to tell it from one)";
    return "a host value 0..1 or a display from " + withUnit(range.lowest, range.unit) + " to " +
           withUnit(range.highest, range.unit);
}

float hostValueShowing(PluginHost& host, int index, const std::string& text)
{
    const UserValue user = parseUserValue(text);
    const std::string unit = unitOf(host, index);
    if (!user.unit.empty() && user.unit != unit)
        throw refusal(host, index, text, "it shows no " + user.unit);
    if (!user.unit.empty() && !user.number && user.text != "-oo")
        throw refusal(host, index, text, "'" + text + "' is not a number with a unit");
    for (int decimals = 0; decimals <= kMaxDecimals; ++decimals) {
        const int steps = static_cast<int>(std::lround(std::pow(10.0, decimals)));
        std::vector<int> shown;
        for (int k = 0; k <= steps; ++k) {
            if (decimals > 0 && k % 10 == 0)
                continue; // tried with fewer decimals
            host.setParameter(index, static_cast<float>(static_cast<double>(k) / steps));
            if (matches(user, host.parameterDisplay(index)))
                shown.push_back(k);
        }
        if (!shown.empty())
            return static_cast<float>(static_cast<double>(closestToTheTypedNumber(host, index, shown, steps)) /
                                      steps);
    }
    throw refusal(host, index, text, "no host value shows that");
}

std::string displayWithUnit(const PluginHost& host, int index)
{
    std::string display = host.parameterDisplay(index);
    const auto number = displayNumber(display);
    if (display.empty())
        display.assign(1, '0');
    const std::string unit = unitOf(host, index);
    if ((!number && display != "-oo") || unit.empty())
        return display;
    return withUnit(display, unit);
}

} // namespace halvorin::render
