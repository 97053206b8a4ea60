// TWAIN 1.x definitions used by the data source and its tests: basic types,
// containers, operation records and the constants of the protocol. Written
// from the published TWAIN standard; records use 2-byte packing as the
// standard requires, and their sizes are checked below for both Windows
// builds (records holding a pointer or handle widen in the 64-bit build).
#ifndef K240_TWAIN_TWAIN_H
#define K240_TWAIN_TWAIN_H

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
// On 32-bit Windows WINAPI makes the entry points below use stdcall; in the 64-bit build it
// changes nothing, and off Windows the macro is empty.
#define TW_CALLINGSTYLE WINAPI
#else
#define TW_CALLINGSTYLE
#endif

// ---------------------------------------------------------------- basic types
typedef char TW_STR32[34];
// TW_STR32, TW_STR64 and TW_STR128 are two bytes longer than their names and TW_STR255 is one byte
// longer, so the record sizes below count TW_STR32 as 34 bytes.
typedef char TW_STR64[66];
typedef char TW_STR128[130];
typedef char TW_STR255[256];

// The fixed-width aliases keep every numeric field the same size in 32- and 64-bit builds; only
// pointers and handles change size.
typedef int8_t TW_INT8;
typedef int16_t TW_INT16;
typedef int32_t TW_INT32;
typedef uint8_t TW_UINT8;
typedef uint16_t TW_UINT16;
typedef uint32_t TW_UINT32;
typedef uint16_t TW_BOOL;

#ifdef _WIN32
// Both branches make a handle pointer-sized, which is why records holding one grow by four bytes
// in the 64-bit build.
typedef HANDLE TW_HANDLE;
#else
typedef void* TW_HANDLE;
#endif
typedef void* TW_MEMREF;
typedef TW_UINT8* pTW_UINT8;

#pragma pack(push, 2)

// ---------------------------------------------------------------- records
typedef struct TW_FIX32 {
    // The value is Whole plus Frac/65536, so 1.5 is stored as Whole 1 and Frac 32768.
    TW_INT16 Whole;
    TW_UINT16 Frac;
} TW_FIX32, *pTW_FIX32;

typedef struct TW_FRAME {
    TW_FIX32 Left;
    TW_FIX32 Top;
    TW_FIX32 Right;
    TW_FIX32 Bottom;
} TW_FRAME, *pTW_FRAME;

// Four 2-byte fields and the 34-byte Info string give the 42 bytes asserted below.
typedef struct TW_VERSION {
    TW_UINT16 MajorNum;
    TW_UINT16 MinorNum;
    TW_UINT16 Language;
    TW_UINT16 Country;
    TW_STR32 Info;
} TW_VERSION, *pTW_VERSION;

// Offsets follow from the packing: the 4-byte Id and the 42-byte Version put ProtocolMajor at 46,
// two 2-byte numbers and the 4-byte SupportedGroups put Manufacturer at 54, and three 34-byte
// strings end the record at 156.
typedef struct TW_IDENTITY {
    TW_UINT32 Id;
    TW_VERSION Version;
    TW_UINT16 ProtocolMajor;
    TW_UINT16 ProtocolMinor;
    // Holds an OR of the DG_ bits below, for example DG_CONTROL | DG_IMAGE = 3.
    TW_UINT32 SupportedGroups;
    TW_STR32 Manufacturer;
    TW_STR32 ProductFamily;
    TW_STR32 ProductName;
} TW_IDENTITY, *pTW_IDENTITY;

// Item sits at offset 2 only because of the 2-byte packing; with natural alignment it would move
// to 4 and the record would be 8 bytes instead of 6.
typedef struct TW_ONEVALUE {
    TW_UINT16 ItemType;
    TW_UINT32 Item;
} TW_ONEVALUE, *pTW_ONEVALUE;

