// The platforms of the General page: five fixed address pairs and the
// user-defined pair, which keeps the last display-buffer address typed
// for the rest of the run.
#pragma once

#include <cstdint>

namespace qvd {

struct PlatformRow {
  int Button;                   // radio button of the General page
  std::uint32_t DisplayBuffer;  // setting::DisplayBufferAddress
  std::uint32_t Register;       // setting::RegisterAddress
};

// The register block always lies this far above a user-defined buffer.
constexpr std::uint32_t UserRegisterOffset = 0xFFE0;

// The row of a platform button (the user-defined row for 1203), or nullptr.
const PlatformRow* FindPlatform(int button);
// Puts the user-defined row back to its start-of-run pair, 00000000 and
// 0000FFE0 (a test starts a run of its own).
void ResetUserDefinedPlatform();

}  // namespace qvd
