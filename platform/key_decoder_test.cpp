#include "platform/key_decoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

using Keys = std::vector<std::string>;

std::string ext(unsigned char code) { return extendedKey(code); }

std::string visibleBytes(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

Keys decode(const std::string& bytes, bool fromTerminal = false) {
  KeyDecoder decoder(fromTerminal);
  decoder.feed(bytes);
  decoder.resolvePending();
  return Keys(decoder.keys().begin(), decoder.keys().end());
}

struct Case {
  const char* name;
  std::string bytes;
  Keys keys;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"plain bytes", "a1 Q", {"a", "1", " ", "Q"}},
      {"control bytes kept as is", std::string("\b\x7f\n\r\x03\t\0", 7),
       {"\b", "\x7f", "\n", "\r", "\x03", "\t", std::string(1, '\0')}},
      {"high bytes kept", "\xe9\xff", {"\xe9", "\xff"}},
      {"lone Esc", "\x1b", {"\x1b"}},
      {"Esc then a plain byte", "\x1bx", {"\x1b", "x"}},
      {"Esc Esc", "\x1b\x1b", {"\x1b", "\x1b"}},
      {"Esc then a sequence", "\x1b\x1b[A", {"\x1b", ext(72)}},
      {"CSI cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F",
       {ext(72), ext(80), ext(77), ext(75), ext(71), ext(79)}},
      {"SS3 cursor keys", "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF",
       {ext(72), ext(80), ext(77), ext(75), ext(71), ext(79)}},
      {"SS3 F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
      {"CSI 1~ to 8~", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
       {ext(71), ext(82), ext(83), ext(79), ext(73), ext(81), ext(71), ext(79)}},
      {"CSI F1-F5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {ext(59), ext(60), ext(61), ext(62), ext(63)}},
      {"CSI F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {ext(64), ext(65), ext(66), ext(67), ext(68)}},
      {"CSI F11 F12", "\x1b[23~\x1b[24~", {ext(133), ext(134)}},
      {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {ext(59), ext(60), ext(61), ext(62), ext(63)}},
      {"modifiers ignored", "\x1b[1;5A\x1b[1;2D\x1b[5;5~\x1b[3;2~\x1b[1;5P\x1b[15;3~",
       {ext(72), ext(75), ext(73), ext(83), ext(59), ext(63)}},
      {"application keypad", "\x1bOk\x1bOm\x1bOp\x1bOy\x1bOn\x1bOM",
       {"+", "-", "0", "9", ".", "\r"}},
      {"unknown CSI swallowed whole", "\x1b[Zx\x1b[16~y\x1b[99~z", {"x", "y", "z"}},
      {"private and mouse reports swallowed", "\x1b[?1;2ca\x1b[<0;10;5Mb", {"a", "b"}},
      {"unknown SS3 and Linux forms swallowed", "\x1bOZa\x1b[[Zb", {"a", "b"}},
      {"CSI P only as modified F1", "\x1b[2Pq", {"q"}},
      {"overlong sequence swallowed",
       "\x1b[" + std::string(40, '1') + "Aq", {"q"}},
      {"control byte breaks a sequence off", "\x1b[1\r", {"\r"}},
      {"Esc breaks a sequence off", "\x1b[1\x1b[B", {ext(80)}},
      {"keys around sequences keep their order", "a\x1b[Ab\x1bOPc",
       {"a", ext(72), "b", ext(59), "c"}},
      // What a terminal answers when asked is no key, whatever letters it holds.
      {"window title report ended by ST", "a\x1b]lbash\x1b\\b", {"a", "b"}},
      {"title report ended by BEL", "a\x1b]0;SBQ\x07" "b", {"a", "b"}},
      {"clipboard report", "\x1b]52;c;U0I9\x07q", {"q"}},
      {"colour report", "\x1b]11;rgb:0000/0000/0000\x1b\\R", {"R"}},
      {"DCS, APC, PM and SOS strings",
       "\x1bP1$r0m\x1b\\1\x1b_Gq=1\x1b\\2\x1b^pm\x07" "3\x1bXS\x1b\\4", {"1", "2", "3", "4"}},
      {"empty strings", "\x1b]\x07\x1bP\x1b\\q", {"q"}},
      {"control bytes inside a string", "\x1b]\r\n\x03\t\x7f\x08S\x07q", {"q"}},
      {"high bytes inside a string", "\x1b]l\xc3\xa9\x9b\x80\xff\x1b\\q", {"q"}},
      {"an Esc sequence ends a string", "\x1b]lbash\x1b[Aq", {ext(72), "q"}},
      {"a string right after a string", "\x1b]1\x1b\\\x1b]2\x07q", {"q"}},
      {"a string left open is dropped", "a\x1b]lSB", {"a"}},
      {"CSI reports swallowed",
       "a\x1b[?1;2c\x1b[12;40R\x1b[>0;276;0c\x1b[I\x1b[O\x1b[1;40R\x1b[8;25;80t"
       "\x1b[?2004;1$y\x1b[0nb",
       {"a", "b"}},
      {"mouse report and its raw bytes", "\x1b[M SBq\x1b[M!=+r", {"q", "r"}},
      {"modified F1-F4 kept", "\x1b[1;2P\x1b[1;5Q\x1b[1;16R\x1b[S\x1b[1S",
       {ext(59), ext(60), ext(61), ext(62), ext(62)}},
      // Meta is 9 and up: Meta-F1 is "\x1b[1;10P".
      {"two-digit modifiers kept", "\x1b[1;10P\x1b[1;13Q\x1b[1;16S",
       {ext(59), ext(60), ext(62)}},
      {"cursor reports in row 1 from column 17", "a\x1b[1;17R\x1b[1;40P\x1b[1;99S\x1b[1;20Qb",
       {"a", "b"}},
      // The same reports with 8-bit controls, as single bytes and in UTF-8.
      {"8-bit title report", "a\x9dlBEEF lab\x9c" "b", {"a", "b"}},
      {"UTF-8 C1 title report", "a\xc2\x9dlBEEF lab\xc2\x9c" "b", {"a", "b"}},
      {"8-bit OSC holding ]", "\x9d]l title\x9cq", {"q"}},
      {"8-bit DCS, SOS, PM and APC", "\x90" "1$r0m\x9c" "1\x98S\x07" "2\x9epm\x1b\\3\x9fGq\x9c" "4",
       {"1", "2", "3", "4"}},
      {"UTF-8 DCS, SOS, PM and APC",
       "\xc2\x90x\xc2\x9c" "1\xc2\x98x\x07" "2\xc2\x9ex\x1b\\3\xc2\x9fx\x9c" "4",
       {"1", "2", "3", "4"}},
      {"8-bit cursor report", "a\x9b" "12;40R\xc2\x9b" "12;40Rb", {"a", "b"}},
      {"8-bit CSI and SS3 keys", "\x9b" "A\xc2\x9b" "3~\x8fP\xc2\x8fQ",
       {ext(72), ext(83), ext(59), ext(60)}},
      {"other C1 controls are no keys", "a\x80\x85\x8d\x9a\x9c\xc2\x85\xc2\x9c\xc2\x80" "b",
       {"a", "b"}},
      {"a string ends at CAN and SUB", "\x1b]0;abc\x18q\x9d" "0;abc\x1ar", {"q", "r"}},
      {"an Esc sequence ends an 8-bit string", "\x9dlbash\x1b[Aq", {ext(72), "q"}},
      // A byte that continues a UTF-8 character is none of the C1 controls.
      {"UTF-8 letters with C1-valued bytes", "\xc4\x9b" "12;40R\xc3\x9dS",
       {"\xc4", "\x9b", "1", "2", ";", "4", "0", "R", "\xc3", "\x9d", "S"}},
      {"UTF-8 letters of two to four bytes", "\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x90q",
       {"\xc2", "\xa0", "\xe2", "\x82", "\xac", "\xf0", "\x9f", "\x98", "\x90", "q"}},
      {"a UTF-8 letter ending in 0x9C inside a string", "\x1b]l\xc5\x9c x\x07q\x9dl\xc5\x9cx\x9cr",
       {"q", "r"}},
      {"0xC2 before a plain byte", "\xc2q", {"\xc2", "q"}},
  };
  return table;
}

// From a terminal a paste is one key, whatever it holds, also when it comes
// in pieces; from a pipe or a file the marks are no keys and what stands
// between them is typed, as before.
TEST(KeyDecoder, ABracketedPasteFromATerminalIsOneKey) {
  const Case cases[] = {
      {"bracketed paste", "a\x1b[200~see the lab\r\nnotes: S E\x1b[201~b",
       {"a", pasteKey("see the lab\r\nnotes: S E"), "b"}},
      {"empty paste", "\x1b[200~\x1b[201~q", {pasteKey(""), "q"}},
      {"sequences inside a paste", "\x1b[200~a\x1b[Ab\x1b[201x~\x1b[20\x1b[201~",
       {pasteKey("a\x1b[Ab\x1b[201x~\x1b[20")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes, /*fromTerminal=*/true), c.keys) << c.name;
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      KeyDecoder decoder(true);
      decoder.feed(c.bytes.substr(0, split));
      decoder.feed(c.bytes.substr(split));
      EXPECT_EQ(Keys(decoder.keys().begin(), decoder.keys().end()), c.keys)
          << c.name << ", split after byte " << split;
    }
  }
  EXPECT_EQ(decode("\x1b[200~S E\x1b[201~q"), (Keys{"S", " ", "E", "q"}));
}

TEST(KeyDecoder, PasteKeysCarryTheirText) {
  EXPECT_EQ(pastedText(pasteKey("10 MHz\r")), "10 MHz\r");
  EXPECT_EQ(pastedText(pasteKey("")), "");
  EXPECT_EQ(pastedText("a"), std::nullopt);
  EXPECT_EQ(pastedText(ext(72)), std::nullopt);
  EXPECT_EQ(pastedText(""), std::nullopt);
}

TEST(KeyDecoder, DecodesTableOfSequences) {
  for (const Case& c : cases()) {
    EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
  }
}

// Only digits and ';' make a key's parameters: a private marker, an
// intermediate byte or any other parameter byte makes a report or a
// sequence of some other kind, never an arrow or editing key, whatever its
// final byte.
TEST(KeyDecoder, SequencesWithForeignParameterBytesAreNoKeys) {
  const std::vector<std::string> foreign = {
      "\x1b[?1A", "\x1b[>A",   "\x1b[=1B", "\x1b[<3~",  "\x1b[?5;5~",  // private markers
      "\x1b[1$A", "\x1b[ C",   "\x1b[1;2!D", "\x1b[3\"~", "\x1b[5'~",  // intermediates
      "\x1b[1:5A", "\x1b[1;5:2H", "\x1b[2:~", "\x1b[1;5:P",           // sub-parameters
      "\x1bO?A",  "\x1bO1$P",  "\x1bO:M",                            // SS3 likewise
  };
  for (const std::string& sequence : foreign) {
    EXPECT_EQ(decode("a" + sequence + "b"), (Keys{"a", "b"})) << "\"" << sequence.substr(1) << "\"";
    EXPECT_EQ(decode("a" + sequence + "b", /*fromTerminal=*/true), (Keys{"a", "b"}))
        << "from a terminal: \"" << sequence.substr(1) << "\"";
  }
}

TEST(KeyDecoder, SplitDeliveryGivesTheSameKeys) {
  for (const Case& c : cases()) {
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      KeyDecoder decoder;
      decoder.feed(c.bytes.substr(0, split));
      decoder.feed(c.bytes.substr(split));
      decoder.resolvePending();
      EXPECT_EQ(Keys(decoder.keys().begin(), decoder.keys().end()), c.keys)
          << c.name << ", split after byte " << split;
    }
  }
}

