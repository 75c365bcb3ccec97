// Script lists and the auto-release table of layers made for one message.
#pragma once

#include <cstdint>

// Deletes the layers registered for release under the key.
void ReleaseAutoReleaseObjects(int32_t key);

void ResetScriptLists();
void ClearAutoReleaseTable();
void FreeScriptLists();
