// The capability tests' side of TWAIN: the test application plus the
// containers it builds for MSG_SET and decodes from what the source hands over.
#ifndef K240_TESTS_CAPABILITIES_TWAIN_CLIENT_H
#define K240_TESTS_CAPABILITIES_TWAIN_CLIENT_H

#include <windows.h>

#include <cstdint>
#include <vector>

#include "support/twain_application.h"
#include "twain/twain.h"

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

// The test application with the capability calls on top.
class TwainClient : public TwainApplication {
public:
    TwainClient() : TwainApplication("", 7) {}
    ~TwainClient();

    Outcome ResetTransfers();    // S6 -> S5

    // DAT_CAPABILITY with a TW_CAPABILITY; a container handed over is decoded
    // into *container (when given) and freed.
    Outcome Capability(TW_UINT16 msg, TW_UINT16 cap, Container* container = nullptr);
    // MSG_SET with an application container of `conType` (freed afterwards).
    Outcome Set(TW_UINT16 cap, TW_UINT16 conType, HGLOBAL container);
    // GETCURRENT value, or NaN when the call fails.
    double Current(TW_UINT16 cap);
};

// Decodes and frees a container handed over by the source.
Container TakeContainer(TW_UINT16 conType, TW_HANDLE handle);

#endif  // K240_TESTS_CAPABILITIES_TWAIN_CLIENT_H
