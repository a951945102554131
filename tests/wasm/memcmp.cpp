// The page's memcmp (src/pc/web/memcmp.cpp) against a byte loop, run with node:
// every length up to past two blocks and some longer, at every alignment of both
// sides, with the first difference at every place (or none), each direction. Exit
// code 1 when a sign differs.
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

int ByteLoop(const unsigned char* l, const unsigned char* r, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (l[i] != r[i]) return l[i] - r[i];
  }
  return 0;
}

}  // namespace

int main() {
  std::vector<unsigned char> a(1200), b(1200);
  for (size_t i = 0; i < a.size(); ++i) a[i] = b[i] = static_cast<unsigned char>(i * 131 + 7);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 80; ++n) lengths.push_back(n);
  for (size_t n : {127, 128, 129, 1000}) lengths.push_back(n);
  // memcmp through a pointer the compiler cannot see through, so the library's
  // function is the one called.
  int (*volatile compare)(const void*, const void*, size_t) = std::memcmp;
  long cases = 0;
  for (size_t la = 0; la < 16; ++la) {
    for (size_t lb = 0; lb < 16; ++lb) {
      for (size_t n : lengths) {
        for (size_t at = 0; at <= n; at += (n > 80 ? 37 : 1)) {  // at == n: no difference
          for (int delta : {1, -1, 128}) {
            unsigned char* l = &a[la];
            unsigned char* r = &b[lb];
            std::memmove(r, l, n);  // the same bytes on both sides, then one apart
            unsigned char saved = 0;
            if (at < n) {
              saved = r[at];
              r[at] = static_cast<unsigned char>(l[at] + delta);
            }
            ++cases;
            if (Sign(compare(l, r, n)) != Sign(ByteLoop(l, r, n)) ||
                Sign(compare(r, l, n)) != Sign(ByteLoop(r, l, n))) {
              std::printf("FAIL memcmp: alignments %zu/%zu, length %zu, difference at %zu by %d\n", la, lb, n,
                          at, delta);
              return 1;
            }
            if (at < n) r[at] = saved;
          }
        }
      }
    }
  }
  std::printf("ok   memcmp (%ld cases)\n", cases);
  return 0;
}
