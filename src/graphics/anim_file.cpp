// The ANM loader: checks of the whole file, name templates, image loading
// and the scan for image commands.
#include "graphics/anim_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/byte_io.h"
#include "graphics/graph_files.h"
#include "graphics/graphic_pool.h"

namespace {

// Turns the bytes of an ANM file into an AnimData ready to play. LoadAnimFile reads the file and
// hands it to LoadAnimBytes, which has ParseAnimFile check it, then unloads the target, takes the
// bytes over and loads the images its records ask for, expanding their names when a slot record is
// given. The stream check and the image scan both step by AnimCommandWords, so a wrong length
// there misleads both. UnloadAnimData gives back the bytes and image references an AnimData owns.
constexpr uint32_t kAnimImageLoadFlags = 0x21;
constexpr size_t kRecordBytes = 32;

// Number of stream offsets in the header, after the magic and the record count: an ANM1 header
// takes 4 + 4 + 2 * 4 = 16 bytes, an ANM4 header 48.
int StreamCount(int32_t kind) {
  switch (kind) {
    case 1: return 2;
    case 2:
    case 3: return 6;
    case 4: return 10;
    default: return 0;
  }
}

bool IsJump(uint32_t op) {
  return op == kAnimOpJump || op == kAnimOpRandomJump || op == kAnimOpFork || op == kAnimOpForkNoFrame;
}

bool ReadWord(const uint8_t* data, size_t size, size_t at, uint32_t* out) {
  ByteReader r(data, size);
  return r.Seek(at) && r.U32(*out);
}

// Walks one stream to its end word; every command must lie inside the file
// and every jump must land on a word inside it.
bool CheckStream(const uint8_t* data, size_t size, uint32_t start) {
  if (start % 4 != 0 || start >= size) return false;
  size_t at = start;
  for (;;) {
    uint32_t op;
    if (!ReadWord(data, size, at, &op)) return false;
    const uint32_t words = AnimCommandWords(op);
    // An unknown opcode counts as the end; its length of 0 would otherwise keep the walk on the
    // same word for ever.
    if (words == 0 || op == kAnimOpEnd || op == kAnimOpEndAlt) return true;
    // Summed in 64 bits so that it cannot wrap where size_t has 32.
    if (static_cast<uint64_t>(at) + static_cast<uint64_t>(words) * 4 > size) return false;
    if (op == kAnimOpEndAltWord) return true;
    // A stream may stop at a command that never falls through (a jump back,
    // the restart, a hold, deleting its object) with the file's last word.
    const bool noFallThrough =
        op == kAnimOpJump || op == kAnimOpRestart || op == kAnimOpDeleteObject || op == kAnimOpHold;
    if (noFallThrough && static_cast<uint64_t>(at) + static_cast<uint64_t>(words) * 4 == size) return true;
    if (IsJump(op)) {
      uint32_t offset = 0;
      // The random jump keeps its offset in the second operand, the others in the first. The read
      // cannot fail, as the whole command was just found to lie inside the file.
      ReadWord(data, size, at + (op == kAnimOpRandomJump ? 8 : 4), &offset);
      // Offsets are signed and count from the stream's start, not from the command: with start 64,
      // an offset of -16 lands on byte 48. A jump below byte 0 is caught on the offset itself,
      // because the unsigned target would wrap.
      const uint64_t target = static_cast<uint64_t>(start) + static_cast<int32_t>(offset);
      if (static_cast<int32_t>(offset) < -static_cast<int64_t>(start) || target + 4 > size || target % 4 != 0) {
        return false;
      }
    }
    at += static_cast<size_t>(words) * 4;
  }
}

bool SameNoCase(const char* text, const char* word) {
  for (; *word; ++text, ++word) {
    if (std::toupper(static_cast<unsigned char>(*text)) != *word) return false;
  }
  return true;
}

// Refuses before writing once the result would pass 63 characters, which keeps the last byte for
// the terminator.
bool Append(char* out, size_t* length, const char* text, size_t n) {
  if (*length + n > kAnimNameChars - 1) return false;
  std::memcpy(out + *length, text, n);
  *length += n;
  out[*length] = 0;
  return true;
}

int Digit(char c) { return c >= '1' && c <= '9' ? c - '0' : -1; }

}  // namespace

