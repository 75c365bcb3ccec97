// The codes that the skip and auto mode controllers take. The controllers
// live with the script; the buttons that show the modes bind to them too.
#pragma once

#include <cstdint>

// ControlSkipMode
constexpr int32_t kSkipCodeUnbind = 0;     // arg: whether unread text is shown
constexpr int32_t kSkipCodeBindGroup = 1;  // arg: the group
constexpr int32_t kSkipCodeBindIndex = 2;  // arg: the entry index
constexpr int32_t kSkipCodeBindId = 3;     // arg: the button id (0 unbinds)
constexpr int32_t kSkipCodeClick = 4;      // ends skipping only while it runs
constexpr int32_t kSkipCodeStop = 5;
constexpr int32_t kSkipCodeAtChoice = 7;  // ends skipping unless an option keeps it
constexpr int32_t kSkipCodeStopAll = 8;
constexpr int32_t kSkipCodeUnreadMessage = 9;
constexpr int32_t kSkipCodeReadMessage = 10;
constexpr int32_t kSkipCodeReadText = 11;
constexpr int32_t kSkipCodeReadTextArmed = 12;
constexpr int32_t kSkipCodeEverything = 13;
constexpr int32_t kSkipCodeThroughChoices = 14;
constexpr int32_t kSkipCodeRedrawButton = 15;

// ControlAutoMode
constexpr int32_t kAutoCodeOff = 0;  // also unbinds the button
constexpr int32_t kAutoCodeBindGroup = 1;
constexpr int32_t kAutoCodeBindIndex = 2;
constexpr int32_t kAutoCodeBindId = 3;
constexpr int32_t kAutoCodeSetWaitMode = 4;  // arg: the auto-wait mode
constexpr int32_t kAutoCodeStop = 5;
constexpr int32_t kAutoCodeStart = 6;
constexpr int32_t kAutoCodeRedrawButton = 7;
