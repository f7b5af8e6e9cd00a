// The entry protocol, the record and the dispatcher, seen from a host.

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace halvorin::test {
namespace {

// absentHostCallback answers 0 even to the version request, and the entry takes that as having no
// host. Nothing is created, so there is nothing to close here.
TEST(EntryPoint, HostWithoutVersionGetsNothing)
{
    EXPECT_EQ(pluginEntry()(absentHostCallback), nullptr);
    EXPECT_EQ(pluginEntry("main")(absentHostCallback), nullptr);
    // The entry has to test the callback pointer before it asks for a version, since a call
    // through null would end the whole test process.
    EXPECT_EQ(pluginEntry()(nullptr), nullptr);
}

// PluginInstance uses pluginEntry's default symbol, so this test calls the entry itself and also
// has to close the effect itself.
TEST(EntryPoint, MainIsTheSameEntry)
{
    AEffect* effect = pluginEntry("main")(hostCallback);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    // The first character lands in the highest byte: 'H' is 0x48 and 'N' is 0x4E, which gives the
    // 0x4856524E checked in the record test.
    EXPECT_EQ(effect->uniqueID, vstFourCharacters('H', 'V', 'R', 'N'));
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
}

// The expected values are mostly written out as numbers instead of taken from the shared
// constants, so a constant changed by mistake in a header still fails here.
TEST(Record, DescribesTheEffect)
{
    PluginInstance plugin;
    const AEffect& record = *plugin.effect();
    EXPECT_EQ(record.magic, 0x56737450);
    EXPECT_EQ(record.numPrograms, 1);
    EXPECT_EQ(record.numParams, 11);
    EXPECT_EQ(record.numInputs, 4);
    EXPECT_EQ(record.numOutputs, 4);
    // The flags are compared as a whole and not masked, so an additional flag, such as one
    // announcing an editor, fails as well.
    EXPECT_EQ(record.flags, effFlagsCanReplacing);
    EXPECT_EQ(record.resvd1, 0);
    EXPECT_EQ(record.resvd2, 0);
    EXPECT_EQ(record.initialDelay, 0);
    EXPECT_EQ(record.realQualities, 0);
    EXPECT_EQ(record.offQualities, 0);
    EXPECT_EQ(bitsOf(record.ioRatio), bitsOf(1.0f));
    EXPECT_NE(record.object, nullptr);
    EXPECT_EQ(record.user, nullptr);
    EXPECT_EQ(record.uniqueID, 0x4856524E); // "HVRN"
    EXPECT_EQ(record.version, 1);
    EXPECT_NE(record.dispatcher, nullptr);
    EXPECT_NE(record.process, nullptr);
    EXPECT_NE(record.processReplacing, nullptr);
    EXPECT_NE(record.processDoubleReplacing, nullptr);
    EXPECT_NE(record.setParameter, nullptr);
    EXPECT_NE(record.getParameter, nullptr);
    // The reserved bytes are compared one for one with a zeroed array of the same size, so a stray
    // value anywhere in them is found.
    const char zeros[sizeof record.future] = {};
    EXPECT_EQ(std::memcmp(record.future, zeros, sizeof zeros), 0);
}

// close() forgets the record after the request, so the destructor's own close() at the end of the
// test sends nothing a second time.
TEST(Dispatcher, CloseAnswersOne)
{
    PluginInstance plugin;
    EXPECT_EQ(plugin.close(), 1);
}

// One request and its answer. There is no column for the pointer or the float argument, which stay
// at dispatch's defaults.
struct FixedAnswer {
    const char* what;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    VstIntPtr expected;
};

TEST(Dispatcher, AnswersFixedRequests)
{
    // The rows run in order on one instance, so effGetProgram is asked before effSetProgram has
    // been sent. effSetTotalSampleToProcess echoes its value: 123457 comes back as 123457 and 0 as
    // 0, which a fixed answer could not satisfy.
    const FixedAnswer answers[] = {
        {"effGetProgram", effGetProgram, 0, 0, 0},
        {"effGetVstVersion", effGetVstVersion, 0, 0, 2400},
        {"effCanBeAutomated 0", effCanBeAutomated, 0, 0, 1},
        {"effCanBeAutomated 10", effCanBeAutomated, 10, 0, 1},
        {"effGetCurrentMidiProgram", effGetCurrentMidiProgram, 0, 0, -1},
        {"effSetTotalSampleToProcess", effSetTotalSampleToProcess, 0, 123457, 123457},
        {"effSetTotalSampleToProcess 0", effSetTotalSampleToProcess, 0, 0, 0},
        {"effIdentify", effIdentify, 0, 0, vstFourCharacters('N', 'v', 'E', 'f')},
        {"effOpen", effOpen, 0, 0, 0},
        {"effSetBlockSize", effSetBlockSize, 0, 512, 0},
        {"effMainsChanged on", effMainsChanged, 0, 1, 0},
        {"effMainsChanged off", effMainsChanged, 0, 0, 0},
        {"effSetProgram", effSetProgram, 0, 0, 0},
        {"effGetPlugCategory", effGetPlugCategory, 0, 0, 0},
        {"effGetTailSize", effGetTailSize, 0, 0, 0},
        {"effGetVendorVersion", effGetVendorVersion, 0, 0, 0},
        {"effSetBypass", effSetBypass, 0, 1, 0},
        {"effStartProcess", effStartProcess, 0, 0, 0},
        {"effStopProcess", effStopProcess, 0, 0, 0},
        {"effSetProcessPrecision", effSetProcessPrecision, 0, 1, 0},
        {"effProcessEvents", effProcessEvents, 0, 0, 0},
        {"effGetParameterProperties", effGetParameterProperties, 0, 0, 0},
        {"undefined opcode 9", 9, 0, 0, 0},
        {"undefined opcode 79", 79, 0, 0, 0},
        {"opcode beyond the protocol", 1000, 0, 0, 0},
        {"negative opcode", -1, 0, 0, 0},
    };
    PluginInstance plugin;
    for (const FixedAnswer& answer : answers)
        EXPECT_EQ(plugin.dispatch(answer.opcode, answer.index, answer.value), answer.expected)
            << answer.what;
    // The sample rate travels in the float argument, so this request cannot be a row of the table.
    EXPECT_EQ(plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f), 0);
}

// An answer of 0 alone would not show that the buffer was left alone, so its contents are compared
// before and after each request.
TEST(Dispatcher, RequestsWithoutEffectWriteNothing)
{
    // Editor, chunk, indexed-name and capability requests: the plug-in has
    // none of these, so whatever the host passes stays as it was.
    const VstInt32 opcodes[] = {13, 14, 15, 16, 17, 18, 19, 20, 21, effGetChunk, effSetChunk,
                                effGetProgramNameIndexed, effSetSpeakerArrangement, effCanDo,
                                effGetParameterProperties, effSetBlockSizeAndSampleRate};
    PluginInstance plugin;
    for (VstInt32 opcode : opcodes) {
        char buffer[kTextBufferSize];
        std::memset(buffer, kTextMarker, sizeof buffer);
        // effCanDo reads its question from this buffer, so it holds a real capability name and the
        // 0 is an answer to that question. The bytes after its NUL keep the marker.
        std::strcpy(buffer, "receiveVstEvents");
        char before[kTextBufferSize];
        std::memcpy(before, buffer, sizeof buffer);
        EXPECT_EQ(plugin.dispatch(opcode, 0, 0, buffer), 0) << opcode;
        // memcmp covers the whole buffer; a string comparison would stop at the NUL and miss a
        // write behind it.
        EXPECT_EQ(std::memcmp(before, buffer, sizeof buffer), 0) << opcode;
    }
}

// With numPrograms at 1, the numbers 1 and 7 are not below the count and leave program 0 current,
// while -3 is below it and is stored.
TEST(Dispatcher, ProgramNumberBelowOneBecomesCurrent)
{
    PluginInstance plugin;
    plugin.dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(plugin.dispatch(effGetProgram), 0);
    plugin.dispatch(effSetProgram, 0, 7);
    EXPECT_EQ(plugin.dispatch(effGetProgram), 0);
    // Taken literally: any number below the program count is stored.
    plugin.dispatch(effSetProgram, 0, -3);
    EXPECT_EQ(plugin.dispatch(effGetProgram), -3);
    EXPECT_EQ(plugin.text(effGetProgramName), "Default"); // the name does not follow the number
    // A valid number is accepted again after the negative one.
    plugin.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(plugin.dispatch(effGetProgram), 0);
}

TEST(Dispatcher, SpeakerArrangementIsNone)
{
    PluginInstance plugin;
    // The two pointers only have to start out non-null, so that a null afterwards can only come
    // from the plug-in. The test never reads through them.
    int dummy = 0;
    auto* input = reinterpret_cast<VstSpeakerArrangement*>(&dummy);
    auto* output = reinterpret_cast<VstSpeakerArrangement*>(&dummy);
    // The request carries two addresses: the input's as an integer in value, hence the cast, and
    // the output's in ptr. The answer is 0 even though both pointers are written.
    EXPECT_EQ(plugin.dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&input), &output), 0);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(output, nullptr);
    // Either address may be missing.
    output = reinterpret_cast<VstSpeakerArrangement*>(&dummy);
    EXPECT_EQ(plugin.dispatch(effGetSpeakerArrangement, 0, 0, &output), 0);
    EXPECT_EQ(output, nullptr);
    // Set to non-null again, because the first request already cleared it and the check below
    // would pass without any write.
    input = reinterpret_cast<VstSpeakerArrangement*>(&dummy);
    EXPECT_EQ(plugin.dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&input), nullptr), 0);
    EXPECT_EQ(input, nullptr);
}

