// Start-up functions whose real versions have not landed yet; the stand-ins
// are in stubs.cpp. Each declaration moves to its owner's header then.
#pragma once
