// Reading a typed display back to a host value, and the true values the tool
// prints, from the settings' shared table.
#include "ParameterText.h"
#include "ToolError.h"

#include "SettingScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace halvorin::render {
namespace {

// The distance of a host value's true display from the typed figure.
double missBy(Setting setting, float hostValue, double typed)
{
    return std::fabs(shownFromSetting(setting, hostValue) - typed);
}

TEST(ParameterText, ARoomSizeIsTheHostValueWhoseTrueDisplayIsNearestTheTypedFigure)
{
    // 0.84 is the default room exactly, though its display is cut to 0.83.
    EXPECT_EQ(hostValueFor(Setting::RoomSize, "Room size", "0.84"), 0.5f);
    for (int hundredths = 70; hundredths <= 98; ++hundredths) {
        const double typed = hundredths / 100.0;
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", typed);
        SCOPED_TRACE(text);
        const float value = hostValueFor(Setting::RoomSize, "Room size", text);
        EXPECT_LE(missBy(Setting::RoomSize, value, typed),
                  missBy(Setting::RoomSize, std::nextafter(value, 0.0f), typed));
        EXPECT_LE(missBy(Setting::RoomSize, value, typed),
                  missBy(Setting::RoomSize, std::nextafter(value, 1.0f), typed));
    }
}

TEST(ParameterText, TheEndsOfARangeAreTakenAndPastThemNothingIs)
{
    EXPECT_EQ(hostValueFor(Setting::Damp, "Damping", "100%"), 1.0f);
    EXPECT_EQ(hostValueFor(Setting::Damp, "Damping", "100.01"), 1.0f); // within the display's rounding
    EXPECT_EQ(hostValueFor(Setting::FrontBack, "Back<->Front", "-100"), 0.0f);
    EXPECT_EQ(hostValueFor(Setting::Wet, "Wet level", "-oo"), 0.0f);
    EXPECT_EQ(hostValueFor(Setting::Wet, "Wet level", "-oo dB"), 0.0f);
    EXPECT_EQ(hostValueFor(Setting::Wet, "Wet level", "9.543 dB"), 1.0f); // just past 20 log10(3)
    EXPECT_THROW(hostValueFor(Setting::Damp, "Damping", "101"), ToolError);
    EXPECT_THROW(hostValueFor(Setting::Wet, "Wet level", "9.6 dB"), ToolError);
    EXPECT_THROW(hostValueFor(Setting::RoomSize, "Room size", "0.69"), ToolError);
    EXPECT_THROW(hostValueFor(Setting::Damp, "Damping", "-oo"), ToolError);
}

TEST(ParameterText, TrueValuesReadAsAPersonWritesThem)
{
    struct Case {
        Setting setting;
        float hostValue;
        const char* text;
    };
    for (const Case& c : {Case{Setting::Wet, 1.0f / 30.0f, "-20.00 dB"}, Case{Setting::Wet, 1.0f / 3.0f, "0.00 dB"},
                          Case{Setting::Dry, 0.0f, "-oo dB"}, Case{Setting::RoomSize, 0.5f, "0.84"},
                          Case{Setting::Damp, 0.07f, "7%"}, Case{Setting::FrontBack, 0.3f, "-40%"},
                          Case{Setting::Mode, 1.0f, "Freeze"}, Case{Setting::Method, 0.0f, "W Reverb"}})
        EXPECT_EQ(shownValue(c.setting, c.hostValue), c.text);
    EXPECT_EQ(hostValueText(0.033333335f), "0.033333335");
    EXPECT_EQ(hostValueText(0.5f), "0.5");
}

} // namespace
} // namespace halvorin::render
