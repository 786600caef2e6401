/*
 * Resolves libpq functions at run time for the VLX_PQ macros: the library is opened on the first
 * lookup, and a missing library or function becomes a Failure with the cannot-open code, naming
 * the function.
 */
#include "database/libpq_on_demand.h"

#include <dlfcn.h>

#include <string>

#include "common/failure.h"
#include "database/engine.h"

namespace vlx::db::pq {

namespace {

void* Library() {
  // A function-local static, so dlopen is tried once; when it fails, the handle stays null and is
  // not tried again.
  static void* const handle = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
  return handle;
}

}  // namespace

void* Symbol(const char* name) {
  void* lib = Library();
  if (!lib) {
    const char* why = ::dlerror();
    throw Failure(engine::kCannotOpenFile,
                  std::string("Cannot open the server database: the PostgreSQL client library "
                              "(libpq.so.5) could not be loaded") +
                      (why ? std::string(" (") + why + ")" : std::string()) + ".");
  }
  void* f = ::dlsym(lib, name);
  if (!f)
    throw Failure(engine::kCannotOpenFile, std::string("Cannot open the server database: the PostgreSQL "
                                                       "client library has no ") + name + ".");
  return f;
}

}  // namespace vlx::db::pq