// ItemType and three 4-byte counters put ItemList at 14; it is declared with one byte, so sizeof
// counts only the first item byte, and NumItems items need 14 plus NumItems times the item size,
// e.g. 14 + 3 x 2 = 20 bytes for three TWTY_UINT16 values.
typedef struct TW_ENUMERATION {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    TW_UINT32 CurrentIndex;
    TW_UINT32 DefaultIndex;
    TW_UINT8 ItemList[1];
} TW_ENUMERATION, *pTW_ENUMERATION;

typedef struct TW_ARRAY {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    TW_UINT8 ItemList[1];
} TW_ARRAY, *pTW_ARRAY;

// ItemType plus five 4-byte values make 22 bytes; each value is held as a TW_UINT32 whatever
// ItemType says.
typedef struct TW_RANGE {
    TW_UINT16 ItemType;
    TW_UINT32 MinValue;
    TW_UINT32 MaxValue;
    TW_UINT32 StepSize;
    TW_UINT32 DefaultValue;
    TW_UINT32 CurrentValue;
} TW_RANGE, *pTW_RANGE;

// hContainer sits at offset 4 and is the only field that widens, so the record is 8 bytes in the
// 32-bit build and 12 in the 64-bit build.
typedef struct TW_CAPABILITY {
    TW_UINT16 Cap;
    TW_UINT16 ConType;
    TW_HANDLE hContainer;
} TW_CAPABILITY, *pTW_CAPABILITY;

typedef struct TW_USERINTERFACE {
    TW_BOOL ShowUI;
    TW_BOOL ModalUI;
    TW_HANDLE hParent;
} TW_USERINTERFACE, *pTW_USERINTERFACE;

typedef struct TW_STATUS {
    TW_UINT16 ConditionCode;
    TW_UINT16 Reserved;
} TW_STATUS, *pTW_STATUS;

typedef struct TW_PENDINGXFERS {
    TW_UINT16 Count;
    union {
        TW_UINT32 EOJ;
        TW_UINT32 Reserved;
    };
} TW_PENDINGXFERS, *pTW_PENDINGXFERS;

// The pointer comes first and the 2-byte message after it; the 2-byte packing adds no tail
// padding, so the record is 6 or 10 bytes rather than 8 or 16.
typedef struct TW_EVENT {
    TW_MEMREF pEvent;
    TW_UINT16 TWMessage;
} TW_EVENT, *pTW_EVENT;

// Running offsets: the resolutions end at 8, the sizes at 16, SamplesPerPixel at 18, the eight
// BitsPerSample entries at 34, and the last four 2-byte fields at 42.
typedef struct TW_IMAGEINFO {
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    TW_INT32 ImageWidth;
    TW_INT32 ImageLength;
    TW_INT16 SamplesPerPixel;
    TW_INT16 BitsPerSample[8];
    TW_INT16 BitsPerPixel;
    TW_BOOL Planar;
    TW_INT16 PixelType;
    TW_UINT16 Compression;
} TW_IMAGEINFO, *pTW_IMAGEINFO;

typedef struct TW_IMAGELAYOUT {
    TW_FRAME Frame;
    TW_UINT32 DocumentNumber;
    TW_UINT32 PageNumber;
    TW_UINT32 FrameNumber;
} TW_IMAGELAYOUT, *pTW_IMAGELAYOUT;

typedef struct TW_SETUPMEMXFER {
    TW_UINT32 MinBufSize;
    TW_UINT32 MaxBufSize;
    TW_UINT32 Preferred;
} TW_SETUPMEMXFER, *pTW_SETUPMEMXFER;

typedef struct TW_SETUPFILEXFER {
    TW_STR255 FileName;
    TW_UINT16 Format;
    TW_INT16 VRefNum;
} TW_SETUPFILEXFER, *pTW_SETUPFILEXFER;

// Flags takes the TWMF_ bits below; TheMem is pointer-sized, so the record is 12 or 16 bytes.
typedef struct TW_MEMORY {
    TW_UINT32 Flags;
    TW_UINT32 Length;
    TW_MEMREF TheMem;
} TW_MEMORY, *pTW_MEMORY;

