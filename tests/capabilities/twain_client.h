// A minimal TWAIN application for the capability tests: loads the built
// source beside the test program, drives DS_Entry, reads the condition code
// of every call and decodes the containers the source hands over.
#ifndef K240_TESTS_CAPABILITIES_TWAIN_CLIENT_H
#define K240_TESTS_CAPABILITIES_TWAIN_CLIENT_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "twain/twain.h"

// Return code and condition code of one call, compared together.
struct Outcome {
    TW_UINT16 rc;
    TW_UINT16 cc;
    bool operator==(const Outcome& other) const { return rc == other.rc && cc == other.cc; }
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

constexpr Outcome kSuccess{TWRC_SUCCESS, TWCC_SUCCESS};
inline Outcome Failure(TW_UINT16 cc) { return Outcome{TWRC_FAILURE, cc}; }

// A container as the application sees it after decoding; values as doubles
// (TW_FIX32 as Whole + Frac / 65536).
struct Container {
    TW_UINT16 conType = 0;
    TW_UINT16 itemType = 0;
    std::vector<double> items;  // one value: its item; enumeration, array: the list
    TW_UINT32 currentIndex = 0;
    TW_UINT32 defaultIndex = 0;
    double minValue = 0, maxValue = 0, stepSize = 0, defaultValue = 0, currentValue = 0;
    size_t blockSize = 0;
    bool movable = false;
    double value() const { return items.empty() ? -12345 : items[0]; }
};

// Application-side containers for MSG_SET (movable blocks, freed by the caller).
HGLOBAL MakeOneValue(TW_UINT16 itemType, double value);
HGLOBAL MakeEnumeration(TW_UINT16 itemType, const std::vector<double>& items,
                        TW_UINT32 currentIndex);
HGLOBAL MakeRange(TW_UINT16 itemType, double minValue, double maxValue, double step,
                  double currentValue);
HGLOBAL MakeArray(TW_UINT16 itemType, const std::vector<double>& items);
size_t ItemSize(TW_UINT16 itemType);

class TwainClient {
public:
    TwainClient();
    ~TwainClient();
    TwainClient(const TwainClient&) = delete;
    TwainClient& operator=(const TwainClient&) = delete;

    bool loaded() const { return entry_ != nullptr; }
    std::string loadError() const { return loadError_; }

    // DS_Entry with this application's identity, then DAT_STATUS for the code.
    Outcome Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Raw(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

    Outcome Open();
    Outcome Close();
    Outcome EnableWithoutUi();   // S4 -> S6
    Outcome ResetTransfers();    // S6 -> S5
    Outcome Disable();           // S5..S7 -> S4

    // DAT_CAPABILITY with a TW_CAPABILITY; a container handed over is decoded
    // into *container (when given) and freed.
    Outcome Capability(TW_UINT16 msg, TW_UINT16 cap, Container* container = nullptr);
    // MSG_SET with an application container of `conType` (freed afterwards).
    Outcome Set(TW_UINT16 cap, TW_UINT16 conType, HGLOBAL container);
    // GETCURRENT value, or NaN when the call fails.
    double Current(TW_UINT16 cap);

private:
    HMODULE module_ = nullptr;
    DSENTRYPROC entry_ = nullptr;
    TW_IDENTITY app_{};
    TW_IDENTITY source_{};
    std::string loadError_;
};

// Decodes and frees a container handed over by the source.
Container TakeContainer(TW_UINT16 conType, TW_HANDLE handle);

#endif  // K240_TESTS_CAPABILITIES_TWAIN_CLIENT_H
