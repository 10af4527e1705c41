// The check of the system's common-controls library and the offer to update it.
#pragma once

#include <cstdint>

namespace qvd {

// Packed major x 256 + minor.
constexpr std::uint32_t RequiredCommonControls = 4 * 256 + 71;
constexpr std::uint32_t UnknownCommonControls = 4 * 256 + 0;

std::uint32_t GetCommonControlsVersion();
// True only when the updater was written and started.
bool OfferCommonControlsUpdate();

// Where GetCommonControlsVersion takes the version from (the installed
// library unless replaced; nullptr restores that).
using CommonControlsVersionQuery = std::uint32_t (*)();
void SetCommonControlsVersionQuery(CommonControlsVersionQuery query);
std::uint32_t ReadInstalledCommonControlsVersion();

}  // namespace qvd
