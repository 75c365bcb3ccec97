// Ogg Vorbis over the engine's data files: a read cursor over one game file,
// one decoded stream, a reader of intro, loop and outro parts, and a list of
// files played one after another.
#pragma once

#include <cstdint>

#include "base/game_files.h"

inline constexpr int kOggListFiles = 16;

class CBinaryFile {
 public:
  virtual ~CBinaryFile();
  // Opens a loose file or the entry of that name in the archive.
  bool Open(const char* path, const char* archive);
  // Copies up to n bytes from the position on; the count copied.
  uint32_t Read(void* buffer, uint32_t n);
  // whence: SEEK_SET, SEEK_CUR or SEEK_END; 0 on success, -1 past the end.
  int Seek(int64_t offset, int whence);
  int64_t Tell() const;
  void Close();
  uint32_t Size() const { return size_; }

 private:
  GameFile* file_ = nullptr;
  uint32_t position_ = 0;
  uint32_t size_ = 0;
};

// The library's stream state; only the sound folder sees inside.
struct OggVorbis_File;

class COggFile {
 public:
  COggFile();
  virtual ~COggFile();
  COggFile(const COggFile&) = delete;
  COggFile& operator=(const COggFile&) = delete;
  bool Open(const char* path, const char* archive);
  // Decodes up to n bytes of 16-bit little-endian PCM; fewer only at the end
  // of the stream, which marks it ended.
  uint32_t Read(uint8_t* buffer, uint32_t n);
  bool Rewind();
  void Reset();
  uint32_t EstimatedSize() const;
  uint32_t LengthMs() const;
  double TotalTime() const { return totalTime_; }
  bool IsOpen() const { return opened_; }
  bool Ended() const { return ended_; }
  int32_t Channels() const;
  int32_t Rate() const;

 private:
  bool opened_ = false;
  bool ended_ = false;
  OggVorbis_File* vorbis_;
  CBinaryFile file_;
  double totalTime_ = 0.0;
};

class COggReader {
 public:
  virtual ~COggReader();
  // The loop path is required; an empty intro or outro path is skipped.
  bool Open(const char* intro, const char* loop, const char* outro, const char* archive);
  // Fills buffer with n bytes (silence after the end); the bytes decoded.
  uint32_t Read(uint8_t* buffer, uint32_t n);
  void Reset();
  uint32_t EstimatedSize() const;
  uint32_t LengthMs() const;
  uint32_t LoopPartLengthMs() const { return loop_.LengthMs(); }
  int32_t Channels() const;
  int32_t Rate() const;
  bool IsOpen() const { return opened_; }
  int32_t loopCount = -1;  // -1 endless; k plays the loop part k + 1 times

 private:
  bool opened_ = false;
  COggFile intro_;
  COggFile loop_;
  COggFile outro_;
};

// Decodes a file with plain vorbisfile over a bare file handle, nothing of the
// engine's between: the yardstick the engine's reading is measured against. The bytes
// decoded.
uint64_t DecodeOggFileDirectly(const char* path, uint8_t* scratch, uint32_t scratchSize);

class COggListReader {
 public:
  virtual ~COggListReader();
  bool Open(const char* const* paths, int count, const char* archive);
  uint32_t Read(uint8_t* buffer, uint32_t n);
  void Reset();
  uint32_t EstimatedSize() const;
  uint32_t LengthMs() const;
  int32_t Channels() const;
  int32_t Rate() const;
  bool IsOpen() const { return opened_; }
  int FileCount() const { return count_; }

 private:
  bool opened_ = false;
  COggFile* files_[kOggListFiles] = {};
  int current_ = 0;
  int count_ = 0;
};
