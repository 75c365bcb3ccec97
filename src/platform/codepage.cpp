/*
 * Converts text between two East Asian code pages, UTF-32 and UTF-8, with iconv for the code pages
 * and hand-written code for UTF-8. UTF-32 is the hub: the conversions between UTF-8 and a code
 * page go through it. Decoding a code page never fails but puts in replacement characters, while
 * encoding and reading UTF-8 are strict and leave the output empty on failure. Single character
 * codes are looked up in tables built once per code page and shared by the threads.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace {

const char* IconvName(CodePage cp) { return cp == CodePage::kCp932 ? "CP932" : "CP936"; }

int CodePageIndex(CodePage cp) { return cp == CodePage::kCp932 ? 1 : 0; }

// iconv descriptors are not safe to share between threads and costly to
// open, so each thread keeps its own, opened on first use.
class IconvCache {
 public:
  ~IconvCache() {
    for (auto& row : cd_) {
      for (iconv_t cd : row) {
        if (cd != Invalid()) iconv_close(cd);
      }
    }
  }

  // direction 0: code page -> UTF-32LE, 1: UTF-32LE -> code page.
  iconv_t Get(CodePage cp, int direction) {
    // A descriptor that could not be opened stays Invalid here, so the next call tries again.
    iconv_t& cd = cd_[CodePageIndex(cp)][direction];
    if (cd == Invalid()) {
      cd = direction == 0 ? iconv_open("UTF-32LE", IconvName(cp)) : iconv_open(IconvName(cp), "UTF-32LE");
    } else {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    }
    return cd;
  }

 private:
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
  std::array<std::array<iconv_t, 2>, 2> cd_{{{Invalid(), Invalid()}, {Invalid(), Invalid()}}};
};

iconv_t Descriptor(CodePage cp, int direction) {
  // Destroyed as its thread ends, which closes that thread's descriptors. The returned descriptor
  // must therefore not be handed to another thread.
  thread_local IconvCache cache;
  return cache.Get(cp, direction);
}

char32_t ReadLe32(const unsigned char* p) {
  return static_cast<char32_t>(p[0]) | static_cast<char32_t>(p[1]) << 8 | static_cast<char32_t>(p[2]) << 16 |
         static_cast<char32_t>(p[3]) << 24;
}

// Splits c into groups of 6 bits behind a lead byte: U+3042 becomes E3 81 82. The caller makes
// sure that c is a scalar value.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Builds the code -> Unicode table of one code page: every double-byte pair
// is converted on its own so that one unmapped pair cannot hide the others.
std::unique_ptr<char32_t[]> BuildCharTable(CodePage cp) {
  // Starts zeroed, and 0 stands for a code without a mapping. If iconv cannot open the code page,
  // only the ASCII entries are filled.
  auto table = std::make_unique<char32_t[]>(0x10000);
  for (unsigned b = 0; b < 0x80; ++b) table[b] = b;
  iconv_t cd = iconv_open("UTF-32LE", IconvName(cp));
  if (cd == reinterpret_cast<iconv_t>(-1)) return table;
  auto convert = [cd](const char* bytes, size_t n) -> char32_t {
    // Clears any state left by a pair that failed, so it cannot affect the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {bytes[0], n > 1 ? bytes[1] : '\0'};
    unsigned char out[8];
    char* inp = in;
    size_t inLeft = n;
    char* outp = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    // Exactly one character of 4 bytes has to come out. In code page 932 the bytes B1 41 are two
    // single-byte characters and give 8 bytes, so they get no entry as a pair.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        sizeof out - outLeft != 4) {
      return 0;
    }
    return ReadLe32(out);
  };
  for (unsigned b = 0x80; b < 0x100; ++b) {
    char byte = static_cast<char>(b);
    table[b] = convert(&byte, 1);
  }
  for (unsigned first = 0x81; first < 0xFF; ++first) {
    for (unsigned second = 0x40; second < 0xFF; ++second) {
      char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
      table[first << 8 | second] = convert(pair, 2);
    }
  }
  iconv_close(cd);
  return table;
}

}  // namespace

std::u32string MultibyteToUtf32(std::string_view text, CodePage cp) {
  std::u32string result;
  result.reserve(text.size());
  iconv_t cd = Descriptor(cp, 0);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Without a converter each input byte still yields one replacement character.
    result.assign(text.size(), kReplacementChar);
    return result;
  }
  std::vector<unsigned char> buffer(4 * text.size() + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char* out = reinterpret_cast<char*>(buffer.data());
    size_t outLeft = buffer.size();
    size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    size_t produced = (buffer.size() - outLeft) / 4;
    for (size_t i = 0; i < produced; ++i) result.push_back(ReadLe32(buffer.data() + 4 * i));
    // Anything but -1 means that the whole input was consumed.
    if (rc != static_cast<size_t>(-1)) break;
    // Only the output buffer was full. It has been emptied into result, and in already points past
    // what was converted.
    if (errno == E2BIG) continue;
    // EILSEQ or a sequence cut by the end: replace one byte and go on.
    result.push_back(kReplacementChar);
    // Skipping just the one byte lets a valid character right after a broken lead byte survive.
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return result;
}

std::string MultibyteToUtf8(std::string_view text, CodePage cp) { return Utf32ToUtf8(MultibyteToUtf32(text, cp)); }

bool Utf32ToMultibyte(std::u32string_view text, CodePage cp, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  // Surrogates and values above 0x10FFFF are refused before iconv sees them.
  for (char32_t c : text) {
    if (!IsScalarValue(c)) return false;
  }
  iconv_t cd = Descriptor(cp, 1);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<unsigned char> inBytes(4 * text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Written low byte first whatever the host's order, to match the UTF-32LE the descriptor was
    // opened for.
    for (int k = 0; k < 4; ++k) inBytes[4 * i + k] = static_cast<unsigned char>(text[i] >> (8 * k));
  }
  // Two bytes are the longest code in these code pages; outLeft later tells how much of the string
  // to cut off.
  std::string encoded(2 * text.size() + 16, '\0');
  char* in = reinterpret_cast<char*>(inBytes.data());
  size_t inLeft = inBytes.size();
  char* outp = encoded.data();
  size_t outLeft = encoded.size();
  size_t rc = iconv(cd, &in, &inLeft, &outp, &outLeft);
  // A conversion that is not reversible (a character dropped or replaced) is
  // no conversion: the text would come back as another.
  if (rc != 0 || inLeft != 0) return false;
  // Finish any shift sequence (none for these code pages, but cheap).
  if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1)) return false;
  encoded.resize(encoded.size() - outLeft);
  // The converter drops some characters without a word (tag letters): only
  // text that reads back as itself counts as converted.
  if (MultibyteToUtf32(encoded, cp) != text) return false;
  *out = std::move(encoded);
  return true;
}

// utf8 must not view *out, which is cleared before the text is read.
bool Utf8ToMultibyte(std::string_view utf8, CodePage cp, std::string* out) {
  out->clear();
  std::u32string wide;
  if (!Utf8ToUtf32(utf8, &wide)) return false;
  return Utf32ToMultibyte(wide, cp, out);
}

char32_t CharCodeToUtf32(uint16_t code, CodePage cp) {
  static std::once_flag once[2];
  static std::unique_ptr<char32_t[]> tables[2];
  int index = CodePageIndex(cp);
  // Runs once per code page even when threads arrive together; the others wait until the table is
  // complete. After that it is only read, so the lookup needs no lock.
  std::call_once(once[index], [&] { tables[index] = BuildCharTable(cp); });
  return tables[index][code];
}

std::string Utf32ToUtf8(std::u32string_view text) {
  std::string result;
  result.reserve(text.size());
  // Keeps the output valid UTF-8: surrogates and values out of range become the replacement
  // character.
  for (char32_t c : text) AppendUtf8(IsScalarValue(c) ? c : kReplacementChar, &result);
  return result;
}

bool Utf8ToUtf32(std::string_view utf8, std::u32string* out) {
  out->clear();
  std::u32string result;
  result.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    int extra;
    char32_t c;
    char32_t min;
    if (lead < 0x80) {
      extra = 0, c = lead, min = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // The trail bytes must all lie within the text: a 3-byte lead with only one byte after it is
    // refused here, before the loop reads further.
    if (utf8.size() - i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      auto trail = static_cast<unsigned char>(utf8[i + k]);
      if ((trail & 0xC0) != 0x80) return false;
      // Each trail byte adds 6 bits. For E3 81 82, c goes from 3 to 0xC1 to 0x3042.
      c = c << 6 | (trail & 0x3F);
    }
    // min refuses overlong forms: C0 80 would decode to 0, which is below 0x80 and belongs in one
    // byte.
    if (c < min || !IsScalarValue(c)) return false;
    result.push_back(c);
    i += 1 + extra;
  }
  *out = std::move(result);
  return true;
}

}  // namespace platform
