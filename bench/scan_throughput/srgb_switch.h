// "Convert to sRGB" for the runs of the benchmark: written in the registry
// of the benchmark's Wine prefix and taken by the source where it reads it,
// the opening of its dialog; the values as they were are put back after.
#pragma once
#include <string>
#include <vector>

#include "twain_client.h"

class SrgbSwitch {
public:
    SrgbSwitch() = default;
    ~SrgbSwitch() { Restore(); }
    SrgbSwitch(const SrgbSwitch&) = delete;
    SrgbSwitch& operator=(const SrgbSwitch&) = delete;

    // Writes the switch (and, when missing, the settings version and the
    // default scan mode without which the dialog reads no switch), then
    // opens and closes the source's dialog once through `client` (started,
    // no source open). False with `error` when the source did not take it.
    bool Set(TwainClient& client, bool on, std::string& error);
    // The registry as it was before the first Set.
    void Restore();

private:
    struct SavedValue {
        const char* name;
        bool present = false;
        unsigned long type = 0;
        std::vector<unsigned char> data;
    };
    bool saved_ = false;
    bool keyExisted_ = false;
    std::vector<SavedValue> values_;
};
