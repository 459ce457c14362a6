/*
 * Turns a TZ string into the settings behind the controls and back into a string. parse_tz moves
 * one Cursor left to right over the text from zone_rule_text: standard name and offset, daylight
 * name and offset, then the daylight rule and the standard rule. Daylight offset and rules get
 * presets before their text is read, so a missing part leaves its preset standing. format_tz
 * writes the parts in that same order. Offsets follow the TZ sign, where plain numbers lie west
 * and "-" means east.
 */
#include "zonewiz/tz_settings.h"

#include <cstdlib>

#include "rtl/time.h"

namespace zvx::zonewiz {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class Cursor {
 public:
  explicit Cursor(const std::string& text) : text_(text) {}
  // The end reads as '\0', which matches no digit, sign or separator, so callers need no bounds
  // check of their own.
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void skip() { ++at_; }
  void back() { --at_; }

  // A name: a quoted "<...>" kept with its brackets, else the characters up
  // to the first digit, "+", "-" or ",".
  std::string name() {
    const std::size_t start = at_;
    if (peek() == '<') {
      const std::size_t close = text_.find('>', at_);
      // An unclosed "<" takes the rest of the text as the name.
      at_ = close == std::string::npos ? text_.size() : close + 1;
    } else {
      while (at_ < text_.size() && !is_digit(peek()) && peek() != '+' && peek() != '-' && peek() != ',') ++at_;
    }
    return text_.substr(start, at_ - start);
  }

  // A run of decimal digits (0 when there is none), saturated.
  int number() {
    long value = 0;
    while (is_digit(peek())) {
      // Past 100000 the value stops growing, yet the remaining digits are still skipped so the
      // cursor lands after the whole run.
      value = value > 100000 ? value : value * 10 + (peek() - '0');
      skip();
    }
    return static_cast<int>(value);
  }

  // h[:m[:s]]
  void time(int& hours, int& minutes, int& seconds) {
    hours = number();
    minutes = seconds = 0;
    if (peek() != ':') return;
    skip();
    minutes = number();
    if (peek() != ':') return;
    skip();
    seconds = number();
  }

  bool at_offset() const { return is_digit(peek()) || peek() == '+' || peek() == '-'; }

  // [+|-]h[:m[:s]]
  void offset(ZoneOffset& out) {
    out.direction = peek() == '-' ? east : west;
    if (peek() == '+' || peek() == '-') skip();
    time(out.hours, out.minutes, out.seconds);
  }

 private:
  const std::string& text_;
  std::size_t at_ = 0;
};

void read_rule(Cursor& c, ZoneRule& rule) {
  // Reset before any return, so a rule without "/time" changes at 2:00:00.
  rule.hours = 2, rule.minutes = 0, rule.seconds = 0;
  if (c.peek() != ',') return;
  c.skip();
  if (is_digit(c.peek()) || c.peek() == 'J') {
    // Day-of-year rules have no controls: the preset stays.
    c.number();
  } else if (c.peek() == 'M') {
    c.skip();
    rule.month = c.number() - 1;
    // Clears the preset's week and day: "M3" alone means the 1st Sunday of March.
    rule.week = rule.weekday = 0;
    if (c.peek() == '.') {
      c.skip();
      rule.week = c.number() - 1;
      if (c.peek() == '.') {
        c.skip();
        rule.weekday = c.number();
      }
    }
    if (c.peek() == '/') {
      c.skip();
      c.time(rule.hours, rule.minutes, rule.seconds);
    }
  } else {
    // Returns to the comma, so the next read_rule stops at the same place and both rules keep
    // their presets, as with "A1B,Xyz".
    c.back();
  }
}

int signed_seconds(const ZoneOffset& o) {
  const int magnitude = o.hours * 3600 + o.minutes * 60 + o.seconds;
  return o.direction == east ? -magnitude : magnitude;
}

ZoneOffset from_seconds(int seconds) {
  ZoneOffset o;
  // The subtraction in parse_tz can cross zero: 0:30 west is 1800, less 3600 gives -1800, which
  // becomes 0:30 east.
  o.direction = seconds < 0 ? east : west;
  const int magnitude = std::abs(seconds);
  o.hours = magnitude / 3600, o.minutes = magnitude / 60 % 60, o.seconds = magnitude % 60;
  return o;
}

void write_time(std::string& out, int hours, int minutes, int seconds) {
  out += std::to_string(hours);
  // Zero minutes are still written when seconds follow, as in "4:0:15"; otherwise the seconds
  // would be read as minutes.
  if (minutes != 0 || seconds != 0) out += ":" + std::to_string(minutes);
  if (seconds != 0) out += ":" + std::to_string(seconds);
}

void write_offset(std::string& out, const ZoneOffset& o) {
  if (o.direction == east && signed_seconds(o) != 0) out += '-';
  write_time(out, o.hours, o.minutes, o.seconds);
}

void write_name(std::string& out, const std::string& name) {
  bool letters = !name.empty();
  for (char c : name) letters = letters && is_letter(c);
  const bool quoted = name.size() >= 2 && name.front() == '<' && name.back() == '>';
  out += letters || quoted ? name : "<" + name + ">";
}

void write_rule(std::string& out, const ZoneRule& r) {
  out += ",M" + std::to_string(r.month + 1) + "." + std::to_string(r.week + 1) + "." + std::to_string(r.weekday);
  if (r.hours == 2 && r.minutes == 0 && r.seconds == 0) return;
  out += '/';
  write_time(out, r.hours, r.minutes, r.seconds);
}

}  // namespace

TzSettings parse_tz(const std::string& tz) {
  // Cursor keeps only a reference, so this string must outlive it.
  const std::string text = zone_rule_text(tz.c_str());
  TzSettings s;
  Cursor c(text);
  s.standard_name = c.name();
  if (c.at_offset()) {
    c.offset(s.standard);
    // One hour ahead of standard time, on the whole offset.
    s.daylight = from_seconds(signed_seconds(s.standard) - 3600);
  } else {
    s.daylight = ZoneOffset{.hours = 1};
  }
  s.daylight_name = c.name();
  if (c.at_offset()) c.offset(s.daylight);
  s.standard_rule = ZoneRule{.week = 4, .weekday = 0, .month = 9};
  s.daylight_rule = ZoneRule{.week = 0, .weekday = 0, .month = 3};
  read_rule(c, s.daylight_rule);
  read_rule(c, s.standard_rule);
  return s;
}

std::string format_tz(const TzSettings& s) {
  std::string out;
  write_name(out, s.standard_name);
  write_offset(out, s.standard);
  // Without a daylight name there is no daylight time, so "UTC0" ends here.
  if (s.daylight_name.empty()) return out;
  write_name(out, s.daylight_name);
  write_offset(out, s.daylight);
  write_rule(out, s.daylight_rule);
  write_rule(out, s.standard_rule);
  return out;
}

}  // namespace zvx::zonewiz
