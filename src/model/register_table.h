// Names of the controller's 32 byte registers.
#pragma once

namespace qvd {

struct RegisterDesc {
  int Index;
  const char* Symbol;  // always begins with "REG_"
  const char* Description;
};

extern const RegisterDesc RegisterTable[32];

// Description of the register with this index; "<ERROR>" for any other
// argument. A constant text, never a scratch buffer.
const char* GetRegisterName(int index);

}  // namespace qvd