// The 2-byte Compression leaves the six 4-byte counters at offsets 2 to 25, so Memory starts at 26
// and the record is 34 bytes plus one pointer: 38 or 42.
typedef struct TW_IMAGEMEMXFER {
    TW_UINT16 Compression;
    TW_UINT32 BytesPerRow;
    TW_UINT32 Columns;
    TW_UINT32 Rows;
    TW_UINT32 XOffset;
    TW_UINT32 YOffset;
    TW_UINT32 BytesWritten;
    TW_MEMORY Memory;
} TW_IMAGEMEMXFER, *pTW_IMAGEMEMXFER;

typedef struct TW_ELEMENT8 {
    TW_UINT8 Index;
    TW_UINT8 Channel1;
    TW_UINT8 Channel2;
    TW_UINT8 Channel3;
} TW_ELEMENT8, *pTW_ELEMENT8;

// Two 2-byte fields and 256 four-byte entries make 4 + 1024 = 1028 bytes; room for all 256 entries
// is present whatever NumColors holds.
typedef struct TW_PALETTE8 {
    TW_UINT16 NumColors;
    TW_UINT16 PaletteType;
    TW_ELEMENT8 Colors[256];
} TW_PALETTE8, *pTW_PALETTE8;

#pragma pack(pop)

// ---------------------------------------------------------------- layouts
static_assert(sizeof(TW_FIX32) == 4, "TW_FIX32 layout");
// These sizes hold only for records declared between the pack push and pop above; a record moved
// outside that region would take natural alignment and fail here.
static_assert(sizeof(TW_FRAME) == 16, "TW_FRAME layout");
static_assert(sizeof(TW_VERSION) == 42, "TW_VERSION layout");
static_assert(sizeof(TW_IDENTITY) == 156, "TW_IDENTITY layout");
static_assert(offsetof(TW_IDENTITY, ProtocolMajor) == 46, "TW_IDENTITY layout");
static_assert(offsetof(TW_IDENTITY, Manufacturer) == 54, "TW_IDENTITY layout");
static_assert(sizeof(TW_ONEVALUE) == 6, "TW_ONEVALUE layout");
static_assert(offsetof(TW_ENUMERATION, ItemList) == 14, "TW_ENUMERATION layout");
static_assert(offsetof(TW_ARRAY, ItemList) == 6, "TW_ARRAY layout");
static_assert(sizeof(TW_RANGE) == 22, "TW_RANGE layout");
static_assert(sizeof(TW_STATUS) == 4, "TW_STATUS layout");
static_assert(sizeof(TW_PENDINGXFERS) == 6, "TW_PENDINGXFERS layout");
static_assert(sizeof(TW_IMAGEINFO) == 42, "TW_IMAGEINFO layout");
static_assert(sizeof(TW_IMAGELAYOUT) == 28, "TW_IMAGELAYOUT layout");
static_assert(sizeof(TW_SETUPMEMXFER) == 12, "TW_SETUPMEMXFER layout");
static_assert(sizeof(TW_SETUPFILEXFER) == 260, "TW_SETUPFILEXFER layout");
static_assert(sizeof(TW_ELEMENT8) == 4, "TW_ELEMENT8 layout");
static_assert(sizeof(TW_PALETTE8) == 1028, "TW_PALETTE8 layout");
// Records with a pointer or handle: the handle sits at a 2-byte boundary.
static_assert(offsetof(TW_CAPABILITY, hContainer) == 4, "TW_CAPABILITY layout");
// Writing the size with sizeof(void*) lets one assertion cover both builds; the blocks below pin
// the concrete numbers.
static_assert(sizeof(TW_CAPABILITY) == 4 + sizeof(void*), "TW_CAPABILITY layout");
static_assert(offsetof(TW_USERINTERFACE, hParent) == 4, "TW_USERINTERFACE layout");
static_assert(sizeof(TW_USERINTERFACE) == 4 + sizeof(void*), "TW_USERINTERFACE layout");
static_assert(sizeof(TW_EVENT) == sizeof(void*) + 2, "TW_EVENT layout");
static_assert(sizeof(TW_MEMORY) == 8 + sizeof(void*), "TW_MEMORY layout");
static_assert(offsetof(TW_IMAGEMEMXFER, Memory) == 26, "TW_IMAGEMEMXFER layout");
static_assert(sizeof(TW_IMAGEMEMXFER) == 34 + sizeof(void*), "TW_IMAGEMEMXFER layout");
#if defined(_WIN32) && !defined(_WIN64)
// With 4-byte pointers, e.g. TW_IMAGEMEMXFER is 34 + 4 = 38 bytes.
static_assert(sizeof(TW_CAPABILITY) == 8 && sizeof(TW_USERINTERFACE) == 8 &&
                  sizeof(TW_EVENT) == 6 && sizeof(TW_MEMORY) == 12 &&
                  sizeof(TW_IMAGEMEMXFER) == 38,
              "32-bit TWAIN record layout");
