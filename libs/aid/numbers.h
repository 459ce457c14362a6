// Natural order of names and digit grouping of number fields.
#pragma once

namespace zvx {

// Compares names so that embedded numbers order by value ("file9" before
// "file10"). A number starts only at a digit and runs over the digits after
// it (of any length: leading zeros stripped, a longer run is larger); numbers order
// before other characters, equal numbers go on after their digits, so
// leading zeros do not matter ("a007b" equals "a7b"). Negative, zero or
// positive. The order is a strict weak order, so it can drive a sort.
int numcmp(const char* a, const char* b);
// The same, comparing characters after conversion to lower case.
int numicmp(const char* a, const char* b);

// Inserts the locale's thousands separator (a comma when it has none) into
// the first `width` characters of `field`, a right-aligned unsigned number
// padded with blanks on the left, keeping the width: the number grows into
// its blanks. Without blanks enough for every separator the field is left as
// it is.
void InsertCommas(char* field, unsigned int width);

}  // namespace zvx
