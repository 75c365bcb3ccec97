/*
 * Program entry: passes the arguments to WinMain and returns its result.
 */
#include "app/app_shell.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
