// Merging similar characters until the charset fits its limit.
#include "charimage/C64CharImage.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace mosaikon {

namespace {

inline std::uint64_t Word(const std::array<std::uint8_t, 8>& ch) {
    std::uint64_t w;
    std::memcpy(&w, ch.data(), sizeof w);
    return w;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The number of set bits of every byte of x, each in its own byte (0-8).
inline std::uint64_t RowBitCounts(std::uint64_t x) {
    std::uint64_t c = x - ((x >> 1) & 0x5555555555555555ull);
    c = (c & 0x3333333333333333ull) + ((c >> 2) & 0x3333333333333333ull);
    return (c + (c >> 4)) & 0x0F0F0F0F0F0F0F0Full;
}

// The bits in which two characters differ, x = A XOR B, one byte per pixel row.
// A row's difference d = bits(A | B) - bits(A & B) is the number of set bits of its byte.
inline bool SimilarDifference(std::uint64_t x, int t) {
    if (t < 0)
        return false; // would need more than 8 equal rows
    if (x == 0 || t >= 8)
        return true;
    const std::uint64_t d = RowBitCounts(x);
    // A byte above t (a far row) reaches 128 when 127 - t is added; no byte carries over.
    const std::uint64_t far = (d + kOnes * static_cast<std::uint64_t>(127 - t)) & kHighBits;
    if (far != 0)
        return false;
    // Rows that differ: bytes above 0. At most t of them, so at least 8 - t equal rows.
    std::uint64_t differing = ((d + kOnes * 0x7F) & kHighBits) >> 7;
    differing += differing >> 8;
    differing += differing >> 16;
    differing += differing >> 32;
    return static_cast<int>(differing & 0xFF) <= t;
}

// Four characters side by side; the compiler maps the lanes onto vector registers.
using Words4 = std::uint64_t __attribute__((vector_size(32)));

// The first position j in [from, count) whose character is similar to `a` under t (0-7);
// count when there is none. The same test as SimilarDifference, four positions at a time.
int NextSimilarPortable(const std::uint64_t* words, int from, int count, std::uint64_t a, int t) {
    const auto tooFar = kOnes * static_cast<std::uint64_t>(127 - t);
    const auto tooMany = static_cast<std::uint64_t>(127 - t);
    int j = from;
    for (; j + 4 <= count; j += 4) {
        Words4 x;
        std::memcpy(&x, words + j, sizeof x);
        x ^= a;
        Words4 c = x - ((x >> 1) & 0x5555555555555555ull);
        c = (c & 0x3333333333333333ull) + ((c >> 2) & 0x3333333333333333ull);
        c = (c + (c >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        const Words4 far = (c + tooFar) & kHighBits;
        Words4 rows = ((c + kOnes * 0x7F) & kHighBits) >> 7;
        rows += rows >> 8;
        rows += rows >> 16;
        rows += rows >> 32;
        // Non-zero in a lane that is not similar: a far row, or more than t differing rows.
        const Words4 bad = far | (((rows & 0xFF) + tooMany) & 0x80);
        // All four lanes bad: the usual case, tested without leaving the vector registers.
#if defined(__clang__)
        Words4 all = bad & __builtin_shufflevector(bad, bad, 2, 3, 0, 1);
        all &= __builtin_shufflevector(all, all, 1, 0, 3, 2);
#else
        Words4 all = bad & __builtin_shuffle(bad, Words4{2, 3, 0, 1});
        all &= __builtin_shuffle(all, Words4{1, 0, 3, 2});
#endif
        if (all[0] != 0)
            continue;
        for (int k = 0; k < 4; ++k) {
            if (bad[k] == 0)
                return j + k;
        }
    }
    for (; j < count; ++j) {
        if (SimilarDifference(a ^ words[j], t))
            return j;
    }
    return count;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MOSAIKON_AVX2_SCAN 1
// The same search with AVX2, four positions at a time. Every similar pair differs in at
// most t * t bits (at most t rows of at most t bits), so most positions are passed over
// after counting the bits they differ in; the full test runs only where that count allows.
__attribute__((target("avx2"))) int NextSimilarAvx2(const std::uint64_t* words, int from, int count,
                                                    std::uint64_t a, int t) {
    const __m256i bitsOfNibble = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0,
                                                  1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i lowNibbles = _mm256_set1_epi8(0x0F);
    const __m256i wanted = _mm256_set1_epi64x(static_cast<long long>(a));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i maxBits = _mm256_set1_epi64x(static_cast<long long>(t) * t);
    const __m256i maxRowBits = _mm256_set1_epi8(static_cast<char>(t));
    const __m256i maxRows = _mm256_set1_epi64x(t);
    int j = from;
    for (; j + 4 <= count; j += 4) {
        const __m256i x = _mm256_xor_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + j)), wanted);
        // Set bits per byte (pixel row), then per character.
        const __m256i c = _mm256_add_epi8(
            _mm256_shuffle_epi8(bitsOfNibble, _mm256_and_si256(x, lowNibbles)),
            _mm256_shuffle_epi8(bitsOfNibble,
                                _mm256_and_si256(_mm256_srli_epi16(x, 4), lowNibbles)));
        const __m256i bits = _mm256_sad_epu8(c, zero);
        if (_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(bits, maxBits))) == 0xF)
            continue;
        // A far row (more than t bits), or more than t differing rows.
        const __m256i noFarRow = _mm256_cmpeq_epi64(_mm256_cmpgt_epi8(c, maxRowBits), zero);
        const __m256i rows = _mm256_sad_epu8(_mm256_min_epu8(c, ones), zero);
        const __m256i manyRows = _mm256_cmpgt_epi64(rows, maxRows);
        const int similar = _mm256_movemask_pd(_mm256_castsi256_pd(noFarRow)) &
                            ~_mm256_movemask_pd(_mm256_castsi256_pd(manyRows));
        if (similar != 0)
            return j + __builtin_ctz(static_cast<unsigned>(similar));
    }
    for (; j < count; ++j) {
        if (SimilarDifference(a ^ words[j], t))
            return j;
    }
    return count;
}
#endif

