// The compiled scenario: the bytecode image "scenario.dat", the resource name
// table "filename.dat" and the texts of "textdata.bin", with the accessors that
// turn file numbers and text offsets into names and texts.
//
// Script positions are byte offsets into one code space: the scenario image,
// a zero pad, then the built-in menu idle program. Offset 0 (the header) is
// never a position the script runs at and stands for "no position".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/byte_io.h"
#include "system_data/system_data.h"

constexpr char kScenarioFileName[] = "scenario.dat";
constexpr uint32_t kScenarioHeaderSize = 32;
constexpr uint32_t kScenarioCodeStart = 32;
constexpr uint32_t kFileNameHeaderSize = 16;
constexpr uint32_t kFileNameEntrySize = 32;
// The largest of the three scenario files: offsets into the code space must
// fit 32 bits with room for the pad and the idle program.
constexpr uint32_t kMaxScenarioFileSize = 0x7FFF0000u;
// Message ids lie below 2^24: the read-text bitmap of the system data is at
// most 2 MiB, whatever the code's size.
constexpr uint32_t kMaxMessageIdCount = 1u << 24;
constexpr int32_t kSystemVariableCount = 2000;
constexpr int32_t kMinBranchFlagCount = 1024;
// The largest number an immediate operand holds, and so the largest flag a
// choice can name.
constexpr uint32_t kMaxBranchFlagNumber = 0x07FFFFFF;
// Scramble key of "textdata.bin": the key byte starts at the seed and grows by
// the step after every byte. The data tools use the same pair.
constexpr uint8_t kTextDataSeed = 0x5B;
constexpr uint8_t kTextDataStep = 0x3D;

// The scenario image as it is run: the file bytes, zero bytes up to a word
// boundary, one zero word, then the menu idle program.
struct ScenarioImage {
  std::vector<uint8_t> code;
  uint32_t imageSize = 0;  // bytes of "scenario.dat"
  uint32_t idleProgramOffset = 0;
  uint32_t messageIdCount = 0;  // header value at offset 12, + 1
};

// One entry of "filename.dat": a name of up to 32 bytes, kept terminated.
struct FileNameEntry {
  char name[kFileNameEntrySize + 1];
};

// "filename.dat": entries counted from 1.
struct FileNameTable {
  std::vector<FileNameEntry> entries;
  int32_t count = 0;
};

// "textdata.bin" unscrambled, with one zero byte after the last text so that
// every offset inside it names a terminated text.
struct TextData {
  std::vector<char> bytes;
  uint32_t size = 0;  // bytes of the file
};

// The end of the image's own words (the file rounded up to a word): the zero
// word that ends the code starts here, and every instruction of the scenario
// ends at or before it.
inline uint32_t ScenarioImageEnd(const ScenarioImage& image) {
  return image.idleProgramOffset >= 4 ? image.idleProgramOffset - 4 : 0;
}

// Instruction words appended after the image's zero pad.
constexpr int kMenuIdleProgramWords = 6;
extern const uint32_t MenuIdleProgram[kMenuIdleProgramWords];

// Written only by InstallScenario and FreeScenario, which also drop the
// interpreter's decoded positions.
extern ScenarioImage g_ScenarioData;
extern FileNameTable g_FileNameTable;
extern TextData g_TextData;

// Parsers: pure functions from file bytes to records. The scenario image is
// refused when its header counts more message ids than its code could hold.
bool ParseScenarioImage(ByteReader& in, ScenarioImage* out);
bool ParseFileNameTable(ByteReader& in, FileNameTable* out);
bool ParseTextData(ByteReader& in, uint8_t seed, TextData* out);
// Unscrambles bytes in place with the text-data key stream.
void XorDescramble(uint8_t* buffer, size_t length, uint8_t seed);
// Sizes for the system data, so that its bitmaps match the scenario; the
// branch flags never exceed what a choice's operand can name.
SystemDataCounts ComputeSystemDataCounts(const ScenarioImage& image, const FileNameTable& names);

// Makes the three parsed files the running scenario.
void InstallScenario(ScenarioImage&& image, FileNameTable&& names, TextData&& text);
// Parses the bytes of the three files and installs them; the counts for the
// system data come back in counts. 0 (nothing changed) when a file is bad.
int InstallScenarioFiles(ByteReader& scenario, ByteReader& fileNames, ByteReader& textData, SystemDataCounts* counts);
void FreeScenario();

// Accessors over the installed scenario.
const uint8_t* GetScenarioCode();
uint32_t GetScenarioCodeEnd();  // end of the whole code space
const char* GetFileNameEntry(int32_t n);
const char* GetFileNameVariant(int32_t flag, int32_t n);
const char* GetTextData(int32_t offset);
int FindHeaderRecordValue(uint32_t opcode, int k, int32_t* out);
uint32_t MaxHeaderRecordValue(uint32_t opcode, int k);
int HasOldFormatMarker();
// Offset of the first save point or message carrying the id; 0 when none.
uint32_t FindScenarioMarker(int32_t id);

// The same walks over any image (the loader uses them before installing).
int FindHeaderRecordValueIn(const ScenarioImage& image, uint32_t opcode, int k, int32_t* out);
uint32_t MaxHeaderRecordValueIn(const ScenarioImage& image, uint32_t opcode, int k);

// Reads one little-endian word of the code space; the caller keeps it inside.
inline uint32_t CodeWordAt(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
