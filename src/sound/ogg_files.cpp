/*
 * Decodes Ogg Vorbis from the engine's game files. CBinaryFile keeps a cursor over one game file,
 * COggFile feeds it to vorbisfile through four callbacks and gets 16-bit PCM back, and the two
 * readers above it chain several such streams. Both readers clear the caller's buffer before
 * filling it, so whatever is not decoded stays silent. An Open that fails leaves its object reset.
 * DecodeOggFileDirectly stands apart: it runs the library over a bare file handle and only counts
 * bytes.
 */
#include "sound/ogg_files.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace {

// Counts whole items as fread does: 10 bytes read with a size of 4 give 2. The product is formed
// in 64 bits and capped before it is narrowed for Read.
size_t ReadCallback(void* ptr, size_t size, size_t count, void* source) {
  if (size == 0 || count == 0) return 0;
  uint64_t want = static_cast<uint64_t>(size) * count;
  if (want > 0x7FFFFFFF) want = 0x7FFFFFFF;
  return static_cast<CBinaryFile*>(source)->Read(ptr, static_cast<uint32_t>(want)) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
  return static_cast<CBinaryFile*>(source)->Seek(offset, whence);
}

// The file stays open until the stream is reset; closing only rewinds.
int CloseCallback(void* source) {
  static_cast<CBinaryFile*>(source)->Seek(0, SEEK_SET);
  return 0;
}

long TellCallback(void* source) { return static_cast<long>(static_cast<CBinaryFile*>(source)->Tell()); }

// A damaged stream must not spin: this many errors in a row end it.
constexpr int kMaxReadErrors = 32;

// The four callbacks vorbisfile reads through, each over a CBinaryFile.
const ov_callbacks kGameFileOggCallbacks = {&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};

// The yardstick's file: a bare handle and its position, nothing buffered.
struct PlainFile {
  platform::FileHandle handle = platform::kNoFile;
  uint32_t size = 0;
  uint32_t position = 0;
};

size_t PlainRead(void* ptr, size_t size, size_t count, void* source) {
  auto* f = static_cast<PlainFile*>(source);
  if (size == 0 || count == 0) return 0;
  // PlainSeek refuses targets past the end and reads stop there, so position stays within size and
  // the subtraction cannot wrap.
  const uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(size) * count, f->size - f->position);
  uint32_t got = 0;
  platform::ReadFile(f->handle, ptr, static_cast<uint32_t>(want), &got);
  f->position += got;
  return got / size;
}

int PlainSeek(void* source, ogg_int64_t offset, int whence) {
  auto* f = static_cast<PlainFile*>(source);
  const int64_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->size : 0;
  const int64_t target = base + offset;
  // Targets outside the file are refused, and position changes only once the handle has moved, so
  // the two stay in step.
  if (target < 0 || target > f->size || platform::SeekFile(f->handle, static_cast<uint32_t>(target)) < 0) return -1;
  f->position = static_cast<uint32_t>(target);
  return 0;
}

// ov_clear calls this; the handle is left to DecodeOggFileDirectly, which closes it afterwards.
int PlainClose(void* /*source*/) { return 0; }

long PlainTell(void* source) { return static_cast<long>(static_cast<PlainFile*>(source)->position); }

}  // namespace

uint64_t DecodeOggFileDirectly(const char* path, uint8_t* scratch, uint32_t scratchSize) {
  if (path == nullptr || scratch == nullptr) return 0;
  PlainFile file;
  file.handle = platform::OpenFileForRead(path);
  if (file.handle == platform::kNoFile) return 0;
  const ov_callbacks callbacks = {&PlainRead, &PlainSeek, &PlainClose, &PlainTell};
  OggVorbis_File vf;
  // The size has to be known before the library opens the stream, since PlainRead and PlainSeek
  // measure against it.
  if (!platform::GetFileSize(file.handle, &file.size) || ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) {
    platform::CloseFile(file.handle);
    return 0;
  }
  uint64_t total = 0;
  int section = 0;
  for (;;) {
    // Asks for little-endian, 16-bit, signed samples, the same form COggFile::Read asks for. Each
    // block overwrites the last in scratch.
    long r = ov_read(&vf, reinterpret_cast<char*>(scratch), static_cast<int>(scratchSize), 0, 2, 1, &section);
    if (r <= 0) break;
    total += static_cast<uint64_t>(r);
  }
  ov_clear(&vf);
  platform::CloseFile(file.handle);
  return total;
}

