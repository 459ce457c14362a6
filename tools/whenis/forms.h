// The date forms Whenis reads, tried in this order (the program's tests
// write a sample of each).
#pragma once

namespace zvx::whenis {

// The input forms, tried in this order. %H:%M rows have no seconds; rows 80
// to 85 name a weekday without a date.
inline constexpr const char* forms[] = {
    "%F %T %z", "%F %H:%M %z", "%F %T", "%F %H:%M", "%F",
    "%x %X %z", "%x %T %z", "%x %H:%M %z", "%x %X", "%x %T", "%x %H:%M", "%x",
    "%D %X %z", "%D %T %z", "%D %H:%M %z", "%D %X", "%D %T", "%D %H:%M", "%D",
    "%A %B %d, %Y %T %z", "%A %B %d, %Y %H:%M %z", "%a %B %d, %Y %T %z", "%a %B %d, %Y %H:%M %z",
    "%B %d, %Y %T %z", "%B %d, %Y %H:%M %z",
    "%A %B %d, %Y %T", "%A %B %d, %Y %H:%M", "%A %B %d, %Y", "%a %B %d, %Y %T", "%a %B %d, %Y %H:%M",
    "%a %B %d, %Y", "%B %d, %Y %T", "%B %d, %Y %H:%M", "%B %d, %Y",
    "%A %b %d, %Y %T %z", "%A %b %d, %Y %H:%M %z", "%a %b %d, %Y %T %z", "%a %b %d, %Y %H:%M %z",
    "%b %d, %Y %T %z", "%b %d, %Y %H:%M %z",
    "%A %b %d, %Y %T", "%A %b %d, %Y %H:%M", "%A %b %d, %Y", "%a %b %d, %Y %T", "%a %b %d, %Y %H:%M",
    "%a %b %d, %Y", "%b %d, %Y %T", "%b %d, %Y %H:%M", "%b %d, %Y",
    "%A %B %d, %T %z", "%A %B %d, %H:%M %z", "%a %B %d, %T %z", "%a %B %d, %H:%M %z",
    "%B %d %T %z", "%B %d %H:%M %z",
    "%A %B %d %T", "%A %B %d %H:%M", "%A %B %d", "%a %B %d %T", "%a %B %d %H:%M", "%a %B %d",
    "%B %d %T", "%B %d %H:%M", "%B %d",
    "%A %b %d, %T %z", "%A %b %d, %H:%M %z", "%a %b %d, %T %z", "%a %b %d, %H:%M %z",
    "%b %d %T %z", "%b %d %H:%M %z",
    "%A %b %d %T", "%A %b %d %H:%M", "%A %b %d", "%a %b %d %T", "%a %b %d %H:%M", "%a %b %d",
    "%b %d %T", "%b %d %H:%M", "%b %d",
    "%A %T", "%A %H:%M", "%A", "%a %T", "%a %H:%M", "%a",
    "%T", "%X", "%H:%M",
};
static_assert(sizeof forms / sizeof forms[0] == 88);

}  // namespace zvx::whenis
