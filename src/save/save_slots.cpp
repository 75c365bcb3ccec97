#include "save/save_slots.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/base_paths.h"
#include "base/data_warnings.h"
#include "base/frame_clock.h"
#include "graphics/graphic_object.h"
#include "graphics/graphic_pool.h"
#include "graphics/image_border.h"
#include "platform/folders.h"
#include "platform/local_time.h"
#include "save/save_image.h"
#include "vm/variable_banks.h"

platform::ReplaceInterrupt g_SaveWriteInterrupt;

namespace {

constexpr int32_t kSlotFieldTitle = 1;
constexpr int32_t kSlotFieldInfoValues = 2;
constexpr int32_t kSlotFieldBank1 = 3;
constexpr int32_t kSlotFieldMarker = 4;
constexpr int32_t kSlotFieldPlayTime = 6;
constexpr uint32_t kTitleBytes = 256;
constexpr uint32_t kInfoValueBytes = 32;

std::string InSaveFolder(const std::string& name) { return std::string(g_SaveFolder) + name; }

std::string SlotPath(int32_t slot) {
  const std::string name = GetSaveSlotFileName(slot);
  return name.empty() ? name : InSaveFolder(name);
}

// A slot or its backup, read whole; a file that can never be a save (too
// large, not a regular file, more than the memory holds) is named once.
platform::FileRead ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  uint64_t size = 0;
  const platform::FileRead result = platform::ReadWholeFile(path, kMaxSaveFileBytes, bytes, &size);
  if (result != platform::FileRead::kOk && result != platform::FileRead::kShort &&
      result != platform::FileRead::kMissing) {
    WarnUnusableData("save", path.c_str(), platform::FileReadReason(result, size, kMaxSaveFileBytes).c_str());
  }
  return result;
}

// Replaces a file of the save folder; a failure is named on stderr with
// the system's reason.
bool Replace(const char* what, int32_t slot, const std::string& path, const std::vector<uint8_t>& bytes) {
  platform::MakeFolders(g_SaveFolder);
  errno = 0;
  if (platform::ReplaceFile(path, bytes.data(), static_cast<uint32_t>(bytes.size()), g_SaveWriteInterrupt)) {
    return true;
  }
  const int error = errno;
  std::fprintf(stderr, "save: %s of slot %d not written to %s: %s\n", what, static_cast<int>(slot),
               PrintablePath(path).c_str(), error ? std::strerror(error) : "the write was stopped");
  return false;
}

// What a read of a slot found.
enum class SlotSource { kRead, kMissing, kDamaged };

// Why the slot's file and its backup were refused; empty for a file that is
// missing or was read.
struct SlotRefusals {
  std::string main, backup;
};

// The bytes a load of the slot reads: its file when it is whole, else its
// backup (a write cut short, a damaged file, a save whose resume point the
// scenario no longer holds). `used` gets the file read and `refused` why the
// files that are there were not. Nothing is said here: the queries of a save
// screen read every slot again and again, and only a load names a refusal.
SlotSource ReadSlotSource(int32_t slot, std::vector<uint8_t>* bytes, std::string* used, SlotRefusals* refused) {
  const std::string path = SlotPath(slot);
  bool damaged = false;
  if (path.empty() || !bytes) return SlotSource::kMissing;
  // A numbered slot holds its history whole; only the quick save has none.
  const bool historyRequired = slot <= kLastNumberedSlot;
  for (const std::string& p : {path, platform::BackupName(path)}) {
    const platform::FileRead read = ReadWhole(p, bytes);
    if (read == platform::FileRead::kMissing) continue;
    std::string why;
    if (read != platform::FileRead::kOk) {
      why = "it cannot be read";
    } else if (!CheckSaveImage(bytes->data(), bytes->size(), historyRequired)) {
      why = SaveImageRefusal();
    } else {
      if (used) *used = p;
      return SlotSource::kRead;
    }
    if (refused) (p == path ? refused->main : refused->backup) = why;
    damaged = true;
  }
  bytes->clear();
  return damaged ? SlotSource::kDamaged : SlotSource::kMissing;
}