// --- CBinaryFile ---

CBinaryFile::~CBinaryFile() { Close(); }

bool CBinaryFile::Open(const char* path, const char* archive) {
  Close();
  if (path == nullptr || path[0] == '\0') return false;
  file_ = OpenGameFile(path, archive);
  if (file_ == nullptr) return false;
  size_ = GetGameFileSize(file_);
  position_ = 0;
  SeekGameFile(file_, 0);
  return true;
}

uint32_t CBinaryFile::Read(void* buffer, uint32_t n) {
  if (file_ == nullptr || buffer == nullptr || position_ >= size_) return 0;
  if (n > size_ - position_) n = size_ - position_;
  if (n == 0) return 0;
  // The file is positioned before each read, so position_ alone decides where the bytes come from.
  SeekGameFile(file_, position_);
  if (!ReadGameFileBytes(file_, buffer, 0, n)) {
    // A read that fails part way still yields the bytes that arrived; a count above the request is
    // taken as none.
    n = file_->bytesRead <= n ? file_->bytesRead : 0;
  }
  position_ += n;
  return n;
}

int CBinaryFile::Seek(int64_t offset, int whence) {
  if (file_ == nullptr) return -1;
  int64_t base = whence == SEEK_CUR ? position_ : whence == SEEK_END ? size_ : 0;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  int64_t target = base + offset;
  // A target before the start becomes 0, while one past the end fails and leaves the position
  // alone. The end itself is allowed, and Read then returns 0.
  if (target < 0) target = 0;
  if (target > size_) return -1;
  position_ = static_cast<uint32_t>(target);
  return 0;
}

int64_t CBinaryFile::Tell() const { return file_ == nullptr ? -1 : position_; }

void CBinaryFile::Close() {
  if (file_ != nullptr) CloseGameFile(file_);
  file_ = nullptr;
  position_ = 0;
  size_ = 0;
}

// --- COggFile ---

COggFile::COggFile() : vorbis_(new OggVorbis_File) { std::memset(vorbis_, 0, sizeof *vorbis_); }

COggFile::~COggFile() {
  // Reset comes before the delete because ov_clear still needs the stream state, and through
  // CloseCallback the file as well.
  Reset();
  delete vorbis_;
}

bool COggFile::Open(const char* path, const char* archive) {
  Reset();
  if (!file_.Open(path, archive)) return false;
  // A cheap test of the headers comes first. When it fails, opened_ is still false, so Reset does
  // not hand the zeroed state to ov_clear.
  if (ov_test_callbacks(&file_, vorbis_, nullptr, 0, kGameFileOggCallbacks) != 0) {
    std::memset(vorbis_, 0, sizeof *vorbis_);
    Reset();
    return false;
  }
  // Clearing calls CloseCallback, which leaves file_ open, so the full open can read the same file
  // again from byte 0.
  ov_clear(vorbis_);
  file_.Seek(0, SEEK_SET);
  if (ov_open_callbacks(&file_, vorbis_, nullptr, 0, kGameFileOggCallbacks) != 0) {
    std::memset(vorbis_, 0, sizeof *vorbis_);
    Reset();
    return false;
  }
  // Set before the checks below, so that a Reset after a failed check also frees the stream with
  // ov_clear.
  opened_ = true;
  vorbis_info* info = ov_info(vorbis_, -1);
  double total = ov_time_total(vorbis_, -1);
  // The negated comparison also rejects a NaN. The limit of 86400 seconds, one day, keeps LengthMs
  // within 32 bits.
  if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < 1000 || info->rate > 192000 ||
      !(total >= 0.0) || total > 86400.0) {
    Reset();
    return false;
  }
  totalTime_ = total;
  return true;
}

