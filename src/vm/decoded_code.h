// The code space decoded once per word position: for each offset the script
// reaches, the handler its opcode word selects, the word itself and where the
// script goes on after it. A position is decoded on its first visit, so a
// jump into the middle of what a linear walk saw as one instruction, or an
// offset restored from a save, decodes exactly as the words there say.
//
// What a position decodes to depends only on the installed code space and the
// opcode registry, so installing or freeing a scenario and any change of the
// registry drop the table; the next step makes a fresh one.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScriptInstruction;
using OpcodeHandler = bool (*)(ScriptInstruction& in);

struct DecodedInstruction {
  OpcodeHandler handler;  // null: the position is not decoded yet
  uint32_t opcode;        // the word at the position
  uint32_t next;          // start + 4 x length; start + 4 for a position that stops;
                          // the target of a jump decoded to it
};

struct DecodedCode {
  DecodedInstruction* at = nullptr;  // one entry per word of the code space
  const uint8_t* code = nullptr;     // the installed code space
  uint32_t end = 0;                  // its size in bytes, table or not
  uint32_t imageEnd = 0;             // where the scenario's own words end: its zero word
  uint32_t words = 0;                // entries of the table; 0 while there is none
};
extern DecodedCode g_DecodedCode;

// The code space or the registry changed: forgets every decoded position and
// takes the code space's place and size afresh.
void InvalidateDecodedCode();
// Makes the (empty) table for the installed code space when there is none;
// false when there is no room for it.
bool EnsureDecodedTable();
