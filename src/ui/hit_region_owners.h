// The controls behind each owner kind of the hit regions.
#pragma once

// The default operations of every kind (those of the controls).
void InstallDefaultOwnerOps();