// A new opcode needs its length here before a file can use it: with 0, both walkers take it as the
// end of the stream.
uint32_t AnimCommandWords(uint32_t op) {
  switch (op) {
    case kAnimOpEnd:
    case kAnimOpEndAlt:
    case kAnimOpRestart:
    case kAnimOpNop:
    case kAnimOpDeleteObject:
    case kAnimOpNopB:
    case kAnimOpNopC:
    case kAnimOpDeleteChildren:
    case kAnimOpWaitShown:
    case kAnimOpFrameWait:
    case kAnimOpNopNoFrame: return 1;
    case kAnimOpJump:
    case kAnimOpWait:
    case kAnimOpFork:
    case kAnimOpSound:
    case kAnimOpVoice:
    case kAnimOpNopWord:
    case kAnimOpShow:
    case kAnimOpForkNoFrame:
    case kAnimOpSecondVoice:
    case kAnimOpEndAltWord:
    case kAnimOpSoundGroup1:
    case kAnimOpSyncWait: return 2;
    case kAnimOpRandomJump:
    case kAnimOpZoom:
    case kAnimOpRotateZ:
    case kAnimOpAlpha:
    case kAnimOpCreateChild:
    case kAnimOpSourceOffset:
    case kAnimOpCreateChildNoFrame: return 3;
    case kAnimOpMoveBy:
    case kAnimOpZoomByArea:
    case kAnimOpZoomX:
    case kAnimOpZoomY:
    case kAnimOpBgm:
    case kAnimOpHold: return 4;
    case kAnimOpTurnAbout:
    case kAnimOpRotateXYZ:
    case kAnimOpTint:
    case kAnimOpZoomXY:
    case kAnimOpMoveByDivided: return 5;
    case kAnimOpAccelMove:
    case kAnimOpMoveWithSpeed:
    case kAnimOpQuadBezier:
    case kAnimOpWave:
    case kAnimOpViewRect: return 6;
    case kAnimOpShake:
    case kAnimOpOrbit: return 7;
    case kAnimOpCopyImage:
    case kAnimOpCopyImageNoFrame:
    case kAnimOpCubicBezier: return 8;
    case kAnimOpBlendImage:
    case kAnimOpBlendImageNoFrame: return 9;
    case kAnimOpSet: return 16;
    case kAnimOpSkip: return 18;
    default: return 0;
  }
}

bool IsAnimImageCommand(uint32_t op) {
  return op == kAnimOpCopyImage || op == kAnimOpCopyImageNoFrame || op == kAnimOpBlendImage ||
         op == kAnimOpBlendImageNoFrame;
}

bool ParseAnimFile(const uint8_t* data, size_t size, AnimFileLayout* out) {
  ByteReader r(data, size);
  char magic[4];
  if (!r.Bytes(magic, 4) || std::memcmp(magic, "ANM", 3) != 0 || magic[3] < '1' || magic[3] > '4') return false;
  AnimFileLayout layout;
  layout.kind = magic[3] - '0';
  uint32_t count;
  if (!r.U32(count)) return false;
  const int streams = StreamCount(layout.kind);
  for (int i = 0; i < streams; ++i) {
    if (!r.U32(layout.streams[i])) return false;
  }
  // Bounds the count before the resize, so a false one cannot ask for a huge allocation, and
  // guarantees the bytes for the record reads below, whose results are not tested.
  if (count > r.Remaining() / kRecordBytes) return false;
  layout.records.resize(count);
  for (AnimFileLayout::Record& rec : layout.records) {
    uint8_t slot = 0;
    r.U8(slot);
    // The low half of the byte is the slot, and a nonzero high half means that no image is loaded:
    // 0x13 gives slot 3, name only. Slots 10 to 15 refuse the file.
    rec.slot = slot & 0x0F;
    rec.nameOnly = (slot >> 4) != 0;
    std::memset(rec.name, 0, sizeof rec.name);
    r.Bytes(rec.name, 31);
    if (rec.slot >= kAnimImageSlots) return false;
  }
  for (int i = 0; i < streams; ++i) {
    if (layout.streams[i] != 0 && !CheckStream(data, size, layout.streams[i])) return false;
  }
  *out = std::move(layout);
  return true;
}