#endif
#ifdef _WIN64
// With 8-byte pointers, e.g. TW_EVENT is 8 + 2 = 10 bytes.
static_assert(sizeof(TW_CAPABILITY) == 12 && sizeof(TW_USERINTERFACE) == 12 &&
                  sizeof(TW_EVENT) == 10 && sizeof(TW_MEMORY) == 16 &&
                  sizeof(TW_IMAGEMEMXFER) == 42,
              "64-bit TWAIN record layout");
#endif

// ---------------------------------------------------------------- entry points
// DS_Entry of a data source and DSM_Entry of the source manager.
typedef TW_UINT16(TW_CALLINGSTYLE* DSENTRYPROC)(pTW_IDENTITY pOrigin, TW_UINT32 DG,
                                                TW_UINT16 DAT, TW_UINT16 MSG,
                                                TW_MEMREF pData);
// DSM_Entry takes the destination identity that DS_Entry lacks; in both, pData points to the
// record that DAT names, such as a TW_CAPABILITY for DAT_CAPABILITY, and the TW_UINT16 result
// holds a TwReturnCode.
typedef TW_UINT16(TW_CALLINGSTYLE* DSMENTRYPROC)(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest,
                                                 TW_UINT32 DG, TW_UINT16 DAT,
                                                 TW_UINT16 MSG, TW_MEMREF pData);

// ---------------------------------------------------------------- return codes
// Return codes and condition codes are separate enumerations so that one
// cannot be stored where the other belongs without a visible cast.
enum TwReturnCode : TW_UINT16 {
    TWRC_SUCCESS = 0,
    // After TWRC_FAILURE the reason is a TwConditionCode, fetched with a DAT_STATUS request.
    TWRC_FAILURE = 1,
    TWRC_CHECKSTATUS = 2,
    TWRC_CANCEL = 3,
    TWRC_DSEVENT = 4,
    TWRC_NOTDSEVENT = 5,
    TWRC_XFERDONE = 6,
    TWRC_ENDOFLIST = 7,
    TWRC_INFONOTSUPPORTED = 8,
    TWRC_DATANOTAVAILABLE = 9,
};

enum TwConditionCode : TW_UINT16 {
    TWCC_SUCCESS = 0,
    TWCC_BUMMER = 1,
    TWCC_LOWMEMORY = 2,
    TWCC_NODS = 3,
    TWCC_MAXCONNECTIONS = 4,
    TWCC_OPERATIONERROR = 5,
    TWCC_BADCAP = 6,
    TWCC_BADPROTOCOL = 9,
    TWCC_BADVALUE = 10,
    TWCC_SEQERROR = 11,
    TWCC_BADDEST = 12,
    TWCC_CAPUNSUPPORTED = 13,
    TWCC_CAPBADOPERATION = 14,
    TWCC_CAPSEQERROR = 15,
    TWCC_DENIED = 16,
    TWCC_FILEEXISTS = 17,
    TWCC_FILENOTFOUND = 18,
    TWCC_NOTEMPTY = 19,
    TWCC_PAPERJAM = 20,
    TWCC_PAPERDOUBLEFEED = 21,
    TWCC_FILEWRITEERROR = 22,
    TWCC_CHECKDEVICEONLINE = 23,
};