TEST(KeyDecoder, EscAtTheEndStaysPendingUntilResolved) {
  KeyDecoder decoder;
  decoder.feed("a\x1b");
  EXPECT_TRUE(decoder.escapePending());
  EXPECT_EQ(Keys(decoder.keys().begin(), decoder.keys().end()), Keys{"a"});

  decoder.feed("[A");  // the rest of an arrow key arrived in time
  EXPECT_FALSE(decoder.escapePending());
  EXPECT_EQ(decoder.keys().back(), ext(72));

  decoder.feed("\x1b");
  decoder.resolvePending();  // nothing followed: it was the Esc key
  EXPECT_FALSE(decoder.escapePending());
  EXPECT_EQ(decoder.keys().back(), "\x1b");
  EXPECT_EQ(decoder.keys().size(), 3u);
}

TEST(KeyDecoder, UnfinishedSequenceIsNotAnEscAndIsDroppedOnResolve) {
  KeyDecoder decoder;
  decoder.feed("\x1b[1");
  EXPECT_FALSE(decoder.escapePending());
  EXPECT_TRUE(decoder.keys().empty());
  decoder.resolvePending();
  decoder.feed("A");
  EXPECT_EQ(Keys(decoder.keys().begin(), decoder.keys().end()), Keys{"A"});
}

