/*
 * Checks message boxes in recording mode, where each call returns a preset answer and is listed
 * with its owner, text, caption and type, and checks the conversion of CP936 text to UTF-8.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include "platform/display_text.h"

namespace {

TEST(MessageBox, RecorderKeepsBoxesAndAnswers) {
  platform::UseRecordingMessageBoxes(true);
  EXPECT_EQ(platform::MessageBox(0, "text", "KESTO", MB_OK), IDOK);
  EXPECT_EQ(platform::MessageBox(7, "q", "cap", MB_OKCANCEL | MB_ICONQUESTION), IDOK);
  // Switching recording on again changes the answer but keeps the list, hence three boxes below.
  platform::UseRecordingMessageBoxes(true, IDCANCEL);
  EXPECT_EQ(platform::MessageBox(7, "q", "cap", MB_OKCANCEL), IDCANCEL);
  const auto& boxes = platform::RecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "text");
  EXPECT_EQ(boxes[0].caption, "KESTO");
  EXPECT_EQ(boxes[0].owner, 0u);
  EXPECT_EQ(boxes[1].owner, 7u);
  EXPECT_EQ(boxes[1].type, MB_OKCANCEL | MB_ICONQUESTION);
  platform::ClearRecordedMessageBoxes();
  EXPECT_TRUE(platform::RecordedMessageBoxes().empty());
  // Recording outlasts a single call, so it is switched off before other tests run.
  platform::UseRecordingMessageBoxes(false);
}

TEST(MessageBox, MultibyteTextIsShownAsUtf8) {
  // "要结束游戏吗？" in CP936.
  EXPECT_EQ(platform::DisplayTextFromMultibyte("\xD2\xAA\xBD\xE1\xCA\xF8\xD3\xCE\xCF\xB7\xC2\xF0\xA3\xBF"),
            "\xE8\xA6\x81\xE7\xBB\x93\xE6\x9D\x9F\xE6\xB8\xB8\xE6\x88\x8F\xE5\x90\x97\xEF\xBC\x9F");
  // ASCII bytes pass through unchanged; a null pointer, below, gives an empty string.
  EXPECT_EQ(platform::DisplayTextFromMultibyte("KESTO"), "KESTO");
  // A lead byte cut off at the end shows as a mark instead of vanishing.
  EXPECT_EQ(platform::DisplayTextFromMultibyte("A\xD2"), "A\xEF\xBF\xBD");
  EXPECT_EQ(platform::DisplayTextFromMultibyte(nullptr), "");
}

}  // namespace