uint32_t COggFile::Read(uint8_t* buffer, uint32_t n) {
  if (!opened_ || ended_ || buffer == nullptr) return 0;
  uint32_t got = 0;
  int errors = 0;
  while (got < n) {
    int section = 0;
    // ov_read may return less than asked, so the loop goes on until n bytes are there or the
    // stream ends.
    uint32_t ask = n - got;
    if (ask > 0x10000) ask = 0x10000;
    long r = ov_read(vorbis_, reinterpret_cast<char*>(buffer + got), static_cast<int>(ask), 0, 2, 1, &section);
    if (r == 0) {
      ended_ = true;
      break;
    }
    if (r < 0) {
      // A hole is skipped; other errors end the stream once they repeat.
      if (r != OV_HOLE || ++errors > kMaxReadErrors) {
        ended_ = true;
        break;
      }
      continue;
    }
    errors = 0;
    got += static_cast<uint32_t>(r);
  }
  return got;
}

bool COggFile::Rewind() {
  if (!opened_) return false;
  if (ov_pcm_seek(vorbis_, 0) != 0) {
    // After a failed seek the stream is closed, which COggReader::Read notices through IsOpen.
    Reset();
    return false;
  }
  ended_ = false;
  return true;
}

void COggFile::Reset() {
  // The stream is cleared while file_ is still open, because clearing rewinds the file through
  // CloseCallback.
  if (opened_) ov_clear(vorbis_);
  std::memset(vorbis_, 0, sizeof *vorbis_);
  file_.Close();
  opened_ = false;
  ended_ = false;
  totalTime_ = 0.0;
}

int32_t COggFile::Channels() const {
  if (!opened_) return 0;
  vorbis_info* info = ov_info(vorbis_, -1);
  return info ? info->channels : 0;
}

int32_t COggFile::Rate() const {
  if (!opened_) return 0;
  vorbis_info* info = ov_info(vorbis_, -1);
  return info ? static_cast<int32_t>(info->rate) : 0;
}

uint32_t COggFile::EstimatedSize() const {
  if (!opened_) return 0;
  // Two bytes a sample and a fifth more as margin: 10 s of 44.1 kHz stereo give 10 * 44100 * 2 * 2
  // * 1.2 = 2116800 bytes. The result is rounded up to a multiple of 4.
  double bytes = totalTime_ * Rate() * Channels() * 2 * 1.2;
  uint32_t n = static_cast<uint32_t>(bytes);
  return (n + 3) & ~3u;
}

// Part of a millisecond counts as a whole one: 1.2345 s gives 1235.
uint32_t COggFile::LengthMs() const { return opened_ ? static_cast<uint32_t>(totalTime_ * 1000.0 + 0.999) : 0; }

// --- COggReader ---

COggReader::~COggReader() { Reset(); }

bool COggReader::Open(const char* intro, const char* loop, const char* outro, const char* archive) {
  Reset();
  if (loop == nullptr || loop[0] == '\0' || !loop_.Open(loop, archive)) {
    Reset();
    return false;
  }
  // Intro and outro may be left out, but one that is named and does not open fails the whole
  // reader.
  if ((intro && intro[0] && !intro_.Open(intro, archive)) || (outro && outro[0] && !outro_.Open(outro, archive))) {
    Reset();
    return false;
  }
  opened_ = true;
  return true;
}

