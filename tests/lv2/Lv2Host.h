#pragma once

// A test host for the LV2 edition built on lilv, as a real host uses it: the
// built bundle is loaded into a lilv world, and instances are driven only
// through the LV2 descriptor that lilv hands over.

#include "PluginHost.h"

#include <lilv/lilv.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace halvorin::test {

inline constexpr char kLv2PluginUri[] = "urn:quorlin:halvorin2";

// The world with the LV2 specifications and the built bundle loaded. What
// lilv writes to stderr while loading is kept in loadMessages.
class Lv2World {
public:
    Lv2World();
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* world() const { return lilvWorld; }
    const LilvPlugin* plugin() const { return lilvPlugin; }
    const std::string& loadMessages() const { return messages; }

    // A URI node that lives as long as the world, made once per URI.
    const LilvNode* node(const std::string& uri);

private:
    LilvWorld* lilvWorld = nullptr;
    const LilvPlugin* lilvPlugin = nullptr;
    std::string messages;
    std::map<std::string, LilvNode*> nodes;
};

// The world shared by a test program (loaded once, as a host does).
Lv2World& lv2World();

// One instance of the plug-in with every port connected: audio ports to
// buffers of its own, control ports to values that start at their defaults.
class Lv2Instance {
public:
    explicit Lv2Instance(double sampleRate = 44100.0);
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    void set(const std::string& symbol, float value);
    void activate() { lilv_instance_activate(instance); }
    void deactivate() { lilv_instance_deactivate(instance); }

    // Runs the input through in one call of `frames` frames (default: all of
    // it) per run, and returns the output; the input stays as it was.
    AudioBlock process(const AudioBlock& input, std::int32_t framesPerRun = 0);
    // The same with each input port and its output port on one buffer.
    AudioBlock processInPlace(const AudioBlock& input);

private:
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::map<std::string, std::uint32_t> controlIndex;
    std::uint32_t firstControl = 0;
};

// Captures what is written to the process's stderr (file descriptor 2)
// between construction and text().
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // Restores stderr and returns what was written.
    std::string text();

private:
    int savedStderr = -1;
    std::FILE* file = nullptr;
};

} // namespace halvorin::test
