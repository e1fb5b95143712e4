/*
 * Makes a temporary folder and points the process environment at it, then deletes the tree. The
 * environment is shared by the whole process, so two homes must not be alive at once.
 */
#include "tests/support/TestHome.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quillo::test {

TestHome::TestHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quillo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a test home");
    m_path = pattern;
    ::setenv("QUILLO_HOME", m_path.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_path / "config").c_str(), 1);
}

TestHome::~TestHome()
{
    ::unsetenv("QUILLO_HOME");
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace quillo::test