// The first position j in [from, count) whose character is similar to `a` under t (0-7);
// count when there is none.
int NextSimilar(const std::uint64_t* words, int from, int count, std::uint64_t a, int t) {
#if defined(MOSAIKON_AVX2_SCAN)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return NextSimilarAvx2(words, from, count, a, t);
#endif
    return NextSimilarPortable(words, from, count, a, t);
}

} // namespace

bool SimilarChars(const std::array<std::uint8_t, 8>& a, const std::array<std::uint8_t, 8>& b,
                  int tolerance) {
    return SimilarDifference(Word(a) ^ Word(b), tolerance);
}

int C64CharImage::CountUses(int charIndex) const {
    return static_cast<int>(std::count(ScreenCodes.begin(), ScreenCodes.end(), charIndex));
}

void C64CharImage::MergeChar(int removed, int kept) {
    const int count = std::clamp(CharCount, 0, kCellCount);
    if (removed < 0 || removed >= count || kept < 0 || kept >= count || removed == kept)
        return;
    for (std::int32_t& code : ScreenCodes) {
        const std::int32_t c = code == removed ? kept : code;
        code = c - (c > removed ? 1 : 0);
    }
    const auto from = static_cast<std::size_t>(removed);
    std::memmove(&Charset[from], &Charset[from + 1],
                 (static_cast<std::size_t>(count) - from - 1) * sizeof Charset[0]);
    CharCount = count - 1;
}

int C64CharImage::Reduce(int tolerance) {
    CharCount = std::clamp(CharCount, 0, kCellCount);
    if (CharCount < 2)
        return CharCount;

    // Characters as 64-bit words and their use counts, kept in step with every merge so
    // that the scan reads them without going through the screen each time.
    std::array<std::uint64_t, kCellCount> words{};
    std::array<int, kCellCount> uses{};
    for (int k = 0; k < CharCount; ++k)
        words[static_cast<std::size_t>(k)] = Word(Charset[static_cast<std::size_t>(k)]);
    for (const std::int32_t code : ScreenCodes) {
        if (code >= 0 && code < CharCount)
            ++uses[static_cast<std::size_t>(code)];
    }

    auto merge = [&](int f, int g) {
        MergeChar(f, g);
        uses[static_cast<std::size_t>(g)] += uses[static_cast<std::size_t>(f)];
        const auto from = static_cast<std::size_t>(f);
        const auto n = static_cast<std::size_t>(CharCount) - from; // CharCount already lowered
        std::memmove(&words[from], &words[from + 1], n * sizeof(std::uint64_t));
        std::memmove(&uses[from], &uses[from + 1], n * sizeof(int));
    };
    auto compare = [&](int i, int j) {
        if (!SimilarDifference(
                words[static_cast<std::size_t>(i)] ^ words[static_cast<std::size_t>(j)], tolerance))
            return;
        if (uses[static_cast<std::size_t>(i)] > uses[static_cast<std::size_t>(j)])
            merge(j, i);
        else
            merge(i, j);
    };

    // The limit is tested after every pair. A pair that does not merge leaves the count as
    // it was, so past the first pair the test can only succeed right after a merge.
    if (CharCount <= MaxChars) {
        compare(0, 1);
        return CharCount;
    }

    // From tolerance 8 on every pair is similar; below 0 none is.
    if (tolerance < 0)
        return CharCount;
    for (int i = 0; i < CharCount - 1; ++i) {
        int j = i + 1;
        while (true) {
            if (tolerance < 8)
                j = NextSimilar(words.data(), j, CharCount, words[static_cast<std::size_t>(i)],
                                tolerance);
            if (j >= CharCount)
                break;
            compare(i, j);
            if (CharCount <= MaxChars)
                return CharCount;
            ++j;
        }
    }
    return CharCount;
}

int ReduceToFit(C64CharImage& image, int trackBarPosition) {
    // From tolerance 8 on every pair is similar, so each pass over two or more characters
    // merges at least once; a limit below 1 ends when one character is left.
    int t = 1;
    while (!image.Fits() && image.GetCharCount() > 1) {
        const int r = image.Reduce(t);
        if (r > trackBarPosition)
            image.Reduce(t);
        ++t;
    }
    return image.GetCharCount();
}

} // namespace mosaikon
