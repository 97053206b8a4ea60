// Localised texts and the help-file lookup, run once per user language (the
// test registration sets LC_ALL): the built source and its language library
// are copied into a private folder with help files beside them, and the
// lookups run for that module.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "settings/localized_text.h"
#include "support/test_paths.h"

namespace {

struct LanguageExpectation {
    const char* abbreviation;  // the user's language
    const char* code;          // language code after the setup
    const char* warning;       // text 1041
    const char* helpFile;      // file FindHelpFile picks in LOCALE
};

const LanguageExpectation kLanguages[] = {
    {"DEU", "DE*", "Warnung", "Veltrac Orvane K240DEU.chm"},
    {"ENU", "EN*", "Warning", "Veltrac Orvane K240ENU.chm"},
    {"JPN", "EN*", "Warning", "Veltrac Orvane K240ENU.chm"},
    {"CHS", "CHS", "Warning", "Veltrac Orvane K240CHS.chm"},
    {"CHT", "CHT", "Warning", "Veltrac Orvane K240ENU.chm"},
};

std::string UserLanguage() {
    char abbreviation[16] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, abbreviation,
                   sizeof(abbreviation));
    return abbreviation;
}

const LanguageExpectation* Expected() {
    for (const LanguageExpectation& e : kLanguages) {
        if (UserLanguage() == e.abbreviation) return &e;
    }
    return nullptr;
}

std::string Text(HMODULE module, UINT id) {
    char buffer[1024];
    int length = LoadLocalizedString(module, id, buffer, sizeof(buffer));
    EXPECT_EQ(length, int(strlen(buffer))) << id;
    return buffer;
}

class LocalisedTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Copy(BuiltSourcePath(), "Veltrac Orvane K240.ds"));
        if (withLibrary) {
            ASSERT_TRUE(folder.Copy(ProgramFolder() + "Veltrac Orvane K240.dll",
                                    "Veltrac Orvane K240.dll"));
        }
        for (const char* help : {"DEU", "ENU", "CHS"}) {
            ASSERT_TRUE(folder.Write(std::string("LOCALE\\Veltrac Orvane K240") + help + ".chm",
                                     "help"));
        }
        module = LoadLibraryA((folder.Path() + "Veltrac Orvane K240.ds").c_str());
        ASSERT_NE(module, nullptr);
        ASSERT_EQ(SetupLocalisation(module), 1);
    }
    void TearDown() override {
        ReleaseLocalisation();
        if (module) FreeLibrary(module);
    }

    bool withLibrary = true;
    ScratchFolder folder;
    HMODULE module = nullptr;
};

// Without the language library, whatever the user's language. First in this
// program: the language code is only "EN" before any setup has matched.
class WithoutLanguageLibrary : public LocalisedTextTest {
protected:
    void SetUp() override {
        withLibrary = false;
        LocalisedTextTest::SetUp();
    }
};

TEST_F(WithoutLanguageLibrary, ModuleTextsAndTheEnglishHelpFile) {
    // Nothing matched yet in this process: the code is still "EN".
    EXPECT_STREQ(LanguageCode(), "EN");
    EXPECT_EQ(Text(module, 1041), "Warning");
    EXPECT_EQ(Text(module, 1112).find("\r\n"), std::string::npos) << "module text: plain LF";
    char help[MAX_PATH];
    FindHelpFile(help, sizeof(help));
    EXPECT_EQ(std::string(help), folder.Path() + "LOCALE\\Veltrac Orvane K240ENU.chm");
    ASSERT_TRUE(folder.Write("LOCALE\\Veltrac Orvane K240EN.chm", "help"));
    FindHelpFile(help, sizeof(help));
    EXPECT_EQ(std::string(help), folder.Path() + "LOCALE\\Veltrac Orvane K240EN.chm");
}

TEST_F(LocalisedTextTest, UserLanguageSelectsTranslationCodeAndHelpFile) {
    const LanguageExpectation* expected = Expected();
    ASSERT_NE(expected, nullptr) << "no expectation for user language " << UserLanguage();
    EXPECT_STREQ(LanguageCode(), expected->code);
    EXPECT_EQ(Text(module, 1041), expected->warning);
    char help[MAX_PATH];
    FindHelpFile(help, sizeof(help));
    EXPECT_EQ(std::string(help), folder.Path() + "LOCALE\\" + expected->helpFile);
}

TEST_F(LocalisedTextTest, LineBreaksOfATranslationBecomeCrLf) {
    std::string text = Text(module, 1111);
    size_t pos = text.find("\r\n");
    ASSERT_NE(pos, std::string::npos) << text;
    EXPECT_EQ(text.find('\\'), std::string::npos) << text;
    EXPECT_EQ(text.find("\r\n", pos + 2), std::string::npos) << "one break: " << text;
}

TEST_F(LocalisedTextTest, TextsMissingFromTheTranslationComeFromTheModule) {
    EXPECT_EQ(Text(module, 3004), "DevPortLib.dll");
    EXPECT_EQ(Text(module, 3092), "262144");
    EXPECT_EQ(Text(module, 0), "VELTRAC CORPORATION");
    EXPECT_EQ(Text(module, 9999), "") << "no such text anywhere";
}

TEST_F(LocalisedTextTest, LongTextsAreCutToTheBuffer) {
    for (UINT id : {1112u, 3003u}) {  // from the translation, from the module
        char buffer[16 + 8];
        memset(buffer, '#', sizeof(buffer));
        int length = LoadLocalizedString(module, id, buffer, 16);
        EXPECT_EQ(length, 15) << id;
        EXPECT_EQ(buffer[15], '\0') << id;
        for (size_t i = 16; i < sizeof(buffer); ++i) EXPECT_EQ(buffer[i], '#') << id;
    }
    char one[1] = {'#'};
    EXPECT_EQ(LoadLocalizedString(module, 1041, one, 1), 0);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(LoadLocalizedString(module, 1041, nullptr, 10), 0);
    char help[8];
    FindHelpFile(help, sizeof(help));
    EXPECT_EQ(strlen(help), 7u);
}

TEST_F(LocalisedTextTest, SetupCanBeRepeatedAndReleased) {
    std::string before = Text(module, 1041);
    ASSERT_EQ(SetupLocalisation(module), 1);
    EXPECT_EQ(Text(module, 1041), before);
    ReleaseLocalisation();
    EXPECT_EQ(Text(module, 1041), "Warning") << "released: the module's own text";
}

// The translation is read without any file of its own: Windows refuses to
// reopen by name a file held open delete-on-close, so a design that needs
// one silently falls back to English there.
TEST_F(LocalisedTextTest, TheTranslationNeedsNoFileOfItsOwn) {
    char folderPath[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, folderPath), 0u);
    const std::string pattern = std::string(folderPath) + "JQV*.tmp";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    const bool anyFile = search != INVALID_HANDLE_VALUE;
    if (anyFile) FindClose(search);
    EXPECT_FALSE(anyFile) << "a translation file " << found.cFileName << " is held";
    const LanguageExpectation* expected = Expected();
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(Text(module, 1041), expected->warning);
}

}  // namespace