TEST(Identity, NamesVendorAndProduct)
{
    PluginInstance plugin;
    char buffer[kTextBufferSize];
    // The return values are checked separately because text() hands back only the string and drops
    // the answer.
    EXPECT_EQ(plugin.dispatch(effGetEffectName, 0, 0, buffer), 1);
    EXPECT_EQ(plugin.dispatch(effGetProductString, 0, 0, buffer), 1);
    EXPECT_EQ(plugin.dispatch(effGetVendorString, 0, 0, buffer), 1);
    EXPECT_EQ(plugin.text(effGetEffectName), "Halvorin 2");
    EXPECT_EQ(plugin.text(effGetProductString), "Halvorin 2");
    EXPECT_EQ(plugin.text(effGetVendorString), "Quorlin");
}

// A null buffer turns the answer for the three identity strings from 1 into 0.
TEST(Identity, NullBuffersAreIgnored)
{
    PluginInstance plugin;
    EXPECT_EQ(plugin.dispatch(effGetEffectName, 0, 0, nullptr), 0);
    EXPECT_EQ(plugin.dispatch(effGetProductString, 0, 0, nullptr), 0);
    EXPECT_EQ(plugin.dispatch(effGetVendorString, 0, 0, nullptr), 0);
    EXPECT_EQ(plugin.dispatch(effGetProgramName, 0, 0, nullptr), 0);
    EXPECT_EQ(plugin.dispatch(effSetProgramName, 0, 0, nullptr), 0);
    for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
        for (VstInt32 index = 0; index < kParameterCount; ++index)
            EXPECT_EQ(plugin.dispatch(opcode, index, 0, nullptr), 0);
    // The null passed to effSetProgramName must not have cleared or replaced the name.
    EXPECT_EQ(plugin.text(effGetProgramName), "Default");
}

