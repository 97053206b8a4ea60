// The device access library's one entry `StiCommand`, its operations, and the
// 64-byte command block executed by operation 6 (also the buffer operation 4
// fills with a status). Shared by the data source and the scanner simulator.
//
// The 32-bit build has the block's exact byte layout: two 4-byte addresses at
// 44 and 52, each followed by a 4-byte zero. The 64-bit build widens only the
// two addresses to 8 bytes, taking the zero fields after them, so the block
// stays 64 bytes long and every other field keeps its offset there too.
#ifndef K240_RECORDS_DEVICE_COMMAND_H
#define K240_RECORDS_DEVICE_COMMAND_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "records/library_call.h"

// StiCommand(operation, parameter): the parameter is 0, a device name or the
// address of a 64-byte block, so it is pointer-sized (32 bits in the shipped
// build). Negative results mean failure, except for operation 7.
typedef int32_t(K240_LIBCALL* StiCommandProc)(int32_t operation, intptr_t parameter);

enum StiOperation : int32_t {
    kStiOpen = 1,          // parameter: device name
    kStiClose = 2,
    kStiReadyTest = 3,
    kStiLock = 4,          // parameter: 64-byte block; byte 2 gets a status on failure
    kStiUnlock = 5,
    kStiExecute = 6,       // parameter: DeviceCommandBlock
    kStiSense = 7,         // result: sense code of the last command
    kStiStatusLock = 8,
    kStiStatusUnlock = 9,
};

// Operation 1 also succeeds with this negative result (device already open).
constexpr int32_t kStiAlreadyOpen = static_cast<int32_t>(0x800704DFu);

enum DeviceOpcode : uint8_t {
    kOpStatusQuery = 0x42,   // no data; status2 bit 0x40: originals in the feeder
    kOpParameters = 0x44,    // write 8 or 48 bytes
    kOpSetWindow = 0x45,     // write 48 bytes (scan_window.h)
    kOpToneTable = 0x47,     // write 768 bytes (red, green, blue copies)
    kOpStartScan = 0x48,     // no data
    kOpReadData = 0x49,      // write 4 bytes (big-endian count), then read
    kOpReset = 0x4C,         // write 4 bytes: byte 0 0x80 aborts, 0 resets
    kOpBeginSession = 0x4F,  // no data
};

enum DeviceStatus : uint8_t {
    kStatusGood = 0,
    kStatusCheckCondition = 2,   // see the sense code (operation 7)
    kStatusConditionMet = 8,     // taken as good after a read; busy elsewhere
    kStatusBusy = 0x18,
};

constexpr uint8_t kStatus2FeederLoaded = 0x40;

enum DataDirection : uint32_t {
    kDirectionRead = 0,
    kDirectionWrite = 1,
    kDirectionWriteThenRead = 2,
    kDirectionNone = 3,
};

// Sense codes: sense key x 0x10000 + additional code x 0x100 + qualifier.
enum DeviceSense : int32_t {
    kSenseNone = 0,
    kSenseCoverOpen = 0x18000,     // also 0x18001, 0x18002
    kSenseCoverOpen1 = 0x18001,
    kSenseCoverOpen2 = 0x18002,
    kSenseNoOriginal = 0x23A00,
    kSenseJam = 0x25300,
    kSenseCancelled = 0x60000,     // scan cancelled at the device
    kSenseHardware = 0x44400,      // any other code means a device failure
    kSenseInvalidCommand = 0x52000,
    kSenseInvalidField = 0x52400,
};

constexpr size_t kDeviceCommandBlockSize = 64;
constexpr uint8_t kAbortByte = 0x80;