// Copies the name with its %...% templates filled in. A malformed template, a parameter without a
// record or a result that is too long returns 0, with out holding just the part built so far. With
// the graphic name "sky12", %DEF% gives sky12, %DEFL3% sky and %DEFR2% 12.
int ExpandAnimName(char* out, const char* name, const AnimSlotRecord* record) {
  out[0] = 0;
  size_t length = 0;
  const char* graphic = record ? record->graphicName : "";
  const size_t graphicLength = strnlen(graphic, sizeof record->graphicName);
  for (const char* p = name; *p;) {
    if (*p != '%') {
      if (!Append(out, &length, p, 1)) return 0;
      ++p;
      continue;
    }
    ++p;
    if (SameNoCase(p, "DEF")) {
      p += 3;
      if (*p == '%') {
        if (!Append(out, &length, graphic, graphicLength)) return 0;
        ++p;
        continue;
      }
      const char side = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
      const int n = (side == 'L' || side == 'R') ? Digit(p[1]) : -1;
      if (n < 0 || p[2] != '%') return 0;
      // A width beyond the name's length takes the whole name, which also keeps the start of the R
      // form inside it.
      const size_t take = static_cast<size_t>(n) < graphicLength ? static_cast<size_t>(n) : graphicLength;
      if (!Append(out, &length, side == 'L' ? graphic : graphic + graphicLength - take, take)) return 0;
      p += 3;
      continue;
    }
    if (*p != 'P' && *p != 'p') return 0;
    // A colon stands for parameter 10, which a single digit cannot express; %P1% reads values[0].
    const int index = p[1] == ':' ? 10 : Digit(p[1]);
    if (index < 0 || !record) return 0;
    const int32_t value = record->values[index - 1];
    // Negative parameters have no text of their own.
    if (value < 0) return 0;
    p += 2;
    char digits[16];
    if (*p == '%') {
      const int n = std::snprintf(digits, sizeof digits, "%d", value);
      if (n >= 10) return 0;
      if (!Append(out, &length, digits, static_cast<size_t>(n))) return 0;
      ++p;
      continue;
    }
    const char form = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    const int n = (form == 'D' || form == 'U') ? Digit(p[1]) : -1;
    if (n < 0 || p[2] != '%') return 0;
    // D keeps the last n digits and U the first n, padded with zeros on the left: 1234 gives 34
    // for D2 and 12 for U2, while 5 gives 005 for D3 and U3 alike.
    int64_t limit = 1;
    for (int i = 0; i < n; ++i) limit *= 10;
    int64_t v = value;
    if (form == 'D') {
      v %= limit;
    } else {
      while (v >= limit) v /= 10;
    }
    for (int i = n - 1; i >= 0; --i) {
      digits[i] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    if (!Append(out, &length, digits, static_cast<size_t>(n))) return 0;
    p += 3;
  }
  return 1;
}

// Reads the commands in file order without following jumps. Reaching the end of the file also
// returns 0, as happens after a closing jump or hold that ends with the file's last word.
int ScanAnimStream(const std::vector<uint8_t>& file, uint32_t stream) {
  size_t at = stream;
  for (;;) {
    uint32_t op;
    if (!ReadWord(file.data(), file.size(), at, &op)) return 0;
    const uint32_t words = AnimCommandWords(op);
    if (words == 0 || op == 0 || op == 1 || op == 49) return 0;
    if (IsAnimImageCommand(op)) return 1;
    at += static_cast<size_t>(words) * 4;
  }
}

int CheckAnimStreams(const AnimData* data) {
  if (!data->file) return 1;
  for (uint32_t stream : data->streams) {
    if (stream != 0 && ScanAnimStream(*data->file, stream)) return 0;
  }
  return 1;
}

int LoadAnimFile(const char* fileName, AnimData* data, int32_t colourType, const AnimSlotRecord* record) {
  std::vector<uint8_t> bytes;
  if (!fileName || !ReadGraphFile(fileName, &bytes)) {
    data->kind = 0;
    return 0;
  }
  return LoadAnimBytes(fileName, std::move(bytes), data, colourType, record);
}

int LoadAnimBytes(const char* fileName, std::vector<uint8_t> bytes, AnimData* data, int32_t colourType,
                  const AnimSlotRecord* record) {
  AnimFileLayout layout;
  // Checked before the unload: a refusal resets kind alone, and the earlier bytes and images stay
  // held until the next unload.
  if (!ParseAnimFile(bytes.data(), bytes.size(), &layout)) {
    data->kind = 0;
    return 0;
  }
  UnloadAnimData(data);
  data->file = new std::vector<uint8_t>(std::move(bytes));
  data->kind = layout.kind;
  for (int i = 0; i < kAnimStreams; ++i) data->streams[i] = layout.streams[i];
  for (const AnimFileLayout::Record& rec : layout.records) {
    char name[kAnimNameChars];
    if (record) {
      if (!ExpandAnimName(name, rec.name, record)) continue;
    } else {
      std::snprintf(name, sizeof name, "%s", rec.name);
    }
    std::memcpy(data->imageNames[rec.slot], name, sizeof name);
    if (rec.nameOnly) continue;
    // Two records may use the same slot; the later image wins, and the earlier one's reference is
    // given back first.
    if (data->images[rec.slot]) ReleaseGraphicImage(data->images[rec.slot]);
    data->images[rec.slot] = LoadGraphicImage(kAnimImageLoadFlags, name, {.colourType = colourType});
  }
  std::snprintf(data->fileName, sizeof data->fileName, "%s", fileName ? fileName : "");
  return 1;
}

// The AnimData must be zeroed or filled earlier, since every pointer found in it is released.
// Pointers are cleared on the way, so a second call releases nothing.
void UnloadAnimData(AnimData* data) {
  for (GraphicImage*& image : data->images) {
    if (image) ReleaseGraphicImage(image);
    image = nullptr;
  }
  delete data->file;
  data->file = nullptr;
  data->kind = 0;
  for (uint32_t& s : data->streams) s = 0;
  std::memset(data->imageNames, 0, sizeof data->imageNames);
  std::memset(data->fileName, 0, sizeof data->fileName);
}

bool CopyAnimData(const AnimData& from, AnimData* to) {
  UnloadAnimData(to);
  std::memcpy(to->fileName, from.fileName, sizeof to->fileName);
  std::memcpy(to->imageNames, from.imageNames, sizeof to->imageNames);
  to->kind = from.kind;
  for (int i = 0; i < kAnimStreams; ++i) to->streams[i] = from.streams[i];
  if (from.file) to->file = new std::vector<uint8_t>(*from.file);
  for (int i = 0; i < kAnimImageSlots; ++i) {
    to->images[i] = from.images[i];
    // The image is shared, so the copy takes a reference of its own to balance the release made
    // when it is unloaded.
    if (to->images[i]) AddRefGraphicImage(to->images[i]);
  }
  return true;
}
