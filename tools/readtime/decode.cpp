/*
 * Replaces the time label at the start of a line with formatted time. feed cuts the input into
 * lines and keeps an unfinished one in carry_ until its end arrives; decode reads the label, has
 * prepare format the seconds and writes the result. For TAI64N labels the format is split after
 * its seconds field, so that the nanoseconds can go between two separately formatted parts. begin
 * and end enclose the feed calls of one input.
 */
#include "decode.h"

#include <cstring>
#include <new>

#include "con/messages.h"
#include "label/label.h"
#include "rtl/time.h"

namespace zvx {

namespace {

// The text after "%" that makes one conversion: pad and width prefix, an
// "E" or "O" modifier, and the conversion character. Returns its length.
std::size_t conversion_length(const std::string& format, std::size_t at) {
  std::size_t i = at;
  while (i < format.size() && (format[i] == ' ' || format[i] == '0')) ++i;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
  if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
  // A format that ends inside a conversion gives what is left: for "%5" the length is 1, and the
  // "5" counts as the conversion character.
  return i < format.size() ? i - at + 1 : format.size() - at;
}

// Appends format to split.head, spelling out the composite forms that hold
// seconds; once a seconds field is met, the rest goes to split.tail.
void split_into(const std::string& format, SecondsSplit& split, int depth) {
  const TimeLocale& locale = current_time_locale();
  for (std::size_t i = 0; i < format.size();) {
    std::string& target = split.has_seconds ? split.tail : split.head;
    if (format[i] != '%' || i + 1 >= format.size()) {
      target.push_back(format[i++]);
      continue;
    }
    const std::size_t length = conversion_length(format, i + 1);
    const char conversion = format[i + length];
    const std::string whole = format.substr(i, length + 1);
    i += length + 1;
    // The depth limit ends the recursion if a locale form contains itself. After the seconds field
    // nothing needs spelling out, so "%T" goes to the tail whole.
    if (split.has_seconds || depth > 4) {
      target += whole;
    } else if (conversion == 'S' || conversion == 's') {
      target += whole;
      split.has_seconds = true;
    } else if (conversion == 'T') {
      // Seconds found in the nested call set has_seconds for the rest of this loop too: "%T %z"
      // gives head "%H:%M:%S" and tail " %z".
      split_into("%H:%M:%S", split, depth + 1);
    } else if (conversion == 'X') {
      split_into(locale.time_form, split, depth + 1);
    } else if (conversion == 'c') {
      split_into(locale.date_form + " " + locale.time_form, split, depth + 1);
    } else if (conversion == 'r') {
      split_into(locale.twelve_hour_form, split, depth + 1);
    } else {
      target += whole;
    }
  }
}

}  // namespace

SecondsSplit split_at_seconds(const std::string& format) {
  SecondsSplit split;
  split_into(format, split, 0);
  return split;
}

Decoder::Decoder(LineOutput& out, const DecodeSettings& settings)
    : out_(out), settings_(settings), split_(split_at_seconds(settings.format)) {}

void Decoder::begin(const char* name) {
  name_ = name;
  line_number_ = 0;
  carry_.clear();
  skipping_ = false;
}

bool Decoder::prepare(std::int64_t seconds) {
  // Neighbouring lines often share a second. A time that could not be converted is remembered as
  // well.
  if (cached_ && cached_seconds_ == seconds) return cached_ok_;
  cached_ = true;
  cached_seconds_ = seconds;
  tm record;
  const time_value t = seconds;
  cached_ok_ = (settings_.utc ? gmtime_r(&t, &record) : localtime_r(&t, &record)) != nullptr;
  if (!cached_ok_) return false;
  // The whole time must fit 31 characters; its two parts then fit as well.
  char text[32];
  fraction_ = false;
  tail_text_.clear();
  // strftime gives 0 for a result that does not fit and also for an empty one, so an empty format
  // shows "?" too.
  if (strftime(text, sizeof text, settings_.format.c_str(), &record) == 0) {
    head_text_ = "?";
  } else if (settings_.tai64n && split_.has_seconds) {
    fraction_ = true;
    const std::size_t head = strftime(text, sizeof text, split_.head.c_str(), &record);
    head_text_.assign(text, head);
    // The tail may be empty; strftime then returns 0, and assigning by length gives an empty text.
    const std::size_t tail = strftime(text, sizeof text, split_.tail.c_str(), &record);
    tail_text_.assign(text, tail);
  } else {
    head_text_ = text;
  }
  return true;
}

void Decoder::decode(const char* line, std::size_t length) {
  ++line_number_;
  if (length > 0 && line[length - 1] == '\r') --length;
  std::size_t end = 0;
  std::uint32_t nanoseconds = 0;
  bool converted = false;
  if (settings_.tai64n) {
    std::int64_t seconds = 0;
    // prepare runs only after the label has been read. end is then the offset where the rest of
    // the line starts.
    converted = read_tai64n_label(line, length, seconds, nanoseconds, end) && prepare(seconds);
  } else {
    std::uint32_t seconds = 0;
    converted = read_seconds_label(line, length, seconds, end) && prepare(seconds);
  }
  if (!converted) {
    out_.append(line, length);
    out_.append('\n');
    return;
  }
  out_.append(head_text_.data(), head_text_.size());
  if (fraction_) {
    // Nine digits; a count beyond 999999999 (no valid label has one) shows
    // whole, in ten.
    char fraction[12];
    fraction[0] = '.';
    const std::size_t digits = nanoseconds < 1000000000u ? 9 : 10;
    std::uint32_t n = nanoseconds;
    // Filled from the right, which brings the leading zeros: 5 becomes ".000000005".
    for (std::size_t k = digits; k > 0; --k, n /= 10) fraction[k] = static_cast<char>('0' + n % 10);
    out_.append(fraction, digits + 1);
    out_.append(tail_text_.data(), tail_text_.size());
  }
  out_.append(line + end, length - end);
  out_.append('\n');
}

void Decoder::take_piece(const char* data, std::size_t size) {
  if (skipping_) return;
  try {
    carry_.append(data, size);
  } catch (const std::bad_alloc&) {
    skipping_ = true;
    carry_.clear();
    carry_.shrink_to_fit();
    // line_number_ counts finished lines, so the line being gathered is one further.
    const std::string number = std::to_string(line_number_ + 1);
    print_error_message(16, name_.c_str(), number.c_str());
  }
}

void Decoder::feed(const char* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    const void* found = std::memchr(data + i, '\n', size - i);
    if (!found) {
      take_piece(data + i, size - i);
      return;
    }
    const std::size_t line_end = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    // The end of a skipped line has come: it is counted, so that later messages give the right
    // number.
    if (skipping_) {
      skipping_ = false;
      ++line_number_;
    } else if (carry_.empty()) {
      // A line that lies whole in the buffer is decoded in place, without a copy.
      decode(data + i, line_end - i);
    } else {
      take_piece(data + i, line_end - i);
      // Even the last piece can fail to fit. Its line end is already found, so skipping stops here
      // and does not swallow the next line.
      if (skipping_) {
        skipping_ = false;
        ++line_number_;
      } else {
        decode(carry_.data(), carry_.size());
      }
      carry_.clear();
    }
    i = line_end + 1;
  }
}

void Decoder::end() {
  // After a skipped line carry_ is empty, so nothing is decoded for it.
  if (!carry_.empty()) decode(carry_.data(), carry_.size());
  carry_.clear();
  skipping_ = false;
}

}  // namespace zvx
