#include "tests/support/FileSizeLimit.h"

namespace mnemora {

// Windows has no per-process limit on file sizes: the tests that need one skip.
FileSizeLimit::FileSizeLimit(std::uint64_t) {}
FileSizeLimit::~FileSizeLimit() = default;

}  // namespace mnemora