// ---------------------------------------------------------------- data groups
#define DG_CONTROL 0x0001
#define DG_IMAGE 0x0002
#define DG_AUDIO 0x0004

// ---------------------------------------------------------------- data argument types
#define DAT_NULL 0x0000
// Values from 0x8000 up are free for source-specific types; the standard ones stay below it,
// control types in 0x00xx and image types in 0x01xx.
#define DAT_CUSTOMBASE 0x8000
#define DAT_CAPABILITY 0x0001
#define DAT_EVENT 0x0002
#define DAT_IDENTITY 0x0003
#define DAT_PARENT 0x0004
#define DAT_PENDINGXFERS 0x0005
#define DAT_SETUPMEMXFER 0x0006
#define DAT_SETUPFILEXFER 0x0007
#define DAT_STATUS 0x0008
#define DAT_USERINTERFACE 0x0009
#define DAT_XFERGROUP 0x000a
#define DAT_TWUNKIDENTITY 0x000b
#define DAT_CUSTOMDSDATA 0x000c
#define DAT_DEVICEEVENT 0x000d
#define DAT_FILESYSTEM 0x000e
#define DAT_PASSTHRU 0x000f
#define DAT_IMAGEINFO 0x0101
#define DAT_IMAGELAYOUT 0x0102
#define DAT_IMAGEMEMXFER 0x0103
#define DAT_IMAGENATIVEXFER 0x0104
#define DAT_IMAGEFILEXFER 0x0105
#define DAT_CIECOLOR 0x0106
#define DAT_GRAYRESPONSE 0x0107
#define DAT_RGBRESPONSE 0x0108
#define DAT_JPEGCOMPRESSION 0x0109
#define DAT_PALETTE8 0x010a
#define DAT_EXTIMAGEINFO 0x010b

// ---------------------------------------------------------------- messages
#define MSG_NULL 0x0000
// The high byte groups the messages: 0x00 get, set and query, 0x01 notifications, 0x02 status
// check, 0x03 manager open and close, 0x04 source open, close and selection, 0x05 enable and
// disable, 0x06 event processing, 0x07 transfer control.
#define MSG_CUSTOMBASE 0x8000
#define MSG_GET 0x0001
#define MSG_GETCURRENT 0x0002
#define MSG_GETDEFAULT 0x0003
#define MSG_GETFIRST 0x0004
#define MSG_GETNEXT 0x0005
#define MSG_SET 0x0006
#define MSG_RESET 0x0007
#define MSG_QUERYSUPPORT 0x0008
#define MSG_XFERREADY 0x0101
#define MSG_CLOSEDSREQ 0x0102
#define MSG_CLOSEDSOK 0x0103
#define MSG_DEVICEEVENT 0x0104
#define MSG_CHECKSTATUS 0x0201
#define MSG_OPENDSM 0x0301
#define MSG_CLOSEDSM 0x0302
#define MSG_OPENDS 0x0401
#define MSG_CLOSEDS 0x0402
#define MSG_USERSELECT 0x0403
#define MSG_DISABLEDS 0x0501
#define MSG_ENABLEDS 0x0502
#define MSG_ENABLEDSUIONLY 0x0503
#define MSG_PROCESSEVENT 0x0601
#define MSG_ENDXFER 0x0701
#define MSG_STOPFEEDER 0x0702

// ---------------------------------------------------------------- container types
#define TWON_ARRAY 3
#define TWON_ENUMERATION 4
#define TWON_ONEVALUE 5
#define TWON_RANGE 6
// The don't-care values are all ones at 8, 16 and 32 bits; compare a field with the one of its own
// width, since a 16-bit field can never equal 0xffffffffu.
#define TWON_DONTCARE8 0xff
#define TWON_DONTCARE16 0xffff
#define TWON_DONTCARE32 0xffffffffu

// ---------------------------------------------------------------- item types
#define TWTY_INT8 0x0000
#define TWTY_INT16 0x0001
#define TWTY_INT32 0x0002
#define TWTY_UINT8 0x0003
#define TWTY_UINT16 0x0004
#define TWTY_UINT32 0x0005
#define TWTY_BOOL 0x0006
#define TWTY_FIX32 0x0007
#define TWTY_FRAME 0x0008
#define TWTY_STR32 0x0009
#define TWTY_STR64 0x000a
#define TWTY_STR128 0x000b
#define TWTY_STR255 0x000c

