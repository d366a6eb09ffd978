/*
 * Builds the three shared benchmark inputs from generators with fixed seeds (1, 2 and 3), so each
 * result depends only on the requested size. The same size gives the same bytes to the in-process
 * codec benchmarks and to the files make-inputs writes, as long as one standard library is used,
 * since std distributions may differ between libraries. Each draw is taken in sequence and the
 * output is cut to size, so a shorter input is a prefix of a longer one. The three cover different
 * shapes: a steep byte skew, text with word-frequency structure, and a two-symbol alphabet with a
 * fixed 9:1 split.
 */
#pragma once
// The three inputs the codec and command benchmarks share, made the same way
// every time: skewed bytes, English prose, and a "0"/"1" text with one "0" in ten.

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace mnemora::bench {

// Value v with probability proportional to 0.97^v: every value occurs, the low
// ones dominate.
inline std::string Skewed(std::size_t size) {
  std::mt19937_64 rng(1);
  std::vector<double> weights(256);
  // Weights fall from 1 for byte 0 to about 0.00042 for byte 255, so 0 is roughly 2,360 times as
  // likely as 255.
  for (int v = 0; v < 256; ++v) weights[static_cast<std::size_t>(v)] = std::pow(0.97, v);
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  std::string out(size, '\0');
  // Values 128–255 are stored through char and come back as the same bytes when the string is read
  // as unsigned.
  for (auto& b : out) b = static_cast<char>(pick(rng));
  return out;
}

// Sentences of common words drawn with a Zipf-like weighting.
inline std::string English(std::size_t size) {
  static const char* const kWords[] = {
      "the", "of", "and", "to", "a", "in", "is", "it", "you", "that", "he", "was", "for", "on", "are", "with",
      "as", "his", "they", "be", "at", "one", "have", "this", "from", "or", "had", "by", "word", "but", "what",
      "some", "we", "can", "out", "other", "were", "all", "there", "when", "up", "use", "your", "how", "said",
      "an", "each", "she", "which", "do", "their", "time", "if", "will", "way", "about", "many", "then", "them",
      "write", "would", "like", "so", "these", "her", "long", "make", "thing", "see", "him", "two", "has", "look",
      "more", "day", "could", "go", "come", "did", "number", "sound", "no", "most", "people", "my", "over",
      "know", "water", "than", "call", "first", "who", "may", "down", "side", "been", "now", "find", "password",
      "window", "picture", "machine", "remember", "keeper", "quietly", "morning", "evening", "through",
      "between", "question", "answer", "because", "without", "another", "nothing", "everything", "together"};
  constexpr std::size_t kCount = sizeof kWords / sizeof kWords[0];
  std::vector<double> weights(kCount);
  // Weight 1/(rank+1): "the" is drawn twice as often as "of" and three times as often as "and".
  for (std::size_t i = 0; i < kCount; ++i) weights[i] = 1.0 / static_cast<double>(i + 1);
  std::discrete_distribution<std::size_t> word(weights.begin(), weights.end());
  std::mt19937_64 rng(2);
  std::string text;
  text.reserve(size + 64);
  while (text.size() < size) {
    // Each sentence has 4 to 17 words: 4 + (0..13).
    const int words = 4 + static_cast<int>(rng() % 14);
    for (int w = 0; w < words; ++w) {
      std::string next = kWords[word(rng)];
      // Every word in the list is lowercase ASCII, so this shift capitalises the sentence's first
      // letter.
      if (w == 0) next[0] = static_cast<char>(next[0] - 'a' + 'A');
      text += next;
      // About one word gap in nine becomes a comma, and no separator follows the last word.
      if (w + 1 < words) text += (rng() % 9 == 0) ? ", " : " ";
    }
    text += (rng() % 6 == 0) ? "?" : ".";
    // About one sentence in six ends with "?", and one in five is followed by a newline instead of
    // a space.
    text += (rng() % 5 == 0) ? "\n" : " ";
  }
  // The last sentence usually runs past size, so the text is cut, possibly mid-word.
  text.resize(size);
  return text;
}

inline std::string Binary10(std::size_t size) {
  std::mt19937_64 rng(3);
  std::string out(size, '1');
  // Each character is "0" on its own with probability of about 1 in 10, so the count of zeros
  // varies around size / 10.
  for (auto& b : out) b = (rng() % 10 == 0) ? '0' : '1';
  return out;
}

}  // namespace mnemora::bench
