/*
 * When the working directory has no entry of the default module's name, points ModuleName at a
 * file of that name beside the executable, found through /proc/self/exe.
 */
#include "host/module_file.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/options.h"

void FindDefaultModule() {
  struct stat st;
  if (lstat(ModuleName, &st) == 0) return;
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  exe[n] = '\0';
  const char* slash = std::strrchr(exe, '/');
  if (!slash) return;
  const std::string beside = std::string(exe, size_t(slash - exe + 1)) + ModuleName;
  // A path too long for ModuleName, or one naming no file, leaves the name as it was.
  if (beside.size() >= sizeof ModuleName || stat(beside.c_str(), &st) != 0) return;
  std::strcpy(ModuleName, beside.c_str());
}
