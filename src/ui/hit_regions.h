// Hit regions and the hover state of the controls.
#pragma once

// Forgets every hover so that the next pointer move starts afresh.
void ClearAllHovers();
