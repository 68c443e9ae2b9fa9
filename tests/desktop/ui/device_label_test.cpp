// The device rows' label from the call status: a listed device, the system default suffix for
// audio devices nobody chose, and the fallbacks when the status does not name the device.
#include <gtest/gtest.h>

#include "desktop/workspace/ui/device_label.hpp"

namespace workspace::ui {
namespace {

using json = nlohmann::ordered_json;

// Each row of one table runs as its own test: its status text is parsed as JSON and given to
// device_label with the device kind, the chosen id and the stored name, and the answer must equal
// the expected label exactly. The rows share no state, so their order does not matter. A new case
// needs a new row and nothing else.
struct LabelCase {
  const char* name;
  DeviceKind kind;
  const char* status;
  const char* chosen;
  const char* stored;
  const char* label;
};

class DeviceLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(DeviceLabelTest, Labels) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(device_label(json::parse(c.status), c.kind, c.chosen, c.stored), c.label);
}

// The stored name comes before the generic text when the status does not name the device: s9 has
// no device list, so "Old" is shown. The two m1 rows differ in the chosen id alone, and that
// decides the suffix.
const LabelCase cases[] = {
    {"absent_mic_without_stored_name", DeviceKind::microphone,
     R"({"micSelectedId":"m9","micDevices":[{"id":"m1","name":"Desk"}]})", "", "",
     "系统默认麦克风"},
    {"absent_speaker_with_stored_name", DeviceKind::speaker, R"({"speakerSelectedId":"s9"})", "",
     "Old", "Old"},
    {"default_mic", DeviceKind::microphone,
     R"({"micSelectedId":"m1","micDevices":[{"id":"m1","name":"Desk"}]})", "", "",
     "Desk（系统默认）"},
    {"chosen_mic", DeviceKind::microphone,
     R"({"micSelectedId":"m1","micDevices":[{"id":"m1","name":"Desk"}]})", "m1", "", "Desk"},
    {"default_speaker", DeviceKind::speaker,
     R"({"speakerSelectedId":"s1","speakerDevices":[{"id":"s1","name":"Box"}]})", "", "",
     "Box（系统默认）"},
    {"camera_never_suffixed", DeviceKind::camera,
     R"({"cameraSelectedId":"","cameraDevices":[{"id":"","name":"Front"}]})", "", "", "Front"},
    {"name_not_text", DeviceKind::camera,
     R"({"cameraSelectedId":"c1","cameraDevices":[{"id":"c1","name":5}]})", "", "",
     "系统默认摄像头"},
    {"selected_not_text", DeviceKind::speaker,
     R"({"speakerSelectedId":3,"speakerDevices":[{"id":"s1","name":"Box"}]})", "", "",
     "系统默认扬声器"},
    {"no_status", DeviceKind::camera, "null", "", "Cam", "Cam"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DeviceLabelTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<LabelCase>& param) {
                           // GoogleTest takes letters, digits and underscores here, and no two
                           // rows may share a name.
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace workspace::ui
