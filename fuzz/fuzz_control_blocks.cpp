// The saved blocks of the controls over arbitrary bytes: the first byte picks
// a button group's block (restored into an empty group, whose layers are
// never found here) or a scroll bar's (read back into a record). The seeds
// are blocks written field by field.
#include <cstddef>
#include <cstdint>

#include "core/byte_io.h"
#include "ui/button_group.h"
#include "ui/scroll_bar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ByteReader block(data + 1, size - 1);
  if (data[0] & 1) {
    static SavedScrollBar saved;
    ReadSavedScrollBar(block, &saved);
  } else {
    CButton group(1, 0, nullptr);
    char name[kButtonNameChars];
    GetSavedButtonGroupName(block, name);
    RestoreButtonGroup(&group, block);
  }
  return 0;
}