#pragma pack(push, 1)
struct DeviceCommandBlock {
    uint8_t zero;              // 0
    uint8_t opcode;            // 1
    uint8_t status;            // 2: returned, cleared before each attempt
    uint8_t status2;           // 3: returned, cleared before each attempt
    uint8_t dataLength[4];     // 4: length of the data phase, big-endian
    uint8_t returned[32];      // 8: returned area, cleared before each attempt
    uint32_t direction;        // 40: DataDirection, little-endian
#if UINTPTR_MAX > 0xFFFFFFFFu
    uint64_t writeAddress;     // 44: data to write (8 bytes here)
    uint64_t readAddress;      // 52: read buffer (8 bytes here)
#else
    uint32_t writeAddress;     // 44: data to write
    uint32_t reserved48;       // 48: 0
    uint32_t readAddress;      // 52: read buffer
    uint32_t reserved56;       // 56: 0
#endif
    uint32_t readLength;       // 60: bytes to read, little-endian
};
#pragma pack(pop)

static_assert(sizeof(DeviceCommandBlock) == 64, "command block is 64 bytes");
static_assert(offsetof(DeviceCommandBlock, opcode) == 1, "opcode at 1");
static_assert(offsetof(DeviceCommandBlock, status) == 2, "status at 2");
static_assert(offsetof(DeviceCommandBlock, status2) == 3, "second status at 3");
static_assert(offsetof(DeviceCommandBlock, dataLength) == 4, "length at 4");
static_assert(offsetof(DeviceCommandBlock, returned) == 8, "returned area at 8");
static_assert(offsetof(DeviceCommandBlock, direction) == 40, "direction at 40");
static_assert(offsetof(DeviceCommandBlock, writeAddress) == 44, "write address at 44");
static_assert(offsetof(DeviceCommandBlock, readAddress) == 52, "read address at 52");
static_assert(offsetof(DeviceCommandBlock, readLength) == 60, "read length at 60");
#if UINTPTR_MAX <= 0xFFFFFFFFu
static_assert(offsetof(DeviceCommandBlock, reserved48) == 48, "zero at 48");
static_assert(offsetof(DeviceCommandBlock, reserved56) == 56, "zero at 56");
#endif

inline uint32_t ReadBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void WriteBigEndian32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

inline uint16_t ReadBigEndian16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

inline void WriteBigEndian16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

inline uint32_t CommandDataLength(const DeviceCommandBlock& block)
{
    return ReadBigEndian32(block.dataLength);
}

inline void SetCommandDataLength(DeviceCommandBlock& block, uint32_t length)
{
    WriteBigEndian32(block.dataLength, length);
}

inline const uint8_t* CommandWriteData(const DeviceCommandBlock& block)
{
    return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(block.writeAddress));
}

inline uint8_t* CommandReadBuffer(const DeviceCommandBlock& block)
{
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(block.readAddress));
}

inline void SetCommandWriteData(DeviceCommandBlock& block, const void* data)
{
    block.writeAddress = static_cast<decltype(block.writeAddress)>(reinterpret_cast<uintptr_t>(data));
}

inline void SetCommandReadBuffer(DeviceCommandBlock& block, void* buffer, uint32_t length)
{
    block.readAddress = static_cast<decltype(block.readAddress)>(reinterpret_cast<uintptr_t>(buffer));
    block.readLength = length;
}

// Fixed data of the two parameter blocks (opcode 0x44).
constexpr size_t kFirstParameterBlockSize = 8;
constexpr uint8_t kFirstParameterBlock[kFirstParameterBlockSize] = {0x03, 0x06, 0x01, 0x00, 0x02, 0x58, 0x00, 0x00};
constexpr size_t kSecondParameterBlockSize = 48;
constexpr uint8_t kSecondParameterByte0 = 0x20;
constexpr uint8_t kSecondParameterByte1 = 0x2E;
constexpr uint8_t kSecondParameterFeeder = 0x40;   // byte 2 when scanning from the feeder

constexpr size_t kToneTableCommandSize = 768;
constexpr size_t kReadCountSize = 4;
constexpr size_t kResetDataSize = 4;

#endif
