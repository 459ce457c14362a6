// The message service: numbered texts kept in message files.
//
// A message file is UTF-8 text. A message starts at a line holding only "%"
// and its number, the numbers ascending through the file; its text is every
// line up to the next such line, without the final line end. A line such as
// "%1" that does not ascend is text (an insert on a line of its own). Lines
// before the first message are comments. Files are
// looked for in each folder of ZVX_MSGPATH (colon-separated), then in
// ../share/zvx beside the executable, then in the executable's own folder;
// never in the current directory. Only a regular file reached without a
// symbolic link and smaller than 64 MiB counts; anything else in its place
// (a folder, a FIFO, a link, a device) is passed over for the next folder.
#pragma once
#include <cstddef>

#include "platform/errors.h"

namespace zvx::os {

// Fetches message `number` of `file` into `buffer`, replacing %1 to %9 by the
// inserts of those numbers in one pass (an insert's own "%n" stays as it is;
// a placeholder without an insert stays too). The text is NUL-terminated and
// its length stored in `length`. Fails with ERROR_MR_UN_ACC_MSGF when the
// file is missing, ERROR_MR_MID_NOT_FOUND when the number is, and
// ERROR_MR_MSG_TOO_LONG when the text and its NUL do not fit.
APIRET get_message(const char* const* inserts, unsigned count, char* buffer, std::size_t size,
                   unsigned number, const char* file, std::size_t& length);

// Keeps one file handle in reserve, so that a message file can still be read
// when a program has used up its handles (a deep walk under a low limit):
// the error is then shown in words. Called at start-up, after the standard
// handles are in place.
void reserve_message_handle();

// Forgets the files read so far (tests change ZVX_MSGPATH between cases).
void forget_message_files();

}  // namespace zvx::os