TEST(KeyDecoder, JoinsCrLf) {
  for (bool fromTerminal : {false, true}) {
    EXPECT_EQ(decode("a\r\nb\n\nc\r\r\n", fromTerminal),
              (Keys{"a", "\r", "b", "\n", "\n", "c", "\r", "\r"}));
    // A LF after anything but a CR stays a key of its own.
    EXPECT_EQ(decode("\r\x1b[A\n", fromTerminal), (Keys{"\r", ext(72), "\n"}));
  }
  KeyDecoder split(true);
  split.feed("1\r");
  split.feed("\n2");
  EXPECT_EQ(Keys(split.keys().begin(), split.keys().end()), (Keys{"1", "\r", "2"}));
}

TEST(KeyDecoder, AltKeysFromATerminalAreExtendedKeys) {
  struct AltCase {
    const char* bytes;
    Keys keys;
  } cases[] = {
      {"\x1b" "e", {ext(18)}},   {"\x1b" "E", {ext(18)}},    {"\x1bq", {ext(16)}},
      {"\x1b" "a", {ext(30)}},   {"\x1bm", {ext(50)}},       {"\x1b" "1", {ext(120)}},
      {"\x1b" "0", {ext(129)}},  {"\x1b=", {ext(131)}},      {"\x1b+", {}},
      {"\x1b\r", {"\x1b", "\r"}}, {"\x1b\x1b", {"\x1b", "\x1b"}},
      // A string's introducer alone: the Alt key it also is, or nothing.
      {"\x1bP", {ext(25)}},      {"\x1bX", {ext(45)}},       {"\x1b]", {}},
      {"\x1b_", {}},             {"\x1b^", {}},
  };
  for (const AltCase& c : cases) EXPECT_EQ(decode(c.bytes, true), c.keys) << c.bytes;
  // Other input has no Alt: Esc, then the byte.
  EXPECT_EQ(decode("\x1b" "e", false), (Keys{"\x1b", "e"}));
  EXPECT_EQ(decode("\x1bP", false), (Keys{"\x1b", "P"}));
  EXPECT_EQ(decode("\x1b]", false), (Keys{"\x1b", "]"}));
  // An Esc that was resolved on its own before the byte came stays Esc.
  KeyDecoder decoder(true);
  decoder.feed("\x1b");
  decoder.resolvePending();
  decoder.feed("e");
  EXPECT_EQ(Keys(decoder.keys().begin(), decoder.keys().end()), (Keys{"\x1b", "e"}));
  // Likewise an introducer: Alt-Shift-P typed, then S, is no string.
  decoder.feed("\x1bP");
  EXPECT_TRUE(decoder.escapePending());
  decoder.resolvePending();
  decoder.feed("S");
  EXPECT_EQ(Keys(decoder.keys().begin() + 2, decoder.keys().end()), (Keys{ext(25), "S"}));
}

