/*
 * Returns the random source's result unchanged, so its failure reaches the caller.
 */
#include "app/invoke_key.h"

#include "util/random_hex.h"

namespace talvero::app {

util::Result<std::string> make_invoke_key() { return util::random_hex(32); }

}  // namespace talvero::app
