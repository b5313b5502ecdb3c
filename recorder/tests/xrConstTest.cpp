#include "recorder/xrConst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

bool IsUpperCaseText(const std::string& text) {
  return !text.empty() &&
         std::none_of(text.begin(), text.end(), [](unsigned char c) { return std::islower(c); });
}

// The codes 0 to `codes` - 1 of one level (request status, host adapter
// status, target status or sense key), but those checked `apart`: the codes
// the level names each have a text of their own in capitals, not
// "CHECK CONDITION"; every other code reads `others`. Returns the texts of
// the named codes.
std::set<std::string> ExpectOwnTexts(const char* level, const std::set<int>& named,
                                     const std::set<int>& apart, const std::string& others,
                                     const std::function<std::string(int)>& text_of, int codes = 256) {
  std::map<std::string, int> owner;
  for (int code = 0; code < codes; ++code) {
    if (apart.count(code)) continue;
    const std::string text = text_of(code);
    if (!named.count(code)) {
      EXPECT_EQ(text, others) << level << " " << std::hex << code;
      continue;
    }
    EXPECT_TRUE(IsUpperCaseText(text)) << level << " " << std::hex << code << ": \"" << text << "\"";
    EXPECT_NE(text, others) << level << " " << std::hex << code;
    EXPECT_NE(text, kTextCheckCondition) << level << " " << std::hex << code;
    const auto [at, fresh] = owner.emplace(text, code);
    EXPECT_TRUE(fresh) << level << " " << std::hex << code << " reads as " << at->second << ": " << text;
  }
  std::set<std::string> texts;
  for (const auto& [text, code] : owner) texts.insert(text);
  return texts;
}

// What the drive layer builds its errors on: a request still pending or
// done has no text; an aborted one and a timeout read as the library's own
// messages; "CHECK CONDITION" (the target said so, or said nothing) and
// only that sends the caller to the sense data; each level decides alone
// (the host adapter's and the target's status count only for an error, the
// target's only when the host adapter had none).
TEST(DriveTexts, AspiStatusTextsFollowTheirLevels) {
  constexpr std::uint8_t kError = 0x04, kBusy = 0x08;
  for (const int status : {0x00, 0x01}) {
    EXPECT_EQ(SrbStatusText(std::uint8_t(status), 0, 0), "");
    EXPECT_EQ(SrbStatusText(std::uint8_t(status), 0x11, kBusy), "");
  }
  for (const int status : {0x02, 0x03})
    EXPECT_EQ(SrbStatusText(std::uint8_t(status), 0x11, kBusy), kTextOperationAborted);
  EXPECT_EQ(SrbStatusText(kError, 0x09, 0), kTextCommandTimeout);
  EXPECT_EQ(SrbStatusText(kError, 0, 0x00), kTextCheckCondition);
  EXPECT_EQ(SrbStatusText(kError, 0, 0x02), kTextCheckCondition);

  // The codes each level names; any other reads "UNKNOWN".
  ExpectOwnTexts("request status", {0x02, 0x80, 0x81, 0x82, 0xE0, 0xE1, 0xE5, 0xE6},
                 {0x00, 0x01, 0x03, kError}, kTextUnknown, [](int status) {
                   const std::string text = SrbStatusText(std::uint8_t(status), 0, 0);
                   EXPECT_EQ(SrbStatusText(std::uint8_t(status), 0x11, kBusy), text) << std::hex << status;
                   return text;
                 });
  ExpectOwnTexts("host adapter status", {0x09, 0x0B, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13}, {0x00},
                 kTextUnknown, [](int ha) {
                   const std::string text = SrbStatusText(kError, std::uint8_t(ha), kBusy);
                   EXPECT_EQ(SrbStatusText(kError, std::uint8_t(ha), 0x18), text) << std::hex << ha;
                   return text;
                 });
  ExpectOwnTexts("target status", {kBusy, 0x18, 0x28}, {0x00, 0x02}, kTextUnknown,
                 [](int target) { return SrbStatusText(kError, 0, std::uint8_t(target)); });
}