uint32_t COggReader::Read(uint8_t* buffer, uint32_t n) {
  if (buffer == nullptr) return 0;
  std::memset(buffer, 0, n);
  if (!opened_) return 0;
  uint32_t got = 0;
  while (got < n && intro_.IsOpen() && !intro_.Ended()) got += intro_.Read(buffer + got, n - got);
  while (got < n && loop_.IsOpen() && (!loop_.Ended() || loopCount != 0)) {
    if (loop_.Ended()) {
      // A failed rewind closes loop_, so this read and later ones go straight on to the outro.
      if (!loop_.Rewind()) break;
      // Holds the repeats still to come: from 2 the part plays, rewinds to 1, plays, rewinds to 0
      // and plays a last time before the outro.
      if (loopCount > 0) --loopCount;
      continue;
    }
    uint32_t r = loop_.Read(buffer + got, n - got);
    // A loop part that yields nothing from its start would spin for ever.
    if (r == 0 && loop_.Ended() && loopCount < 0) {
      // Needed only for endless loops, since a finite count runs down with each rewind. The second
      // read tells a part that had just reached its end from one that is empty.
      if (!loop_.Rewind()) break;
      uint32_t again = loop_.Read(buffer + got, n - got);
      if (again == 0) break;
      got += again;
      continue;
    }
    got += r;
  }
  while (got < n && outro_.IsOpen() && !outro_.Ended()) got += outro_.Read(buffer + got, n - got);
  return got;
}

void COggReader::Reset() {
  intro_.Reset();
  loop_.Reset();
  outro_.Reset();
  opened_ = false;
  // Open calls Reset too, so a caller has to set loopCount after Open, not before.
  loopCount = -1;
}

uint32_t COggReader::EstimatedSize() const {
  return intro_.EstimatedSize() + loop_.EstimatedSize() + outro_.EstimatedSize();
}

// The loop part counts once here, whatever loopCount says.
uint32_t COggReader::LengthMs() const { return intro_.LengthMs() + loop_.LengthMs() + outro_.LengthMs(); }
// Format questions go to the loop part, the one part that Open requires.
int32_t COggReader::Channels() const { return opened_ ? loop_.Channels() : 0; }
int32_t COggReader::Rate() const { return opened_ ? loop_.Rate() : 0; }

// --- COggListReader ---

COggListReader::~COggListReader() { Reset(); }

bool COggListReader::Open(const char* const* paths, int count, const char* archive) {
  Reset();
  if (paths == nullptr || count <= 0) return false;
  // Paths beyond the first 16 are dropped without failing the list.
  if (count > kOggListFiles) count = kOggListFiles;
  for (int i = 0; i < count; ++i) {
    files_[i] = new COggFile;
    count_ = i + 1;
    if (paths[i] == nullptr || paths[i][0] == '\0' || !files_[i]->Open(paths[i], archive)) {
      Reset();
      return false;
    }
  }
  opened_ = true;
  return true;
}

uint32_t COggListReader::Read(uint8_t* buffer, uint32_t n) {
  if (buffer == nullptr) return 0;
  std::memset(buffer, 0, n);
  if (!opened_) return 0;
  uint32_t got = 0;
  while (got < n && current_ < count_) {
    got += files_[current_]->Read(buffer + got, n - got);
    // A file that ends exactly with the buffer is marked ended only by the next read, which gets 0
    // bytes from it and moves on to the following file.
    if (files_[current_]->Ended()) ++current_;
  }
  return got;
}

void COggListReader::Reset() {
  for (COggFile*& f : files_) {
    // Deleting closes the file through the COggFile destructor; unused slots are null, which
    // delete accepts.
    delete f;
    f = nullptr;
  }
  opened_ = false;
  current_ = 0;
  count_ = 0;
}

uint32_t COggListReader::EstimatedSize() const {
  uint32_t sum = 0;
  for (int i = 0; i < count_; ++i) sum += files_[i]->EstimatedSize();
  return sum;
}

uint32_t COggListReader::LengthMs() const {
  uint32_t sum = 0;
  for (int i = 0; i < count_; ++i) sum += files_[i]->LengthMs();
  return sum;
}

int32_t COggListReader::Channels() const { return opened_ ? files_[0]->Channels() : 0; }
int32_t COggListReader::Rate() const { return opened_ ? files_[0]->Rate() : 0; }
