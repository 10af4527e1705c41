/* A program that uses all four exported headers the way drivers do.
   Built with -DMODE_HEADER="modeN.h"; expected.h (written by the test)
   holds the record bytes in this machine's order, register address zero. */
#include "hal_struct.h"
#include "appcfg.h"
#include "chip.h"
#include "qvd62811.h"

/* The register map: every enumerator is its register's index. */
typedef char check_RevisionCode[RevisionCode == 0x00 ? 1 : -1];
/* Each check names an array type whose size is 1 when the enumerator has the expected index and -1
   otherwise; a negative size is invalid C, so a shifted register map stops compile-only builds
   too. */
typedef char check_ModeRegister0[ModeRegister0 == 0x01 ? 1 : -1];
typedef char check_ModeRegister1[ModeRegister1 == 0x02 ? 1 : -1];
typedef char check_ModeRegister2[ModeRegister2 == 0x03 ? 1 : -1];
typedef char check_HorzPanelSize[HorzPanelSize == 0x04 ? 1 : -1];
typedef char check_VertPanelSizeLSB[VertPanelSizeLSB == 0x05 ? 1 : -1];
typedef char check_VertPanelSizeMSB[VertPanelSizeMSB == 0x06 ? 1 : -1];
typedef char check_FPLineStartPos[FPLineStartPos == 0x07 ? 1 : -1];
typedef char check_HorzNondispPeriod[HorzNondispPeriod == 0x08 ? 1 : -1];
typedef char check_FPFrameStartPos[FPFrameStartPos == 0x09 ? 1 : -1];
typedef char check_VertNondispPeriod[VertNondispPeriod == 0x0A ? 1 : -1];
typedef char check_MODRate[MODRate == 0x0B ? 1 : -1];
typedef char check_Scrn1StartAddrLSB[Scrn1StartAddrLSB == 0x0C ? 1 : -1];
typedef char check_Scrn1StartAddrMSB[Scrn1StartAddrMSB == 0x0D ? 1 : -1];
typedef char check_Reserved1[Reserved1 == 0x0E ? 1 : -1];
typedef char check_Scrn2StartAddrLSB[Scrn2StartAddrLSB == 0x0F ? 1 : -1];
typedef char check_Scrn2StartAddrMSB[Scrn2StartAddrMSB == 0x10 ? 1 : -1];
typedef char check_Reserved2[Reserved2 == 0x11 ? 1 : -1];
typedef char check_PitchAdjust[PitchAdjust == 0x12 ? 1 : -1];
typedef char check_Scrn1VertSizeLSB[Scrn1VertSizeLSB == 0x13 ? 1 : -1];
typedef char check_Scrn1VertSizeMSB[Scrn1VertSizeMSB == 0x14 ? 1 : -1];
typedef char check_LutAddr[LutAddr == 0x15 ? 1 : -1];
typedef char check_LutBankSelect[LutBankSelect == 0x16 ? 1 : -1];
typedef char check_LutData[LutData == 0x17 ? 1 : -1];
typedef char check_GPIOConfig[GPIOConfig == 0x18 ? 1 : -1];
typedef char check_GPIOStatus[GPIOStatus == 0x19 ? 1 : -1];
typedef char check_Scratchpad[Scratchpad == 0x1A ? 1 : -1];
typedef char check_PortraitMode[PortraitMode == 0x1B ? 1 : -1];
typedef char check_LineByteCount[LineByteCount == 0x1C ? 1 : -1];
typedef char check_NotPresent1[NotPresent1 == 0x1D ? 1 : -1];
typedef char check_Framing[Framing == 0x1E ? 1 : -1];
typedef char check_TestMode[TestMode == 0x1F ? 1 : -1];

/* What a WinCE driver declares around its mode table. */
enum { gpe1Bpp = 1, gpe2Bpp = 2, gpe4Bpp = 4, gpe8Bpp = 8 };
#define mfR90 0x10
typedef struct
{
    /* The included header fills these fields by position, so their order must follow its values: a
       row starting 7,240,320,8 sets ModeId, Width, Height and Bpp. */
    int ModeId, Width, Height, Bpp, Frequency, Format;
    int StrideInPixels, StrideInBytes, PaletteSize;
    unsigned long PhysicalMemory;
    int MemorySize;
    unsigned long PhysicalRegisters;
    int RegisterSize, Flags, ClkiKhz;
    unsigned FrameRate;
} MODE_INFO;
typedef struct
{
    MODE_INFO Info;
    unsigned short Registers[42]; /* 20 index and value pairs and the terminator */
} MODE_ENTRY;

