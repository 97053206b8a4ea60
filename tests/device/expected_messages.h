// The device messages, caption and texts, exactly as the user must see them.
#ifndef K240_TESTS_DEVICE_EXPECTED_MESSAGES_H
#define K240_TESTS_DEVICE_EXPECTED_MESSAGES_H

// Caption expected on the messages; tests compare these strings exactly, so any change in wording,
// spacing, punctuation or line breaks must be matched by the driver.
constexpr const char* kCaption = "Orvane K240 TWAIN Driver";
constexpr const char* kPowerOff = "The power is off, or the printer is not connected.";
// The embedded \n characters split the text into the lines the user sees.
constexpr const char* kInUse =
    "The scanner is currently in use.\nConfirm that the scanner is available and try again.";
// The last two lines offer OK to resume and Cancel to stop, as kNoOriginal does.
constexpr const char* kCoverOpen =
    "The Document Feeder Cover is open.\nClose the cover and reload your originals.\n"
    "Press OK to resume scanning.\nOr, press Cancel to cancel the scanning process.";
constexpr const char* kNoOriginal =
    "No original in the Document Feeder. Load your originals.\n"
    "Press OK to resume scanning.\nOr, press Cancel to cancel the scanning process.";
// Unlike kCoverOpen and kNoOriginal, this text offers no OK or Cancel choice.
constexpr const char* kJam =
    "A document jam has occurred. Open the Document Feeder Cover and remove the jammed original.";

#endif  // K240_TESTS_DEVICE_EXPECTED_MESSAGES_H