// The file a load of the slot would read, or empty.
std::string SlotSourceFile(int32_t slot) {
  std::vector<uint8_t> bytes;
  std::string used;
  return ReadSlotSource(slot, &bytes, &used, nullptr) == SlotSource::kRead ? used : std::string();
}

// The information block of a verified image.
const uint8_t* InfoOf(const std::vector<uint8_t>& image) {
  const uint32_t sizeA = LoadU32LE(image.data()), sizeB = LoadU32LE(image.data() + 4);
  return image.data() + 8 + sizeA + sizeB;
}

// A slot number from "saveNNN.sav" or its backup "saveNNN.sav.BAK"; -1 for
// any other name.
int32_t SlotOfName(const std::string& name) {
  static const char kPattern[] = "SAVE???.SAV.BAK";
  if (name.size() != 11 && name.size() != 15) return -1;
  int32_t n = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (kPattern[i] == '?') {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    } else if (c != kPattern[i]) {
      return -1;
    }
  }
  return n;
}

// Every slot with a file or a backup takes part, with the time of the file a
// load would read; slots that cannot be read take no part.
int32_t FindNewest(int32_t first, int32_t end) {
  std::vector<std::string> names;
  if (!platform::ListFolderFiles(g_SaveFolder, &names)) return -1;
  int32_t best = -1, last = -1;
  int64_t bestTime = 0;
  for (const std::string& name : names) {
    const int32_t slot = SlotOfName(name);
    // A slot's file and its backup are listed one after the other.
    if (slot < first || slot >= end || slot == last) continue;
    last = slot;
    const std::string source = SlotSourceFile(slot);
    int64_t t = 0;
    if (source.empty() || !platform::GetFileModifiedTime(source, &t)) continue;
    if (best < 0 || t > bestTime) {
      best = slot;
      bestTime = t;
    }
  }
  return best;
}

bool RemoveSlotFile(const std::string& path) {
  if (path.empty()) return false;
  const bool main = platform::IsFile(path) && platform::RemoveFile(path);
  const std::string backup = platform::BackupName(path);
  // A backup left behind would bring a deleted save back.
  const bool old = platform::IsFile(backup) && platform::RemoveFile(backup);
  return main || old;
}

}  // namespace

std::string GetSaveSlotFileName(int32_t slot) {
  if (slot < 0) return std::string();
  if (slot > kLastNumberedSlot) return "qsave.sav";
  char name[16];
  std::snprintf(name, sizeof name, "save%03d.sav", static_cast<int>(slot));
  return name;
}

const char* GetThumbnailFileName(int32_t slot, char* buffer) {
  static char bare[16];
  if (slot < 0) return nullptr;
  if (slot > kLastNumberedSlot) {
    std::snprintf(bare, sizeof bare, "qthumb.gra");
  } else {
    std::snprintf(bare, sizeof bare, "thumb%03d.gra", static_cast<int>(slot));
  }
  if (!buffer) return bare;
  const int n = std::snprintf(buffer, kMaxPathChars, "%s%s", g_SaveFolder, bare);
  return n > 0 && n < kMaxPathChars ? buffer : nullptr;
}

const uint8_t* GetThumbnailHeader() {
  static uint8_t header[kThumbnailHeaderBytes];
  std::memcpy(header, "THUM", 4);
  StoreU32LE(header + 4, 0);
  StoreU32LE(header + 8, static_cast<uint32_t>(g_ThumbnailSize.width));
  StoreU32LE(header + 12, static_cast<uint32_t>(g_ThumbnailSize.height));
  return header;
}

uint32_t GetThumbnailHeaderSize() { return kThumbnailHeaderBytes; }