// ---------------------------------------------------------------- memory flags
#define TWMF_APPOWNS 0x0001
#define TWMF_DSMOWNS 0x0002
#define TWMF_DSOWNS 0x0004
#define TWMF_POINTER 0x0008
#define TWMF_HANDLE 0x0010

// ---------------------------------------------------------------- capabilities
#define CAP_CUSTOMBASE 0x8000
#define CAP_XFERCOUNT 0x0001
#define ICAP_COMPRESSION 0x0100
#define ICAP_PIXELTYPE 0x0101
#define ICAP_UNITS 0x0102
#define ICAP_XFERMECH 0x0103
#define CAP_AUTHOR 0x1000
#define CAP_CAPTION 0x1001
#define CAP_FEEDERENABLED 0x1002
#define CAP_FEEDERLOADED 0x1003
#define CAP_TIMEDATE 0x1004
#define CAP_SUPPORTEDCAPS 0x1005
#define CAP_EXTENDEDCAPS 0x1006
#define CAP_AUTOFEED 0x1007
#define CAP_CLEARPAGE 0x1008
#define CAP_FEEDPAGE 0x1009
#define CAP_REWINDPAGE 0x100a
#define CAP_INDICATORS 0x100b
#define CAP_SUPPORTEDCAPSEXT 0x100c
#define CAP_PAPERDETECTABLE 0x100d
#define CAP_UICONTROLLABLE 0x100e
#define CAP_DEVICEONLINE 0x100f
#define CAP_AUTOSCAN 0x1010
#define CAP_THUMBNAILSENABLED 0x1011
#define CAP_DUPLEX 0x1012
#define CAP_DUPLEXENABLED 0x1013
#define CAP_ENABLEDSUIONLY 0x1014
#define CAP_CUSTOMDSDATA 0x1015
#define CAP_ENDORSER 0x1016
#define CAP_JOBCONTROL 0x1017
#define ICAP_AUTOBRIGHT 0x1100
#define ICAP_BRIGHTNESS 0x1101
#define ICAP_CONTRAST 0x1103
#define ICAP_CUSTHALFTONE 0x1104
#define ICAP_EXPOSURETIME 0x1105
#define ICAP_FILTER 0x1106
#define ICAP_FLASHUSED 0x1107
#define ICAP_GAMMA 0x1108
#define ICAP_HALFTONES 0x1109
#define ICAP_HIGHLIGHT 0x110a
#define ICAP_IMAGEFILEFORMAT 0x110c
#define ICAP_LAMPSTATE 0x110d
#define ICAP_LIGHTSOURCE 0x110e
#define ICAP_ORIENTATION 0x1110
#define ICAP_PHYSICALWIDTH 0x1111
#define ICAP_PHYSICALHEIGHT 0x1112
#define ICAP_SHADOW 0x1113
#define ICAP_FRAMES 0x1114
#define ICAP_XNATIVERESOLUTION 0x1116
#define ICAP_YNATIVERESOLUTION 0x1117
#define ICAP_XRESOLUTION 0x1118
#define ICAP_YRESOLUTION 0x1119
#define ICAP_MAXFRAMES 0x111a
#define ICAP_TILES 0x111b
#define ICAP_BITORDER 0x111c
#define ICAP_CCITTKFACTOR 0x111d
#define ICAP_LIGHTPATH 0x111e
#define ICAP_PIXELFLAVOR 0x111f
#define ICAP_PLANARCHUNKY 0x1120
#define ICAP_ROTATION 0x1121
#define ICAP_SUPPORTEDSIZES 0x1122
#define ICAP_THRESHOLD 0x1123
#define ICAP_XSCALING 0x1124
#define ICAP_YSCALING 0x1125
#define ICAP_BITORDERCODES 0x1126
#define ICAP_PIXELFLAVORCODES 0x1127
#define ICAP_JPEGPIXELTYPE 0x1128
#define ICAP_TIMEFILL 0x112a
#define ICAP_BITDEPTH 0x112b
#define ICAP_BITDEPTHREDUCTION 0x112c
#define ICAP_UNDEFINEDIMAGESIZE 0x112d

