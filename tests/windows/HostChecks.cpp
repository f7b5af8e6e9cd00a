/*
 * Puts a loaded plug-in through the requests a host makes and logs whether each answer is the
 * expected one. checkPlugin first tries the two exported entry points, then creates one effect and
 * passes it through the remaining checks in turn. Those checks share the effect and its state, so
 * the defaults are read before any parameter is set and the close request comes last. A failed
 * check is logged and the run goes on, except where there is no usable effect.
 */
#include "HostChecks.h"

#include "EffectCalls.h"
#include "ExpectedParameters.h"

#include <string>

namespace {

constexpr int kNumParams = halvorin::expected::kParameterCount;
const auto& kParameters = halvorin::expected::kParameters;

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string parameterWhat(VstInt32 index, const char* what)
{
    return "parameter " + std::to_string(index) + " " + what;
}

void checkEntryPoints(const PluginLibrary& library, CheckLog& log)
{
    const VstPluginMainProc pluginMain = library.entryPoint("VSTPluginMain");
    const VstPluginMainProc legacyMain = library.entryPoint("main");
    log.expect(pluginMain != nullptr, "the library exports VSTPluginMain");
    log.expect(legacyMain != nullptr, "the library exports main");
    // silentHost answers 0 to the version request, and the plug-in must then refuse to create an
    // effect. The null tests are needed because a missing export is only logged above and does not
    // end the function.
    if (pluginMain != nullptr)
        log.expect(pluginMain(silentHost) == nullptr, "VSTPluginMain returns null to a host that answers 0");
    if (legacyMain != nullptr) {
        AEffect* effect = legacyMain(answeringHost);
        // expect returns the condition it was given, so a null pointer or a record with the wrong
        // magic is not sent effClose.
        if (log.expect(effect != nullptr && effect->magic == kEffectMagic, "main creates an effect"))
            log.expect(dispatch(effect, effClose) == 1, "effClose of the effect made by main answers 1");
    }
}

void checkRecord(AEffect* effect, CheckLog& log)
{
    log.expect(effect->numPrograms == 1, "one program");
    log.expect(effect->numParams == kNumParams, "eleven parameters");
    log.expect(effect->numInputs == 4 && effect->numOutputs == 4, "four inputs and four outputs");
    // Equality, not a bit test: one extra flag fails this check.
    log.expect(effect->flags == effFlagsCanReplacing, "flags are effFlagsCanReplacing alone");
    log.expect(effect->uniqueID == vstFourCharacters('H', 'V', 'R', 'N'), "unique id HVRN");
    log.expect(effect->version == 1, "version 1");
    log.expect(effect->initialDelay == 0, "no latency");
    // Floats are compared by their bits here and below, so a value off by one rounding step fails,
    // and so does -0.0 where 0.0 is expected.
    log.expect(bitsOf(effect->ioRatio) == bitsOf(1.0f), "ioRatio 1.0");
    log.expect(effect->object != nullptr, "the record points at its effect object");
    log.expect(effect->dispatcher != nullptr && effect->process != nullptr &&
                   effect->processReplacing != nullptr && effect->processDoubleReplacing != nullptr &&
                   effect->setParameter != nullptr && effect->getParameter != nullptr,
               "every entry of the record is set");
}

void checkIdentity(AEffect* effect, CheckLog& log)
{
    struct TextCase {
        VstInt32 opcode;
        const char* expected;
    };
    const TextCase identity[] = {
        {effGetEffectName, "Halvorin 2"},
        {effGetProductString, "Halvorin 2"},
        {effGetVendorString, "Quorlin"},
    };
    for (const TextCase& c : identity) {
        const TextReply reply = queryText(effect, c.opcode);
        log.expect(reply.result == 1 && reply.text == c.expected,
                   "opcode " + std::to_string(c.opcode) + " gives " + quoted(c.expected) + ", got " +
                       quoted(reply.text));
    }
    log.expect(dispatch(effect, effGetVstVersion) == kVstVersion, "effGetVstVersion answers 2400");
    log.expect(dispatch(effect, effIdentify) == vstFourCharacters('N', 'v', 'E', 'f'), "effIdentify answers NvEf");

    const TextReply program = queryText(effect, effGetProgramName);
    log.expect(program.text == "Default", "program name Default, got " + quoted(program.text));
    // Thirty characters, six more than are expected to be kept, so the name read back must be "A
    // program name of thirty". It is an array because dispatch takes a pointer to non-const data.
    char longName[] = "A program name of thirty chars";
    dispatch(effect, effSetProgramName, 0, 0, longName);
    const TextReply renamed = queryText(effect, effGetProgramName);
    log.expect(renamed.text == std::string(longName, 24), "a long program name keeps 24 characters, got " +
                                                              quoted(renamed.text));
}

void checkParameterTexts(AEffect* effect, CheckLog& log)
{
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        const TextReply name = queryText(effect, effGetParamName, i);
        log.expect(name.text == kParameters[i].name && name.restUntouched,
                   parameterWhat(i, "name") + " " + quoted(kParameters[i].name) + ", got " + quoted(name.text));
        const TextReply label = queryText(effect, effGetParamLabel, i);
        log.expect(label.text == kParameters[i].label && label.restUntouched,
                   parameterWhat(i, "label") + " " + quoted(kParameters[i].label) + ", got " +
                       quoted(label.text));
        log.expect(dispatch(effect, effCanBeAutomated, i) == 1, parameterWhat(i, "can be automated"));
    }
}

