// Capabilities as text (for --info) and setting one-value capabilities.
#pragma once
#include <string>

#include "twain_client.h"

const char* CapabilityName(TW_UINT16 cap);
// MSG_GET of one capability rendered as "NAME: container values"; an error text on failure.
std::string DescribeCapability(TwainClient& client, TW_UINT16 cap);
// The capabilities the source lists in CAP_SUPPORTEDCAPS (empty if it lists none).
std::vector<TW_UINT16> SupportedCapabilities(TwainClient& client);
// MSG_SET with a one-value container; returns the TWRC_* code.
TW_UINT16 SetOneValue(TwainClient& client, TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value);
TW_UINT32 Fix32Bits(double value);