// MSG_QUERYSUPPORT answer bits
#define TWQC_GET 0x0001
#define TWQC_SET 0x0002
#define TWQC_GETDEFAULT 0x0004
#define TWQC_GETCURRENT 0x0008
#define TWQC_RESET 0x0010

// ---------------------------------------------------------------- capability values
// ICAP_PIXELTYPE
#define TWPT_BW 0
#define TWPT_GRAY 1
#define TWPT_RGB 2
#define TWPT_PALETTE 3
#define TWPT_CMY 4
#define TWPT_CMYK 5
#define TWPT_YUV 6
#define TWPT_YUVK 7
#define TWPT_CIEXYZ 8

// ICAP_XFERMECH
#define TWSX_NATIVE 0
#define TWSX_FILE 1
#define TWSX_MEMORY 2

// ICAP_IMAGEFILEFORMAT
#define TWFF_TIFF 0
#define TWFF_PICT 1
#define TWFF_BMP 2
#define TWFF_XBM 3
#define TWFF_JFIF 4
#define TWFF_FPX 5
#define TWFF_TIFFMULTI 6
#define TWFF_PNG 7
#define TWFF_SPIFF 8
#define TWFF_EXIF 9

// ICAP_UNITS
#define TWUN_INCHES 0
#define TWUN_CENTIMETERS 1
#define TWUN_PICAS 2
#define TWUN_POINTS 3
#define TWUN_TWIPS 4
#define TWUN_PIXELS 5

// ICAP_SUPPORTEDSIZES
#define TWSS_NONE 0
#define TWSS_A4LETTER 1
#define TWSS_B5LETTER 2
#define TWSS_USLETTER 3
#define TWSS_USLEGAL 4
#define TWSS_A5 5
#define TWSS_B4 6
#define TWSS_B6 7
#define TWSS_USLEDGER 9
#define TWSS_USEXECUTIVE 10
#define TWSS_A3 11
#define TWSS_B3 12
#define TWSS_A6 13
#define TWSS_C4 14
#define TWSS_C5 15
#define TWSS_C6 16

// ICAP_BITORDER
#define TWBO_LSBFIRST 0
#define TWBO_MSBFIRST 1

// ICAP_COMPRESSION
#define TWCP_NONE 0
#define TWCP_PACKBITS 1
#define TWCP_GROUP31D 2
#define TWCP_GROUP31DEOL 3
#define TWCP_GROUP32D 4
#define TWCP_GROUP4 5
#define TWCP_JPEG 6
#define TWCP_LZW 7
#define TWCP_JBIG 8

// ICAP_PLANARCHUNKY
#define TWPC_CHUNKY 0
#define TWPC_PLANAR 1

// ICAP_PIXELFLAVOR
#define TWPF_CHOCOLATE 0
#define TWPF_VANILLA 1

// ICAP_BITDEPTHREDUCTION
#define TWBR_THRESHOLD 0
#define TWBR_HALFTONE 1
#define TWBR_CUSTHALFTONE 2
#define TWBR_DIFFUSION 3

// TW_PALETTE8 PaletteType
#define TWPA_RGB 0
#define TWPA_GRAY 1
#define TWPA_CMY 2

// ICAP_ORIENTATION
#define TWOR_ROT0 0
#define TWOR_ROT90 1
#define TWOR_ROT180 2
#define TWOR_ROT270 3
// The TWOR_ROT values count quarter turns 0 to 3; PORTRAIT and LANDSCAPE are aliases, so LANDSCAPE
// equals 3.
#define TWOR_PORTRAIT TWOR_ROT0
#define TWOR_LANDSCAPE TWOR_ROT270

#endif  // K240_TWAIN_TWAIN_H