// A report may come in many reads, with pauses between them: once a byte
// follows the introducer, nothing is pending (so no pause resolves it) and
// the rest is dropped as it comes.
TEST(KeyDecoder, AReportArrivingByteByByteGivesNoKeys) {
  const std::string report = "\x1b]11;rgb:5353/4242/5151\x1b\\";
  for (bool fromTerminal : {false, true}) {
    KeyDecoder decoder(fromTerminal);
    for (std::size_t i = 0; i < report.size(); ++i) {
      decoder.feed(report.substr(i, 1));
      EXPECT_EQ(decoder.escapePending(), i < 2) << "after byte " << i;
      EXPECT_TRUE(decoder.keys().empty()) << "after byte " << i;
    }
    decoder.feed("S");
    EXPECT_EQ(Keys(decoder.keys().begin(), decoder.keys().end()), Keys{"S"});
  }
}

// An introducer that nothing ends takes at most kMaxStringBytes bytes with
// it; the next byte is a key again, and a terminator within the bound still
// ends the string.
TEST(KeyDecoder, AStringEndsAtItsBound) {
  const std::size_t bound = KeyDecoder::kMaxStringBytes;
  EXPECT_LE(bound, 64u * 1024u);
  const std::string filler(bound, 'S');
  EXPECT_EQ(decode("\x1b]" + filler + "qB"), (Keys{"q", "B"}));
  EXPECT_EQ(decode("\x1b]" + filler.substr(1) + "q"), Keys{});
  EXPECT_EQ(decode("\x1bP" + filler + "\x07q"), (Keys{"q"}));
  EXPECT_EQ(decode("\x1bX" + filler + "\x1b\\q"), (Keys{"q"}));
  // The bound counts each string afresh.
  EXPECT_EQ(decode("\x1b]" + filler.substr(1) + "\x07\x1b_" + filler.substr(1) + "\x07q"), (Keys{"q"}));
}

