// ANM animation files: the header, the image records with their name
// templates and up to ten command streams. A file is checked whole before
// use; the decoder still reads every word through the file's bounds.
#pragma once

#include <cstdint>
#include <vector>

#include "base/graphic_def.h"

struct GraphicImage;

constexpr int kAnimStreams = 10;
constexpr int kAnimImageSlots = 10;
constexpr int kAnimNameChars = 64;

// Command opcodes. The NoFrame forms do the same as their twins but let
// the decoder go on within the frame.
enum AnimOpcode : uint32_t {
  kAnimOpEnd = 0,
  kAnimOpEndAlt = 1,  // read as the end word, as is kAnimOpEndAltWord
  kAnimOpJump = 2,
  kAnimOpRestart = 3,
  kAnimOpRandomJump = 4,
  kAnimOpWait = 5,
  kAnimOpCopyImage = 6,
  kAnimOpMoveBy = 7,
  kAnimOpZoom = 8,
  kAnimOpRotateZ = 9,
  kAnimOpFork = 10,
  kAnimOpNop = 11,  // kAnimOpNopB, kAnimOpNopC and kAnimOpNopWord do the same
  kAnimOpAlpha = 12,
  kAnimOpAccelMove = 13,
  kAnimOpTurnAbout = 14,
  kAnimOpCreateChild = 15,
  kAnimOpSound = 16,
  kAnimOpVoice = 17,
  kAnimOpNopWord = 18,  // its operand is ignored
  kAnimOpDeleteObject = 19,
  kAnimOpNopB = 20,
  kAnimOpNopC = 21,
  kAnimOpDeleteChildren = 22,
  kAnimOpShow = 23,
  kAnimOpCopyImageNoFrame = 24,
  kAnimOpRotateXYZ = 25,
  kAnimOpSourceOffset = 26,
  kAnimOpWaitShown = 27,
  kAnimOpCreateChildNoFrame = 28,
  kAnimOpForkNoFrame = 29,
  kAnimOpShake = 30,
  kAnimOpMoveWithSpeed = 31,
  kAnimOpOrbit = 32,
  kAnimOpZoomByArea = 33,
  kAnimOpZoomX = 34,
  kAnimOpZoomY = 35,
  kAnimOpQuadBezier = 36,
  kAnimOpCubicBezier = 37,
  kAnimOpTint = 38,
  kAnimOpZoomXY = 39,
  kAnimOpSecondVoice = 40,
  kAnimOpBlendImage = 41,
  kAnimOpBlendImageNoFrame = 42,
  kAnimOpWave = 43,
  kAnimOpFrameWait = 44,
  kAnimOpViewRect = 45,
  kAnimOpBgm = 46,
  kAnimOpNopNoFrame = 47,
  kAnimOpMoveByDivided = 48,
  kAnimOpEndAltWord = 49,
  kAnimOpSoundGroup1 = 50,
  kAnimOpHold = 0x10000000u,
  kAnimOpSet = 0x10000001u,
  kAnimOpSkip = 0x10000002u,  // 17 words passed over
  kAnimOpSyncWait = 0x10000003u,
};

struct AnimData {
  char fileName[kAnimNameChars];
  int32_t kind;                    // 0 nothing loaded, 1 to 4 for ANM1 to ANM4
  uint32_t streams[kAnimStreams];  // byte offsets into the file, 0 = no stream
  std::vector<uint8_t>* file;      // owned
  char imageNames[kAnimImageSlots][kAnimNameChars];
  GraphicImage* images[kAnimImageSlots];  // owned references
};

// The file as checked: kind, stream offsets and the image records.
struct AnimFileLayout {
  int32_t kind = 0;
  uint32_t streams[kAnimStreams] = {};
  struct Record {
    uint8_t slot;
    bool nameOnly;
    char name[32];
  };
  std::vector<Record> records;
};

// Words of the command with this opcode (the opcode included), 0 for an
// opcode the engine does not know (it ends the stream).
uint32_t AnimCommandWords(uint32_t opcode);
bool IsAnimImageCommand(uint32_t opcode);

// Checks the header, the image records, every stream up to its end word and
// every jump target against the file; false refuses the file whole.
bool ParseAnimFile(const uint8_t* data, size_t size, AnimFileLayout* out);

int ExpandAnimName(char* out, const char* name, const AnimSlotRecord* record);
// 1 when the stream at the offset holds an image command before its end.
int ScanAnimStream(const std::vector<uint8_t>& file, uint32_t stream);
// 1 when no stream of the file holds an image command.
int CheckAnimStreams(const AnimData* data);

// Reads "graph\<name>" and loads its images with the colour type; 0 and kind
// 0 when the file is missing or refused.
int LoadAnimFile(const char* fileName, AnimData* data, int32_t colourType, const AnimSlotRecord* record);
// Fills the data from bytes already read (the loader's second half).
int LoadAnimBytes(const char* fileName, std::vector<uint8_t> bytes, AnimData* data, int32_t colourType,
                  const AnimSlotRecord* record);
void UnloadAnimData(AnimData* data);
// A copy with its own file bytes and its own references on the images.
bool CopyAnimData(const AnimData& from, AnimData* to);
