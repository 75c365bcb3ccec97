// Loading and writing "syssave.chs" and reading "pconfig.dat".
#pragma once

#include "system_data/system_data.h"

// Sizes the block from counts, loads "syssave.chs" of the save folder (its
// ".BAK" when the file is missing or damaged) or applies the defaults, and
// reads "save\pconfig.dat". 1 when the data came from a file; 0 for the
// defaults or a block that cannot be allocated (the defaults apply then too).
int LoadSystemData(const SystemDataCounts& counts);
// Writes the block, scrambled, to "syssave.chs" of the save folder, keeping
// the previous file as ".BAK" until the new one is in place. 1 when written;
// 0 without a block or when the write failed.
int WriteSystemData();