// Every string introducer, 7-bit, 8-bit and UTF-8, with every terminator,
// around a text holding command letters and UTF-8 letters whose second byte
// is a C1 value ("\xc4\x9b", "\xc5\x9c"): nothing but the keys around it.
TEST(KeyDecoder, EveryIntroducerWithEveryTerminatorIsDropped) {
  const std::vector<std::string> introducers = {
      "\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1bX",
      "\x9d",  "\x90",  "\x9f",  "\x9e",  "\x98",
      "\xc2\x9d", "\xc2\x90", "\xc2\x9f", "\xc2\x9e", "\xc2\x98"};
  const std::vector<std::string> terminators = {"\x07", "\x9c", "\xc2\x9c", "\x1b\\", "\x18", "\x1a"};
  const std::string text = "0;SBQ E \xc4\x9b\xc5\x9c\xc3\x9d\x9b" "12R";
  for (const std::string& introducer : introducers) {
    for (const std::string& terminator : terminators) {
      const std::string bytes = "a" + introducer + text + terminator + "b";
      for (bool fromTerminal : {false, true}) {
        EXPECT_EQ(decode(bytes, fromTerminal), (Keys{"a", "b"})) << visibleBytes(bytes);
        for (std::size_t split = 1; split < bytes.size(); ++split) {
          KeyDecoder decoder(fromTerminal);
          decoder.feed(bytes.substr(0, split));
          decoder.feed(bytes.substr(split));
          EXPECT_EQ(Keys(decoder.keys().begin(), decoder.keys().end()), (Keys{"a", "b"}))
              << visibleBytes(bytes) << ", split after byte " << split;
        }
      }
    }
    // An Esc that starts another sequence ends the string too.
    EXPECT_EQ(decode("a" + introducer + text + "\x1b[Ab"), (Keys{"a", ext(72), "b"}))
        << visibleBytes(introducer);
  }
}

