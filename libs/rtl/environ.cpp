/*
 * Wraps the C library's environment calls; getenv, setenv and unsetenv first pass the name through
 * valid_name, so a null or empty name or one with "=" goes no further.
 */
#include "rtl/environ.h"

#include <cstdlib>
#include <cstring>

#include "rtl/errors.h"

namespace zvx {

namespace {
bool valid_name(const char* name) { return name && *name && !std::strchr(name, '='); }
}  // namespace

const char* getenv(const char* name) { return valid_name(name) ? std::getenv(name) : nullptr; }

int setenv(const char* name, const char* value, int overwrite) {
  if (!valid_name(name) || !value) {
    error_number() = error_domain;
    return -1;
  }
  // The C library's setenv would keep the present value and return 0; here that case is an error.
  if (!overwrite && std::getenv(name)) {
    error_number() = error_name_exists;
    return -1;
  }
  return ::setenv(name, value, 1) == 0 ? 0 : -1;
}

int unsetenv(const char* name) {
  if (!valid_name(name)) {
    error_number() = error_domain;
    return -1;
  }
  return ::unsetenv(name) == 0 ? 0 : -1;
}

int clearenv() { return ::clearenv() == 0 ? 0 : -1; }

}  // namespace zvx
