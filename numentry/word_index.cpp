#include "numentry/word_index.h"

#include "numentry/entry_words.h"

namespace numentry {
namespace {

// FNV-1a over the name's bytes: cheap for short names, and names that
// differ in one character get unrelated hashes.
std::uint64_t hashOf(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

// The slot a hash probes first. FNV's high bits are its best mixed, so they
// are folded into the low bits that pick the slot.
std::size_t slotOf(std::uint64_t hash, std::size_t mask) {
  return static_cast<std::size_t>(hash ^ (hash >> 29)) & mask;
}

}  // namespace

WordIndex::WordIndex(std::span<const Word> words) {
  std::size_t size = 8;
  while (size < 2 * words.size()) size *= 2;  // at most half taken: short probe runs
  slots_.assign(size, Slot{});
  mask_ = size - 1;
  for (const Word& word : words) {
    const std::uint64_t hash = hashOf(word.name);
    std::size_t at = slotOf(hash, mask_);
    while (slots_[at].word != nullptr && slots_[at].word->name != word.name) at = (at + 1) & mask_;
    if (slots_[at].word == nullptr) slots_[at] = {hash, &word};  // a later namesake stays hidden
  }
}

const Word* WordIndex::find(std::string_view name) const {
  const std::uint64_t hash = hashOf(name);
  for (std::size_t at = slotOf(hash, mask_);; at = (at + 1) & mask_) {
    const Slot& slot = slots_[at];
    if (slot.word == nullptr) return nullptr;
    if (slot.hash == hash && slot.word->name == name) return slot.word;
  }
}

}  // namespace numentry
