/*
 * Checks the error texts built from a numeric code and an optional file name, and the message box
 * that shows them. FormatErrorMessage is called directly for the texts; the box test has the
 * platform layer record boxes, then compares the recorded text with what FormatErrorMessage gives
 * for the same code. The window handle and the recorder are global state, so that test sets them
 * up first and resets them at its end.
 */
#include "app/error_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "app/main_window.h"
#include "base/main_window_state.h"
#include "platform/message_box.h"
#include "platform/platform_state.h"

namespace {

// "何らかのエラーが発生しました。"
const std::string kUnknown =
    "\xBA\xCE\xA4\xE9\xA4\xAB\xA4\xCE\xA5\xA8\xA5\xE9\xA9`\xA4\xAC\xB0k\xC9\xFA\xA4\xB7\xA4\xDE\xA4"
    "\xB7\xA4\xBF\xA1\xA3";
// "ファイルの読み込みに失敗しました。"
const std::string kReadFailed =
    "\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA4\xCE\xD5i\xA4\xDF\xDEz\xA4\xDF\xA4\xCB\xCA\xA7\x94\xA1\xA4"
    "\xB7\xA4\xDE\xA4\xB7\xA4\xBF\xA1\xA3";

TEST(ErrorMessages, EveryCodeHasItsText) {
  struct Case {
    uint32_t code;
    std::string start;  // the text begins so
  };
  // One literal below is split after \xEB because a hex escape takes in every hex digit that
  // follows, and the A would join it.
  const Case cases[] = {
      {2, "\xA5\xE1\xA5\xE2\xA5\xEA"},  // メモリ...
      {3,
       "SCRIPT : \xEB"
       "A\x8C\xD3"},                                                      // 階層
      {4, "SCRIPT : \xCE\xB4\x8C\x9D"},                                   // 未対応
      {100, "\xA5\xB5\xA9`\xA5\xD5"},                                     // サーフェス
      {101, "\xA5\xC6\xA5\xAF\xA5\xB9"},                                  // テクスチャ
      {0x110001, "\xA5\xB5\xA5\xA6\xA5\xF3\xA5\xC9\xA5\xD0"},             // サウンドバッファ
      {0x80000000u, "\xA5\xB5\xA5\xA6\xA5\xF3\xA5\xC9\xA4\xCE\xB3\xF5"},  // サウンドの初期化
      {0, kUnknown},
      {1, kUnknown},
      {7, kUnknown},
      {0x110002, kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::string text = FormatErrorMessage(c.code, "x.ogg");
    // A text shorter than the expected start compares unequal and does not throw, as position 0 is
    // valid even in an empty string.
    EXPECT_EQ(text.compare(0, c.start.size(), c.start), 0);
    EXPECT_EQ(text.find("x.ogg"), std::string::npos);  // only the file texts name a file
  }
  EXPECT_EQ(FormatErrorMessage(7, nullptr), kUnknown);
}

TEST(ErrorMessages, FileTextsCarryTheWholeName) {
  std::string longName(300, 'a');
  longName += ".ogg";
  // The name is 304 characters and the whole result is compared, so a name cut at a fixed length
  // fails.
  EXPECT_EQ(FormatErrorMessage(5, longName.c_str()), kReadFailed + "\r\n FILENAME : " + longName);
  std::string write = FormatErrorMessage(6, "save001.sav");
  EXPECT_NE(write.find("\r\n FILENAME : save001.sav\r\n\xA5\xC7\xA5\xA3\xA5\xB9\xA5\xAF"), std::string::npos);
}

TEST(ErrorMessages, BoxShowsOverTheMainWindowWithOkAndCancel) {
  platform::ResetPlatformState();
  platform::UseRecordingMessageBoxes(true, IDCANCEL);
  SetMainWindowHandle(9);
  EXPECT_EQ(ShowErrorMessage(101, nullptr), 0);
  ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
  const platform::RecordedMessageBox& box = platform::RecordedMessageBoxes()[0];
  EXPECT_EQ(box.owner, 9u);
  EXPECT_EQ(box.type, MB_OKCANCEL);
  EXPECT_EQ(box.text, FormatErrorMessage(101, nullptr));
  ResetMainWindowState();
  platform::ResetPlatformState();
}

}  // namespace