// A string or paste that nothing ends is over once no byte has come for
// kStringSilence: the next byte is read afresh, so Q quits again.
TEST(KeyDecoder, AStringOrPasteEndsAfterASilence) {
  using Clock = KeyDecoder::Clock;
  const Clock::time_point t0 = Clock::now();
  const auto silence = KeyDecoder::kStringSilence;
  const auto justBefore = silence - std::chrono::milliseconds(1);
  struct TimedCase {
    std::string opening;
    std::string later;      // a byte just inside the silence, taken in
    Keys keysAfterSilence;  // before the Q
  } cases[] = {
      {"\x1b]0;abc", "S", {}},  {"\x1bPq", "S", {}},     {"\x9d" "0;abc", "S", {}},
      {"\xc2\x9dl", "S", {}},  {"\xc2\x98", "S", {}},   {"\x9f", "S", {}},
      {"\x1b]l\xc5", "", {}},  // inside a UTF-8 letter
      {"\x1b]0;abc\x1b", "", {"\x1b"}},  // the Esc typed, alone
      {"\x1b[200~abc", "S", {pasteKey("abcS")}},
      {"\x1b[200~abc\x1b[20", "", {pasteKey("abc\x1b[20")}},
  };
  for (const TimedCase& c : cases) {
    const bool paste = c.opening.starts_with("\x1b[200~");
    for (bool fromTerminal : {false, true}) {
      if (paste && !fromTerminal) continue;
      KeyDecoder decoder(fromTerminal);
      decoder.feed(c.opening, t0);
      decoder.feed(c.later, t0 + justBefore);
      EXPECT_TRUE(decoder.keys().empty()) << visibleBytes(c.opening);
      decoder.feed("Q", t0 + justBefore + silence);
      Keys expected = c.keysAfterSilence;
      expected.push_back("Q");
      EXPECT_EQ(Keys(decoder.keys().begin(), decoder.keys().end()), expected)
          << visibleBytes(c.opening);
    }
  }
  // Bytes that keep coming keep the string open, however long it lasts.
  KeyDecoder decoder;
  decoder.feed("\x1b]l", t0);
  for (int i = 1; i <= 5; ++i) decoder.feed("S", t0 + i * justBefore);
  decoder.feed("\x07Q", t0 + 6 * justBefore);
  EXPECT_EQ(Keys(decoder.keys().begin(), decoder.keys().end()), Keys{"Q"});
  // Outside a string a pause changes nothing.
  KeyDecoder plain;
  plain.feed("\x1b[1", t0);
  plain.feed("A", t0 + 2 * silence);
  EXPECT_EQ(Keys(plain.keys().begin(), plain.keys().end()), Keys{ext(72)});
}

TEST(KeyDecoder, AnUnfinishedPasteIsDeliveredOnResolve) {
  KeyDecoder decoder(true);
  decoder.feed("\x1b[200~10 MHz");
  EXPECT_TRUE(decoder.keys().empty());
  EXPECT_FALSE(decoder.escapePending());
  decoder.resolvePending();
  decoder.feed("q");
  EXPECT_EQ(Keys(decoder.keys().begin(), decoder.keys().end()), (Keys{pasteKey("10 MHz"), "q"}));
}

// A paste of any length is one key holding its first kMaxStringBytes bytes;
// its end is found past that bound.
TEST(KeyDecoder, ALongPasteIsKeptUpToTheBound) {
  const std::string text(KeyDecoder::kMaxStringBytes + 100, 'S');
  const Keys keys = decode("\x1b[200~" + text + "\x1b[201~q", /*fromTerminal=*/true);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], pasteKey(text.substr(0, KeyDecoder::kMaxStringBytes)));
  EXPECT_EQ(keys[1], "q");
}

}  // namespace
}  // namespace platform
