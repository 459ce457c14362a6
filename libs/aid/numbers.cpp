#include "aid/numbers.h"

#include <cstdint>
#include <cstring>

#include "rtl/locale.h"

namespace zvx {

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Compares the runs of digits at a and b by value, whatever their length:
// leading zeros are passed over, a longer run is the larger number, runs of
// one length compare digit by digit. Both pointers end after their runs.
int compare_numbers(const unsigned char*& a, const unsigned char*& b) {
  while (*a == '0') ++a;
  while (*b == '0') ++b;
  const unsigned char* x = a;
  const unsigned char* y = b;
  while (is_digit(*a)) ++a;
  while (is_digit(*b)) ++b;
  if (a - x != b - y) return a - x < b - y ? -1 : 1;
  for (; x < a; ++x, ++y)
    if (*x != *y) return *x < *y ? -1 : 1;
  return 0;
}

int compare(const char* left, const char* right, bool fold) {
  const auto* a = reinterpret_cast<const unsigned char*>(left);
  const auto* b = reinterpret_cast<const unsigned char*>(right);
  for (;;) {
    if (*a == '\0' || *b == '\0') return *a == *b ? 0 : *a == '\0' ? -1 : 1;
    const bool number_a = is_digit(*a), number_b = is_digit(*b);
    if (number_a && number_b) {
      if (const int order = compare_numbers(a, b)) return order;
      continue;
    }
    if (number_a) return -1;  // numbers before text
    if (number_b) return 1;
    const unsigned char ca = fold ? _Clower[*a] : *a, cb = fold ? _Clower[*b] : *b;
    if (ca != cb) return ca - cb;
    ++a;
    ++b;
  }
}

}  // namespace

int numcmp(const char* a, const char* b) { return compare(a, b, false); }
int numicmp(const char* a, const char* b) { return compare(a, b, true); }

void InsertCommas(char* field, unsigned int width) {
  const std::string& thousands = _LocaleConv->thousands_sep;
  const char separator = thousands.empty() ? ',' : thousands[0];
  unsigned blanks = 0;
  while (blanks < width && (_Ctype[static_cast<unsigned char>(field[blanks])] & ctype_white)) ++blanks;
  if ((width - blanks) / 3 > blanks) return;
  // Walk from the right; after each group of three digits with another digit
  // to its left, shift the text left of it one place and put the separator.
  unsigned digits = 0;
  for (unsigned i = width; i-- > 0;) {
    if (!is_digit(static_cast<unsigned char>(field[i]))) break;
    if (++digits % 3 == 0 && i > 0 && is_digit(static_cast<unsigned char>(field[i - 1]))) {
      std::memmove(field, field + 1, i - 1);
      field[i - 1] = separator;
      --i;  // the separator
      // field[i - 1] now holds the next digit to the left.
    }
  }
}

}  // namespace zvx
