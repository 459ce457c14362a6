// Named pipes and anonymous pipes.
//
// A named pipe "\PIPE\a\b\c" is a Unix stream socket at $ZVX_PIPE_DIR/a/b/c.
// ZVX_PIPE_DIR defaults to /run/zvx for root, $XDG_RUNTIME_DIR/zvx for others,
// else /tmp/zvx-<uid>. Every folder on the way is created 0700 and must be a
// real folder owned by the user; sockets are 0600, and a server speaks only
// to clients of its own user or root. Names ignore case (they are lower-cased),
// and in the last component "/", "%" and a leading "." are written as %2f,
// %25 and %2e, so no name ever leaves its folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"

namespace zvx::os {

// A pipe name as its components after "\PIPE\": {"service", "control", id}
// for "\PIPE\Service\Control\" + id. A component is taken whole (a
// backslash inside it is an ordinary character).
using PipeName = std::vector<std::string>;

// The socket path for a pipe name; ERROR_INVALID_NAME when a component is
// empty; ERROR_FILENAME_EXCED_RANGE when the path would not fit a socket
// address; ERROR_ACCESS_DENIED when a folder on the way is a link, is not
// the user's or is open to others. With `create_folders`, missing folders
// are made.
APIRET named_pipe_path(const PipeName& name, bool create_folders, std::string& path);

// The server side: one listening socket, held by one process at a time.
// A lock file beside the socket ("." + its name + ".lock", flocked) says
// who owns the name: whoever holds the lock may replace a socket that a
// killed owner left behind.
struct PipeServer {
  FileHandle listener = no_handle;
  FileHandle lock = no_handle;
  std::string path;
};

// Creates the named pipe. ERROR_PIPE_BUSY when another live server holds
// the name.
APIRET create_named_pipe(const PipeName& name, PipeServer& server);
// Stops taking clients: the socket is removed, the lock kept.
void stop_listening(PipeServer& server);
// Removes the socket and gives up the name.
void close_named_pipe(PipeServer& server);

// Takes one waiting client. `accepted` is false when the waiting client was
// of another user (it has been turned away) or none was waiting.
APIRET accept_client(PipeServer& server, FileHandle& client, bool& accepted);

// Reads at most one byte from a client without waiting; `count` 0 with
// NO_ERROR means the client closed its side without sending.
APIRET read_client_byte(FileHandle client, std::uint8_t& byte, std::size_t& count);

void close_client(FileHandle client);

// The client side: connects, sends the bytes, closes its sending side and
// waits (up to timeout_ms) until the server has closed the connection, so a
// command the server dropped unread is a failure, not a success. A missing
// socket, or one nobody listens on (left by a killed server), is
// ERROR_FILE_NOT_FOUND; a connection the server dropped is
// ERROR_BROKEN_PIPE.
APIRET send_to_named_pipe(const PipeName& name, const void* data, std::size_t size, int timeout_ms);

// Anonymous pipes: both ends close on exec; inheritance is given per child.
APIRET create_pipe(FileHandle& read_end, FileHandle& write_end);
// Asks for a pipe buffer of `size` bytes; the system may round or refuse.
APIRET set_pipe_size(FileHandle handle, std::uint32_t size);

}  // namespace zvx::os
