// Prints the impulse response of the reverb at its default settings: for each
// output channel its peak and the time the energy decay curve takes to fall
// by 60 dB.
#include "ReverbModel.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

// Feeds a single-sample click through the model and measures the four output channels one by one.
// Decay is read from energy summed backwards, which falls steadily where the raw samples swing up
// and down.
int main()
{
    constexpr float kRate = 44100.0f;
    constexpr int kFrames = 4 * 44100;
    constexpr int kBlock = 512;
    const char* const kNames[4] = {"W", "Y", "Z", "X"};

    auto model = std::make_unique<halvorin::ReverbModel>();
    model->init(kRate);
    // With the dry level at 0 the figures describe the reverberation alone, not the click itself.
    model->setDry(0.0f);

    std::vector<float> in[4], out[4];
    for (int c = 0; c < 4; ++c) {
        in[c].assign(kFrames, 0.0f);
        out[c].assign(kFrames, 0.0f);
    }
    in[0][0] = 1.0f; // omnidirectional click

    for (int start = 0; start < kFrames; start += kBlock) {
        float* inputs[4];
        float* outputs[4];
        for (int c = 0; c < 4; ++c) {
            inputs[c] = in[c].data() + start;
            outputs[c] = out[c].data() + start;
        }
        model->processReplace(inputs, outputs, kBlock);
    }

    std::printf("Impulse response, default settings, %d Hz, %.1f s\n", static_cast<int>(kRate),
                static_cast<double>(kFrames) / static_cast<double>(kRate));
    std::printf("channel  peak       RT60\n");
    for (int c = 0; c < 4; ++c) {
        double peak = 0.0;
        // One entry more than there are frames: the last frame adds its energy to this closing 0.
        std::vector<double> decay(kFrames + 1, 0.0); // backward-integrated energy
        // Each entry becomes the energy from that frame to the end: samples 1, 0.5 give 1.25,
        // 0.25, 0.
        for (int i = kFrames - 1; i >= 0; --i) {
            const double v = out[c][static_cast<std::size_t>(i)];
            peak = std::fmax(peak, std::fabs(v));
            decay[static_cast<std::size_t>(i)] = decay[static_cast<std::size_t>(i) + 1] + v * v;
        }
        int fall = -1;
        // A silent channel has decay[0] at 0; skipping the loop avoids dividing by it.
        for (int i = 0; i < kFrames && decay[0] > 0.0; ++i) {
            // Energy takes 10 log10, so -60 dB is a millionth of the total.
            if (10.0 * std::log10(decay[static_cast<std::size_t>(i)] / decay[0]) <= -60.0) {
                fall = i;
                break;
            }
        }
        if (fall < 0)
            std::printf("%-7s  %.6f   beyond %.1f s\n", kNames[c], peak, kFrames / static_cast<double>(kRate));
        else
            std::printf("%-7s  %.6f   %.2f s\n", kNames[c], peak, fall / static_cast<double>(kRate));
    }
    return 0;
}
