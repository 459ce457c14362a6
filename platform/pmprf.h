// Profiles for window programs: the window system's profile calls over the
// platform's profile files (platform/profile.h). HINI_USERPROFILE and
// HINI_SYSTEMPROFILE name the process's user and system profile;
// HINI_PROFILE reads the user profile first, then the system profile, and
// writes the user profile. Values are bytes of any kind.
#pragma once
#include "platform/pmdef.h"

namespace zvx {

using HINI = ULONG;
inline constexpr HINI HINI_PROFILE = 0;
inline constexpr HINI HINI_USERPROFILE = 0xFFFFFFFF;   // -1
inline constexpr HINI HINI_SYSTEMPROFILE = 0xFFFFFFFE; // -2

// Copies the value of key in application into buffer (at most *size bytes)
// and sets *size to the bytes copied; false when there is no such value or
// the profile cannot be read. A buffer too small gets the first bytes and
// the call fails.
BOOL PrfQueryProfileData(HINI ini, const char* application, const char* key, void* buffer,
                         ULONG* size);
// The size of the value; false when there is none.
BOOL PrfQueryProfileSize(HINI ini, const char* application, const char* key, ULONG* size);
// Writes a value; null data removes the key, a null key the application.
BOOL PrfWriteProfileData(HINI ini, const char* application, const char* key, const void* data,
                         ULONG size);

// The names of the two profile files.
struct PRFPROFILE {
  ULONG cchUserName = 0;
  char* pszUserName = nullptr;
  ULONG cchSysName = 0;
  char* pszSysName = nullptr;
};
// Fills the names (each cut to its buffer, NUL-terminated) and sets the
// lengths to the full length + 1; with null buffers only the lengths.
BOOL PrfQueryProfile(HAB hab, PRFPROFILE* profile);
// Makes the process use other profile files; both must be readable as
// profiles (or missing), else nothing changes and the call fails.
BOOL PrfReset(HAB hab, const PRFPROFILE* profile);

}  // namespace zvx
