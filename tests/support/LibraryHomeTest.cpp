/*
 * Gives a library test its file store, engine and document store, all on folders below the test's
 * own home.
 */
#include "tests/support/LibraryHomeTest.h"

#include "platform/concurrency/Executor.h"

namespace quillo::test {

quillo::storage::FileStore::Roots rootsBelow(const std::filesystem::path& home)
{
    return {home / "Documents", home / "workspace", home / "Caches", home / "Support", home / "Group"};
}

LibraryHomeTest::LibraryHomeTest()
    : files_(rootsBelow(home())),
      engine_([this](const std::string& name, const std::string& ext) { return files_.temporaryURL(name, ext); }),
      store_(files_, pages_, sidecars_)
{
    // The thread that builds the fixture becomes the main executor's thread, so construct it on
    // the test's thread.
    concurrency::MainExecutor::shared().bindToCurrentThread();
    std::filesystem::create_directories(files_.documentsURL());
}

}  // namespace quillo::test
