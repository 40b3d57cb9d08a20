// The one table of words, and a perfect-hash index over it built at compile
// time.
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

// A name of up to 7 characters packed into one number, its length in the top
// byte: two names are equal exactly when their keys are.
constexpr std::uint64_t keyOf(std::string_view name) {
  std::uint64_t key = static_cast<std::uint64_t>(name.size()) << 56;
  for (std::size_t i = 0; i < name.size(); ++i)
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
  return key;
}

// Multiplicative hash into 256 buckets. The multiplier was searched for so
// that no two of the names share a bucket: a lookup is one multiply and one
// comparison.
constexpr std::size_t kBucketBits = 8;
constexpr std::uint64_t kMultiplier = 0x74347e2535dfcaf7u;
constexpr std::size_t bucketOf(std::uint64_t key) {
  return static_cast<std::size_t>((key * kMultiplier) >> (64 - kBucketBits));
}

struct Index {
  std::array<std::uint64_t, std::size_t{1} << kBucketBits> key{};  // 0: empty
  std::array<std::uint8_t, std::size_t{1} << kBucketBits> word{};
  bool perfect = true;
};

constexpr Index buildIndex() {
  Index index;
  for (std::size_t i = 0; i < kWordCount; ++i) {
    const std::uint64_t key = keyOf(kWords[i].name);
    const std::size_t b = bucketOf(key);
    if (index.key[b] != 0) index.perfect = false;
    index.key[b] = key;
    index.word[b] = static_cast<std::uint8_t>(i);
  }
  return index;
}

constexpr bool namesFit() {
  for (const Word& w : kWords)
    if (w.name.empty() || w.name.size() > kLongestName) return false;
  return true;
}
static_assert(namesFit());

constexpr Index kIndex = buildIndex();
// A new word that collides wants a new kMultiplier (try odd random ones).
static_assert(kIndex.perfect, "two words share a bucket");

}  // namespace

std::span<const Word> dictionary() { return kWords; }

const Word* findWord(std::string_view token) {
  if (token.empty() || token.size() > kLongestName) return nullptr;
  const std::uint64_t key = keyOf(token);
  const std::size_t b = bucketOf(key);
  return kIndex.key[b] == key ? &kWords[kIndex.word[b]] : nullptr;
}

}  // namespace numentry
