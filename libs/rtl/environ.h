// The process environment. Names compare with case.
#pragma once

namespace zvx {

const char* getenv(const char* name);
// Returns 0, or -1 with the error number set: error_name_exists when the name
// is present and overwrite is 0, error_domain for an empty name or one
// holding "=".
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
int clearenv();

}  // namespace zvx
