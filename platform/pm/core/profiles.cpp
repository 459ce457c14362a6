// The window system's profile calls over platform/profile.h.
#include "platform/pmprf.h"

#include "platform/pm/core/core.h"
#include "platform/profile.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace zvx {

namespace {

// Reads, writes and removes values in the user and system profiles of the process, with the handle
// choosing the profile. Lookups go through query, where HINI_PROFILE tries the user profile and
// then the system one; writes through that handle reach the user profile alone. An unknown handle
// gives null, which callers report as an invalid parameter.
os::Profile* profile_of(HINI ini) {
  switch (ini) {
    case HINI_PROFILE:
    case HINI_USERPROFILE: return &os::process_profile(os::ProfileKind::user);
    case HINI_SYSTEMPROFILE: return &os::process_profile(os::ProfileKind::system);
    default: return nullptr;
  }
}

bool query(HINI ini, const char* application, const char* key, std::string& value) {
  os::Profile* p = profile_of(ini);
  if (!p || !application || !key) {
    pm::set_error(PMERR_INVALID_PARAMETER);
    return false;
  }
  std::optional<std::string> found;
  if (p->query(application, key, found) == os::NO_ERROR && found) return value = *found, true;
  if (ini == HINI_PROFILE) {
    os::Profile& system = os::process_profile(os::ProfileKind::system);
    if (system.query(application, key, found) == os::NO_ERROR && found) return value = *found, true;
  }
  pm::set_error(PMERR_RESOURCE_NOT_FOUND);
  return false;
}

// Stores what fits, zero-terminated, then sets size to the full length plus one so that the caller
// can detect a cut. "/a/user.ini" has 11 characters: with size 8, 7 are stored and size becomes
// 12.
void copy_name(const std::string& name, char* buffer, ULONG& size) {
  if (buffer && size > 0) {
    std::size_t n = std::min<std::size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
  }
  size = ULONG(name.size() + 1);
}

}  // namespace

BOOL PrfQueryProfileData(HINI ini, const char* application, const char* key, void* buffer,
                         ULONG* size) {
  std::string value;
  if (!size || !query(ini, application, key, value)) return false;
  ULONG room = *size;
  // No terminator is added. A 10-byte value with room for 4 copies 4 bytes, sets *size to 4 and
  // returns false, with no error code set.
  ULONG n = ULONG(std::min<std::size_t>(value.size(), room));
  if (buffer && n) std::memcpy(buffer, value.data(), n);
  *size = n;
  return n == value.size();
}

BOOL PrfQueryProfileSize(HINI ini, const char* application, const char* key, ULONG* size) {
  std::string value;
  if (!size || !query(ini, application, key, value)) return false;
  *size = ULONG(value.size());
  return true;
}

BOOL PrfWriteProfileData(HINI ini, const char* application, const char* key, const void* data,
                         ULONG size) {
  os::Profile* p = profile_of(ini);
  if (!p || !application || (size && !data)) {
    pm::set_error(PMERR_INVALID_PARAMETER);
    return false;
  }
  os::APIRET rc;
  // A null key removes the whole application, and null data removes one key. To store an empty
  // value, pass a non-null pointer with size 0.
  if (!key) rc = p->remove_application(application);
  else if (!data) rc = p->remove_key(application, key);
  else rc = p->write(application, key, std::string_view(static_cast<const char*>(data), size));
  return rc == os::NO_ERROR;
}

BOOL PrfQueryProfile(HAB, PRFPROFILE* profile) {
  if (!profile) return false;
  copy_name(os::process_profile(os::ProfileKind::user).path(), profile->pszUserName,
            profile->cchUserName);
  copy_name(os::process_profile(os::ProfileKind::system).path(), profile->pszSysName,
            profile->cchSysName);
  return true;
}

BOOL PrfReset(HAB, const PRFPROFILE* profile) {
  if (!profile || !profile->pszUserName || !profile->pszSysName || !*profile->pszUserName ||
      !*profile->pszSysName) {
    pm::set_error(PMERR_INVALID_PARAMETER);
    return false;
  }
  return os::reset_process_profiles(profile->pszUserName, profile->pszSysName) == os::NO_ERROR;
}

}  // namespace zvx
