/* The configuration record as a target program declares it: 66 bytes,
   packed. The exported initializer lists the 32 register bytes one by one
   and has no value for the register address, which keeps its place as an
   unnamed field. */
#pragma pack(push, 1)
typedef struct
{
    char IdString[16];
    unsigned short EndianDetect;
    unsigned short StructSize;
    unsigned char Reg00, Reg01, Reg02, Reg03, Reg04, Reg05, Reg06, Reg07, Reg08, Reg09, Reg0A, Reg0B, Reg0C, Reg0D, Reg0E, Reg0F, Reg10, Reg11, Reg12, Reg13, Reg14, Reg15, Reg16, Reg17, Reg18, Reg19, Reg1A, Reg1B, Reg1C, Reg1D, Reg1E, Reg1F;
    unsigned int ClkiKhz;
    unsigned int DisplayBufferAddress;
    unsigned int : 32;
    unsigned short FrameRate;
} HAL_STRUCT;
#pragma pack(pop)

typedef char check_record_size[sizeof(HAL_STRUCT) == 66 ? 1 : -1];
