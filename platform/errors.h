// System return codes. Every platform call returns one of these; errno is
// mapped to them in exactly one place (from_errno).
#pragma once
#include <cstdint>

namespace zvx::os {

using APIRET = std::uint32_t;

enum : APIRET {
  NO_ERROR = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_ACCESS = 12,
  ERROR_INVALID_DATA = 13,
  ERROR_NOT_SAME_DEVICE = 17,
  ERROR_INVALID_DRIVE = 15,
  ERROR_NO_MORE_FILES = 18,
  ERROR_WRITE_PROTECT = 19,
  ERROR_NOT_DOS_DISK = 26,
  ERROR_NOT_READY = 21,
  ERROR_SEEK = 25,
  ERROR_SECTOR_NOT_FOUND = 27,
  ERROR_WRITE_FAULT = 29,
  ERROR_READ_FAULT = 30,
  ERROR_GEN_FAILURE = 31,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_LOCK_VIOLATION = 33,
  ERROR_HANDLE_EOF = 38,
  ERROR_NOT_SUPPORTED = 50,
  ERROR_FILE_EXISTS = 80,
  ERROR_CANNOT_MAKE = 82,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_INTERRUPT = 95,
  ERROR_DEVICE_IN_USE = 99,
  ERROR_BROKEN_PIPE = 109,
  ERROR_OPEN_FAILED = 110,
  ERROR_BUFFER_OVERFLOW = 111,
  ERROR_DISK_FULL = 112,
  ERROR_INVALID_NAME = 123,
  ERROR_NEGATIVE_SEEK = 131,
  ERROR_BAD_EXE_FORMAT = 193,
  ERROR_DIR_NOT_EMPTY = 145,
  ERROR_BUSY = 170,
  ERROR_FILENAME_EXCED_RANGE = 206,
  ERROR_BAD_PIPE = 230,
  ERROR_PIPE_BUSY = 231,
  ERROR_NO_DATA = 232,
  ERROR_PIPE_NOT_CONNECTED = 233,
  ERROR_MORE_DATA = 234,
  ERROR_INVALID_EA_NAME = 254,
  ERROR_EA_LIST_INCONSISTENT = 255,
  ERROR_EAS_DIDNT_FIT = 275,
  ERROR_EAS_NOT_SUPPORTED = 282,
  ERROR_INVALID_PROCID = 303,
  ERROR_MR_MSG_TOO_LONG = 316,
  ERROR_MR_MID_NOT_FOUND = 317,
  ERROR_MR_UN_ACC_MSGF = 318,
  ERROR_MR_INV_IVCOUNT = 320,
  ERROR_TIMEOUT = 640,
  ERROR_PROGRAM_NOT_FOUND = 1041,  // no such program along PATH
  ERROR_NOT_REGULAR_FILE = 1901,  // the name is a directory, link or device
  ERROR_TOO_MANY_LINKS = 1902,    // a symbolic link where a plain entry is needed
  ERROR_FILE_TOO_LARGE = 1903,    // beyond the largest file size allowed (EFBIG)
  ERROR_FILE_HAS_OTHER_NAMES = 1904,  // a file with further hard links
  ERROR_FILE_REPLACED = 1905,         // the name stands for another file than the one listed
};

// Maps an errno value to the nearest system return code.
APIRET from_errno(int error);

// The calling thread's errno, mapped.
APIRET last_error();

}  // namespace zvx::os