int WriteSaveSlot(int32_t slot) {
  const std::string path = SlotPath(slot);
  if (path.empty() || !g_SaveBuffers.captured) {
    std::fprintf(stderr, "save: slot %d not written: %s\n", static_cast<int>(slot),
                 path.empty() ? "no such slot" : "nothing has been captured yet");
    return 0;
  }
  std::vector<uint8_t> bytes(g_SaveBuffers.image.begin(), g_SaveBuffers.image.end());
  const uint32_t sizeA = LoadU32LE(bytes.data()), sizeB = LoadU32LE(bytes.data() + 4);
  uint8_t* info = bytes.data() + 8 + sizeA + sizeB;
  StoreU32LE(info + 4 * kInfoPlayMs, g_SavePlayMs);
  StoreU32LE(info + 4 * kInfoPlayHours, g_SavePlayHours);
  // The capture keeps its play time too, as the file has it.
  std::memcpy(g_SaveBuffers.image.data() + (info - bytes.data()) + 4 * kInfoPlayMs, info + 4 * kInfoPlayMs, 8);
  if (slot <= kLastNumberedSlot) {
    if (g_SaveBuffers.history.empty()) {
      bytes.insert(bytes.end(), 4, 0);  // a history of no entries
    } else {
      bytes.insert(bytes.end(), g_SaveBuffers.history.begin(), g_SaveBuffers.history.end());
    }
  }
  return Replace("the save", slot, path, bytes) ? 1 : 0;
}

bool ReadSlotImage(int32_t slot, std::vector<uint8_t>* bytes) {
  return ReadSlotSource(slot, bytes, nullptr, nullptr) == SlotSource::kRead;
}

int LoadSaveSlot(int32_t slot) {
  std::vector<uint8_t> bytes;
  std::string used;
  SlotRefusals refused;
  const SlotSource source = ReadSlotSource(slot, &bytes, &used, &refused);
  const std::string name = GetSaveSlotFileName(slot);
  const int n = static_cast<int>(slot);
  if (source != SlotSource::kRead) {
    std::string why = "it has no file";
    if (name.empty()) {
      why = "no such slot";
    } else if (source == SlotSource::kDamaged && refused.main.empty()) {
      why = "its file is missing and its backup is refused: " + refused.backup;
    } else if (source == SlotSource::kDamaged) {
      why = refused.main + (refused.backup.empty() ? "; it has no backup" : "; its backup too: " + refused.backup);
    }
    std::fprintf(stderr, "save: slot %d (%s) not loaded: %s\n", n, name.c_str(), why.c_str());
    return 0;
  }
  if (!refused.main.empty()) {
    std::fprintf(stderr, "save: slot %d: %s refused (%s); its backup is loaded\n", n, name.c_str(),
                 refused.main.c_str());
  }
  if (RestoreSaveImage(bytes.data(), bytes.size())) return 1;
  std::fprintf(stderr, "save: slot %d (%s) failed while the scene was rebuilt\n", n, used.c_str());
  return 0;
}

int SaveSlotExists(int32_t slot) { return SlotSourceFile(slot).empty() ? 0 : 1; }

int32_t FindNewestSave() { return FindNewest(0, kLastNumberedSlot + 1); }

int32_t FindNewestSaveInRange(int32_t first, int32_t end) { return FindNewest(first, end); }

int GetSaveSlotTime(int32_t slot, SlotTime* out) {
  const std::string path = SlotSourceFile(slot);
  int64_t t = 0;
  platform::LocalTime local;
  if (path.empty() || !out || !platform::GetFileModifiedTime(path, &t) ||
      !platform::ToLocalTime(t / 1000000000, &local)) {
    return 0;
  }
  *out = SlotTime{local.year, local.month, local.day, local.hour, local.minute, local.second};
  return 1;
}

