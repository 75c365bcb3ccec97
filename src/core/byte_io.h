// Bounded little-endian reading and writing of outside data. Every read of a
// game file, archive, scenario, image or save goes through ByteReader: a read
// past the end fails and leaves the output untouched, never touching memory
// outside the buffer. Writers build the engine's 32-bit layouts field by field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
  explicit ByteReader(const std::vector<uint8_t>& bytes) : ByteReader(bytes.data(), bytes.size()) {}

  size_t Size() const { return size_; }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ == size_; }
  const uint8_t* Data() const { return data_; }
  // Pointer to the unread bytes; valid for Remaining() bytes.
  const uint8_t* Current() const { return data_ ? data_ + pos_ : nullptr; }

  // True when n more bytes can be read.
  bool Has(size_t n) const { return n <= Remaining(); }

  bool Seek(size_t pos) {
    if (pos > size_) return false;
    pos_ = pos;
    return true;
  }
  bool Skip(size_t n) {
    if (!Has(n)) return false;
    pos_ += n;
    return true;
  }

  bool U8(uint8_t& out) { return Fixed(&out, 1); }
  bool U16(uint16_t& out) {
    uint8_t b[2];
    if (!Fixed(b, 2)) return false;
    out = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool U32(uint32_t& out) {
    uint8_t b[4];
    if (!Fixed(b, 4)) return false;
    out = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
          (static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  bool I16(int16_t& out) {
    uint16_t v;
    if (!U16(v)) return false;
    out = static_cast<int16_t>(v);
    return true;
  }
  bool I32(int32_t& out) {
    uint32_t v;
    if (!U32(v)) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  bool F32(float& out) {
    uint32_t v;
    if (!U32(v)) return false;
    std::memcpy(&out, &v, 4);
    return true;
  }
  // Copies n raw bytes.
  bool Bytes(void* out, size_t n) { return Fixed(out, n); }
  // Reads a fixed-width text field of n bytes; the text ends at the first zero
  // byte or at the field's end.
  bool FixedString(size_t n, std::string& out) {
    if (!Has(n)) return false;
    const uint8_t* p = data_ + pos_;
    size_t len = 0;
    while (len < n && p[len] != 0) ++len;
    out.assign(reinterpret_cast<const char*>(p), len);
    pos_ += n;
    return true;
  }
  // A reader over the next n bytes, which are consumed from this one.
  bool Sub(size_t n, ByteReader& out) {
    if (!Has(n)) return false;
    out = ByteReader(data_ + pos_, n);
    pos_ += n;
    return true;
  }

 private:
  bool Fixed(void* out, size_t n) {
    if (!Has(n)) return false;
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
};

// Appends little-endian fields to a growing buffer, or patches fields already
// written (sizes that are known only at the end of a block).
class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(std::vector<uint8_t>* out) : out_(out) {}

  size_t Size() const { return buffer().size(); }
  const std::vector<uint8_t>& Bytes() const { return buffer(); }
  std::vector<uint8_t> Take() { return std::move(buffer()); }

  void U8(uint8_t v) { buffer().push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void Raw(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    buffer().insert(buffer().end(), p, p + n);
  }
  void Zeros(size_t n) { buffer().insert(buffer().end(), n, 0); }
  // Room for n more bytes in one step (still growing geometrically), for a
  // writer that knows the size of the record it is about to write.
  void Reserve(size_t n) {
    std::vector<uint8_t>& b = buffer();
    if (b.capacity() - b.size() < n) b.reserve(std::max(b.size() + n, 2 * b.capacity()));
  }
  // Writes text into a fixed field of n bytes, cut to n - 1 bytes so that the
  // field always ends with a zero, the rest padded with zeros.
  void FixedString(const std::string& s, size_t n) {
    if (n == 0) return;
    size_t len = s.size() < n - 1 ? s.size() : n - 1;
    Raw(s.data(), len);
    Zeros(n - len);
  }
  // Overwrites a 32-bit field at a position already written; false when the
  // field lies outside what was written.
  bool PatchU32(size_t pos, uint32_t v) {
    if (pos > Size() || Size() - pos < 4) return false;
    for (int i = 0; i < 4; ++i) buffer()[pos + i] = static_cast<uint8_t>(v >> (8 * i));
    return true;
  }

 private:
  std::vector<uint8_t>& buffer() { return out_ ? *out_ : own_; }
  const std::vector<uint8_t>& buffer() const { return out_ ? *out_ : own_; }

  std::vector<uint8_t>* out_ = nullptr;
  std::vector<uint8_t> own_;
};

// Little-endian access to a raw buffer whose size the caller has checked.
inline uint32_t LoadU32LE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void StoreU32LE(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
