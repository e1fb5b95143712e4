#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace quillo::test {

// Gives one test its own QUILLO_HOME in a fresh temporary folder, removed
// afterwards, so that no test sees another's library, caches or defaults.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A fixture for tests that touch the file system through FileStore or the
// user defaults.
class HomeTest : public ::testing::Test {
protected:
    const std::filesystem::path& home() const { return m_home.path(); }

private:
    TestHome m_home;
};

}  // namespace quillo::test
