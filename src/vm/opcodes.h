// Opcode words that the script core itself names: header records, markers,
// the menu idle program and the common flow and variable commands. An opcode
// word is 0xCCNNNNLL: group, command number, length in words (opcode word
// included). The command tables of each group hold the complete lists.
#pragma once

#include <cstdint>

constexpr uint32_t OpcodeLength(uint32_t opcode) { return opcode & 0xFF; }

// Header records, skipped by the interpreter and searched by the loader.
constexpr uint32_t kOpScenarioFormat = 0xFFFF0102;
constexpr uint32_t kOpOldFormatMarker = 0xFFFF0001;
constexpr uint32_t kOpBranchFlagCount = 0x01010902;

// Positions a save can resume at.
constexpr uint32_t kOpSavePoint = 0x01030D02;
constexpr uint32_t kOpMessage = 0x80000307;
constexpr uint32_t kOpChoiceWithBranchFlag = 0x01010804;
constexpr uint32_t kOpTransition = 0x80010004;

// Flow control.
constexpr uint32_t kOpEnd = 0x01000001;
constexpr uint32_t kOpHalt = 0x01000101;
constexpr uint32_t kOpJump = 0x01000202;
constexpr uint32_t kOpCall = 0x01000302;
constexpr uint32_t kOpReturn = 0x01000401;
constexpr uint32_t kOpTimedWait = 0x01000502;
constexpr uint32_t kOpClickWait = 0x01000602;
constexpr uint32_t kOpJumpIfZero = 0x01000703;
constexpr uint32_t kOpMark = 0x01000801;
constexpr uint32_t kOpNop = 0x01000901;
constexpr uint32_t kOpWaitSinceMark = 0x01000A02;
constexpr uint32_t kOpSetRegister = 0x01000B02;
constexpr uint32_t kOpBindHandler = 0x01000F03;
constexpr uint32_t kOpReturnFromLevel = 0x01001001;
constexpr uint32_t kOpLevelCall = 0x01001302;
constexpr uint32_t kOpRelativeJump = 0x01008002;
constexpr uint32_t kOpSkipTwoWords = 0x01008103;
constexpr uint32_t kOpJumpOrCall = 0x01009004;
constexpr uint32_t kOpCallForm = 0x01009103;

// Variables.
constexpr uint32_t kOpClearBank = 0x02000002;
constexpr uint32_t kOpAssign = 0x02000103;
constexpr uint32_t kOpAdd = 0x02000203;
constexpr uint32_t kOpSubtract = 0x02000303;
constexpr uint32_t kOpMultiply = 0x02000403;
constexpr uint32_t kOpDivide = 0x02000503;
constexpr uint32_t kOpRemainder = 0x02000603;
constexpr uint32_t kOpIncrement = 0x02000702;
constexpr uint32_t kOpDecrement = 0x02000802;
constexpr uint32_t kOpBitAnd = 0x02000903;
constexpr uint32_t kOpBitOr = 0x02000A03;
constexpr uint32_t kOpBitNot = 0x02000B02;
constexpr uint32_t kOpIndexedAssign = 0x02001105;
constexpr uint32_t kOpIndexedAdd = 0x02001205;
constexpr uint32_t kOpIndexedSubtract = 0x02001305;
constexpr uint32_t kOpIndexedMultiply = 0x02001405;
constexpr uint32_t kOpIndexedDivide = 0x02001505;
constexpr uint32_t kOpIndexedRemainder = 0x02001605;
constexpr uint32_t kOpIndexedIncrement = 0x02001703;
constexpr uint32_t kOpIndexedDecrement = 0x02001803;
constexpr uint32_t kOpIndexedBitAnd = 0x02001905;
constexpr uint32_t kOpIndexedBitOr = 0x02001A05;
constexpr uint32_t kOpIndexedBitNot = 0x02001B03;
constexpr uint32_t kOpEqual = 0x02010003;
constexpr uint32_t kOpLess = 0x02010103;
constexpr uint32_t kOpGreater = 0x02010203;
constexpr uint32_t kOpLessEqual = 0x02010303;
constexpr uint32_t kOpGreaterEqual = 0x02010403;
constexpr uint32_t kOpLogicalAnd = 0x02010503;
constexpr uint32_t kOpLogicalOr = 0x02010603;
constexpr uint32_t kOpNotEqual = 0x02010703;
constexpr uint32_t kOpPushBank = 0x02020002;
constexpr uint32_t kOpPopBank = 0x02020102;
