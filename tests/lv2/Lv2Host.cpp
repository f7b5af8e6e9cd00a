/*
 * Loads the built LV2 bundle into one lilv world and runs audio through instances of its plug-in.
 * The first call of lv2World() loads everything while stderr is captured, and each Lv2Instance
 * then takes the plug-in description from that world. An instance connects its control ports once,
 * to floats it owns, while the audio ports are connected anew for each processing call. Callers
 * activate an instance before they process and deactivate it afterwards; the processing methods do
 * neither.
 */
#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <lv2/presets/presets.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace halvorin::test {

StderrCapture::StderrCapture()
    : file(std::tmpfile())
{
    if (file == nullptr)
        throw std::runtime_error("no temporary file for stderr");
    // What was buffered before the capture has to go to the real stderr, not into the file. The
    // switch is made on the descriptor, so output that bypasses the C++ streams is caught too.
    std::fflush(stderr);
    savedStderr = dup(STDERR_FILENO);
    dup2(fileno(file), STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    text();
}

std::string StderrCapture::text()
{
    // A negative descriptor marks a finished capture: a second call returns an empty string, and
    // the destructor's call then does nothing.
    if (savedStderr < 0)
        return {};
    // Flushed while descriptor 2 still leads to the file; later, the buffered rest would land on
    // the real stderr.
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    savedStderr = -1;
    std::string captured;
    std::rewind(file);
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        captured.append(buffer, n);
    std::fclose(file);
    file = nullptr;
    return captured;
}

Lv2World::Lv2World()
{
    StderrCapture capture;
    lilvWorld = lilv_world_new();
    // Just these two bundles are loaded, so plug-ins installed on the machine play no part. The
    // slash at the end is needed, as lilv takes a bundle's URI to be that of a directory.
    for (const char* path : {HALVORIN_LV2_CORE_BUNDLE "/", HALVORIN_LV2_BUNDLE_DIR "/"}) {
        LilvNode* bundle = lilv_new_file_uri(lilvWorld, nullptr, path);
        lilv_world_load_bundle(lilvWorld, bundle);
        lilv_node_free(bundle);
    }
    lilv_world_load_specifications(lilvWorld);
    lilv_world_load_plugin_classes(lilvWorld);
    lilvPlugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilvWorld), node(kLv2PluginUri));
    // Loading the description of the ports and presets happens lazily; ask
    // for them now, so that anything lilv complains about is captured.
    if (lilvPlugin != nullptr) {
        lilv_plugin_verify(lilvPlugin);
        LilvNodes* presets = lilv_plugin_get_related(lilvPlugin, node(LV2_PRESETS__Preset));
        LILV_FOREACH (nodes, i, presets)
            lilv_world_load_resource(lilvWorld, lilv_nodes_get(presets, i));
        lilv_nodes_free(presets);
    }
    // Ends the capture before the check, so that stderr works again when the exception is
    // reported.
    messages = capture.text();
    if (lilvPlugin == nullptr)
        throw std::runtime_error("lilv found no plug-in " + std::string(kLv2PluginUri) + "; it said: " + messages);
}

Lv2World::~Lv2World()
{
    // The nodes belong to the world and have to go before it.
    for (const auto& [uri, n] : nodes)
        lilv_node_free(n);
    lilv_world_free(lilvWorld);
}

const LilvNode* Lv2World::node(const std::string& uri)
{
    // One lookup serves both cases: a new URI gets an empty entry that is filled below, a known
    // one returns its node. The caller must not free it.
    const auto [entry, added] = nodes.try_emplace(uri, nullptr);
    if (added)
        entry->second = lilv_new_uri(lilvWorld, uri.c_str());
    return entry->second;
}

Lv2World& lv2World()
{
    static Lv2World world;
    return world;
}

Lv2Instance::Lv2Instance(double sampleRate)
{
    Lv2World& world = lv2World();
    const LilvPlugin* plugin = world.plugin();
    instance = lilv_plugin_instantiate(plugin, sampleRate, nullptr);
    if (instance == nullptr)
        throw std::runtime_error("the plug-in did not instantiate");
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    const LilvNode* controlClass = world.node(LILV_URI_CONTROL_PORT);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    // Starts past the last port so that the minimum below finds the first control port. The ports
    // from there on must all be control ports, since each gets a float: if the first is port 8,
    // port 10 uses controls[2].
    firstControl = ports;
    for (std::uint32_t p = 0; p < ports; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        if (lilv_port_is_a(plugin, port, controlClass)) {
            firstControl = std::min(firstControl, p);
            controlIndex[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = p;
        }
    }
    controls.assign(defaults.begin() + firstControl, defaults.end());
    // The plug-in keeps these addresses, so controls must not change its size from here on. A
    // value written by set() is read in the next run.
    for (std::uint32_t p = firstControl; p < ports; ++p)
        lilv_instance_connect_port(instance, p, &controls[p - firstControl]);
}

Lv2Instance::~Lv2Instance()
{
    lilv_instance_free(instance);
}

void Lv2Instance::set(const std::string& symbol, float value)
{
    const auto found = controlIndex.find(symbol);
    if (found == controlIndex.end())
        throw std::invalid_argument("no control port " + symbol);
    controls[found->second - firstControl] = value;
}

AudioBlock Lv2Instance::process(const AudioBlock& input, std::int32_t framesPerRun)
{
    AudioBlock in(input);
    // Filled with -1 so that frames the plug-in fails to write stand out from silence.
    AudioBlock out(input.frames, -1.0f);
    if (framesPerRun <= 0)
        framesPerRun = input.frames;
    // The last run takes what is left: 1000 frames at 256 per run give 256, 256, 256 and 232. The
    // ports move along with `done`, so they are connected again before each run.
    for (std::int32_t done = 0; done < input.frames;) {
        const std::int32_t n = std::min(framesPerRun, input.frames - done);
        for (std::uint32_t c = 0; c < 4; ++c) {
            lilv_instance_connect_port(instance, c, in.pointers[c] + done);
            lilv_instance_connect_port(instance, 4 + c, out.pointers[c] + done);
        }
        lilv_instance_run(instance, static_cast<std::uint32_t>(n));
        done += n;
    }
    EXPECT_TRUE(sameBits(in, input)) << "the plug-in wrote into its input ports";
    return out;
}

AudioBlock Lv2Instance::processInPlace(const AudioBlock& input)
{
    AudioBlock buffers(input);
    // Ports 0 to 3 are the inputs and 4 to 7 the outputs; each pair shares a buffer, which holds
    // the output after the run.
    for (std::uint32_t c = 0; c < 4; ++c) {
        lilv_instance_connect_port(instance, c, buffers.pointers[c]);
        lilv_instance_connect_port(instance, 4 + c, buffers.pointers[c]);
    }
    lilv_instance_run(instance, static_cast<std::uint32_t>(input.frames));
    return buffers;
}

} // namespace halvorin::test
