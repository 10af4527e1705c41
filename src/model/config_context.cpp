/*
 * Starts the configuration from its defaults and lends text buffers, allocated on first use and
 * then reused.
 */
#include "model/config_context.h"

#include <cstring>

namespace qvd {

ConfigContext::ConfigContext() : ConfigState{DefaultRecord, 500, 0, false} {}

ConfigContext::~ConfigContext() = default;

char* ConfigContext::ScratchText() {
  ScratchPosition = (ScratchPosition + 1) % ScratchTextCount;
  std::unique_ptr<char[]>& buffer = Scratch[ScratchPosition];
  if (!buffer) buffer = std::make_unique<char[]>(ScratchTextSize);
  // Only the first byte is cleared; older characters stay behind it.
  buffer[0] = '\0';
  return buffer.get();
}

char* ConfigContext::TextBuffer() {
  if (!Text) Text = std::make_unique<char[]>(TextBufferSize);
  // This also empties the text an earlier caller still holds.
  Text[0] = '\0';
  return Text.get();
}

}  // namespace qvd