static const MODE_ENTRY ModeTable[] =
{
#include MODE_HEADER
};

#ifdef QVD_CONSUMER_RUN
/* Only the host build runs: the cross build has no C library headers. */
#include <stdio.h>
#include <string.h>

#include "expected.h"

static int failures = 0;
/* A failed check is counted and the run goes on; do and while make the macro a single statement,
   usable below as a loop body without braces. */
#define CHECK(c) do { if (!(c)) { printf("failed: %s (line %d)\n", #c, __LINE__); ++failures; } } while (0)

int main(void)
{
    const unsigned char* record = (const unsigned char*)&HalInfo;
    /* The registers start after the 16 ID bytes and two 2-byte fields: 16 + 2 + 2 = 20. */
    const unsigned char* regs = record + 20;
    unsigned char palette[0x20] = {0};
    unsigned char r = 0, g = 0, b = 0;
    unsigned i, pairs;

    /* The first 60 bytes are 20 + 32 registers + two 4-byte fields. Bytes 60 to 63 are the unnamed
       field, to which an initializer gives no value, so the comparison skips them and resumes with
       FrameRate at 64. */
    CHECK(memcmp(record, Expected, 60) == 0);
    CHECK(memcmp(record + 64, Expected + 64, 2) == 0);

    for (i = 0; i < 32; ++i)
    {
        CHECK(aQVDRegs[i].Index == i);
        CHECK(aQVDRegs[i].Value == regs[i]);
    }
    CHECK(sizeof(aQVDRegs) / sizeof(aQVDRegs[0]) == 32);

    /* Even entries hold a register index, odd ones the value, which must equal the record's byte
       for that index. Index 0xFFFF ends the walk, so the table must contain it; after 20 pairs it
       stands at entry 40. */
    for (pairs = 0; ModeTable[0].Registers[2 * pairs] != 0xFFFF; ++pairs)
        CHECK(ModeTable[0].Registers[2 * pairs + 1] == regs[ModeTable[0].Registers[2 * pairs]]);
    CHECK(pairs == 20);
    CHECK(ModeTable[0].Info.ClkiKhz == (int)HalInfo.ClkiKhz);
    CHECK(ModeTable[0].Info.FrameRate == HalInfo.FrameRate);
    CHECK(ModeTable[0].Info.PhysicalMemory == HalInfo.DisplayBufferAddress);
    CHECK(ModeTable[0].Info.Bpp == QVD_DISPLAY_BPP);
    /* Format holds a gpe constant, and these are defined above as the bit depths themselves, so
       one macro checks both fields. */
    CHECK(ModeTable[0].Info.Format == QVD_DISPLAY_BPP);
    CHECK(ModeTable[0].Info.PhysicalRegisters == QVD_PHYSICAL_REG_ADDR);
    CHECK(QVD_PHYSICAL_VMEM_ADDR == HalInfo.DisplayBufferAddress);
    CHECK(QVD_FRAME_RATE == HalInfo.FrameRate);
    /* Comparing areas lets one side have width and height exchanged: 240 x 320 and 320 x 240 both
       give 76800. */
    CHECK(QVD_DISPLAY_WIDTH * QVD_DISPLAY_HEIGHT ==
          (unsigned long)ModeTable[0].Info.Width * ModeTable[0].Info.Height);

    /* The palette here is an ordinary array, so the three colour writes to 0x17 land on one byte
       and the last, 30, remains; reading back therefore gives 30 for r, g and b alike. */
    QVD_WRITE_PALETTE(palette, 3, 10, 20, 30);
    CHECK(palette[0x15] == 3 && palette[0x17] == 30);
    QVD_READ_PALETTE(palette, 4, r, g, b);
    CHECK(palette[0x15] == 4 && r == 30 && g == 30 && b == 30);

    if (failures == 0) printf("consumer: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
#else
/* Compile-only builds still take the table's address. */
const MODE_ENTRY* FirstMode(void) { return &ModeTable[0]; }
/* The return type also makes the compiler check that aQVDRegs has QVD_REGS elements. */
const QVD_REGS* RegisterTable(void) { return aQVDRegs; }
#endif