// Needs an effect whose parameters have not been set yet. checkDisplayCases sets them, so it has
// to run later.
void checkDefaults(AEffect* effect, CheckLog& log)
{
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        const float readback = effect->getParameter(effect, i);
        log.expect(bitsOf(readback) == bitsOf(kParameters[i].defaultReadback), parameterWhat(i, "default readback"));
        const TextReply display = queryText(effect, effGetParamDisplay, i);
        log.expect(display.terminated && display.text == kParameters[i].defaultDisplay,
                   parameterWhat(i, "default display") + " " + quoted(kParameters[i].defaultDisplay) + ", got " +
                       quoted(display.text));
    }
}

// Restores nothing: the effect keeps the last value set for each parameter, so no later check may
// count on defaults.
void checkDisplayCases(AEffect* effect, CheckLog& log)
{
    for (const halvorin::expected::DisplayCase& c : halvorin::expected::kDisplayCases) {
        effect->setParameter(effect, c.index, c.value);
        const float readback = effect->getParameter(effect, c.index);
        const TextReply display = queryText(effect, effGetParamDisplay, c.index);
        const std::string what = parameterWhat(c.index, "set to ") + std::to_string(c.value);
        // A case may carry no readback, and then only its display is checked. The message prints
        // six decimals, so values with different bits can look alike in it: 0.1 and 0.1000001 both
        // appear as 0.100000.
        if (c.readback)
            log.expect(bitsOf(readback) == bitsOf(*c.readback), what + ": readback " + std::to_string(readback));
        log.expect(display.text == c.display, what + ": display " + quoted(c.display) + ", got " +
                                                  quoted(display.text));
    }
}

void checkRejectedIndices(AEffect* effect, CheckLog& log)
{
    float before[kNumParams];
    for (VstInt32 i = 0; i < kNumParams; ++i)
        before[i] = effect->getParameter(effect, i);

    // One below the first valid index, one past the last, and one far outside. Valid indices run
    // from 0 to kNumParams - 1.
    for (VstInt32 index : {-1, kNumParams, 1000}) {
        // 0.25 differs from the 0.0 expected back, so an effect that stored the value under a
        // rejected index and returned it would fail.
        effect->setParameter(effect, index, 0.25f);
        log.expect(bitsOf(effect->getParameter(effect, index)) == bitsOf(0.0f),
                   parameterWhat(index, "reads back 0.0"));
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
            log.expect(queryText(effect, opcode, index).untouched,
                       parameterWhat(index, "text request leaves the buffer untouched"));
    }

    bool unchanged = true;
    for (VstInt32 i = 0; i < kNumParams; ++i)
        unchanged = unchanged && bitsOf(effect->getParameter(effect, i)) == bitsOf(before[i]);
    log.expect(unchanged, "setParameter with a rejected index changes no parameter");
}

void checkDoubleReplacing(AEffect* effect, CheckLog& log)
{
    if (effect->processDoubleReplacing == nullptr)
        return; // already reported by checkRecord
    constexpr int kFrames = 64;
    double in[4][kFrames];
    double out[4][kFrames];
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kFrames; ++i) {
            // Cycles through 0, 0.25, 0.5, 0.75 and 1: sample 7 gets 7 % 5 = 2, so 0.5. The
            // outputs start at -3.0, a value found nowhere in the input, so silence, copied input
            // or input added to the output would all show.
            in[c][i] = 0.25 * (i % 5);
            out[c][i] = -3.0;
        }
    double* inputs[4] = {in[0], in[1], in[2], in[3]};
    double* outputs[4] = {out[0], out[1], out[2], out[3]};
    effect->processDoubleReplacing(effect, inputs, outputs, kFrames);

    bool untouched = true;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kFrames; ++i)
            untouched = untouched && out[c][i] == -3.0;
    log.expect(untouched, "processDoubleReplacing writes nothing");
}

} // namespace

void checkPlugin(const PluginLibrary& library, CheckLog& log)
{
    checkEntryPoints(library, log);

    // Looked up again because checkEntryPoints hands nothing back. A missing export has been
    // logged there, so this returns without a second report.
    const VstPluginMainProc pluginMain = library.entryPoint("VSTPluginMain");
    if (pluginMain == nullptr)
        return;
    AEffect* effect = pluginMain(answeringHost);
    if (!log.expect(effect != nullptr && effect->magic == kEffectMagic, "VSTPluginMain creates an effect"))
        return;

    checkRecord(effect, log);
    checkIdentity(effect, log);
    checkParameterTexts(effect, log);
    checkDefaults(effect, log);
    checkDisplayCases(effect, log);
    checkRejectedIndices(effect, log);
    checkDoubleReplacing(effect, log);
    // The last use of the effect: effClose ends its life, so the record must not be touched after
    // this call.
    log.expect(dispatch(effect, effClose) == 1, "effClose answers 1");
}
