// The enabling and showing rules of the main dialog's and the pages'
// controls, case by case.
#include <gtest/gtest.h>

#include <vector>

#include "page_fixture.h"
#include "resources/resource.h"
#include "ui/scan_pages.h"

namespace {

// One row of a rule table. The name becomes the test's suffix through CaseName, prepare changes a
// fresh DefaultSettings copy, and page is passed to ControlEnabled or ControlShown. Only controls
// listed in off or on are checked.
struct RuleCase {
    const char* name;
    void (*prepare)(ScanDialogSettings&);
    int page;
    std::vector<int> off;  // controls the rule turns off
    std::vector<int> on;   // controls that stay on
};

// Shorthand used by the rows to set imageType.
void Type(ScanDialogSettings& s, int16_t type) { s.imageType = type; }

// Each row starts from defaults, so it names only the fields it changes. Neighbouring rows show
// where a rule switches. Control 1154 is off at the defaults but on with zoomPercent 800 or 400,
// while 1153 goes off only at 800. Control 1038 is off at resolution 99 and on at 100.
const RuleCase kEnabledCases[] = {
    {"defaults_main", [](ScanDialogSettings&) {}, 0, {1154}, {1153, 1033, 1034}},
    {"zoom_800", [](ScanDialogSettings& s) { s.zoomPercent = 800; }, 0, {1153}, {1154}},
    {"zoom_400", [](ScanDialogSettings& s) { s.zoomPercent = 400; }, 0, {}, {1153, 1154}},
    {"color24_basic", [](ScanDialogSettings& s) { Type(s, kImageColor24); }, 1, {1168}, {1038, 1040, 1036, 1037}},
    {"gray_basic", [](ScanDialogSettings& s) { Type(s, kImageGray); }, 1, {1168}, {1038, 1040}},
    {"color48_basic", [](ScanDialogSettings& s) { Type(s, kImageColor48); }, 1, {1038, 1168, 1040}, {1036, 1037}},
    {"lineart_basic", [](ScanDialogSettings& s) { Type(s, kImageLineArt); }, 1, {1038, 1168}, {1040, 1037}},
    {"diffusion_basic", [](ScanDialogSettings& s) { Type(s, kImageDiffusion); }, 1, {1038}, {1168, 1040}},
    {"palette_basic", [](ScanDialogSettings& s) { Type(s, kImagePalette); }, 1, {}, {1038, 1168, 1040}},
    {"low_resolution_basic", [](ScanDialogSettings& s) { s.resolution = 99; }, 1, {1038, 1168}, {1040}},
    {"resolution_100_basic", [](ScanDialogSettings& s) { s.resolution = 100; }, 1, {1168}, {1038}},
    {"color24_options", [](ScanDialogSettings& s) { Type(s, kImageColor24); }, 3, {},
     {1059, 1060, 1061, 1062, 1063, 1091, 1092, 1198, 1199, 1044}},
    {"color48_options", [](ScanDialogSettings& s) { Type(s, kImageColor48); }, 3,
     {1059, 1060, 1061, 1062, 1063, 1091, 1092, 1198, 1199}, {1044}},
    {"lineart_options", [](ScanDialogSettings& s) { Type(s, kImageLineArt); }, 3,
     {1059, 1060, 1061, 1062, 1091, 1092, 1198, 1199}, {1063, 1044}},
    {"diffusion_options", [](ScanDialogSettings& s) { Type(s, kImageDiffusion); }, 3,
     {1059, 1060, 1061, 1062, 1091, 1092}, {1063}},
    {"memory_options", [](ScanDialogSettings& s) { s.transferMechanism = 2; }, 3, {1060, 1062, 1092, 1199},
     {1059, 1061, 1063, 1091, 1198}},
    {"color24_quality", [](ScanDialogSettings& s) { s.previewAvailable = 1; }, 2, {1052, 1060, 1177, 1221, 1063},
     {1140, 1200, 1141, 1055, 1056, 1057, 1058, 1059, 1065, 1067, 1089, 1218, 1219, 1222, 1044}},
    {"no_preview_quality", [](ScanDialogSettings&) {}, 2, {1140, 1200}, {1141, 1055}},
    {"gray_quality", [](ScanDialogSettings& s) { s.previewAvailable = 1; Type(s, kImageGray); }, 2,
     {1052, 1060, 1177, 1221, 1140}, {1141, 1055, 1219}},
    {"color48_quality", [](ScanDialogSettings& s) { s.previewAvailable = 1; Type(s, kImageColor48); }, 2,
     {1052, 1055, 1056, 1057, 1058, 1059, 1060, 1065, 1067, 1089, 1140, 1141, 1177, 1218, 1219, 1221, 1222},
     {1044}},
    {"lineart_quality", [](ScanDialogSettings& s) { s.previewAvailable = 1; Type(s, kImageLineArt); }, 2,
     {1055, 1056, 1057, 1058, 1059, 1065, 1067, 1089, 1140, 1177, 1218, 1219}, {1052, 1060, 1221, 1141}},
    {"diffusion_quality", [](ScanDialogSettings& s) { s.previewAvailable = 1; Type(s, kImageDiffusion); }, 2,
     {1140}, {1141, 1055, 1052, 1089}},
    {"diffusion_exposure_quality",
     [](ScanDialogSettings& s) { s.previewAvailable = 1; Type(s, kImageDiffusion); s.autoExposure = 1; }, 2,
     {1140, 1052, 1055, 1056, 1057, 1058, 1059, 1060, 1065, 1067, 1089, 1141, 1177, 1218, 1219, 1221}, {1044}},
    {"auto_correction_quality",
     [](ScanDialogSettings& s) { s.previewAvailable = 1; s.autoCorrection = 1; }, 2,
     {1052, 1055, 1056, 1057, 1058, 1059, 1065, 1067, 1089, 1218, 1219}, {1140, 1141, 1044}},
};

// These rows set no previewAvailable, so visibility is checked with the preview flag as the
// defaults leave it. Page 2 rows for lineart, diffusion, color48, color24 and palette all hide
// 1052, 1060, 1177 and 1221 except lineart, which shows them.
const RuleCase kShownCases[] = {
    {"lineart_quality", [](ScanDialogSettings& s) { Type(s, kImageLineArt); }, 2,
     {1055, 1056, 1057, 1058, 1059, 1063, 1065, 1067, 1089, 1209, 1218, 1219, 1220, 1222},
     {1052, 1060, 1177, 1221, 1140}},
    {"diffusion_quality", [](ScanDialogSettings& s) { Type(s, kImageDiffusion); }, 2, {1052, 1060, 1177, 1221},
     {1055, 1063, 1065, 1067}},
    {"color48_quality", [](ScanDialogSettings& s) { Type(s, kImageColor48); }, 2,
     {1052, 1060, 1177, 1221, 1065, 1067}, {1055, 1063}},
    {"color24_quality", [](ScanDialogSettings& s) { Type(s, kImageColor24); }, 2, {1052, 1060, 1177, 1221},
     {1065, 1067, 1055}},
    {"palette_quality", [](ScanDialogSettings& s) { Type(s, kImagePalette); }, 2, {1052, 1060, 1177, 1221},
     {1065}},
    {"gray_auto_quality", [](ScanDialogSettings& s) { Type(s, kImageGray); s.autoCorrection = 1; }, 2,
     {1052, 1065, 1067}, {1055, 1063}},
    {"lineart_options", [](ScanDialogSettings& s) { Type(s, kImageLineArt); }, 3, {1061, 1062}, {1063, 1059}},
    {"diffusion_options", [](ScanDialogSettings& s) { Type(s, kImageDiffusion); }, 3, {1061, 1062}, {1063}},
    {"color24_options", [](ScanDialogSettings& s) { Type(s, kImageColor24); }, 3, {}, {1061, 1062, 1063}},
};

// There are two fixtures over the same row type so that each table gets its own instantiation and
// its own test names.
class ControlEnabledTest : public ::testing::TestWithParam<RuleCase> {};
class ControlShownTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ControlEnabledTest, TurnsOffExactlyTheListedControls) {
    const RuleCase& rule = GetParam();
    // Each row gets a fresh copy, so one row's prepare cannot leak into another.
    ScanDialogSettings settings = DefaultSettings();
    rule.prepare(settings);
    // The control id is streamed into the failure message, which names the failing control within
    // the row.
    for (int control : rule.off) EXPECT_EQ(ControlEnabled(&settings, rule.page, control), 0) << control;
    for (int control : rule.on) EXPECT_EQ(ControlEnabled(&settings, rule.page, control), 1) << control;
}

TEST_P(ControlShownTest, HidesExactlyTheListedControls) {
    const RuleCase& rule = GetParam();
    ScanDialogSettings settings = DefaultSettings();
    rule.prepare(settings);
    for (int control : rule.off) EXPECT_EQ(ControlShown(&settings, rule.page, control), 0) << control;
    for (int control : rule.on) EXPECT_EQ(ControlShown(&settings, rule.page, control), 1) << control;
}

// Googletest accepts only letters, digits and underscores in parameter names; every row name uses
// just those.
std::string CaseName(const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Rules, ControlEnabledTest, ::testing::ValuesIn(kEnabledCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Rules, ControlShownTest, ::testing::ValuesIn(kShownCases), CaseName);

// With a null settings pointer, both functions answer 1 for the controls checked.
TEST(ControlRulesTest, WithoutSettingsEverythingIsOn) {
    EXPECT_EQ(ControlEnabled(nullptr, 1, IDC_BASIC_SCALE), 1);
    EXPECT_EQ(ControlShown(nullptr, 2, IDC_QUALITY_TRACKBAR), 1);
}

}  // namespace
