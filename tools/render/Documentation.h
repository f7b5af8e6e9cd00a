#pragma once

#include <span>
#include <string>
#include <string_view>

namespace halvorin::render {

// What halvorin-render says about itself: the one source of both --help and
// the manual page, so that the two cannot tell different stories. An option
// is added by one row in kOptions (and its handling in the parser, which
// accepts only the spellings listed here).

// One option: its spellings, the name of the value it takes (empty for a
// flag), and one paragraph saying what it does.
struct OptionDescription {
    std::string_view name;  // "--jobs"
    std::string_view alias; // "-j", or empty
    std::string_view value; // "N", or empty when the option takes no value
    std::string_view text;
};

// One exit status and what it means.
struct ExitStatus {
    std::string_view code;
    std::string_view meaning;
};

// The ways to call the tool, each without the program's name.
std::span<const std::string_view> synopsis();
// Paragraphs: what the tool does, its inputs and outputs.
std::span<const std::string_view> description();
std::span<const OptionDescription> options();
std::span<const ExitStatus> exitStatuses();
// What a signal does to a run, after the exit statuses.
std::string_view signalNote();

// The option spelt exactly so (a name or an alias), or null.
const OptionDescription* findOption(std::string_view spelling);

// "--jobs N, -j N", "--quiet, -q", "--set NAME=VALUE": how the option is
// written, as --help shows it.
std::string optionHeading(const OptionDescription& option);

// The text --help prints.
std::string usageText();

} // namespace halvorin::render