// The key is the low half of sense byte 2; the filemark, end-of-media and
// length bits above it name key 0 alone, in that order of precedence.
// Keys 9 and 0Ch have no text of their own and read as a check condition.
TEST(DriveTexts, SenseKeyTextsFollowTheKeyAndItsFlags) {
  std::set<int> named;
  for (int key = 1; key < 16; ++key)
    if (key != 0x9 && key != 0xC) named.insert(key);
  const std::set<std::string> key_texts = ExpectOwnTexts(
      "sense key", named, {0x0}, kTextCheckCondition,
      [](int key) {
        const std::string text = SenseKeyText(std::uint8_t(key));
        for (int flags = 0x10; flags < 0x100; flags += 0x10)
          EXPECT_EQ(SenseKeyText(std::uint8_t(key | flags)), text) << std::hex << key << " with " << flags;
        return text;
      },
      16);

  const std::string filemark = SenseKeyText(0x80), end_of_media = SenseKeyText(0x40),
                    illegal_length = SenseKeyText(0x20), none = SenseKeyText(0x00);
  const std::set<std::string> key0 = {filemark, end_of_media, illegal_length, none};
  EXPECT_EQ(key0.size(), 4u) << "key 0 reads the same with different flags";
  for (const std::string& text : key0) {
    EXPECT_TRUE(IsUpperCaseText(text)) << text;
    EXPECT_FALSE(key_texts.count(text) || text == kTextCheckCondition) << text << " is another key's";
  }
  for (int flags = 0x00; flags < 0x100; flags += 0x10) {
    const std::string expected = flags & 0x80   ? filemark
                                 : flags & 0x40 ? end_of_media
                                 : flags & 0x20 ? illegal_length
                                                : none;
    EXPECT_EQ(SenseKeyText(std::uint8_t(flags)), expected) << std::hex << flags;
  }
}

TEST(DriveTexts, AscAscqTableIsCompleteSortedAndSearchable) {
  const auto table = AscAscqTable();
  ASSERT_EQ(table.size(), 256u);
  std::set<int> seen;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int key = (table[i].asc << 8) | table[i].ascq;
    EXPECT_TRUE(seen.insert(key).second) << "duplicate pair " << key;
    if (i > 0) {
      EXPECT_LT((table[i - 1].asc << 8) | table[i - 1].ascq, key);
    }
    EXPECT_STREQ(FindAscAscqText(table[i].asc, table[i].ascq), table[i].text);
    const std::string text = table[i].text;
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](unsigned char c) { return std::islower(c); }))
        << text;
  }
  EXPECT_STREQ(FindAscAscqText(0x3A, 0x02), "MEDIUM NOT PRESENT - TRAY OPEN");
  EXPECT_STREQ(FindAscAscqText(0x04, 0x08), "LOGICAL UNIT NOT READY, LONG WRITE IN PROGRESS");
  EXPECT_STREQ(FindAscAscqText(0x5D, 0xFF), "FAILURE PREDICTION THRESHOLD EXCEEDED (FALSE)");
  EXPECT_STREQ(FindAscAscqText(0x73, 0x06), "RMA/PMA IS ALMOST FULL");
  EXPECT_EQ(FindAscAscqText(0x64, 0x02), nullptr);
  EXPECT_EQ(FindAscAscqText(0x3B, 0x00), nullptr);
  EXPECT_EQ(FindAscAscqText(0xFF, 0xFF), nullptr);
}

// sg3-utils' decoder is an independent reading of the same standards. Our
// table keeps its own spellings for a few pairs; every other pair must read
// the same, ignoring case.
std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string SgDecode(std::uint8_t asc, std::uint8_t ascq) {
  char command[160];
  std::snprintf(command, sizeof command,
                "sg_decode_sense 70 00 05 00 00 00 00 0a 00 00 00 00 %02x %02x 00 00 00 00 2>/dev/null", asc,
                ascq);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command, "r"), pclose);
  if (!pipe) return {};
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  const std::string marker = "Additional sense: ";
  const auto at = out.find(marker);
  if (at == std::string::npos) return {};
  auto end = out.find('\n', at);
  return out.substr(at + marker.size(), end - at - marker.size());
}

TEST(DriveTexts, AscAscqTableAgreesWithSgDecodeSense) {
  if (std::system("command -v sg_decode_sense >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "sg_decode_sense (sg3-utils) is not installed";
  }
  // Pairs whose text is ours by choice: abbreviations, older names, and
  // codes the decoder names differently.
  const std::map<int, std::string> ours_differ = {
      {0x0402, "LOGICAL UNIT NOT READY, INITIALIZING COMMAND REQUIRED"},
      {0x4703, "INFORMATION UNIT IUCRC ERROR DETECTED"},
  };
  std::map<int, std::string> disagreements;
  for (const auto& e : AscAscqTable()) {
    const std::string theirs = Upper(SgDecode(e.asc, e.ascq));
    if (theirs != e.text) disagreements[(e.asc << 8) | e.ascq] = theirs;
  }
  for (const auto& [key, theirs] : disagreements) {
    EXPECT_TRUE(ours_differ.count(key))
        << std::hex << "pair " << (key >> 8) << "/" << (key & 0xFF) << ": ours \""
        << FindAscAscqText(key >> 8, key & 0xFF) << "\", sg_decode_sense \"" << theirs << "\"";
  }
  for (const auto& [key, theirs] : ours_differ) {
    EXPECT_TRUE(disagreements.count(key))
        << std::hex << "pair " << (key >> 8) << "/" << (key & 0xFF) << " now agrees; drop it from the list";
  }
}

}  // namespace
