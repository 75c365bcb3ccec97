// MD5 message digest (RFC 1321), used to recognise the data files a build
// was made with. Not a security measure.
#pragma once

#include <cstddef>
#include <cstdint>

struct Md5Context {
  uint32_t state[4];
  uint64_t bitCount;
  uint8_t buffer[64];
};

void Md5Init(Md5Context* ctx);
void Md5Update(Md5Context* ctx, const void* data, size_t n);
void Md5Final(Md5Context* ctx, uint8_t digest[16]);
// One 64-byte block into the state.
void Md5Transform(uint32_t state[4], const uint8_t block[64]);

// The digest as 32 lowercase hexadecimal characters and a terminating zero.
void Md5Hex(const void* data, size_t n, char out[33]);