int ReadSaveSlotField(int32_t slot, int32_t* out, int32_t field) {
  std::vector<uint8_t> image;
  if (!ReadSlotImage(slot, &image)) return 0;
  const uint8_t* info = InfoOf(image);
  switch (field) {
    case kSlotFieldTitle:
      if (out) {
        std::memcpy(out, info + 4 * kInfoTitle, kTitleBytes);
        reinterpret_cast<char*>(out)[kTitleBytes - 1] = 0;
      }
      break;
    case kSlotFieldInfoValues:
      if (out) {
        for (uint32_t k = 0; k < kInfoValueBytes / 4; ++k) {
          out[k] = static_cast<int32_t>(LoadU32LE(info + 4 * (kInfoValues + k)));
        }
      }
      break;
    case kSlotFieldBank1:
      for (int k = 0; k < kVariableBankSize; ++k) {
        SetBank1Variable(k, static_cast<int32_t>(LoadU32LE(info + 4 * (kInfoBank1 + static_cast<uint32_t>(k)))));
      }
      break;
    case kSlotFieldMarker:
      if (out) out[0] = static_cast<int32_t>(LoadU32LE(info + 4 * kInfoResumeMarker));
      break;
    case kSlotFieldPlayTime:
      if (out) {
        out[0] = static_cast<int32_t>(LoadU32LE(info + 4 * kInfoPlayMs));
        out[1] = static_cast<int32_t>(LoadU32LE(info + 4 * kInfoPlayHours));
      }
      break;
    default: break;
  }
  return 1;
}

// The copy holds what a load of the source would read: its file, or its
// backup when the file is damaged.
bool CopySaveSlot(int32_t from, int32_t to) {
  const std::string target = SlotPath(to);
  // One file under two numbers (the quick save) is no copy.
  if (target.empty() || GetSaveSlotFileName(from) == GetSaveSlotFileName(to)) return false;
  std::vector<uint8_t> bytes;
  std::string source;
  int64_t t = 0;
  if (ReadSlotSource(from, &bytes, &source, nullptr) != SlotSource::kRead ||
      !platform::GetFileModifiedTime(source, &t)) {
    return false;
  }
  // A quick save copied to a numbered slot gains a history of no entries.
  if (to <= kLastNumberedSlot && from > kLastNumberedSlot) bytes.insert(bytes.end(), 4, 0);
  if (!Replace("the copy", to, target, bytes)) return false;
  // A copy is as old as its source, so that it never looks like the newest.
  return platform::SetFileModifiedTime(target, t);
}

bool DeleteSaveSlot(int32_t slot) { return RemoveSlotFile(SlotPath(slot)); }

bool DeleteThumbnailFile(int32_t slot) {
  char path[kMaxPathChars];
  const char* p = GetThumbnailFileName(slot, path);
  return p && RemoveSlotFile(p);
}

int WriteSlotThumbnail(int32_t slot, GraphicObject* layer) {
  char path[kMaxPathChars];
  if (!layer || !layer->image || !GetThumbnailFileName(slot, path)) return 0;
  int width = 0, height = 0;
  uint32_t* pixels = CopyImagePixels(layer->image, &width, &height);
  if (!pixels) return 0;
  // The header tells the pixels' own size: a layer of another size than the
  // thumbnail size must still read back unscrambled.
  std::vector<uint8_t> bytes(GetThumbnailHeader(), GetThumbnailHeader() + kThumbnailHeaderBytes);
  StoreU32LE(bytes.data() + 8, static_cast<uint32_t>(width));
  StoreU32LE(bytes.data() + 12, static_cast<uint32_t>(height));
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  bytes.reserve(bytes.size() + 4 * count);
  for (size_t i = 0; i < count; ++i) {
    uint8_t px[4];
    StoreU32LE(px, pixels[i]);
    bytes.insert(bytes.end(), px, px + 4);
  }
  FreeImagePixels(pixels);
  return Replace("the thumbnail", slot, path, bytes) ? 1 : 0;
}

void ResetSaveSlots() { g_SaveWriteInterrupt = nullptr; }
