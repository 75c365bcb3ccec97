/*
 * Makes a uniquely named folder under the system's temporary path and gives tests file operations
 * inside it. The constructor creates the folder and keeps its path, PathOf builds on that path for
 * the other methods, and the destructor removes the whole tree. Failures to create the folder or
 * write a file throw, while cleaning up ignores errors.
 */
#include "support/temp_game_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

TempGameFolder::TempGameFolder() {
  std::string pattern = (fs::temp_directory_path() / "kesto-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable copy ending in zero.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  root_ = buf.data();
}

TempGameFolder::~TempGameFolder() {
  std::error_code ec;
  // Make read-only folders removable again before cleaning up.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Done before the iterator advances, since advancing opens this folder if it is one.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

std::string TempGameFolder::PathOf(const std::string& relative) const { return root_ + "/" + relative; }

void TempGameFolder::WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  fs::path p = PathOf(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open ends up here too, because writing to a failed stream leaves it failed.
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

void TempGameFolder::WriteText(const std::string& relative, const std::string& text) const {
  WriteFile(relative, BytesOf(text));
}

void TempGameFolder::MakeFolder(const std::string& relative) const { fs::create_directories(PathOf(relative)); }

bool TempGameFolder::Exists(const std::string& relative) const { return fs::exists(PathOf(relative)); }

// A missing file gives an empty vector, just like an empty file; Exists tells them apart.
std::vector<uint8_t> TempGameFolder::ReadFile(const std::string& relative) const {
  std::ifstream in(PathOf(relative), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> BytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace testing_support