// The cases share one instance, so each name has to replace the one before it completely. The
// last, empty name is a valid name and clears the text; it does not bring back "Default".
TEST(ProgramName, KeepsAtMost24Characters)
{
    struct Case {
        const char* set;
        const char* expected;
    };
    const Case cases[] = {
        {"Hall", "Hall"},
        {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx"}, // 30 keep 24
        {"exactly twenty-four char", "exactly twenty-four char"},
        {"", ""},
    };
    PluginInstance plugin;
    EXPECT_EQ(plugin.text(effGetProgramName), "Default");
    for (const Case& c : cases) {
        // The request takes a non-const pointer, so the literal is copied into a string whose
        // storage may be written.
        std::string name = c.set;
        EXPECT_EQ(plugin.dispatch(effSetProgramName, 0, 0, name.data()), 0);
        EXPECT_EQ(plugin.text(effGetProgramName), c.expected) << c.set;
    }
}

TEST(ProgramName, ReadsNoFurtherThan24Characters)
{
    // 24 characters with no NUL, in storage that ends right there: reading
    // one byte more is caught by the address sanitizer.
    auto name = std::make_unique<char[]>(24);
    std::memset(name.get(), 'n', 24);
    PluginInstance plugin;
    plugin.dispatch(effSetProgramName, 0, 0, name.get());
    // text() reports a failure when no NUL arrives, so the plug-in has to add the terminator that
    // the source lacks.
    EXPECT_EQ(plugin.text(effGetProgramName), std::string(24, 'n'));
}

} // namespace
} // namespace halvorin::test
