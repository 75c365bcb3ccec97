/*
 * Checks that modules are opened by bare name from one given folder, and that a ".dll" name from
 * the configuration leads to the ".so" file on disk. The name is mapped first, then looked up in
 * that folder without regard to case; a name that could lead elsewhere gives a null handle.
 */
#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_game_folder.h"

namespace {

const char kBuiltFolder[] = KESTO_TEST_DYNLIB_DIR;

TEST(DynLib, OpensByBareNameAndFindsSymbols) {
  // All three names map to testlib.so, so one built library answers each round.
  for (const char* name : {"testlib.so", "testlib.dll", "testlib.DLL"}) {
    platform::DynLibHandle lib = platform::OpenDynLib(kBuiltFolder, name);
    ASSERT_NE(lib, nullptr) << name;
    auto answer = reinterpret_cast<int (*)(int)>(platform::FindDynLibSymbol(lib, "kesto_test_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(20), 41);
    auto* value = static_cast<int*>(platform::FindDynLibSymbol(lib, "kesto_test_value"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 42);
    EXPECT_EQ(platform::FindDynLibSymbol(lib, "no_such_symbol"), nullptr);
    platform::CloseDynLib(lib);
  }
}

TEST(DynLib, LooksOnlyInsideTheGivenFolder) {
  testing_support::TempGameFolder game;
  game.MakeFolder("sub");
  game.MakeFolder("folder.so");
  std::filesystem::copy_file(std::string(kBuiltFolder) + "/testlib.so", game.PathOf("sub/testlib.so"));
  std::filesystem::copy_file(std::string(kBuiltFolder) + "/testlib.so", game.PathOf("fx.so"));

  EXPECT_EQ(platform::OpenDynLib(game.Path(), "testlib.dll"), nullptr);  // only in sub/
  // Separators, a drive prefix, ".." and the empty name are refused; "folder.dll" maps to
  // folder.so, which is a folder here.
  const char* refused[] = {"sub/testlib.so", "sub\\testlib.dll", "../testlib.so", "..", "",
                           "folder.dll",     "C:fx.dll",         "/fx.so"};
  for (const char* name : refused) {
    EXPECT_EQ(platform::OpenDynLib(game.Path(), name), nullptr) << name;
  }
  // The configuration may spell the module in any case.
  for (const char* name : {"fx.dll", "FX.DLL", "Fx.so"}) {
    platform::DynLibHandle lib = platform::OpenDynLib(game.Path(), name);
    ASSERT_NE(lib, nullptr) << name;
    platform::CloseDynLib(lib);
  }
  // A null handle finds nothing, and closing it is allowed.
  EXPECT_EQ(platform::FindDynLibSymbol(nullptr, "kesto_test_answer"), nullptr);
  platform::CloseDynLib(nullptr);
}

TEST(DynLib, FileNameMapping) {
  EXPECT_EQ(platform::DynLibFileName("trans.dll"), "trans.so");
  EXPECT_EQ(platform::DynLibFileName("Trans.Dll"), "Trans.so");
  EXPECT_EQ(platform::DynLibFileName("trans.so"), "trans.so");
  // With nothing before the extension the name stays as it is. An empty result means refused, and
  // ".." refuses a name even inside a word.
  EXPECT_EQ(platform::DynLibFileName(".dll"), ".dll");
  EXPECT_EQ(platform::DynLibFileName("a..b.dll"), "");
  EXPECT_EQ(platform::DynLibFileName("x/y.dll"), "");
}

}  // namespace
