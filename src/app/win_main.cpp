#include "app/app_shell.h"

// Placeholder until the application shell exists.
int WinMain(int /*argc*/, char** /*argv*/) { return 0; }
