// The one table of words, and a hash index over it built at compile time.
// Names never repeat, so looking a token up by name gives the same word as
// comparing it against the names in dictionary order.

#include <array>
#include <cstddef>
#include <cstdint>

#include "numentry/entry_words.h"

namespace numentry {
namespace {

constexpr Word kWords[] = {
    // Built-in definitions: their handler runs `text` as a new level.
    {"SQUARE", wordDefinition, "DUP *"},
    {"CUBE", wordDefinition, "DUP SQUARE *"},
    {"TEST", wordDefinition, "DO PI 10 / R@ * SIN . LOOP"},
    {"R>D", wordDefinition, "RAD *"},
    {"D>R", wordDefinition, "RAD /"},
    // Arithmetic and math.
    {"+", wordAdd},
    {"-", wordSubtract},
    {"*", wordMultiply},
    {"/", wordDivide},
    {"^", wordPower},
    {"ABS", wordAbs},
    {"ACC", wordAcc},
    {"ACS", wordAcs},
    {"ACT", wordAct},
    {"ASC", wordAsc},
    {"ASN", wordAsn},
    {"ATN", wordAtn},
    {"COS", wordCos},
    {"COT", wordCot},
    {"CSC", wordCsc},
    {"EXP", wordExp},
    {"FIX", wordFix},
    {"INT", wordInt},
    {"INV", wordInv},
    {"LN", wordLn},
    {"LOG", wordLog},
    {"LX", wordLastX},
    {"SEC", wordSec},
    {"SGN", wordSgn},
    {"SIN", wordSin},
    {"SQR", wordSqr},
    {"QUR", wordQur},
    {"TAN", wordTan},
    {"RND", wordRnd},
    // Stack and housekeeping.
    {"S?", wordShowStack},
    {".", wordPrint},
    {"DUP", wordDup},
    {"OVER", wordOver},
    {"2OVER", word2Over},
    {"DROP", wordDrop},
    {"CLS", wordCls},
    {"SWAP", wordSwap},
    {">R", wordToR},
    {"R>", wordFromR},
    {"R@", wordCopyR},
    {"BYE", wordBye},
    // Comparisons and control flow.
    {"=", wordEqual},
    {">", wordGreater},
    {"<", wordLess},
    {"IF", wordIf},
    {"ELSE", wordElse},
    {"THEN", wordThen},
    {"BEGIN", wordBegin},
    {"UNTIL", wordUntil},
    {"DO", wordDo},
    {"LOOP", wordLoop},
    // Constants and the second way out.
    {"0", wordConstant, {}, 0},
    {"1", wordConstant, {}, 1},
    {"2", wordConstant, {}, 2},
    {"STOP", wordBye},
    {"PI", wordConstant, {}, kPi},
    {"RAD", wordConstant, {}, kRad},
    // Reference frequency.
    {"REF", wordRef},
};

constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
constexpr std::size_t kLongestName = 6;  // "SQUARE"
constexpr std::size_t kBuckets = 128;    // power of two, about twice the words
static_assert(kWordCount < kBuckets / 2 + 1);

constexpr std::size_t bucketOf(std::string_view name) {
  const std::size_t n = name.size();
  const auto c = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(name[i])); };
  // Constants picked so no two names collide more than once.
  std::size_t h = n * 33 + c(0) + c(n - 1) * 13;
  if (n > 1) h += c(1) * 7;
  return h & (kBuckets - 1);
}

// Slot value: index + 1 into kWords, 0 for an empty bucket. Linear probing.
struct Index {
  std::array<std::uint8_t, kBuckets> slot{};
  std::size_t longestProbe = 0;
};

constexpr Index buildIndex() {
  Index index;
  for (std::size_t i = 0; i < kWordCount; ++i) {
    std::size_t b = bucketOf(kWords[i].name);
    std::size_t probe = 0;
    while (index.slot[b] != 0) {
      b = (b + 1) & (kBuckets - 1);
      ++probe;
    }
    index.slot[b] = static_cast<std::uint8_t>(i + 1);
    if (probe > index.longestProbe) index.longestProbe = probe;
  }
  return index;
}

constexpr Index kIndex = buildIndex();
// Keeps a lookup to at most two name comparisons; a new word that breaks this
// wants new constants in bucketOf.
static_assert(kIndex.longestProbe <= 1);

constexpr bool namesFit() {
  for (const Word& w : kWords)
    if (w.name.empty() || w.name.size() > kLongestName) return false;
  return true;
}
static_assert(namesFit());

}  // namespace

std::span<const Word> dictionary() { return kWords; }

const Word* findWord(std::string_view token) {
  if (token.empty() || token.size() > kLongestName) return nullptr;
  for (std::size_t b = bucketOf(token);; b = (b + 1) & (kBuckets - 1)) {
    const std::uint8_t s = kIndex.slot[b];
    if (s == 0) return nullptr;
    const Word& w = kWords[s - 1];
    if (w.name == token) return &w;
  }
}

}  // namespace numentry
