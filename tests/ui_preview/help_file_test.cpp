// The help file the build places beside the source: it exists where the
// source looks for it and opens through the platform's HTML Help at the
// context numbers of the dialog's tabs and of the preview.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

constexpr UINT kHelpContext = 0x000F;  // HH_HELP_CONTEXT
constexpr UINT kCloseAll = 0x0012;     // HH_CLOSE_ALL
using HtmlHelpProc = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

std::string HelpFile()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    folder.erase(folder.find_last_of('\\') + 1);
    return folder + "LOCALE\\Veltrac Orvane K240ENU.chm";
}

TEST(HelpFile, LiesWhereTheSourceLooksForIt)
{
    HANDLE file = CreateFileA(HelpFile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << HelpFile();
    char signature[4] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, signature, 4, &read, nullptr));
    EXPECT_EQ(std::string(signature, 4), "ITSF");
    CloseHandle(file);
}

TEST(HelpFile, OpensAtEveryContextOfTheDialog)
{
    HMODULE control = LoadLibraryA("hhctrl.ocx");
    ASSERT_NE(control, nullptr);
    auto htmlHelp = reinterpret_cast<HtmlHelpProc>(GetProcAddress(control, "HtmlHelpA"));
    ASSERT_NE(htmlHelp, nullptr);
    const std::string file = HelpFile();
    for (DWORD context : {1000u, 2000u, 3000u, 4000u})
        EXPECT_NE(htmlHelp(GetDesktopWindow(), file.c_str(), kHelpContext, context), nullptr) << context;
    // A number outside the map opens nothing.
    EXPECT_EQ(htmlHelp(GetDesktopWindow(), file.c_str(), kHelpContext, 5000), nullptr);
    htmlHelp(nullptr, nullptr, kCloseAll, 0);
}

}  // namespace
